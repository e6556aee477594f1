#pragma once
// ToolsProperties: what one digging tool is (shovel or drill) - its name, id, dig sounds, the
// energy one stroke costs and its animation state machine. Sits on each tool object, which
// also carries the AudioSource that plays the dig sounds.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Animator;

class ToolsProperties : public GameBehaviour {
    CB_BEHAVIOUR(ToolsProperties)
public:
    // --- tuning (scene content) ----------------------------------------------------------------
    std::string Toolname;
    int Tool_Id = 0;
    // Played in turn by each stroke; at least one clip.
    std::vector<AudioClip> digsound;
    // Energy paid per stroke, on the scale where full energy is 1.
    float Healthreduce = 0.f;
    // The tool's state machine, with the bool parameters "Active" and "backidle".
    Ref<Animator> toolanim;
    // Kept for the content; the dig sounds play on the tool object's own source.
    Ref<AudioSource> digSource;
};

}  // namespace cb
