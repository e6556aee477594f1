#pragma once
// Interact: the horror player's interaction ray. Every frame a ray from the camera along its
// view picks the object the player looks at; an object with the interaction tag enables the
// "Interact" button, and a press uses it: a story step answers, then its interaction event, an
// item (into the hand), a lock (with its item held) or a door side (interaction/use_object.h).
// A target named "Doll" also hides its second child (the doll's model in the scene).
//
// For the level builder: on the player's camera. Set `rayDistance`, `interactLayers` (the
// layers of doors, items, locks, hiding places and tiles; not the player's), `interactTag`
// (the tag every usable object carries), `inventory` (the player's Inventory) and
// `interactButton` (the button's image; start it disabled).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"

namespace cb {

class Image;
class Inventory;
class PlayerController;

class Interact : public GameBehaviour {
    CB_BEHAVIOUR(Interact)

public:
    // --- tuning ------------------------------------------------------------------------------
    float rayDistance = 2;                           // reach of the ray, m [Limit: > 0]
    uint32_t interactLayers = kDefaultRaycastLayers;  // layers the ray hits
    std::string interactTag = "Interact";            // only a hit object with this tag counts

    // --- scene references --------------------------------------------------------------------
    Ref<Inventory> inventory;     // the player's hand
    Ref<Image> interactButton;    // enabled once a usable object is in view (never disabled)
    Ref<PlayerController> player; // the controller on the inventory's object, taken when created

    // --- operations --------------------------------------------------------------------------
    // The object in view: the ray's first hit when it carries `interactTag`, else null.
    [[nodiscard]] SceneObject* RayCastCheck() const;

    void Awake() override;
    void Update() override;
};

}  // namespace cb
