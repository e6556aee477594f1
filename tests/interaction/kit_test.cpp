// The interaction kit on small fixtures: the hand inventory (pick up, pick up while holding,
// drop, use up, refused kinds), doors used from each side and during their clips, locks
// holding a door, and the save file's restore hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "interaction/lock.h"
#include "interaction/use_object.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"
#include "support/interaction_kit.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// --- the hand --------------------------------------------------------------------------------------

class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The player stands at the origin, so the positions set on its hands and body are the same
        // in world and local terms. The right hand is at (0.3, 1.5, 0.4), and the expected heights
        // and gaps further down build on that.
        SceneObject* player = world.CreateObject("Player");
        SceneObject* left = world.CreateObject("LeftHand", player);
        left->SetPosition({-0.3f, 1.5f, 0.4f});
        right = world.CreateObject("RightHand", player);
        right->SetPosition({0.3f, 1.5f, 0.4f});
        // The turned anchor lets a test tell whether a held item takes its rotation from the hand:
        // a loose item starts with none.
        right->SetRotation(Quat::Euler(0, 45, 0));
        db = world.CreateObject("ItemsDatabase")->AddComponent<ItemsDatabase>();
        // A record holds a name, a kind, a default value and an index into handsPos. Kind 5
        // appears twice with different anchors, 1 and 0, so the anchor used shows which record was
        // taken. Kind 7 names anchor 4, while only indices 0 and 1 exist.
        db->Items = {Database{"Key", 5, {}, 1}, Database{"Bottle", 6, {}, 0},
                     Database{"Key again", 5, {}, 0}, Database{"Lost", 7, {}, 4}};
        hand = player->AddComponent<Inventory>();
        hand->handsPos = {left, right};
        hand->database = db;
        // A held item is moved to layer 10 and goes back to layer 9 when let go; the tests check
        // both switches.
        hand->itemCameraLayerID = 10;
        hand->itemLayerID = 9;
        hand->DropButton = world.CreateObject("DropButton")->AddComponent<Image>();
        // Starts disabled so that a pick-up has to enable it for the checks to pass.
        hand->DropButton->SetEnabled(false);
        SceneObject* floor = world.CreateObject("Floor");
        // One metre thick and centred at -0.5, so its top is at y = 0 and its edges are 10 m out
        // from the origin.
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    }
    SceneObject* Loose(const std::string& name, Vec3 at) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->SetLayer(9);
        o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        // Kinematic, so the item stays where it was put until a drop gives it to physics. With a
        // 0.2 m box, an item placed at y = 0.1 lies exactly on the floor.
        o->AddComponent<Rigidbody>()->isKinematic = true;
        return o;
    }
    World world;
    SceneObject* right = nullptr;
    ItemsDatabase* db = nullptr;
    Inventory* hand = nullptr;
};

TEST_F(InventoryTest, APickedItemHangsOnTheAnchorOfItsFirstRecord) {
    EXPECT_EQ(hand->CurrentItemID, -1);
    EXPECT_EQ(hand->GetDatabaseID(5), 0);  // the first of two records wins
    EXPECT_EQ(hand->GetDatabaseID(8), -1);
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    hand->AddItem(5, *key);
    EXPECT_EQ(hand->CurrentItemID, 5);
    EXPECT_EQ(hand->CurrentItem.get(), key);
    // Anchor 1 comes from record 0. Had the later record for kind 5 won, this would be 0 and the
    // key would hang on the left hand.
    EXPECT_EQ(hand->currentHandPos, 1);
    EXPECT_EQ(key->parent(), right);
    EXPECT_EQ(key->localPosition(), Vec3::Zero());
    // The key was never turned itself; the 45 degrees come from the right anchor, since it hangs
    // there without a rotation of its own.
    EXPECT_NEAR(key->eulerAngles().y, 45, 0.01f);
    EXPECT_EQ(key->layer(), 10);
    EXPECT_TRUE(hand->DropButton->enabled());
}

