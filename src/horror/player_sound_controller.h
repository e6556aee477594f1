#pragma once
// PlayerSoundController: starts and stops a looping footstep source (set `footStepSource`,
// a looping AudioSource with its clip). Content events call the two operations.

#include "platform/core/behaviour.h"

namespace cb {

class AudioSource;

class PlayerSoundController : public GameBehaviour {
    CB_BEHAVIOUR(PlayerSoundController)
    CB_OPS(PlayerSoundController, PlayFootSound, StopFootStepSound)

public:
    Ref<AudioSource> footStepSource;

    void PlayFootSound();      // starts the source unless it already plays
    void StopFootStepSound();  // stops it if it plays
};

}  // namespace cb
