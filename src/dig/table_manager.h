#pragma once
// TableManager: sits on the cell's table (GameManager::TablePlace). It remembers which
// treasures have been collected, lays copies of them out on the table's places with a short
// flight each, and carries the copies to the sale point when the loot is sold.
//
// Both flights move one item at a time, one step per frame, and allocate nothing while an
// item flies. The copies belong to the table: they are destroyed by the sale or with the
// scene.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace cb {

class TableManager : public GameBehaviour {
    CB_BEHAVIOUR(TableManager)
    CB_OPS(TableManager, MarkCollected, PlaceCollectedItems, SellItems)
public:
    // One treasure that can appear on the table.
    struct ItemData {
        int itemID = 0;
        Prefab itemTemplate;              // what a copy on the table is built from
        bool collected = false;           // collected and not yet sold
        Ref<SceneObject> placedInstance;  // the copy on the table now, or none
    };

    // The last activated table.
    static Ref<TableManager> instance;

    // --- content ---------------------------------------------------------------------------
    std::vector<ItemData> allItems;
    std::vector<Ref<SceneObject>> tableSlots;  // the places, in order (position and rotation)
    float placeDelay = 0.5f;                   // scaled seconds of pause after each place
    float moveSpeed = 2.f;                     // a flight lasts 1 / moveSpeed s [Limit: > 0]
    Ref<SceneObject> salePoint;                // where sold copies fly to

    // --- state -----------------------------------------------------------------------------
    bool placing = false;  // a placing run is under way

    void OnEnable() override;

    // The first entry with `id` becomes collected; an unknown id only logs a warning.
    void MarkCollected(int id);
    // Starts a placing run unless one is under way.
    void PlaceCollectedItems();
    // Starts the selling routine on this table (for a button).
    void SellItems();

    // Lays the collected entries out on the places (started by PlaceCollectedItems only).
    Routine PlaceRoutine();
    // Flies every copy on the table to the sale point, destroys it and un-collects its entry.
    Routine SellRoutine();

private:
    std::vector<int> to_place_;  // indices into allItems; reused so a run allocates once
};

}  // namespace cb
