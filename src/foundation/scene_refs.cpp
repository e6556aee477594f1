/*
 * Guards each use of a scene reference, list entry or clip with a test, then makes the plain call.
 * The Show overloads all end in the one taking a SceneObject pointer, so the null test for objects
 * sits there, and PlayClipAt relies on ClipAt for its range check and warning.
 */
#include "foundation/scene_refs.h"

#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void Show(const Ref<SceneObject>& object, bool shown) { Show(object.get(), shown); }

void Show(const Component* part, bool shown) {
    if (part) Show(part->object(), shown);
}

void ShowAt(const std::vector<Ref<SceneObject>>& list, long long index, bool shown) {
    // The size is made signed for the comparison, so -1 is not turned into a huge unsigned number.
    // In a list of two, 0 and 1 pass while -1 and 2 do nothing.
    if (index >= 0 && index < static_cast<long long>(list.size()))
        Show(list[static_cast<size_t>(index)], shown);
}

void Enable(Component* part, bool enabled) {
    if (part) part->SetEnabled(enabled);
}

void PlayAt(World& world, const AudioClip& clip, Vec3 position) {
    if (clip) world.audio().PlayClipAtPoint(clip, position);
}

void SetText(Text* label, std::string text) {
    if (label) label->text = std::move(text);
}

void SetText(const Ref<Text>& label, std::string text) { SetText(label.get(), std::move(text)); }

const AudioClip* ClipAt(const std::vector<AudioClip>& clips, long long index, Log& log,
                        std::string_view missing) {
    CB_FAIL_COND_V_MSG(index < 0 || index >= static_cast<long long>(clips.size()), nullptr, log,
                       missing, " ", index);
    return &clips[static_cast<size_t>(index)];
}

void PlayClipAt(AudioSource* source, const std::vector<AudioClip>& clips, long long index,
                Log& log, std::string_view missing) {
    if (!source) return;
    const AudioClip* clip = ClipAt(clips, index, log, missing);
    if (!clip) return;
    source->clip = *clip;
    source->Play();
}

}  // namespace cb
