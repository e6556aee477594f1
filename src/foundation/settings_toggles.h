#pragma once
// The music, sound and vibration toggles of the main menu's settings and of the dig scene's
// pause panel. Each toggle is a button with two faces, entries 0 and 1 of its list, one shown
// at a time. The first command of each pair hides face 0 and shows face 1, the second swaps
// back; what they switch (the names are the buttons' own, kept as the game wrote them):
//   "MusicOn" / "Musicoff"       listener volume 0 / 1: everything, music and effects
//   "SoundOn" / "SoundOff"       the interface-effects source disabled / enabled
//   "Vibrate_On" / "VibrateOff"  "vibrate_" 1, with one vibration to feel it / "vibrate_" 0
// Nothing is logged and only "vibrate_" is stored: volume and effects last one scene.

#include <string_view>
#include <vector>

#include "platform/core/ref.h"

namespace cb {

class AudioSource;
class SceneObject;
class World;

// What one screen's toggles switch. Transient: built for one call from the behaviour's fields.
struct ToggleFaces {
    const std::vector<Ref<SceneObject>>& music;
    const std::vector<Ref<SceneObject>>& sound;
    const std::vector<Ref<SceneObject>>& vibration;
    const Ref<AudioSource>& effects;  // may be absent: "SoundOn" then only swaps the faces
};

// Runs `command` when it is one of the six toggle commands (matched letter for letter) and
// returns true; any other name changes nothing and returns false.
bool RunToggleCommand(World& world, std::string_view command, const ToggleFaces& faces);

}  // namespace cb
