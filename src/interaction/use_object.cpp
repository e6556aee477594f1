/*
 * Turns one interaction press into effects on the target, in two independent steps: a story step
 * found by type name, and the first matching kit component. The kit step tests components in a
 * fixed order and returns after the first match, so an object carrying several answers with one.
 * Locks and doors compare the held item's id with the one they need, and the hand is changed only
 * through Inventory's own methods.
 */
#include "interaction/use_object.h"

#include "foundation/scene_refs.h"
#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "interaction/lock.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/outline.h"
#include "platform/fx/target_indicator.h"

namespace cb {

namespace {

template <class T>
void SetComponentEnabled(SceneObject& o, bool enabled) {
    if (T* c = o.GetComponent<T>()) c->SetEnabled(enabled);
}

// A null hand reads as -1, just like an empty one, so the lock code treats both as nothing held.
int HeldItem(const Inventory* hand) { return hand ? hand->CurrentItemID : -1; }

void UseLock(Lock& lock, Inventory* hand, Inventory* itemAnimHand) {
    if (lock.isOpen) return;
    const int held = HeldItem(hand);
    if (held != lock.needItem) {
        // An empty hand is no mistake; another item is the wrong one for this lock.
        if (held != -1)
            Warn(lock.log(), "Lock \"", lock.gameObject().name(), "\": item ", held,
                 " does not open it (it takes item ", lock.needItem, ")");
        return;
    }
    // The item may go before its clip plays: RemoveItem leaves currentHandPos alone, so
    // PlayItemAnim still finds the anchor.
    if (lock.removeAfterOpen && hand) hand->RemoveItem();
    if (lock.playItemAnim && itemAnimHand) itemAnimHand->PlayItemAnim(lock.itemAnimation);
    lock.UnlockLock();
}

void UseDoorSide(DoorSiders& side, Inventory* hand) {
    Door* door = side.genDoor.get();
    // The null test must stay, since RemoveItem below needs a real hand; any failed test here
    // falls through to ordinary door use.
    if (door && door->locked && hand && HeldItem(hand) == door->keyID) {
        hand->RemoveItem();
        door->UnlockDoor();  // the door stays closed until the next press
        return;
    }
    side.InteractWithDoor();
}

}  // namespace

GameBehaviour* FindBehaviourOn(const SceneObject& object, std::string_view type_name) {
    for (const auto& c : object.components())
        if (auto* b = dynamic_cast<GameBehaviour*>(c.get()); b && b->TypeName() == type_name)
            return b;
    return nullptr;
}

bool UseStoryPoint(SceneObject& target) {
    GameBehaviour* point = FindBehaviourOn(target, "Triger_Point");
    if (!point) return false;
    point->CallOp("Response_Call");
    const std::string& name = target.name();
    // Names are compared exactly, case included; a target with another name gets the single
    // response above and keeps its step enabled.
    if (name == "Doll") {
        SetComponentEnabled<TargetIndicator>(target, false);
        point->SetEnabled(false);
    } else if (name == "CardBoardRegister" || name == "Key") {
        target.SetActive(false);
    } else if (name == "Food" || name == "Cup") {
        point->CallOp("Response_Call");
        SetComponentEnabled<TargetIndicator>(target, false);
        point->SetEnabled(false);
        SetComponentEnabled<Outline>(target, false);
    }
    return true;
}

void UseKitObject(SceneObject& target, Inventory* hand, Inventory* itemAnimHand, Vec3 soundAt) {
    if (auto* call = target.GetComponent<InteractCallEvent>()) {
        call->InteractCall();
        return;
    }
    if (auto* item = target.GetComponent<Item>()) {
        PlayAt(target.world(), item->pickupSound, soundAt);
        if (hand) hand->AddItem(item->itemID, target);
        return;
    }
    if (auto* lock = target.GetComponent<Lock>()) {
        UseLock(*lock, hand, itemAnimHand);
        return;
    }
    if (auto* side = target.GetComponent<DoorSiders>()) UseDoorSide(*side, hand);
}

}  // namespace cb
