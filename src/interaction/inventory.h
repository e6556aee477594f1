#pragma once
// Inventory: the player's hand, holding at most one item. Picking up while holding drops the
// held item first, where it is, with physics on.
//
// For the level builder: put it on the player's body, set `handsPos` (empty objects under the
// camera where a held item hangs; give one a legacy Animation when a lock plays an item clip
// on it), `database`, the two layers and `DropButton` (the "Drop" button's image, disabled
// until an item is held).
//
//   inventory->AddItem(item->itemID, *item->object());   // into the hand
//   inventory->DropItem();                                // falls where it is
//   inventory->RemoveItem();                              // used up (a key in its lock)

#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace cb {

class Image;
class ItemsDatabase;

class Inventory : public GameBehaviour {
    CB_BEHAVIOUR(Inventory)
    CB_OPS(Inventory, DropItem, RemoveItem, PlayItemAnim)

public:
    // --- scene references --------------------------------------------------------------------
    std::vector<Ref<SceneObject>> handsPos;  // hand anchors, indexed by Database::handPosID
    Ref<ItemsDatabase> database;             // the item kinds
    Ref<Image> DropButton;                   // enabled while an item is held

    // --- tuning ------------------------------------------------------------------------------
    int itemCameraLayerID = 0;  // layer of a held item [Limit: 0..31]
    int itemLayerID = 0;        // layer of a dropped item [Limit: 0..31]

    // --- state -------------------------------------------------------------------------------
    int CurrentItemID = -1;        // the held item's id; -1 with an empty hand
    Ref<SceneObject> CurrentItem;  // the held object; none with an empty hand
    int currentHandPos = 0;        // index of the anchor in use

    // --- operations --------------------------------------------------------------------------
    // Takes `object` into the hand as item `id` (dropping a held one first). An id without a
    // record in `database`, or a record whose anchor is not in `handsPos`, is refused with a
    // warning and nothing changes. The held object's rigid body is made kinematic so that it
    // stays in the hand (a dropped and picked up again item would otherwise fall out).
    void AddItem(int id, SceneObject& object);
    // Only with an item held: it leaves the hand where it is and falls (non-kinematic).
    void DropItem();
    // Only with an item held: the object is destroyed (used up).
    void RemoveItem();
    // Plays `clip` on the legacy animation of the anchor in use (a key turning in a lock).
    void PlayItemAnim(const std::string& clip);
    // Index of the first record of `database.Items` whose id is `itemID`; -1 when none.
    [[nodiscard]] int GetDatabaseID(int itemID) const;

    // Where a dropped item comes to rest.
    struct ItemRest {
        Vec3 position;  // world position of the item
        Vec3 euler;     // upright: (0, its yaw, 0), degrees [0, 360)
    };
    static constexpr float kDropReach = 100;  // m below the hand searched for a floor
    // Where the held item would lie if it were dropped now: it falls straight down onto the
    // first solid surface below it (a ray down; triggers, the player who holds it and the item
    // itself let it pass) and lies there upright with its yaw kept, the lowest point of its
    // own colliders on the surface. A hand that reaches into a wall drops it on the player's
    // side of the wall. The save file stores a held item so, as the hand is not there in a
    // continued level. None with an empty hand or nothing solid within kDropReach.
    [[nodiscard]] std::optional<ItemRest> DropRest() const;

    void Awake() override;
};

}  // namespace cb
