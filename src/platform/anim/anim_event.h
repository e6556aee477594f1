#pragma once
// An event at a point of a clip's playback (an "animation event"): when playback crosses its
// time, the call runs on every GameBehaviour of the animated object that has the operation.
// Shared by the state machine (animator.h) and the legacy clip player (animation.h).

#include <string>
#include <utility>

#include "platform/core/operations.h"

namespace cb {

struct AnimEvent : OpCall {
    AnimEvent() = default;
    AnimEvent(float t, std::string name) : time(t) { op = std::move(name); }
    AnimEvent(float t, std::string name, int value) : time(t) {
        op = std::move(name);
        arg = Arg::Int;
        intArg = value;
    }
    AnimEvent(float t, std::string name, std::string value) : time(t) {
        op = std::move(name);
        arg = Arg::String;
        stringArg = std::move(value);
    }
    AnimEvent(float t, std::string name, const char* value)
        : AnimEvent(t, std::move(name), std::string(value)) {}

    float time = 0;  // seconds into the clip [Limit: 0..clip length]
};

}  // namespace cb
