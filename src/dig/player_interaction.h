#pragma once
// PlayerInteraction: the dig-mode player's look-and-use. Every frame a ray along the player
// camera's view picks what the player looks at: one of the cell's six targets (the carpet,
// "Prison_Bed", "knock_Door", "PoliceObby", "PlaceTable", "Plane") shows the interact button
// and the officer's offer panels and is outlined. When "Interact" is pressed the looked-at
// object's action runs (fold the carpet, take the tool, knock, lay out the loot), the
// tutorial missions these actions finish are completed, and the interaction kit's story
// steps, items, locks and doors are used (interaction/use_object.h).

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"

namespace cb {

class Camera;
class Inventory;
class Outline;

class PlayerInteraction : public GameBehaviour {
    CB_BEHAVIOUR(PlayerInteraction)
    CB_OPS(PlayerInteraction, DetectInteractable)

public:
    // --- tuning ------------------------------------------------------------------------------
    float interactionRange = 3;  // length of the look ray, metres [Limit: > 0]
    uint32_t interactableLayer = kDefaultRaycastLayers;  // layers the look ray can hit

    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> interactButton;  // the on-screen interact button
    Ref<Camera> playerCamera;         // aims the ray; the main camera before the first frame
    Ref<Inventory> inventory;         // the hand inventory, used with items, locks and doors
    Ref<SceneObject> player;          // its Inventory plays item animations

    // --- state -------------------------------------------------------------------------------
    Ref<Outline> outlines;  // the outline added last
    Ref<Outline> current;   // the outline lit now (kept after the view leaves it)

    // --- operations --------------------------------------------------------------------------
    // The look ray, the highlighting and, on "Interact", the action; runs every frame.
    void DetectInteractable();

    void Start() override;
    void Update() override;

private:
    void SwitchOffLit();
    void Highlight(SceneObject& object);
    void CompleteMissionAndPointAt();
    void UseCarpet(SceneObject& clicked);
    void UseBed();
    void UseKnockDoor(SceneObject& door);
    void UseTable();
};

}  // namespace cb