TEST_F(InventoryTest, PickingUpWhileHoldingDropsTheFirstWhereItIsWithPhysicsOn) {
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    SceneObject* bottle = Loose("Bottle", {-2, 0.1f, 2});
    hand->AddItem(5, *key);
    // Taken before the second pick-up, because that call drops the key. Unparenting has to keep
    // the world position, or the key would jump as it leaves the hand.
    const Vec3 in_hand = key->position();
    hand->AddItem(6, *bottle);
    EXPECT_EQ(hand->CurrentItemID, 6);
    EXPECT_EQ(bottle->parent()->name(), "LeftHand");
    EXPECT_EQ(key->parent(), nullptr);
    EXPECT_EQ(key->position(), in_hand);
    EXPECT_EQ(key->layer(), 9);
    EXPECT_FALSE(key->GetComponent<Rigidbody>()->isKinematic);
    world.RunFor(1);
    EXPECT_LT(key->position().y, 0.5f);  // it fell to the floor
    EXPECT_TRUE(bottle->GetComponent<Rigidbody>()->isKinematic);  // held: stays in the hand
}

TEST_F(InventoryTest, DroppingLetsTheItemGoAndDisablesTheDropButton) {
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    hand->AddItem(5, *key);
    ASSERT_TRUE(hand->DropButton->enabled());
    hand->DropItem();
    EXPECT_FALSE(hand->DropButton->enabled());
    EXPECT_EQ(hand->CurrentItemID, -1);
    EXPECT_EQ(hand->CurrentItem.get(), nullptr);
    EXPECT_EQ(key->parent(), nullptr);
    EXPECT_EQ(key->layer(), 9);
    EXPECT_FALSE(key->GetComponent<Rigidbody>()->isKinematic);
}

TEST_F(InventoryTest, DropAndRemoveOnlyActWithAnItemHeld) {
    // With nothing held both calls must leave the hand as it is, with -1 still marking it empty.
    hand->DropItem();
    hand->RemoveItem();
    EXPECT_EQ(hand->CurrentItemID, -1);
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    hand->AddItem(5, *key);
    hand->RemoveItem();
    EXPECT_EQ(hand->CurrentItemID, -1);
    EXPECT_FALSE(hand->DropButton->enabled());
    // The lookup waits for one frame, so the test doesn't require the object to be gone the moment
    // RemoveItem returns.
    world.Step(kFrame);
    EXPECT_EQ(world.Find("Key"), nullptr);  // used up
}

TEST_F(InventoryTest, AKindWithoutARecordOrAnchorIsRefusedAndNothingChanges) {
    struct Case {
        int id;
        const char* warning;
    };
    // Two ways to be refused: kind 8 has no record at all, while kind 7 has one whose anchor index
    // 4 lies beyond the two anchors.
    for (Case c : {Case{8, "Inventory: no item kind 8 in the database"},
                   Case{7, "Inventory: item kind 7 is held on hand anchor 4, which is not set"}}) {
        SCOPED_TRACE(c.id);
        SceneObject* held = Loose("Held", {1, 0.1f, 1});
        // The hand is filled first to prove that AddItem checks the new kind before it drops the
        // old item. The other order would leave the player empty-handed after a refusal.
        hand->AddItem(6, *held);
        SceneObject* odd = Loose("Odd", {3, 0.1f, 3});
        hand->AddItem(c.id, *odd);
        EXPECT_TRUE(world.log().Contains(LogLevel::Warning, c.warning));
        EXPECT_EQ(hand->CurrentItemID, 6);
        EXPECT_EQ(hand->CurrentItem.get(), held);
        EXPECT_EQ(odd->parent(), nullptr);
        // Empties the hand for the next case; otherwise its AddItem would drop this item and leave
        // a second "Held" in the scene.
        hand->RemoveItem();
    }
}

