// The player's look-and-use and the trigger zones on a small cell built in code: the look
// ray over the six cell targets, the offer panels, highlighting, the interact actions and the
// missions they finish, the interaction kit's items, locks, doors and story steps, and the
// zones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/player_interaction.h"
#include "dig/player_trigger.h"
#include "dig/table_manager.h"
#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "interaction/lock.h"
#include "foundation/pref_keys.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/target_indicator.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/pref_store.h"
#include "support/interaction_kit.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// The camera and the targets share this height, so a turn about the vertical axis alone is enough
// to aim the look ray at a target's centre.
constexpr float kEyeHeight = 1.f;
constexpr float kTargetDistance = 2.f;
// At distance 2, a box with sides of 0.5 covers at most about 10 degrees to either side of its
// bearing. A bearing used for a new target must therefore keep more than that from 300; the
// nearest one in use is the kit's prop at 280.
constexpr float kNowhere = 300.f;  // a bearing with nothing on it

// --- the cell -----------------------------------------------------------------------------------

// The player's camera at the origin looks at objects set around it on a circle, each at its
// own bearing, so turning toward one bearing puts exactly that object under the look ray.
class InteractionTest : public ::testing::Test {
protected:
    // Builds the cell. `first_run` writes "Firsttime" 0 (the tutorial runs), else 1.
    void Build(bool first_run = false, bool with_missions = false) {
        // Preferences are written before any object exists, so every hook that runs while the cell
        // is built or started finds them in place. SelectedTool 1 is why the bed test looks at
        // index 1 of ToolsBed and ToolsHand.
        world.prefs().SetInt(keys::Firsttime, first_run ? 0 : 1);
        world.prefs().SetInt(keys::SelectedTool, 1);
        world.BeginBatch();

        camera = world.CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({0, kEyeHeight, 0});
        // Facing the empty bearing from the start keeps the first frame from lighting a target, so
        // each test begins with the button hidden and no target yet looked at.
        camera->SetRotation(Quat::Euler(0, kNowhere, 0));
        camera->AddComponent<Camera>();
        interaction = camera->AddComponent<PlayerInteraction>();
        interaction->interactionRange = 3;
        interaction->interactButton = button = Hidden("interactButton");

        SceneObject* host = world.CreateObject("GameManager");
        gm = host->AddComponent<GameManager>();
        gm->salepanel = salepanel = Hidden("salepanel");
        gm->WarningInventory = warning = Hidden("WarningInventory");
        gm->Agreepanel = agree = Hidden("Agreepanel");
        gm->policeMan = police_man = Hidden("policeMan");
        // Unlike the panels above, this object is created active, because the knocking test checks
        // that it has been switched off.
        gm->policetimer = police_timer = world.CreateObject("policetimer");
        // Two tools are the least that lets a test tell the selected one, index 1, from one that
        // must stay untouched, index 0.
        for (int i = 0; i < 2; ++i) {
            gm->ToolsBed.push_back(Hidden("ToolBed" + std::to_string(i)));
            gm->ToolsHand.push_back(Hidden("ToolHand" + std::to_string(i)));
        }

        // The carpet: the parent plays "Open"/"Close" and the rustle; the cloth is clicked.
        carpet = Target("Carpet", 0);
        // The states are added by name alone; tests read currentState() to learn which one the
        // last press started.
        AnimatorControllerDef def;
        def.AddState("Idle");
        def.AddState("Open");
        def.AddState("Close");
        carpet_anim = carpet->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
        Sound(carpet, "CarpetRustle");
        // The cloth gets no position of its own and sits at its parent, which is why it is given
        // the carpet's bearing below. Tests aim at the cloth, since the parent has no collider for
        // the ray to hit.
        cloth = world.CreateObject("CarpetCloth", carpet);
        cloth_box = cloth->AddComponent<BoxCollider>();
        cloth_box->size = {0.5f, 0.5f, 0.5f};
        cloth_capsule = cloth->AddComponent<CapsuleCollider>();
        cloth_capsule->radius = 0.25f;
        cloth_capsule->height = 0.5f;
        // Just one of the cloth's two colliders is enabled at a time: the box while the carpet
        // lies flat, the capsule while it is folded. Starting with both on would break the swap
        // that the carpet test checks.
        cloth_capsule->SetEnabled(false);
        bearings[cloth] = bearings[carpet];
        gm->Carpet = cloth;

        bed = Solid(Target("Prison_Bed", 40));
        knock = Solid(Target("knock_Door", 80));
        Sound(knock, "Knock");
        gm->knockdoor = knock;
        officer = Solid(Target("PoliceObby", 120));
        table = Solid(Target("PlaceTable", 160));
        gm->TablePlace = table;
        table_manager = table->AddComponent<TableManager>();
        // One piece of loot already marked as collected and one slot are enough for the table to
        // lay something out. The table test recognises success by placedInstance turning from null
        // into an object.
        TableManager::ItemData loot;
        loot.itemID = 7;
        loot.collected = true;
        loot.itemTemplate = Prefab{"Loot", [](World& w) { return w.CreateObject("LootCopy"); }};
        table_manager->allItems.push_back(loot);
        table_manager->tableSlots.push_back(world.CreateObject("Slot0"));
        plane = Solid(Target("Plane", 200));
        wall = Solid(Target("Wall", 240));

        // Without this flag, missions and arrow_hand stay null, so only tests that ask for
        // missions may call AtMission.
        if (with_missions) {
            SceneObject* chain = world.CreateObject("MissionManager");
            missions = chain->AddComponent<MissionManager>();
            missions->ArrowHand = arrow_hand = Hidden("ArrowHand");
            // Indices run from 0 to 7, so finishing mission 6, the highest one that the tests
            // complete, still has a mission 7 to move on to.
            for (int i = 0; i < 8; ++i)
                missions->missions.push_back(Mission{i, "Mission " + std::to_string(i), "", {}});
        }
        // All the references between objects are assigned before the batch ends and the first
        // frame runs, so Start hooks meet a fully wired cell. Anything added to Build that Start
        // depends on belongs above this line.
        world.EndBatch();
        world.Step(kFrame);  // first frame: Start hooks
    }

