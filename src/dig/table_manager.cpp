/*
 * Keeps the treasures in one list whose entries hold both the collected flag and a handle to the
 * copy on the table. Marking sets the flag, placing turns flagged entries into copies, and selling
 * flies the copies away and clears both. The two routines spread their work over many frames, so
 * they look a flying copy up through its handle again at each step.
 */
#include "dig/table_manager.h"

#include <algorithm>
#include <string>

#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

Ref<TableManager> TableManager::instance;

void TableManager::OnEnable() { instance = this; }

void TableManager::MarkCollected(int id) {
    for (ItemData& item : allItems) {
        if (item.itemID == id) {
            // Duplicate ids all land on the first entry.
            item.collected = true;
            log().Info("Item " + std::to_string(id) + " collected");
            return;
        }
    }
    Warn(log(), "No item with ID ", id, " found!");
}

void TableManager::PlaceCollectedItems() {
    // A second run would clear and refill to_place_ while the first is still walking through it.
    if (placing) return;
    StartRoutine(PlaceRoutine(), "PlaceRoutine");
}

void TableManager::SellItems() { StartRoutine(SellRoutine(), "SellRoutine"); }

Routine TableManager::PlaceRoutine() {
    placing = true;

    to_place_.clear();
    for (size_t i = 0; i < allItems.size(); ++i)
        if (allItems[i].collected) to_place_.push_back(static_cast<int>(i));
    // Entries beyond the last place stay collected for a later run.
    const size_t n = std::min(to_place_.size(), tableSlots.size());

    // Places are filled by order in to_place_, not by item: with entries 1 and 4 collected, they
    // go to places 0 and 1.
    for (size_t i = 0; i < n; ++i) {
        const size_t index = static_cast<size_t>(to_place_[i]);
        if (index >= allItems.size()) break;  // the list changed under the run
        // An entry that already has a copy gets no second one, but still uses up its place number
        // and its pause.
        if (allItems[index].placedInstance) {
            co_await WaitSeconds{placeDelay};
            continue;
        }
        SceneObject* slot = tableSlots[i].get();
        if (!slot) {
            Warn(log(), "TableManager: table place ", i, " is missing");
            co_await WaitSeconds{placeDelay};
            continue;
        }
        SceneObject* copy = allItems[index].itemTemplate
                                ? world().Instantiate(allItems[index].itemTemplate,
                                                      gameObject().position(), Quat::Identity())
                                : nullptr;
        if (!copy) {
            Warn(log(), "TableManager: item ", allItems[index].itemID, " has no template to place");
            co_await WaitSeconds{placeDelay};
            continue;
        }
        allItems[index].placedInstance = copy;

        Ref<SceneObject> flying(copy);
        const Vec3 start_pos = copy->position();
        const Quat start_rot = copy->rotation();
        const Vec3 end_pos = slot->position();
        const Quat end_rot = slot->rotation();
        float t = 0;
        do {
            // At moveSpeed 2 a 0.1 s frame adds 0.2, so the flight ends after five such frames.
            t += time().deltaTime * moveSpeed;
            SceneObject* o = flying.get();
            // This leaves only the flight loop; the run goes on with the next entry after the
            // pause.
            if (!o) break;  // destroyed mid-flight
            o->SetPositionAndRotation(Lerp(start_pos, end_pos, t), Slerp(start_rot, end_rot, t));
            co_await NextFrame{};
        } while (t < 1);
        // The last step may carry t past 1, so the exact pose of the place is set here.
        if (SceneObject* o = flying.get()) o->SetPositionAndRotation(end_pos, end_rot);

        co_await WaitSeconds{placeDelay};
    }

    placing = false;
}

Routine TableManager::SellRoutine() {
    if (!salePoint) Warn(log(), "TableManager: no sale point; sold items vanish where they are");

    for (size_t index = 0; index < allItems.size(); ++index) {
        Ref<SceneObject> flying = allItems[index].placedInstance;
        if (!flying) continue;
        const Vec3 start = flying->position();
        const SceneObject* sale = salePoint.get();
        // Without a sale point the end equals the start: the copy stays put for the length of a
        // flight and is then destroyed.
        const Vec3 end = sale ? sale->position() : start;
        float t = 0;
        do {
            t += time().deltaTime * moveSpeed;
            SceneObject* o = flying.get();
            if (!o) break;
            o->SetPosition(Lerp(start, end, t));
            co_await NextFrame{};
        } while (t < 1);

        if (SceneObject* o = flying.get()) world().Destroy(o);
        // The list may have shrunk during the flight, so the index is checked again. Clearing both
        // fields lets the item be collected and placed anew.
        if (index < allItems.size()) {
            allItems[index].placedInstance = nullptr;
            allItems[index].collected = false;
        }
    }
}

}  // namespace cb
