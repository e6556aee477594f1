#pragma once
// An event at a point of a clip's playback (an "animation event"): when playback crosses its
// time, the named operation runs on every GameBehaviour of the animated object that has it.
// Shared by the state machine (animator.h) and the legacy clip player (animation.h).

#include <string>

namespace cb {

enum class AnimEventArg { None, Int, String };

struct AnimEvent {
    float time = 0;   // seconds into the clip [Limit: 0..clip length]
    std::string op;   // operation name, looked up on the object's behaviours
    AnimEventArg arg = AnimEventArg::None;
    int intArg = 0;
    std::string stringArg;
};

}  // namespace cb