    SceneObject* Hidden(const std::string& name) {
        SceneObject* o = world.CreateObject(name);
        o->SetActive(false);
        return o;
    }
    // An object on the circle at `bearing` degrees (clockwise from straight ahead).
    SceneObject* Target(const std::string& name, float bearing) {
        SceneObject* o = world.CreateObject(name);
        const float a = bearing * kDeg2Rad;
        // Zero degrees lies along +z and angles grow toward +x, matching the camera's yaw. For
        // example, bearing 80 gives x = 2 * sin(80) = 1.97 and z = 2 * cos(80) = 0.35.
        o->SetPosition({kTargetDistance * std::sin(a), kEyeHeight, kTargetDistance * std::cos(a)});
        // Look and Press find their angle here with at(), which throws for an object that was
        // never registered, so an object made without Target needs an entry of its own, as the
        // cloth has.
        bearings[o] = bearing;
        return o;
    }
    SceneObject* Solid(SceneObject* o) {
        o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        return o;
    }
    void Sound(SceneObject* o, const std::string& clip) {
        auto* source = o->AddComponent<AudioSource>();
        // Nothing may sound by itself at start, or the CountPlayed checks would count more than
        // the presses.
        source->playOnAwake = false;
        source->clip = AudioClip(clip, 0.5f);
    }

    // Turns the camera toward a bearing and runs one frame.
    void LookAtBearing(float bearing) {
        camera->SetRotation(Quat::Euler(0, bearing, 0));
        world.Step(kFrame);
    }
    // Runs a whole frame without input, so it shows what looking alone does; use Press when the
    // action itself is under test.
    void Look(SceneObject* target) { LookAtBearing(bearings.at(target)); }
    void LookAway() { LookAtBearing(kNowhere); }
    // Looks at a target and presses "Interact" during that frame.
    void Press(SceneObject* target) {
        // Turning and pressing both come before the single Step, so the same frame sees the target
        // under the ray and the button down. Calling Look first would spend an extra frame on the
        // target without the press.
        camera->SetRotation(Quat::Euler(0, bearings.at(target), 0));
        world.input().Press("Interact");
        world.Step(kFrame);
    }
    // Puts the tutorial at mission `index` with everything it locks unlocked.
    void AtMission(int index) {
        // A failed ASSERT in a helper returns from the helper only, and the calling test runs on.
        // Build must have been called with with_missions set to true beforehand.
        ASSERT_NE(missions, nullptr);
        missions->currentMissionIndex = index;
        // The pointer refers to the element inside the list, so it has to be set together with the
        // index, and the list should not grow afterwards.
        missions->currentMission = &missions->missions[index];
        // Turns the boxes on whatever the mission chain did to them during the first frame. With
        // the capsule switched off next, the cloth is back to its flat pairing of colliders, and a
        // press can reach each of these targets.
        for (SceneObject* o : {cloth, knock, table})
            if (auto* box = o->GetComponent<BoxCollider>()) box->SetEnabled(true);
        cloth_capsule->SetEnabled(false);
        // Hidden here so that seeing it active after a press can only mean that the press brought
        // it up.
        arrow_hand->SetActive(false);
    }
    // Returns null for an object without an outline, which tests use to show that none was added.
    Outline* OutlineOf(SceneObject* o) { return o->GetComponent<Outline>(); }