// Where a dropped item would lie: what the save file stores for a held one.
TEST_F(InventoryTest, TheDropRestIsTheFirstSolidSurfaceBelowTheHandWithTheItemUpright) {
    EXPECT_FALSE(hand->DropRest().has_value()) << "an empty hand";
    // Below the right hand: the holder's own body and a trigger zone, both passed through.
    SceneObject* body = world.CreateObject("Body", world.Find("Player"));
    // Spans y = 0 to 1.2 right under the hand. If the holder's own colliders counted, the key
    // would rest at 1.3 instead of 0.1. As a child of the player it moves along through all the
    // cases.
    body->SetPosition({0.3f, 0.6f, 0.4f});
    body->AddComponent<BoxCollider>()->size = {0.4f, 1.2f, 0.4f};
    SceneObject* zone = world.CreateObject("Zone");
    // Spans y = 0 to 1, so taking the trigger for a surface would give a rest at 1.1.
    zone->SetPosition({0.3f, 0.5f, 0.4f});
    auto* volume = zone->AddComponent<BoxCollider>();
    volume->size = {1, 1, 1};
    volume->isTrigger = true;
    SceneObject* table = world.CreateObject("Table");
    // Its top is at 0.4 + 0.4 = 0.8, and half of the key's box on top of that gives the 0.9
    // expected below. Standing at (4.7, 0, -0.4) puts the right hand over its centre.
    table->SetPosition({5, 0.4f, 0});
    table->AddComponent<BoxCollider>()->size = {1, 0.8f, 1};
    // A wall the hand reaches into when the player stands at (-5, 0, -5): its near face at
    // z = -4.65, the hand at z = -4.6.
    SceneObject* wall = world.CreateObject("Wall");
    wall->SetPosition({-5, 1, -4.55f});
    wall->AddComponent<BoxCollider>()->size = {4, 2, 0.2f};

    // The rest height is the surface plus 0.1, half the key's box. The tilted case expects the
    // same 0.1 because the rest keeps only the yaw: the pitch of 35 and roll of 20 are dropped. At
    // x = 30 the hand is far past the floor's edge at 10, so there is nothing to land on.
    const struct {
        const char* what;
        Vec3 at;          // where the player stands
        Vec3 handEuler;   // the hand's world rotation
        float restY;      // where the item's origin lies, or NAN for no rest
    } cases[] = {
        {"over the floor", {0, 0, 0}, {0, 45, 0}, 0.1f},
        {"tilted in the hand", {0, 0, 0}, {35, 45, 20}, 0.1f},
        {"over the table", {4.7f, 0, -0.4f}, {0, 45, 0}, 0.9f},
        {"beyond the floor's edge", {30, 0, 0}, {0, 45, 0}, NAN},
        {"the hand in a wall", {-5, 0, -5}, {0, 45, 0}, 0.1f},
    };
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    hand->AddItem(5, *key);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Moving the player carries the hand and the key along. One pick-up serves all the cases,
        // which works only because DropRest leaves the key in the hand.
        world.Find("Player")->SetPosition(c.at);
        right->SetRotation(Quat::Euler(c.handEuler));
        key->SetRotation(right->rotation());
        const auto rest = hand->DropRest();
        // NAN has to be tested with isnan, as it compares unequal even to itself.
        if (std::isnan(c.restY)) {
            EXPECT_FALSE(rest.has_value());
            continue;
        }
        ASSERT_TRUE(rest.has_value());
        EXPECT_NEAR(rest->position.y, c.restY, 1e-4f) << "its box lies on the surface";
        // Only the wall case has a negative x. Half the diagonal of the turned box is about 0.14,
        // so its centre may be no further than z = -4.79, well back from the hand at -4.6.
        if (c.at.x < 0) {
            // On the player's side, its box (0.2 m, turned 45 degrees) clear of the wall.
            EXPECT_LE(rest->position.z + 0.1f * std::sqrt(2.f), -4.65f + 1e-3f);
            // Together with the limit above, this leaves a band of about 0.2 m between the player
            // and the wall for the rest to fall in.
            EXPECT_GT(rest->position.z, -5.f) << "still in front of the player";
        } else {
            // Away from walls the rest is straight below the held key, with no sideways shift.
            EXPECT_NEAR(rest->position.x, key->position().x, 1e-4f);
            EXPECT_NEAR(rest->position.z, key->position().z, 1e-4f);
        }
        EXPECT_NEAR(rest->euler.x, 0, 1e-4f);
        EXPECT_NEAR(rest->euler.y, 45, 1e-3f);
        EXPECT_NEAR(rest->euler.z, 0, 1e-4f);
        EXPECT_EQ(key->parent(), right) << "asking changes nothing";
    }
}

