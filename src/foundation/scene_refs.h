#pragma once
// Null-safe helpers for the scene references a behaviour holds. Content may leave a reference
// unset, and an object may be destroyed while a behaviour still holds it; either way these
// helpers do nothing, which is what every panel switch, label update and interface sound of
// the game wants. A reference that must be there is checked where it is used, with its own
// warning.
//
//     Show(PausePanel, true);          // Ref<SceneObject>
//     Show(buyButton, false);          // Ref<Button>, or any component: its object
//     ShowAt(Musicbtn, 1, true);       // entry 1 of a list, when the list has one
//     SetText(cashText, "250");
//     PlayClipAt(source, clips, 2, log(), "GameManager: no effect clip");
//     Enable(DropButton, true);        // a component's own switch (an image, a collider)
//     PlayAt(world(), openSound, position());  // an unset clip plays nothing

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace cb {

class AudioClip;
class AudioSource;
class Log;
class Text;
class World;

// Entry `index` of a content list, or null when the list has none there.
template <class T>
[[nodiscard]] const T* EntryAt(const std::vector<T>& list, long long index) {
    if (index < 0 || index >= static_cast<long long>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// --- showing and hiding ----------------------------------------------------------------------
void Show(SceneObject* object, bool shown);
void Show(const Ref<SceneObject>& object, bool shown);
// A widget or any other component: shows or hides the object it sits on.
void Show(const Component* part, bool shown);
template <class C>
void Show(const Ref<C>& part, bool shown) {
    Show(static_cast<const Component*>(part.get()), shown);
}
inline void Hide(SceneObject* object) { Show(object, false); }
inline void Hide(const Ref<SceneObject>& object) { Show(object, false); }
// Entry `index` of `list`; an index outside the list does nothing.
void ShowAt(const std::vector<Ref<SceneObject>>& list, long long index, bool shown);

// --- a component's own switch ------------------------------------------------------------------
void Enable(Component* part, bool enabled);
template <class C>
void Enable(const Ref<C>& part, bool enabled) {
    Enable(static_cast<Component*>(part.get()), enabled);
}

// --- labels ----------------------------------------------------------------------------------
void SetText(Text* label, std::string text);
void SetText(const Ref<Text>& label, std::string text);

// --- clip lists ------------------------------------------------------------------------------
// Entry `index` of `clips`, or null after the warning "<missing> <index>" (`missing` names the
// owner and the list, as in "SlidingDoor: no door clip"). The pointer lives as long as the list
// is left unchanged.
[[nodiscard]] const AudioClip* ClipAt(const std::vector<AudioClip>& clips, long long index,
                                      Log& log, std::string_view missing);
// Puts entry `index` of `clips` on `source` and plays it. A null source does nothing and logs
// nothing (a silenced or absent source is a setting, not a fault); a missing entry warns as in
// ClipAt and leaves the source as it was.
// A sound at a world point. A clip the content left unset (an optional door or hiding-place
// sound) plays nothing and logs nothing.
void PlayAt(World& world, const AudioClip& clip, Vec3 position);
void PlayClipAt(AudioSource* source, const std::vector<AudioClip>& clips, long long index,
                Log& log, std::string_view missing);

}  // namespace cb