    World world;
    std::map<SceneObject*, float> bearings;
    // These pointers are filled in by Build and are null before it runs. They refer to objects
    // living in the world above, so they are not to be deleted here.
    SceneObject* camera = nullptr;
    PlayerInteraction* interaction = nullptr;
    GameManager* gm = nullptr;
    MissionManager* missions = nullptr;
    TableManager* table_manager = nullptr;
    Animator* carpet_anim = nullptr;
    BoxCollider* cloth_box = nullptr;
    CapsuleCollider* cloth_capsule = nullptr;
    SceneObject *button = nullptr, *salepanel = nullptr, *warning = nullptr, *agree = nullptr;
    SceneObject *police_man = nullptr, *police_timer = nullptr, *arrow_hand = nullptr;
    SceneObject *carpet = nullptr, *cloth = nullptr, *bed = nullptr, *knock = nullptr;
    SceneObject *officer = nullptr, *table = nullptr, *plane = nullptr, *wall = nullptr;
};

// --- the look ray -------------------------------------------------------------------------------

TEST_F(InteractionTest, StartTakesTheMainCameraAndHidesTheButton) {
    Build();
    // The fixture never assigns playerCamera, so a match here shows that the component found the
    // camera by itself during the first frame.
    EXPECT_EQ(interaction->playerCamera.get(), camera->GetComponent<Camera>());
    EXPECT_FALSE(button->activeSelf());
}

// Walks through all six targets in one world, so panel state carries over from row to row and the
// order of the rows matters: the officer follows the plane to show that the agreement panel goes
// down again.
TEST_F(InteractionTest, EachCellTargetShowsTheButtonAndIsOutlined) {
    Build();
    struct Case {
        SceneObject* target;
        bool button_shown;
        bool agreement_shown;
    };
    const std::vector<Case> cases = {
        // The agreement panel stays up over an empty view; the next target takes it down.
        {cloth, true, false}, {bed, true, false},     {knock, true, false},
        {plane, false, true}, {officer, true, false}, {table, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->name());
        // Looking at nothing hides the button, so a button seen after the next Look was raised by
        // this row's target and is not left over from the previous one.
        LookAway();
        ASSERT_FALSE(button->activeSelf());
        Look(c.target);
        EXPECT_EQ(button->activeSelf(), c.button_shown);
        EXPECT_EQ(agree->activeSelf(), c.agreement_shown);
        ASSERT_NE(OutlineOf(c.target), nullptr);
        EXPECT_TRUE(OutlineOf(c.target)->enabled());
        EXPECT_EQ(interaction->current.get(), OutlineOf(c.target));
    }
}

// Separates two views that are easily confused. A hit on an object that is no target, the wall,
// leaves the button as it was and only puts the outline out, while a ray that hits nothing also
// hides the button.
TEST_F(InteractionTest, AnythingElseKeepsTheButtonAndSwitchesTheOutlineOff) {
    Build();
    Look(bed);
    Outline* lit = OutlineOf(bed);
    Look(wall);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_FALSE(lit->enabled());
    EXPECT_EQ(interaction->current.get(), lit);  // kept until another object is lit
    EXPECT_EQ(OutlineOf(wall), nullptr);
    LookAway();
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(interaction->current.get(), lit);
}

TEST_F(InteractionTest, OutlinesAreAddedOnceAndTheLitOneMovesWithTheView) {
    Build();
    // The renderer has to be there before the first look, because the outline is added on that
    // look and its mode is checked right after it.
    bed->AddComponent<MeshRenderer>();
    Look(bed);
    // The text must match the log message letter for letter, including its shortened spelling.
    EXPECT_TRUE(world.log().Contains("MeshRendr"));
    Outline* bed_outline = OutlineOf(bed);
    EXPECT_EQ(bed_outline->outlineMode, OutlineRenderers::Meshes);
    EXPECT_EQ(interaction->outlines.get(), bed_outline);
    Look(table);
    EXPECT_FALSE(bed_outline->enabled());
    EXPECT_TRUE(OutlineOf(table)->enabled());
    Look(bed);
    // The second look has to reuse the outline from the first one; adding another would make this
    // count 2.
    EXPECT_EQ(bed->GetComponents<Outline>().size(), 1u);
    EXPECT_TRUE(bed_outline->enabled());
    EXPECT_FALSE(OutlineOf(table)->enabled());
    // The two fields answer different questions: current follows the outline that is lit, while
    // outlines keeps the one most recently created. After bed, table, bed, the lit one is the
    // bed's but the last created is the table's.
    EXPECT_EQ(interaction->outlines.get(), OutlineOf(table));  // the one added last
}

TEST_F(InteractionTest, ASkinnedTargetOutlinesItsSkinnedMeshes) {
    Build();
    // The skinned mesh sits on a child and not on the officer itself, so the test also covers the
    // search down through the children.
    world.CreateObject("Body", officer)->AddComponent<SkinnedMeshRenderer>();
    Look(officer);
    EXPECT_TRUE(world.log().Contains("SkinMeshRendr"));
    EXPECT_EQ(OutlineOf(officer)->outlineMode, OutlineRenderers::SkinnedMeshes);
}

// --- the officer's offer ------------------------------------------------------------------------