TEST_F(InventoryTest, ADroppedItemComesToRestWhereTheDropRestSaidItWould) {
    SceneObject* key = Loose("Key", {2, 0.1f, 2});
    hand->AddItem(5, *key);
    // Has to be asked before the drop, since an empty hand has no rest to report.
    const auto rest = hand->DropRest();
    ASSERT_TRUE(rest.has_value());
    hand->DropItem();
    world.RunFor(3);
    // The prediction is compared with what physics really does, so 3 cm and 2 degrees are allowed
    // for the landing and settling. A save made while holding thus matches a real drop.
    EXPECT_LT(Distance(key->position(), rest->position), 0.03f);
    EXPECT_LT(Angle(key->rotation(), Quat::Euler(rest->euler)), 2.f);
}

TEST_F(InventoryTest, TheItemClipPlaysOnTheAnchorInUse) {
    // The animation sits on the hand anchor, not on the item. Only the right hand gets one, so the
    // same call works for the key and warns for the bottle.
    auto* anim = right->AddComponent<Animation>();
    anim->AddClip("KeyTurn", 0.5f);
    hand->AddItem(5, *Loose("Key", {2, 0.1f, 2}));
    hand->PlayItemAnim("KeyTurn");
    EXPECT_TRUE(anim->IsPlaying("KeyTurn"));
    hand->AddItem(6, *Loose("Bottle", {2, 0.1f, 2}));  // the left hand has no animation
    hand->PlayItemAnim("KeyTurn");
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "Inventory: hand anchor \"LeftHand\" has no animation for \"KeyTurn\""));
}

// --- doors -------------------------------------------------------------------------------------------

class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        door = testing_kit::MakeDoorLeaf(world);
        leaf = &door->gameObject();
        anim = door->animationDoor.get();
        leaf->SetPosition({0, 1, 3});
        leaf->AddComponent<BoxCollider>()->size = {1, 2, 0.1f};
        body = leaf->AddComponent<Rigidbody>();
        // A kinematic body keeps the door under its clips' control. The tests read this flag to
        // see whether the door has been freed to swing.
        body->isKinematic = true;
        door->openSound = AudioClip("Creak", 0.5f);
        door->closeSound = AudioClip("Slam", 0.5f);
        door->tryOpenSound = AudioClip("Locked", 0.5f);
        // Sides are stored in the order of their ids, so sides[0] is the side with doorSideID 0,
        // and Use relies on that.
        for (int id : {0, 1}) {
            SceneObject* o = world.CreateObject(id == 0 ? "SideA" : "SideB", leaf);
            auto* s = o->AddComponent<DoorSiders>();
            s->doorSideID = id;
            s->genDoor = door;
            sides.push_back(s);
        }
    }
    // Uses the door from a side and lets its clip end.
    void Use(int side) {
        sides[side]->InteractWithDoor();
        // Long enough for the clip to finish. A shorter wait would leave the door busy, and the
        // next use would be ignored.
        world.RunFor(0.6f);
    }
    World world;
    SceneObject* leaf = nullptr;
    Rigidbody* body = nullptr;
    Door* door = nullptr;
    Animation* anim = nullptr;
    std::vector<DoorSiders*> sides;
};

