/*
 * Starts or stops one referenced audio source, checking its playing state first so a repeated call
 * leaves it alone.
 */
#include "horror/player_sound_controller.h"

#include "platform/audio/audio.h"

namespace cb {

void PlayerSoundController::PlayFootSound() {
    if (AudioSource* source = footStepSource.get(); source && !source->isPlaying()) source->Play();
}

void PlayerSoundController::StopFootStepSound() {
    if (AudioSource* source = footStepSource.get(); source && source->isPlaying()) source->Stop();
}

}  // namespace cb