class OfferPanelTest : public InteractionTest, public ::testing::WithParamInterface<int> {};

TEST_P(OfferPanelTest, TheOfficerOffersTheSaleOnlyWithThreeCarriedAndTheBedHidesIt) {
    const int carried = GetParam();
    Build();
    gm->CollectInvnetory = carried;
    // The count and the flag are separate fields and nothing here derives one from the other, so
    // the test sets both to agree: 2 goes with false, 3 with true.
    gm->inventoryfull = carried >= 3;
    SceneObject* shown = carried >= 3 ? salepanel : warning;
    SceneObject* other = carried >= 3 ? warning : salepanel;
    Look(officer);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    // The bed must take down whichever panel is up, so both are checked again after the view moves
    // there.
    Look(bed);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(other->activeSelf());
}

// The two values lie on either side of the limit: 2 is the largest load that still brings the
// warning, 3 the smallest that brings the sale.
INSTANTIATE_TEST_SUITE_P(Carried, OfferPanelTest, ::testing::Values(2, 3));

// --- the actions --------------------------------------------------------------------------------

TEST_F(InteractionTest, TheCarpetTwiceReturnsToItsFirstState) {
    Build();
    Press(cloth);
    EXPECT_TRUE(gm->Carpetfold);
    EXPECT_EQ(carpet_anim->currentState(), "Open");
    // The press swaps the colliders, so from here on the ray can reach the cloth only through the
    // capsule. If neither were enabled, the second press would hit nothing and the carpet could
    // not be closed.
    EXPECT_FALSE(cloth_box->enabled());
    EXPECT_TRUE(cloth_capsule->enabled());
    EXPECT_FALSE(button->activeSelf());
    Press(cloth);  // now reached through the capsule
    EXPECT_FALSE(gm->Carpetfold);
    EXPECT_EQ(carpet_anim->currentState(), "Close");
    EXPECT_TRUE(cloth_box->enabled());
    EXPECT_FALSE(cloth_capsule->enabled());
    // Opening and closing play the same clip once each, hence two for two presses.
    EXPECT_EQ(world.audio().CountPlayed("CarpetRustle"), 2);
}

TEST_F(InteractionTest, TheBedSwapsTheSelectedToolBetweenBedAndHand) {
    Build();
    // The starting point the swap relies on: with SelectedTool 1, tool 1 lies on the bed although
    // Build created it hidden.
    ASSERT_TRUE(gm->ToolsBed[1]->activeSelf());
    Press(bed);
    EXPECT_TRUE(gm->Toolinhand);
    EXPECT_TRUE(gm->ToolsHand[1]->activeSelf());
    EXPECT_FALSE(gm->ToolsBed[1]->activeSelf());
    EXPECT_FALSE(gm->ToolsHand[0]->activeSelf());
    // The press hides the button within the same frame, even though the camera still points at the
    // bed.
    EXPECT_FALSE(button->activeSelf());
    Press(bed);
    EXPECT_FALSE(gm->Toolinhand);
    EXPECT_FALSE(gm->ToolsHand[1]->activeSelf());
    EXPECT_TRUE(gm->ToolsBed[1]->activeSelf());
}