TEST_F(DoorTest, EachSideOpensWithItsClipAndTheDoorClosesWithTheMatchingOne) {
    struct Case {
        int open_from;
        int close_from;
        int state;
        const char* open_clip;
        const char* close_clip;
    };
    // State 0 is closed, 1 is opened from side 0 and 2 is opened from side 1. The closing clip
    // follows the state and not the side used: in the first case side 1 closes the door, yet
    // CloseA plays because side 0 opened it.
    for (Case c : {Case{0, 1, 1, "OpenA", "CloseA"}, Case{1, 0, 2, "OpenB", "CloseB"},
                   Case{1, 1, 2, "OpenB", "CloseB"}}) {
        SCOPED_TRACE(c.open_clip);
        // One door goes through all three cases, each ending closed, so only the clip history has
        // to be cleared to compare exactly two entries.
        anim->ClearPlayHistory();
        Use(c.open_from);
        EXPECT_EQ(door->state, c.state);
        Use(c.close_from);
        EXPECT_EQ(door->state, 0);
        EXPECT_EQ(anim->playHistory(), (std::vector<std::string>{c.open_clip, c.close_clip}));
    }
    // The audio record isn't cleared between cases: three openings and three closings add up.
    EXPECT_EQ(world.audio().CountPlayed("Creak"), 3);
    EXPECT_EQ(world.audio().CountPlayed("Slam"), 3);
}

TEST_F(DoorTest, UsesDuringAClipAreIgnored) {
    sides[0]->InteractWithDoor();
    world.RunFor(0.2f);
    sides[1]->InteractWithDoor();
    sides[0]->InteractWithDoor();
    // The state changes as soon as the opening starts, not when its clip ends. The two uses at 0.2
    // s neither turn it back nor queue a clip for later.
    EXPECT_EQ(door->state, 1);
    EXPECT_EQ(anim->playHistory(), (std::vector<std::string>{"OpenA"}));
    // Brings the total to 0.6 s, past the end of the clip, so the next use counts and closes the
    // door.
    world.RunFor(0.4f);
    sides[1]->InteractWithDoor();
    EXPECT_EQ(door->state, 0);
}

TEST_F(DoorTest, ALockedDoorRattlesUntilUnlockedWithoutChangingState) {
    // This flag is separate from locksCount: UnlockDoor clears the flag, while padlocks lower the
    // count.
    door->locked = true;
    door->unlockSound = AudioClip("Click", 0.2f);
    Use(1);
    EXPECT_EQ(door->state, 0);
    EXPECT_EQ(anim->playHistory(), (std::vector<std::string>{"Rattle"}));
    EXPECT_EQ(world.audio().CountPlayed("Locked"), 1);
    door->UnlockDoor();
    EXPECT_FALSE(door->locked);
    EXPECT_EQ(world.audio().CountPlayed("Click"), 1);
    Use(1);
    EXPECT_EQ(door->state, 2);
}

TEST_F(DoorTest, TwoLocksHoldTheDoorUntilTheSecondOpensThenItSwingsFree) {
    // Must equal the number of padlocks made below, as each one takes a single hold off when it
    // opens.
    door->locksCount = 2;
    std::vector<Lock*> locks;
    for (const char* name : {"Padlock1", "Padlock2"}) {
        SceneObject* o = world.CreateObject(name);
        o->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
        o->AddComponent<Rigidbody>()->isKinematic = true;
        auto* lock_anim = o->AddComponent<Animation>();
        lock_anim->AddClip("Unlock", 0.3f);
        auto* lock = o->AddComponent<Lock>();
        lock->door = door;
        lock->unlockAnim = "Unlock";
        lock->unlockSound = AudioClip("PadClick", 0.2f);
        locks.push_back(lock);
    }
    // The test never assigns lockAnimation; the lock finds the Animation on its own object.
    EXPECT_EQ(locks[0]->lockAnimation.get(), locks[0]->gameObject().GetComponent<Animation>());
    locks[0]->UnlockLock();
    EXPECT_TRUE(locks[0]->isOpen);
    EXPECT_FALSE(locks[0]->gameObject().GetComponent<Rigidbody>()->isKinematic);  // it drops
    EXPECT_TRUE(locks[0]->lockAnimation->IsPlaying("Unlock"));
    EXPECT_EQ(door->locksCount, 1);
    // One hold is left, so the door's body stays kinematic although the first padlock has already
    // fallen.
    EXPECT_TRUE(body->isKinematic);
    Use(0);
    EXPECT_EQ(door->state, 0);  // still held
    EXPECT_EQ(anim->playHistory().back(), "Rattle");
    // Opening the first lock again takes no second hold off the door.
    locks[0]->UnlockLock();
    // Without the check for an already open lock, the count would reach 0 here and the door would
    // swing free with the second padlock still shut.
    EXPECT_EQ(door->locksCount, 1);
    locks[1]->UnlockLock();
    EXPECT_EQ(door->locksCount, 0);
    EXPECT_FALSE(body->isKinematic);
    // Three calls but two sounds: the repeated one did nothing at all.
    EXPECT_EQ(world.audio().CountPlayed("PadClick"), 2);
}

