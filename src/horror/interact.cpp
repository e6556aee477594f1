/*
 * Casts a ray each frame; a press on a tagged hit goes to the story step first, then to the kit's
 * own use.
 */
#include "horror/interact.h"

#include "foundation/scene_refs.h"
#include "horror/player_controller.h"
#include "interaction/inventory.h"
#include "interaction/use_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb {

void Interact::Awake() {
    if (Inventory* hand = inventory.get()) player = hand->gameObject().GetComponent<PlayerController>();
}

SceneObject* Interact::RayCastCheck() const {
    const SceneObject& eye = gameObject();
    RaycastHit hit;
    if (!world().physics().Raycast(eye.position(), eye.forward(), hit, rayDistance, interactLayers))
        return nullptr;
    // Only the first hit is judged, so an untagged object in front blocks a usable one behind it.
    return hit.object && hit.object->tag() == interactTag ? hit.object : nullptr;
}

void Interact::Update() {
    SceneObject* target = RayCastCheck();
    if (!target) return;
    Enable(interactButton, true);
    if (!world().input().GetButtonDown("Interact")) return;
    // The call stands before the name test so that the story step is tried for every target.
    if (UseStoryPoint(*target) && target->name() == "Doll") {
        if (SceneObject* model = target->GetChild(1)) model->SetActive(false);
    }
    UseKitObject(*target, inventory.get(), inventory.get(), gameObject().position());
}

}  // namespace cb
