#pragma once
// PlayerInteraction: the dig-mode player's look-and-use. Every frame a ray along the player
// camera's view picks what the player looks at: one of the cell's six targets (the carpet,
// "Prison_Bed", "knock_Door", "PoliceObby", "PlaceTable", "Plane") shows the interact button
// and the officer's offer panels and is outlined. When "Interact" is pressed the looked-at
// object's action runs (fold the carpet, take the tool, knock, lay out the loot), the
// tutorial missions these actions finish are completed, and the story kit's trigger points,
// items, locks and doors are served.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"

namespace cb {

class Camera;
class Outline;

// --- story kit adapter ------------------------------------------------------------------------
// The story kit (Triger_Point, InteractCallEvent, Item, Lock, DoorSiders/Door, Inventory)
// belongs to horror mode, which dig mode does not include. Its behaviours are found by type
// name on the looked-at object and their argument-free operations are called by name
// ("Response_Call", "InteractCall", "RemoveItem", "UnlockLock", "UnlockDoor",
// "InteractWithDoor", and "PlayItemAnim" with its clip name). What a name cannot reach - the
// fields read below and AddItem with its two arguments - goes through this table, which the
// story kit fills in for each world it registers with (PlayerInteraction::StoryKit). An empty
// entry skips the step that needs it.
struct StoryKitAccess {
    struct ItemFields {
        int itemID = 0;
        AudioClip pickupSound;
    };
    struct LockFields {
        int needItem = 0;
        bool isOpen = false;
        bool removeAfterOpen = false;
        bool playItemAnim = false;
        std::string itemAnimation;
    };
    struct DoorFields {
        GameBehaviour* genDoor = nullptr;  // the Door behind a DoorSiders; null when unset
        bool locked = false;
        int keyID = 0;
    };
    std::function<int(GameBehaviour& inventory)> CurrentItemID;
    std::function<void(GameBehaviour& inventory, int itemID, SceneObject& object)> AddItem;
    std::function<ItemFields(GameBehaviour& item)> ReadItem;
    std::function<LockFields(GameBehaviour& lock)> ReadLock;
    std::function<DoorFields(GameBehaviour& doorSiders)> ReadDoor;  // genDoor and its fields
};

class PlayerInteraction : public GameBehaviour {
    CB_BEHAVIOUR(PlayerInteraction)
    CB_OPS(PlayerInteraction, DetectInteractable)

public:
    // The story kit's table for `world`, filled by the story kit when it registers with that
    // world; empty until then (and in a world without horror mode).
    [[nodiscard]] static StoryKitAccess& StoryKit(World& world);

    // --- tuning ------------------------------------------------------------------------------
    float interactionRange = 3;  // length of the look ray, metres [Limit: > 0]
    uint32_t interactableLayer = kDefaultRaycastLayers;  // layers the look ray can hit

    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> interactButton;  // the on-screen interact button
    Ref<Camera> playerCamera;         // aims the ray; the main camera before the first frame
    Ref<GameBehaviour> inventory;     // the story kit's Inventory, used with locks and doors
    Ref<SceneObject> player;          // its Inventory plays item animations

    // --- state -------------------------------------------------------------------------------
    Ref<Outline> outlines;  // the outline added last
    Ref<Outline> current;   // the outline lit now (kept after the view leaves it)

    // --- operations --------------------------------------------------------------------------
    // The look ray, the highlighting and, on "Interact", the action; runs every frame.
    void DetectInteractable();

    void Start() override;
    void Update() override;

    // A behaviour of the story kit on `object` by its type name; null when absent.
    static GameBehaviour* FindKitBehaviour(const SceneObject& object, std::string_view type_name);

private:
    void SwitchOffLit();
    void Highlight(SceneObject& object);
    void CompleteMissionAndPointAt();
    void UseCarpet(SceneObject& clicked);
    void UseBed();
    void UseKnockDoor(SceneObject& door);
    void UseTable();
    void UseStoryTriggerPoint(SceneObject& object);
    void UseStoryKit(SceneObject& object);
};

}  // namespace cb
