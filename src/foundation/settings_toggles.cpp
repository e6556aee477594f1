/*
 * Maps a button's command name to a toggle and a direction through one table, then swaps the two
 * faces and applies the effect. The faces and the effect both follow toSecondFace, so they cannot
 * disagree about the direction. State lives in the scene objects, the audio system and the
 * preference store; nothing is kept here between calls.
 */
#include "foundation/settings_toggles.h"

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

enum class Toggle { Music, Sound, Vibration };

struct Command {
    std::string_view name;
    Toggle toggle;
    bool toSecondFace;  // hides face 0 and shows face 1; the pair's other command swaps back
};

// Each toggle needs two rows with opposite directions; a missing row would leave its button unable
// to swap back. "MusicOn" carries true, so it hides face 0, shows face 1 and sets the volume to 0.
constexpr Command kCommands[] = {
    {"MusicOn", Toggle::Music, true},        {"Musicoff", Toggle::Music, false},
    {"SoundOn", Toggle::Sound, true},        {"SoundOff", Toggle::Sound, false},
    {"Vibrate_On", Toggle::Vibration, true}, {"VibrateOff", Toggle::Vibration, false},
};

const std::vector<Ref<SceneObject>>& FacesOf(const ToggleFaces& faces, Toggle toggle) {
    switch (toggle) {
        case Toggle::Music:
            return faces.music;
        case Toggle::Sound:
            return faces.sound;
        case Toggle::Vibration:
            break;
    }
    return faces.vibration;
}

}  // namespace

bool RunToggleCommand(World& world, std::string_view command, const ToggleFaces& faces) {
    for (const Command& c : kCommands) {
        if (c.name != command) continue;
        const auto& list = FacesOf(faces, c.toggle);
        // The faces are set outright, not flipped, so repeating a command gives the same picture.
        // A list with fewer than two entries just skips the absent face.
        ShowAt(list, 0, !c.toSecondFace);
        ShowAt(list, 1, c.toSecondFace);
        // Music and sound go off on the first command, vibration goes on.
        switch (c.toggle) {
            case Toggle::Music:
                world.audio().SetListenerVolume(c.toSecondFace ? 0.f : 1.f);
                break;
            case Toggle::Sound:
                if (auto* source = faces.effects.get()) source->SetEnabled(!c.toSecondFace);
                break;
            case Toggle::Vibration:
                world.prefs().SetInt(keys::vibrate_, c.toSecondFace ? 1 : 0);
                if (c.toSecondFace) world.device().Vibrate();
                break;
        }
        return true;
    }
    return false;
}

}  // namespace cb
