#pragma once
// Items of the one-item hand inventory: the pickable object (`Item`) and the catalogue of item
// kinds (`ItemsDatabase`, a list of `Database` records) that says on which hand anchor each
// kind is held.
//
// For the level builder: give every pickable object a collider on a layer the interaction ray
// hits, the interaction tag, an `Item` with its `itemID`, and (to drop it later) a kinematic
// Rigidbody. Every `itemID` used in the level needs one `Database` record with that `id` and
// a `handPosID` that indexes the player's `Inventory::handsPos`.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/scene.h"

namespace cb {

// A pickable object.
class Item : public GameBehaviour {
    CB_BEHAVIOUR(Item)

public:
    int itemID = 0;          // the kind; matches a Database record's `id`
    std::string itemName;    // shown to nobody; the content's own label
    AudioClip pickupSound;   // played at the camera when picked up; may be unset
};

// One item kind.
struct Database {
    std::string name;
    int id = 0;          // matches Item::itemID
    Prefab itemPrefab;   // the kind's template; the logic does not use it
    int handPosID = 0;   // index into Inventory::handsPos [Limit: 0 .. handsPos.size() - 1]
};

// The catalogue of item kinds.
class ItemsDatabase : public GameBehaviour {
    CB_BEHAVIOUR(ItemsDatabase)

public:
    std::vector<Database> Items;  // searched from index 0; the first record of an id wins
};

}  // namespace cb