TEST_F(DoorTest, LoadStatePlaysTheSavedOpeningAndFreesADoorWithoutLocks) {
    // The fields are set directly, as a loaded save would leave them, and LoadState then brings
    // the clip and the body in line with them.
    door->state = 2;
    door->locksCount = 1;
    door->LoadState();
    EXPECT_TRUE(anim->IsPlaying("OpenB"));
    // State and holds are restored separately: the saved opening plays even though one remaining
    // lock keeps the body kinematic.
    EXPECT_TRUE(body->isKinematic);
    door->locksCount = 0;
    door->LoadState();
    EXPECT_FALSE(body->isKinematic);
}

TEST_F(DoorTest, AnOpenLockDropsAgainWhenRestored) {
    SceneObject* o = world.CreateObject("Padlock");
    auto* lock_body = o->AddComponent<Rigidbody>();
    lock_body->isKinematic = true;
    auto* lock = o->AddComponent<Lock>();
    lock->door = door;
    // Already counts this padlock as opened. If restoring the lock took its hold off again, the
    // count would drop to -1.
    door->locksCount = 0;  // the door's own saved count
    lock->LoadState();
    // A lock saved as closed stays in place; only isOpen makes LoadState release the body.
    EXPECT_TRUE(lock_body->isKinematic);
    lock->isOpen = true;
    lock->LoadState();
    EXPECT_FALSE(lock_body->isKinematic);
    EXPECT_EQ(door->locksCount, 0);
}

TEST_F(DoorTest, ASideWithoutADoorWarns) {
    // A side with no door set must report itself by its object's name and not follow the null
    // reference.
    sides[0]->genDoor = nullptr;
    sides[0]->InteractWithDoor();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "DoorSiders \"SideA\": no door"));
}

// --- one press on the kit -----------------------------------------------------------------------------

TEST(UseKitObjectTest, ALockIgnoresAnEmptyHandQuietlyAndAWrongItemWithAWarning) {
    World world;
    SceneObject* player = world.CreateObject("Player");
    auto* db = world.CreateObject("ItemsDatabase")->AddComponent<ItemsDatabase>();
    db->Items = {Database{"Stone", 9, {}, 0}};
    auto* hand = player->AddComponent<Inventory>();
    hand->handsPos = {world.CreateObject("Anchor", player)};
    hand->database = db;
    SceneObject* padlock = world.CreateObject("Padlock");
    auto* lock = padlock->AddComponent<Lock>();
    lock->needItem = 4;
    lock->unlockSound = AudioClip("PadClick", 0.2f);
    UseKitObject(*padlock, hand, hand, {});
    // The whole log has to be empty, so an empty hand may not cause any line, not just no lock
    // warning.
    EXPECT_TRUE(world.log().Lines().empty());
    // This stone has neither a collider nor a body, and picking it up must work without them.
    hand->AddItem(9, *world.CreateObject("Stone"));
    UseKitObject(*padlock, hand, hand, {});
    EXPECT_FALSE(lock->isOpen);
    // A wrong item is not used up: it stays in the hand, and the lock stays shut.
    EXPECT_EQ(hand->CurrentItemID, 9);
    // Nothing at all may have been played, which also rules out the unlock sound set above.
    EXPECT_TRUE(world.audio().played().empty());
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Lock \"Padlock\": item 9 does not open it (it takes item 4)"));
}

}  // namespace
}  // namespace cb
