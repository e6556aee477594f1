#pragma once
// SoundController: the rewards hub's small sound player. Clips are found by name
// ("collection" for a claimed daily reward, "spin_win" and "spin_tuk" for the spin wheel) and
// played on three audio sources in turn, so a tick does not cut off the win jingle.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class SoundController : public GameBehaviour {
    CB_BEHAVIOUR(SoundController)
    CB_OPS(SoundController, StopAllSounds)
public:
    // The controller created last; null while none is live.
    static Ref<SoundController> instance;

    static constexpr int kSlotCount = 3;

    // --- scene references ------------------------------------------------------------------------
    Ref<SceneObject> AudioListenerObject;  // carries the sources; this object when unset
    std::vector<AudioClip> sounds;         // looked up by name; names must be unique

    // --- state -----------------------------------------------------------------------------------
    std::vector<Ref<AudioSource>> audioSourceSlots;  // made when created
    int audioSlotIndex = -1;                         // the slot used last

    void Awake() override;

    // The clip of that name; null for an empty name or one not in `sounds`. The pointer lives
    // while `sounds` is left unchanged.
    [[nodiscard]] const AudioClip* GetSoundByName(std::string_view name) const;
    // Plays `clip` on the next slot (stopped first); null when the clip is missing.
    AudioSource* PlaySound(const AudioClip* clip, bool loop, float volume);
    // A named sound; an unknown name plays nothing and warns once per name.
    void PlaySoundEffect(std::string_view name, bool loop = false, float volume = 1);
    void StopSound(AudioSource* source);
    void StopAllSounds();
    // The first source on AudioListenerObject that holds the named clip, or null.
    [[nodiscard]] AudioSource* GetAudioSource(std::string_view name) const;

private:
    AudioSource* _GetAudioSource();
    [[nodiscard]] SceneObject* Host() const;

    std::unordered_map<std::string, size_t> _soundsMap;  // name -> entry of `sounds`
    std::vector<std::string> warned_;                    // unknown names already reported
};

}  // namespace cb