TEST_F(InteractionTest, KnockingSummonsTheOfficerOnce) {
    Build();
    Press(knock);
    EXPECT_TRUE(police_man->activeSelf());
    EXPECT_TRUE(gm->Activepolice);
    // With its only collider off, the door can no longer be hit by the look ray, which is what
    // keeps a second knock from summoning the officer again.
    EXPECT_FALSE(knock->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(police_timer->activeSelf());
    EXPECT_EQ(world.audio().CountPlayed("Knock"), 1);
    // The error entry marks that a summons took place; the next test relies on its absence to show
    // that none did.
    EXPECT_TRUE(world.log().Contains(LogLevel::Error, "police"));
}

TEST_F(InteractionTest, KnockingDuringAVisitDoesNothingButMayFinishTheKnockMission) {
    // The knock mission is finished only on a first run, so both flags are needed here.
    Build(/*first_run=*/true, /*with_missions=*/true);
    AtMission(6);
    gm->Activepolice = true;
    // Hidden by hand while the visit flag is set, so that a summons, which would activate him,
    // could not go unnoticed.
    police_man->SetActive(false);
    Press(knock);
    EXPECT_FALSE(police_man->activeSelf());
    EXPECT_EQ(world.audio().CountPlayed("Knock"), 0);
    EXPECT_FALSE(world.log().Contains(LogLevel::Error, "police"));
    // Mission progress does not depend on the summons: the knock is ignored by the officer, yet
    // mission 6 still gives way to 7.
    EXPECT_EQ(missions->currentMissionIndex, 7);
    EXPECT_TRUE(arrow_hand->activeSelf());
}

TEST_F(InteractionTest, TheTableLaysOutTheLootOnlyWithThreeCarried) {
    Build();
    // Two pieces must leave the table empty. The same table is then pressed again with three, so
    // the only things that changed between the two results are the count and the full flag.
    gm->CollectInvnetory = 2;
    Press(table);
    EXPECT_EQ(table_manager->allItems[0].placedInstance.get(), nullptr);
    gm->CollectInvnetory = 3;
    gm->inventoryfull = true;
    Press(table);
    EXPECT_NE(table_manager->allItems[0].placedInstance.get(), nullptr);
}

// Which presses finish which tutorial missions, with and without the first-run check.
struct MissionCase {
    // The name of the scene object to press, except that "Carpet" stands for its clickable cloth.
    const char* target;
    int index;
    bool first_run;
    bool inventory_full;
    bool completes;
};

class InteractionMissionTest : public InteractionTest,
                               public ::testing::WithParamInterface<MissionCase> {};

TEST_P(InteractionMissionTest, CompletesTheMissionItFinishes) {
    const MissionCase c = GetParam();
    Build(c.first_run, /*with_missions=*/true);
    AtMission(c.index);
    gm->inventoryfull = c.inventory_full;
    const std::string name = c.target;
    // Looking up "Carpet" by name would give the parent, which has no collider, so the press would
    // never land on it.
    SceneObject* target = name == "Carpet" ? cloth : world.FindAny(name);
    ASSERT_NE(target, nullptr);
    Press(target);
    // A completed mission moves the index on by exactly one, for example from 4 to 5 for the bed;
    // otherwise it must not move at all.
    EXPECT_EQ(missions->currentMissionIndex, c.completes ? c.index + 1 : c.index);
    EXPECT_EQ(arrow_hand->activeSelf(), c.completes);
}

// The bed finishes mission 0 on a first run only, but mission 4 on a later run too; the carpet
// does the same with 1 and 5. The table needs both a first run and a full inventory for mission 3,
// and knocking needs a first run for mission 6. The remaining rows press a target while a mission
// it does not finish is current.
INSTANTIATE_TEST_SUITE_P(Missions, InteractionMissionTest,
                         ::testing::Values(MissionCase{"Prison_Bed", 0, true, false, true},
                                           MissionCase{"Prison_Bed", 0, false, false, false},
                                           MissionCase{"Prison_Bed", 4, false, false, true},
                                           MissionCase{"Prison_Bed", 1, true, false, false},
                                           MissionCase{"Carpet", 1, true, false, true},
                                           MissionCase{"Carpet", 1, false, false, false},
                                           MissionCase{"Carpet", 5, false, false, true},
                                           MissionCase{"Carpet", 0, true, false, false},
                                           MissionCase{"PlaceTable", 3, true, true, true},
                                           MissionCase{"PlaceTable", 3, true, false, false},
                                           MissionCase{"PlaceTable", 3, false, true, false},
                                           MissionCase{"knock_Door", 6, true, false, true},
                                           MissionCase{"knock_Door", 6, false, false, false},
                                           MissionCase{"knock_Door", 5, true, false, false}));

TEST_F(InteractionTest, WithoutGameManagerOrMissionsTheCellActionsAreSkipped) {
    Build();
    world.Destroy(gm);
    world.Step(kFrame);
    Press(bed);
    Press(cloth);
    Press(knock);
    EXPECT_FALSE(police_man->activeSelf());
    Look(officer);  // the offer panels belong to the manager: nothing to show
    EXPECT_FALSE(warning->activeSelf());
    // The button comes from the look ray alone, so it still appears with the manager gone.
    EXPECT_TRUE(button->activeSelf());
}

// --- the interaction kit -------------------------------------------------------------------------

// The cell with the real hand inventory on the camera (one anchor, four item kinds) and a
// prop at its own bearing that each test dresses as an item, a lock or a door side.
class InteractionKitTest : public InteractionTest {
protected:
    // The kit is added after Build has already run the first frame, so the inventory is wired up
    // on a running cell before any test presses something.
    void SetUp() override {
        Build();
        anchor = world.CreateObject("HandAnchor", camera);
        // The clip sits on the anchor and not on the held item, since that is where the lock test
        // expects the item's animation to play.
        anchor->AddComponent<Animation>()->AddClip("KeyTurn", 0.5f);
        auto* db = world.CreateObject("ItemsDatabase")->AddComponent<ItemsDatabase>();
        // The second value of each entry is the item's id, which is what Item, Lock and Door refer
        // to. The ids are not positions in the list: the stone is fourth but has id 9.
        db->Items = {Database{"Bottle", 3, {}, 0}, Database{"Padlock key", 4, {}, 0},
                     Database{"Door key", 5, {}, 0}, Database{"Stone", 9, {}, 0}};
        hand = camera->AddComponent<Inventory>();
        hand->handsPos = {anchor};
        hand->database = db;
        interaction->inventory = hand;
        interaction->player = camera;
        // Bearing 280 is 40 degrees from the wall and 20 from the empty view, so neither gets in
        // the way of the other.
        prop = Solid(Target("Prop", 280));
    }
    // A new object of kind `id` in the hand.
    SceneObject* Hold(int id) {
        SceneObject* o = world.CreateObject("Held" + std::to_string(id));
        hand->AddItem(id, *o);
        return o;
    }
    Door* MakeDoor() {
        Door* door = testing_kit::MakeDoorLeaf(world);
        door->unlockSound = AudioClip("Unlock", 0.3f);
        return door;
    }
    SceneObject* anchor = nullptr;
    Inventory* hand = nullptr;
    SceneObject* prop = nullptr;
};

// The object's name decides what a press leaves behind. "Doll" loses its point and indicator,
// "CardBoardRegister" and "Key" are hidden as a whole, and "Food" and "Cup" answer twice and also
// lose the outline. "Note" stands for a name with no special handling: it answers once and nothing
// is switched off.
TEST_F(InteractionKitTest, TriggerPointsAnswerAndAreSwitchedOffByName) {
    struct Case {
        const char* name;
        int responses;
        bool point_enabled;
        bool indicator_enabled;
        bool outline_enabled;
        bool object_shown;
    };
    const std::vector<Case> cases = {
        {"Doll", 1, false, false, true, true}, {"CardBoardRegister", 1, true, true, true, false},
        {"Key", 1, true, true, true, false},   {"Food", 2, false, false, false, true},
        {"Cup", 2, false, false, false, true}, {"Note", 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows such as "Key" leave the prop inactive, and an inactive prop could not be hit in the
        // next row.
        prop->SetActive(true);
        prop->SetName(c.name);
        // Each row starts with new components, because earlier rows may have disabled theirs and
        // the response count must begin at zero. The casts give the three pointers one common
        // type, which the braced list needs in order to be looped over.
        for (Component* old : {static_cast<Component*>(prop->GetComponent<testing_kit::StoryPointDouble>()),
                               static_cast<Component*>(prop->GetComponent<TargetIndicator>()),
                               static_cast<Component*>(prop->GetComponent<Outline>())})
            if (old) prop->RemoveComponent(old);
        auto* point = prop->AddComponent<testing_kit::StoryPointDouble>();
        auto* indicator = prop->AddComponent<TargetIndicator>();
        auto* outline = prop->AddComponent<Outline>();
        Press(prop);
        EXPECT_EQ(point->responses, c.responses);
        EXPECT_EQ(point->enabled(), c.point_enabled);
        EXPECT_EQ(indicator->enabled(), c.indicator_enabled);
        EXPECT_EQ(outline->enabled(), c.outline_enabled);
        EXPECT_EQ(prop->activeSelf(), c.object_shown);
    }
}

TEST_F(InteractionKitTest, AnInteractionEventWinsOverAnItemOnTheSameObject) {
    int calls = 0;
    prop->AddComponent<InteractCallEvent>()->interactEvent.AddListener([&] { ++calls; });
    prop->AddComponent<Item>()->itemID = 3;
    Press(prop);
    EXPECT_EQ(calls, 1);
    // An id of -1 means an empty hand, so the item was left alone although the press landed on its
    // object.
    EXPECT_EQ(hand->CurrentItemID, -1);
}

TEST_F(InteractionKitTest, AnItemIsPickedUpIntoTheHandWithItsSound) {
    auto* item = prop->AddComponent<Item>();
    item->itemID = 3;
    item->pickupSound = AudioClip("Pickup", 0.3f);
    Press(prop);
    EXPECT_EQ(hand->CurrentItemID, 3);
    EXPECT_EQ(hand->CurrentItem.get(), prop);
    // Picking up moves the object itself under the anchor; no copy is made, which is why
    // CurrentItem equals the prop.
    EXPECT_EQ(prop->parent(), anchor);
    EXPECT_EQ(world.audio().CountPlayed("Pickup"), 1);
}

TEST_F(InteractionKitTest, ALockOpensOnlyWithItsItemAndNotTwice) {
    auto* lock = prop->AddComponent<Lock>();
    lock->needItem = 4;
    lock->removeAfterOpen = true;
    lock->playItemAnim = true;
    lock->itemAnimation = "KeyTurn";
    Hold(9);
    Press(prop);
    EXPECT_FALSE(lock->isOpen);
    EXPECT_EQ(hand->CurrentItemID, 9);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Lock \"Prop\": item 9 does not open it (it takes item 4)"));
    // The wrong item stays in the hand after a refused attempt, so it has to be taken out before
    // the key goes in.
    hand->RemoveItem();
    Hold(4);
    Press(prop);
    EXPECT_TRUE(lock->isOpen);
    EXPECT_EQ(hand->CurrentItemID, -1);  // used up
    EXPECT_TRUE(anchor->GetComponent<Animation>()->IsPlaying("KeyTurn"));
    // The lock uses up its item on opening, so a second key still being in the hand after the next
    // press proves that an open lock takes nothing.
    Hold(4);
    Press(prop);  // already open
    EXPECT_EQ(hand->CurrentItemID, 4);
}

