/*
 * Plays named clips on a small ring of audio sources. Awake builds a name index over the clip list
 * and adds the sources to the host object; a play request then finds its clip, takes the next
 * source in turn, stops it and restarts it with the new clip. The index holds positions in the
 * list, so changing the list after Awake leaves the index out of date.
 */
#include "menus/sound_controller.h"

#include <algorithm>

#include "platform/core/error.h"

namespace cb {

Ref<SoundController> SoundController::instance;

void SoundController::Awake() {
    instance = this;
    _soundsMap.clear();
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) continue;
        // emplace leaves an existing entry alone, which is what makes the first of two equal names
        // win.
        if (!_soundsMap.emplace(sounds[i].name(), i).second)
            Warn(log(), "SoundController: two sounds named \"", sounds[i].name(),
                 "\"; the first is played");
    }
    audioSourceSlots.clear();
    SceneObject* host = Host();
    for (int i = 0; i < kSlotCount; ++i) {
        AudioSource* source = host->AddComponent<AudioSource>();
        source->playOnAwake = false;
        audioSourceSlots.emplace_back(source);
    }
    // Starting at -1 makes the first request land on slot 0: (-1 + 1) % 3 = 0, then 1, 2 and 0
    // again.
    audioSlotIndex = -1;
}

SceneObject* SoundController::Host() const {
    if (SceneObject* o = AudioListenerObject.get()) return o;
    return &gameObject();
}

// Busy sources are not skipped, so a fourth sound cuts off the first if that is still playing.
AudioSource* SoundController::_GetAudioSource() {
    if (audioSourceSlots.empty()) return nullptr;
    audioSlotIndex = (audioSlotIndex + 1) % static_cast<int>(audioSourceSlots.size());
    return audioSourceSlots[static_cast<size_t>(audioSlotIndex)].get();
}

const AudioClip* SoundController::GetSoundByName(std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = _soundsMap.find(std::string(name));
    return it == _soundsMap.end() ? nullptr : &sounds[it->second];
}

AudioSource* SoundController::PlaySound(const AudioClip* clip, bool loop, float volume) {
    // Tested before a slot is taken, so a missing clip neither stops a sound nor moves the turn
    // on.
    if (!clip || !*clip) return nullptr;
    AudioSource* source = _GetAudioSource();
    if (!source) return nullptr;
    source->Stop();
    source->clip = *clip;
    source->loop = loop;
    source->SetVolume(volume);
    source->Play();
    return source;
}

void SoundController::PlaySoundEffect(std::string_view name, bool loop, float volume) {
    if (name.empty()) return;
    const AudioClip* clip = GetSoundByName(name);
    if (!clip) {
        // Content without that sound stays silent, but says so once.
        if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
            warned_.emplace_back(name);
            Warn(log(), "SoundController: no sound named \"", name, "\"");
        }
        return;
    }
    PlaySound(clip, loop, volume);
}

void SoundController::StopSound(AudioSource* source) {
    if (source) source->Stop();
}

void SoundController::StopAllSounds() {
    // Covers the host's other audio sources too, not just the slots made in Awake.
    for (AudioSource* source : Host()->GetComponents<AudioSource>())
        if (source->clip && source->isPlaying()) source->Stop();
}

AudioSource* SoundController::GetAudioSource(std::string_view name) const {
    const AudioClip* clip = GetSoundByName(name);
    if (!clip) return nullptr;
    for (AudioSource* source : Host()->GetComponents<AudioSource>())
        if (source->clip == *clip) return source;
    return nullptr;
}

}  // namespace cb
