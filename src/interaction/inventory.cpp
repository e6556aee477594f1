#include "interaction/inventory.h"

#include <algorithm>

#include "foundation/scene_refs.h"
#include "interaction/item.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"

namespace cb {

void Inventory::Awake() { CurrentItemID = -1; }

int Inventory::GetDatabaseID(int itemID) const {
    const ItemsDatabase* db = database.get();
    if (!db) return -1;
    for (size_t i = 0; i < db->Items.size(); ++i)
        if (db->Items[i].id == itemID) return static_cast<int>(i);
    return -1;
}

void Inventory::AddItem(int id, SceneObject& object) {
    // Checked before the held item is dropped, so a refused pick-up changes nothing.
    const int record = GetDatabaseID(id);
    CB_FAIL_COND_MSG(record < 0, log(), "Inventory: no item kind ", id, " in the database");
    const int hand = database->Items[static_cast<size_t>(record)].handPosID;
    CB_FAIL_COND_MSG(hand < 0 || hand >= static_cast<int>(handsPos.size()) || !handsPos[hand],
                     log(), "Inventory: item kind ", id, " is held on hand anchor ", hand,
                     ", which is not set");

    if (CurrentItem) DropItem();
    CurrentItemID = id;
    CurrentItem = &object;
    currentHandPos = hand;
    SceneObject* anchor = handsPos[static_cast<size_t>(hand)].get();
    object.SetParent(anchor, true);
    object.SetLocalPosition(Vec3::Zero());
    object.SetRotation(anchor->rotation());
    object.SetLayer(itemCameraLayerID);
    if (auto* body = object.GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->ApplyFields();
    }
    Enable(DropButton, true);
}

void Inventory::DropItem() {
    SceneObject* held = CurrentItem.get();
    if (!held) return;
    held->SetLayer(itemLayerID);
    CurrentItemID = -1;
    held->SetParent(nullptr, true);
    if (auto* body = held->GetComponent<Rigidbody>()) {
        body->isKinematic = false;
        body->ApplyFields();
    }
    Enable(DropButton, false);
    CurrentItem.reset();
}

void Inventory::RemoveItem() {
    SceneObject* held = CurrentItem.get();
    if (!held) return;
    world().Destroy(held);
    CurrentItemID = -1;
    Enable(DropButton, false);
    CurrentItem.reset();
}

void Inventory::PlayItemAnim(const std::string& clip) {
    const bool in_range = currentHandPos >= 0 && currentHandPos < static_cast<int>(handsPos.size());
    SceneObject* anchor = in_range ? handsPos[static_cast<size_t>(currentHandPos)].get() : nullptr;
    CB_FAIL_COND_MSG(!anchor, log(), "Inventory: hand anchor ", currentHandPos, " is not set");
    auto* animation = anchor->GetComponent<Animation>();
    CB_FAIL_COND_MSG(!animation, log(), "Inventory: hand anchor \"", anchor->name(),
                     "\" has no animation for \"", clip, "\"");
    animation->Play(clip);
}

std::optional<Inventory::ItemRest> Inventory::DropRest() const {
    const SceneObject* held = CurrentItem.get();
    if (!held) return std::nullopt;
    const SceneObject& holder = gameObject();
    PhysicsWorld& physics = world().physics();
    // The first solid thing along a ray that is neither the holder nor the item.
    std::vector<RaycastHit> hits;
    auto firstSolid = [&](Vec3 from, Vec3 direction, float reach) -> const RaycastHit* {
        physics.RaycastAll(from, direction, hits, reach, kDefaultRaycastLayers, QueryTriggers::Ignore);
        for (const RaycastHit& h : hits)
            if (h.object && !h.object->IsChildOf(&holder) && !h.object->IsChildOf(held)) return &h;
        return nullptr;
    };

    const float yaw = held->eulerAngles().y + 0.f;  // never -0
    const Quat upright = Quat::Euler(0, yaw, 0);
    // Its colliders' box when it stands upright, relative to its origin; the origin itself
    // for an item without one.
    Vec3 low, high;
    bool shaped = false;
    for (const Collider* c : held->GetComponents<Collider>()) {
        if (c->isTrigger || !c->enabled()) continue;
        Vec3 min, max;
        c->GetBoundsAt(Vec3::Zero(), upright, min, max);
        low = shaped ? Vec3{std::min(low.x, min.x), std::min(low.y, min.y), std::min(low.z, min.z)} : min;
        high = shaped ? Vec3{std::max(high.x, max.x), std::max(high.y, max.y), std::max(high.z, max.z)} : max;
        shaped = true;
    }

    // It drops from where it is, unless the hand reaches into a wall (the player standing
    // close to one): then from this side of it, so that it lies in the player's room and not
    // inside the wall or behind it.
    Vec3 drop = held->position();
    const Vec3 body = holder.position();
    const Vec3 from{body.x, drop.y, body.z};
    const Vec3 reach = drop - from;
    if (const float length = reach.Magnitude(); length > 1e-4f) {
        const Vec3 direction = reach / length;
        const float halfWidth = std::max({-low.x, high.x, -low.z, high.z, 0.f});
        if (const RaycastHit* wall = firstSolid(from, direction, length + halfWidth)) {
            // Back along the ray far enough that its box clears the wall's face.
            const float facing = std::max(-Dot(direction, wall->normal), 0.1f);
            drop = from + direction * std::max(0.f, wall->distance - halfWidth / facing);
        }
    }
    const RaycastHit* floor = firstSolid(drop, Vec3::Down(), kDropReach);
    if (!floor) return std::nullopt;
    return ItemRest{floor->point - Vec3{0, low.y, 0}, {0, yaw, 0}};
}

}  // namespace cb