TEST_F(InteractionKitTest, ALockedDoorTakesItsKeyFirstThenOpensOnTheNextPress) {
    Door* door = MakeDoor();
    door->locked = true;
    door->keyID = 5;
    auto* side = prop->AddComponent<DoorSiders>();
    side->genDoor = door;
    // The side decides which way the door opens: side 1 ends in state 2, while the test without an
    // inventory leaves the side at its default and ends in state 1.
    side->doorSideID = 1;
    Press(prop);  // no key: the door rattles
    EXPECT_TRUE(door->animationDoor->IsPlaying("Rattle"));
    EXPECT_TRUE(door->locked);
    world.RunFor(0.6f);
    Hold(5);
    Press(prop);
    EXPECT_FALSE(door->locked);
    EXPECT_EQ(hand->CurrentItemID, -1);
    // The press that unlocks uses up the key and leaves the door shut, so opening takes a further
    // press.
    EXPECT_EQ(door->state, 0);
    EXPECT_EQ(world.audio().CountPlayed("Unlock"), 1);
    Press(prop);
    EXPECT_EQ(door->state, 2);  // opened from side B
}

TEST_F(InteractionKitTest, WithoutAnInventoryNothingIsPickedUpAndDoorsAreUsedAsTheyAre) {
    interaction->inventory = nullptr;
    prop->AddComponent<Item>()->itemID = 3;
    Press(prop);
    EXPECT_EQ(prop->parent(), nullptr);
    // The item has to go before the door side is added, so that the next press has only the door
    // to act on.
    prop->RemoveComponent(prop->GetComponent<Item>());
    Door* door = MakeDoor();
    prop->AddComponent<DoorSiders>()->genDoor = door;
    Press(prop);
    EXPECT_EQ(door->state, 1);
}

