#pragma once
// An event at a point of a clip's playback (an "animation event"): when playback crosses its
// time, the named operation runs on every GameBehaviour of the animated object that has it.
// Shared by the state machine (animator.h) and the legacy clip player (animation.h).

#include <string>
#include <utility>

namespace cb {

enum class AnimEventArg { None, Int, String };

struct AnimEvent {
    AnimEvent() = default;
    AnimEvent(float t, std::string name) : time(t), op(std::move(name)) {}
    AnimEvent(float t, std::string name, int value)
        : time(t), op(std::move(name)), arg(AnimEventArg::Int), intArg(value) {}
    AnimEvent(float t, std::string name, std::string value)
        : time(t), op(std::move(name)), arg(AnimEventArg::String), stringArg(std::move(value)) {}
    AnimEvent(float t, std::string name, const char* value)
        : AnimEvent(t, std::move(name), std::string(value)) {}

    float time = 0;  // seconds into the clip [Limit: 0..clip length]
    std::string op;  // operation name, looked up on the object's behaviours
    AnimEventArg arg = AnimEventArg::None;
    int intArg = 0;
    std::string stringArg;
};

}  // namespace cb