// --- the zones ----------------------------------------------------------------------------------

class PlayerTriggerTest : public ::testing::Test {
protected:
    void Build(int chapter) {
        // Written before the trigger is created, so the chapter is already known when its hooks
        // run.
        world.prefs().SetInt(keys::SelectMode, chapter);
        world.BeginBatch();
        SceneObject* host = world.CreateObject("GameManager");
        gm = host->AddComponent<GameManager>();
        // GameManager has two fields that differ only in the case of a letter: the sale zone shows
        // Salepanel, while the officer's offer in the cell uses salepanel. Mixing them up still
        // compiles.
        gm->Salepanel = Hidden("Salepanel");
        gm->Shoppanel = Hidden("Shoppanel");
        gm->EnergyRecoverbtn = Hidden("EnergyRecoverbtn");
        gm->Bombstartbtn = Hidden("Bombstartbtn");
        gm->DirectionArrow = world.CreateObject("DirectionArrow");
        gm->joystickwalk = world.CreateObject("joystickwalk");

        player = world.CreateObject("Player");
        player->SetTag("Player");
        player->SetPosition({0, 1, -10});
        auto* body = player->AddComponent<Rigidbody>();
        // Being kinematic and free of gravity, the player stays exactly where StandAt and
        // StandAway put it instead of falling out of a zone.
        body->isKinematic = true;
        body->useGravity = false;
        player->AddComponent<CapsuleCollider>();
        SceneObject* mesh = world.CreateObject("PlayerMesh", player);
        skin = mesh->AddComponent<SkinnedMeshRenderer>();
        trigger = player->AddComponent<PlayerTrigger>();
        trigger->PlayerMesh = mesh;
        // Both lists are indexed by chapter, 0 to 3. All the lights start at the same intensity,
        // so whenever the indoor and outdoor light of a chapter differ, the trigger changed at
        // least one of them.
        for (int i = 0; i < 4; ++i) {
            for (auto* list : {&trigger->Indoorlight, &trigger->outdoorLight}) {
                auto* light =
                    world.CreateObject("Light" + std::to_string(i))->AddComponent<Light>();
                light->intensity = 1.25f;
                list->push_back(light);
            }
        }
        world.EndBatch();
        world.Step(kFrame);
    }
    SceneObject* Hidden(const std::string& name) {
        SceneObject* o = world.CreateObject(name);
        o->SetActive(false);
        return o;
    }
    SceneObject* Zone(const std::string& tag, float x) {
        SceneObject* z = world.CreateObject(tag + "Zone");
        z->SetTag(tag);
        z->SetPosition({x, 1, 0});
        auto* box = z->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // The zone reaches 1 unit to each side of its centre, so one at x = 10 covers 9 to 11.
        box->size = {2, 2, 2};
        return z;
    }
    void StandAt(float x) {
        player->SetPosition({x, 1, 0});
        // Setting the position alone reports nothing; the world has to run for a moment so that
        // entering or leaving the zone is noticed.
        world.RunFor(0.1f);
    }
    void StandAway() {
        // All zones sit at z = 0 and reach only to z = -1, so this spot is outside every one of
        // them whatever their x.
        player->SetPosition({0, 1, -10});
        world.RunFor(0.1f);
    }
    float Indoor(int chapter) const { return trigger->Indoorlight[chapter]->intensity; }
    float Outdoor(int chapter) const { return trigger->outdoorLight[chapter]->intensity; }

    World world;
    GameManager* gm = nullptr;
    SceneObject* player = nullptr;
    SkinnedMeshRenderer* skin = nullptr;
    PlayerTrigger* trigger = nullptr;
};

TEST_F(PlayerTriggerTest, ActivationHidesThePlayersBody) {
    Build(0);
    EXPECT_FALSE(skin->enabled());
}

// Chapters with their own light sets (day and night) swap which light leads as the player
// goes in and out of the cell; the others keep their lights as the scene set them.
struct LightCase {
    int chapter;
    bool swaps;
};

class IndoorLightTest : public PlayerTriggerTest,
                        public ::testing::WithParamInterface<LightCase> {};

TEST_P(IndoorLightTest, TheIndoorVolumeSetsTheChaptersLights) {
    const LightCase c = GetParam();
    Build(c.chapter);
    Zone("IndoorVolume", 0);
    StandAt(0);
    // Only the order of the two lights is checked, not their exact values, so the intensities can
    // be tuned without touching the test.
    if (c.swaps) {
        EXPECT_GT(Indoor(c.chapter), Outdoor(c.chapter));  // inside, the cell's light leads
    } else {
        EXPECT_FLOAT_EQ(Indoor(c.chapter), 1.25f);
        EXPECT_FLOAT_EQ(Outdoor(c.chapter), 1.25f);
    }
    StandAway();
    if (c.swaps) {
        EXPECT_GT(Outdoor(c.chapter), Indoor(c.chapter));  // outside, the yard's
    } else {
        EXPECT_FLOAT_EQ(Indoor(c.chapter), 1.25f);
        EXPECT_FLOAT_EQ(Outdoor(c.chapter), 1.25f);
    }
    // Going in and out may touch only the current chapter's pair; the other three must still have
    // their starting value.
    for (int other = 0; other < 4; ++other) {
        if (other == c.chapter) continue;
        EXPECT_FLOAT_EQ(Indoor(other), 1.25f);
        EXPECT_FLOAT_EQ(Outdoor(other), 1.25f);
    }
}

INSTANTIATE_TEST_SUITE_P(Chapters, IndoorLightTest,
                         ::testing::Values(LightCase{0, true}, LightCase{3, true},
                                           LightCase{1, false}, LightCase{2, false}));

TEST_F(PlayerTriggerTest, PanelZonesShowOnEntryAndHideOnExit) {
    Build(0);
    struct Case {
        const char* tag;
        // A pointer to a member lets each row name its panel before gm is consulted; it is
        // resolved later with gm->*c.panel.
        Ref<SceneObject> GameManager::*panel;
        bool hides_arrow;
    };
    const std::vector<Case> cases = {
        {"SalePoint", &GameManager::Salepanel, true},
        {"ShopPoint", &GameManager::Shoppanel, true},
        {"FreezerPoint", &GameManager::EnergyRecoverbtn, true},
        {"StartBombs", &GameManager::Bombstartbtn, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Earlier zones stay in the world, so each new one is placed 10 further along. With a
        // width of 2 they cannot overlap, and the player stands in one at a time.
        x += 10;
        Zone(c.tag, x);
        // Earlier rows hide the arrow and leaving the zone is not relied on to bring it back, so
        // it is shown again before each entry.
        gm->DirectionArrow->SetActive(true);
        StandAt(x);
        EXPECT_TRUE((gm->*c.panel)->activeSelf());
        EXPECT_EQ(gm->DirectionArrow->activeSelf(), !c.hides_arrow);
        StandAway();
        EXPECT_FALSE((gm->*c.panel)->activeSelf());
    }
}

TEST_F(PlayerTriggerTest, TheDemoZoneStartsTheCutsceneOnceAndDisappears) {
    Build(0);
    SceneObject* demo = Zone("Demo", 0);
    StandAt(0);
    EXPECT_FALSE(gm->joystickwalk->activeSelf());  // the cutscene took the controls
    EXPECT_FALSE(demo->activeSelf());
    EXPECT_TRUE(gm->IsInvoking("FinishCut"));
    // Both effects of the first visit are undone by hand, so that a second start would show up as
    // the joystick going off or "FinishCut" being scheduled again.
    gm->joystickwalk->SetActive(true);
    gm->CancelInvoke("FinishCut");
    StandAway();
    // The zone object went inactive on the first entry, so standing in the same place again must
    // change nothing.
    StandAt(0);
    EXPECT_TRUE(gm->joystickwalk->activeSelf());
    EXPECT_FALSE(gm->IsInvoking("FinishCut"));
}

}  // namespace
}  // namespace cb
