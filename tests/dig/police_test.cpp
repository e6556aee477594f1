// The police countdown and the officer's visit on a small cell: a floor to walk on, a route of
// two points to the cell door, a sliding door and a game manager holding the panels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/police_activation.h"
#include "dig/police_patrol.h"
#include "dig/sliding_door.h"
#include "dig/table_manager.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/anim/animator.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// The parts of the game manager the countdown touches, with the lists its start needs.
struct Cell {
    GameManager* gm = nullptr;
    PoliceActivation* countdown = nullptr;
    SceneObject* policeMan = nullptr;
    SceneObject* policetimer = nullptr;
    SceneObject* warning = nullptr;
    Text* adtimer = nullptr;
    BoxCollider* knock = nullptr;
};

// The batch holds the components' start back until EndBatch, when the references between them are
// set. Callers may read the countdown as soon as this returns: its length is already known,
// without a frame having been stepped.
Cell BuildCountdownCell(World& w) {
    Cell c;
    w.BeginBatch();
    auto* host = w.CreateObject("GameManager");
    c.gm = host->AddComponent<GameManager>();
    c.countdown = host->AddComponent<PoliceActivation>();
    c.gm->MusicClipgamePlay = {AudioClip("music0", 60), AudioClip("music1", 60)};
    c.gm->SoundClipgamePlay = {AudioClip("s0", 1), AudioClip("s1", 1), AudioClip("s2", 1),
                               AudioClip("s3", 1)};
    for (auto* list : {&c.gm->ToolsBed, &c.gm->ToolsHand, &c.gm->toolsRewardGP})
        list->push_back(w.CreateObject("Tool"));
    c.policeMan = w.CreateObject("policeMan");
    // Hidden at first, because showing policeMan is how an officer is sent; the tests read its
    // active flag to see whether that happened.
    c.policeMan->SetActive(false);
    c.gm->policeMan = c.policeMan;
    c.policetimer = w.CreateObject("policetimer");
    c.gm->policetimer = c.policetimer;
    // The label is a child of policetimer, so hiding the timer takes the text out of view without
    // touching the label's own flag or its last text.
    auto* label = w.CreateObject("Adtimer", c.policetimer);
    c.adtimer = label->AddComponent<Text>();
    c.countdown->Adtimer = c.adtimer;
    c.warning = w.CreateObject("warning");
    c.warning->SetActive(false);
    c.countdown->warning = c.warning;
    auto* door = w.CreateObject("knock_Door");
    // An enabled collider stands for a door that can be knocked on. It is switched off for a visit
    // and back on once the officer has gone.
    c.knock = door->AddComponent<BoxCollider>();
    c.gm->knockdoor = door;
    w.EndBatch();
    return c;
}

class PoliceCountdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteConfigurationSetting::ResetStatics();
        world.prefs().SetInt(keys::Firsttime, 1);  // the countdown runs once loot was sold
    }
    // Clears the static while the world still exists, so a test that follows does not start with
    // this world's holder.
    void TearDown() override { RemoteConfigurationSetting::ResetStatics(); }

    // A remote-configuration holder that never fetches, with a given countdown length.
    void AddRemoteHolder(float seconds) {
        // Call this before building the cell. Reachability is left at the device's default, and
        // the lengths expected by the callers depend on that default being online.
        auto* host = world.CreateObject("AdsManager");
        auto* holder = host->AddComponent<RemoteConfigurationSetting>();
        holder->SetEnabled(false);  // published; its Start (the fetch) never runs
        holder->policemintset = seconds;
    }

    World world;
};

TEST_F(PoliceCountdownTest, LengthComesFromReachabilityAndTheRemoteValue) {
    struct Case {
        const char* name;
        bool online;
        bool holder;
        float remote;
        float expected;
    };
    // The holder's value counts only when the device is online and a holder exists; otherwise the
    // length is 120. A remote value of 0 is taken as it is and does not fall back to 120.
    const Case cases[] = {
        {"offline ignores the remote value", false, true, 45, 120},
        {"online takes the remote value", true, true, 45, 45},
        {"online without a holder is the offline length", true, false, 0, 120},
        {"a missing remote value makes it 0", true, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case needs a cleared static, or the case without a holder could pick up the one
        // published by the case before it.
        RemoteConfigurationSetting::ResetStatics();
        World w;
        w.prefs().SetInt(keys::Firsttime, 1);
        w.device().SetInternetReachable(k.online);
        if (k.holder) {
            // Created before the cell, so the static is set when the countdown looks for its
            // length. Disabling it keeps the fetch from replacing the value under test.
            auto* holder = w.CreateObject("AdsManager")->AddComponent<RemoteConfigurationSetting>();
            holder->SetEnabled(false);
            holder->policemintset = k.remote;
        }
        Cell cell = BuildCountdownCell(w);
        EXPECT_FLOAT_EQ(cell.countdown->policebacktime, k.expected);
        // The static follows the most recently built countdown, although earlier cases in this
        // loop have set it too.
        EXPECT_EQ(PoliceActivation::instance.get(), cell.countdown);
    }
}

// Online without a server or a cache the length comes from the shipped defaults: it must be
// the length an offline player gets, so a dead server changes nothing for the player.
TEST_F(PoliceCountdownTest, TheShippedDefaultLengthIsTheOfflineLength) {
    // Reads the settings from the source tree, so an edit to the shipped defaults is checked here.
    // A missing section or key reads as 0 and fails the comparison with the offline length.
    Log log;
    const Settings shipped =
        Settings::Load(CELLBREAK_SOURCE_DIR "/src/content/settings.json", &log);
    const RemoteConfigResponse defaults = RemoteConfigResponse::FromJsonText(
        0, shipped.GetObjectJson("remote_config_defaults", "{}"));
    EXPECT_FLOAT_EQ(defaults.GetFloat("policemin", 0), PoliceActivation::kOfflineSeconds);
}

TEST_F(PoliceCountdownTest, WarnsAt20AndSendsTheOfficerTheFrameAfterItPassesBelowZero) {
    world.device().SetInternetReachable(false);
    Cell cell = BuildCountdownCell(world);
    // One frame leaves about 119.98 s, which the display rounds to 120.
    world.Step(kFrame);
    EXPECT_EQ(cell.adtimer->text, "120");
    EXPECT_TRUE(cell.policetimer->activeSelf());

    // With the first frame this leaves about 20.5 s, still above the warning mark of 20. The next
    // second takes it to about 19.5.
    world.RunFor(99.5f, kFrame);
    EXPECT_FALSE(cell.warning->activeSelf());
    world.RunFor(1.f, kFrame);
    EXPECT_TRUE(cell.warning->activeSelf());
    EXPECT_TRUE(cell.countdown->nowwarn);

    // About 19.5 s are left here, so the limit of 30 s is reached only if the countdown has
    // stalled.
    ASSERT_TRUE(world.RunUntil([&] { return cell.countdown->policebacktime < 0; }, 30.f, kFrame));
    // The frame that took the counter below 0 has not sent anyone yet.
    EXPECT_FALSE(cell.policeMan->activeSelf());
    EXPECT_FALSE(cell.countdown->OnceActive);
    EXPECT_TRUE(cell.policetimer->activeSelf());

    // The check for a negative counter comes before the subtraction takes effect, so sending
    // happens one frame after the crossing.
    world.Step(kFrame);
    EXPECT_TRUE(cell.countdown->OnceActive);
    EXPECT_TRUE(cell.countdown->stop);
    EXPECT_TRUE(cell.policeMan->activeSelf());
    EXPECT_TRUE(cell.gm->Activepolice);
    EXPECT_FALSE(cell.knock->enabled());  // no knocking during the visit
    EXPECT_FALSE(cell.policetimer->activeSelf());
    // The counter is below zero by no more than about a frame, and such a value rounds to 0 on the
    // display.
    EXPECT_EQ(cell.adtimer->text, "0");

    // Sent once per countdown: hiding policeMan again does not bring a second officer.
    cell.policeMan->SetActive(false);
    world.RunFor(5.f, kFrame);
    EXPECT_FALSE(cell.policeMan->activeSelf());
}

// The countdown is game time: a paused game (the pause panel, an advert) holds it, and it goes
// on from where it stood.
TEST_F(PoliceCountdownTest, PauseHoldsTheCountdown) {
    AddRemoteHolder(30);
    Cell cell = BuildCountdownCell(world);
    world.RunFor(5.f, kFrame);
    const float left = cell.countdown->policebacktime;
    // Two frames of tolerance cover the rounding of 5 s to whole frames and the summed float
    // error.
    ASSERT_NEAR(left, 25, 2 * kFrame);

    world.SetTimeScale(0);
    // These 60 s are more than twice the 25 s left. A countdown on unscaled time would have warned
    // and sent the officer by now.
    world.RunFor(60.f, kFrame);
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, left);
    EXPECT_FALSE(cell.warning->activeSelf());
    EXPECT_FALSE(cell.policeMan->activeSelf());

    world.SetTimeScale(1);
    world.RunFor(10.f, kFrame);
    // About 15 s are left: the time spent paused was neither counted nor made up for afterwards.
    EXPECT_NEAR(cell.countdown->policebacktime, left - 10, 2 * kFrame);
    EXPECT_FALSE(cell.policeMan->activeSelf());
}

TEST_F(PoliceCountdownTest, AddTimeAtTenSecondsGivesFortyWithoutWarningAgain) {
    AddRemoteHolder(30);
    Cell cell = BuildCountdownCell(world);
    // Stops in the first frame at or below 10, so the counter is at most one frame under it. That
    // is why the sum below is 40 within one frame.
    ASSERT_TRUE(world.RunUntil([&] { return cell.countdown->policebacktime <= 10; }, 30.f, kFrame));
    ASSERT_TRUE(cell.warning->activeSelf());
    // Hiding the panel makes a second warning visible to the test. The countdown has already noted
    // that it warned, and AddTime must leave that note in place.
    cell.warning->SetActive(false);  // the player closed it
    const float left = cell.countdown->policebacktime;
    cell.countdown->AddTime();
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, left + 30);
    EXPECT_NEAR(cell.countdown->policebacktime, 40, kFrame);

    // 40 less 25 is 15, so the counter crosses 20 a second time in this run.
    world.RunFor(25.f, kFrame);  // back under 20 s
    EXPECT_LT(cell.countdown->policebacktime, 20);
    EXPECT_FALSE(cell.warning->activeSelf());
    EXPECT_FALSE(cell.policeMan->activeSelf());
    // 25 and 16 make 41 s, just past the 40 s available. The added time delays the officer but
    // does not call him off.
    world.RunFor(16.f, kFrame);
    EXPECT_TRUE(cell.policeMan->activeSelf());
}

TEST_F(PoliceCountdownTest, AddTimeAfterTheOfficerWasSentOnlyChangesTheDisplay) {
    AddRemoteHolder(1);
    Cell cell = BuildCountdownCell(world);
    // Half a second more than the length of 1 s, enough for the counter to pass zero and for the
    // following frame to send the officer.
    world.RunFor(1.5f, kFrame);
    ASSERT_TRUE(cell.countdown->stop);
    // Hidden by hand so that a second sending would show up as policeMan becoming active again.
    cell.policeMan->SetActive(false);
    // This is slightly below zero, for example -0.01. Adding 30 gives 29.99, which the display
    // shows as 30.
    const float left = cell.countdown->policebacktime;
    cell.countdown->AddTime();
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, left + PoliceActivation::kAddSeconds);
    // If the countdown were still running, these 2 s would bring the value down to about 28.
    world.RunFor(2.f, kFrame);
    // No longer counting: the time added is shown and stays, and nobody else is sent.
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, left + PoliceActivation::kAddSeconds);
    EXPECT_EQ(cell.adtimer->text, std::to_string(std::lround(left + PoliceActivation::kAddSeconds)));
    EXPECT_FALSE(cell.policeMan->activeSelf());
}

TEST_F(PoliceCountdownTest, PoliceBackNowStartsAFreshCountdownWithTheCurrentLength) {
    AddRemoteHolder(2);
    Cell cell = BuildCountdownCell(world);
    world.RunFor(2.5f, kFrame);
    ASSERT_TRUE(cell.countdown->stop);
    cell.policeMan->SetActive(false);

    // A remote value that arrived meanwhile counts for the next countdown.
    RemoteConfigurationSetting::instance->policemintset = 25;
    // The length is worked out anew on each call, so 25 replaces the 2 the first countdown ran
    // with. The flags must be cleared along with it: a set stop would hold the new countdown, and
    // a set OnceActive would mean the officer had already been sent.
    cell.countdown->PoliceBackNow();
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, 25);
    EXPECT_FALSE(cell.countdown->OnceActive);
    EXPECT_FALSE(cell.countdown->stop);
    EXPECT_FALSE(cell.countdown->nowwarn);
    EXPECT_TRUE(cell.policetimer->activeSelf());

    world.RunFor(6.f, kFrame);
    EXPECT_TRUE(cell.warning->activeSelf());  // warned again for the new countdown
    // 6 and 20 make 26 s, one more than the new length of 25, so the second officer has been sent
    // by the end of this run.
    world.RunFor(20.f, kFrame);
    EXPECT_TRUE(cell.policeMan->activeSelf());
}

TEST_F(PoliceCountdownTest, FirstRunKeepsTheCountdownFrozenEvenWhenItsDisplayIsShown) {
    // Must precede the build: the countdown reads the preference when it starts and then disables
    // itself and hides its display.
    world.prefs().SetInt(keys::Firsttime, 0);
    world.device().SetInternetReachable(false);
    Cell cell = BuildCountdownCell(world);
    EXPECT_FALSE(cell.countdown->enabled());
    EXPECT_FALSE(cell.policetimer->activeSelf());
    world.RunFor(1.f, kFrame);
    // An officer who was called by knocking leaves: the display comes back, frozen.
    cell.countdown->PoliceBackNow();
    EXPECT_TRUE(cell.policetimer->activeSelf());
    // PoliceBackNow sets the length and shows the display but does not enable the component. A
    // running countdown would stand at 117 here.
    world.RunFor(3.f, kFrame);
    EXPECT_FLOAT_EQ(cell.countdown->policebacktime, 120);
}

// --- the officer's visit ---------------------------------------------------------------------

// The officer: an agent, a state machine on child 0, a body capsule on child 1, the loot he
// carries on children 2 and 3.
Prefab OfficerTemplate() {
    // The children are found by index, so the order of creation matters: an object inserted
    // between them would shift the body and the loot the patrol and the tests address.
    return {"Police", [](World& w) {
                auto* root = w.CreateObject("Police");
                auto* agent = root->AddComponent<NavMeshAgent>();
                agent->speed = 4;
                // He reaches 4 m/s in a tenth of a second, so walking times stay close to distance
                // divided by speed: the 10 m route takes about 2.5 s.
                agent->acceleration = 40;
                AnimatorControllerDef def;
                // The tests compare these names with the state the animator reports, so they must
                // match the names the patrol plays.
                for (const char* state : {"Idle", "Walk", "Run", "Attack", "Carry"})
                    def.AddState(state, 1, true);
                auto* model = w.CreateObject("Model", root);
                model->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
                auto* body = w.CreateObject("Body", root);
                body->AddComponent<CapsuleCollider>();
                for (const char* loot : {"LootA", "LootB"})
                    w.CreateObject(loot, root)->SetActive(false);
                return root;
            }};
}

// A floor of 20 x 20 m; the officer spawns at z = -8 and walks two points to the cell door
// (z = 3); the player stands inside at z = 6.
class PolicePatrolTest : public ::testing::Test {
protected:
    // Runs before Build, which leaves a test room to change the device or the preferences in
    // between, as the test of the full cycle does.
    void SetUp() override {
        RemoteConfigurationSetting::ResetStatics();
        world.prefs().SetInt(keys::Firsttime, 1);
        world.device().SetInternetReachable(false);  // a 120 s countdown that stays out of the way
    }
    void TearDown() override { RemoteConfigurationSetting::ResetStatics(); }

    void Build(bool with_route = true, const std::function<void()>& before_hooks = {}) {
        // The builder is handed to the world, so the two parameters are captured by value: they
        // would be gone if the scene were loaded after Build has returned.
        world.RegisterScene("Cell", [&, with_route, before_hooks](World& w, Scene&) {
            auto* floor = w.CreateObject("Floor");
            // A slab 0.2 high centred at -0.1 has its top at y = 0, the height of the spawn point,
            // the route and the player.
            floor->SetPosition({0, -0.1f, 0});
            auto* ground = floor->AddComponent<BoxCollider>();
            // Centred on the origin, this covers -10 to 10 on both axes, which includes the whole
            // stretch from the spawn point at z = -8 to the player at z = 6.
            ground->size = {20, 0.2f, 20};
            // Makes the slab count as ground for navigation; the agent needs it to stand on and to
            // find a path.
            ground->navigation = NavContribution::Walkable;

            Cell c = BuildCountdownCell(w);
            cell = c;
            gm = c.gm;
            gm->SoundgamePlay = w.CreateObject("Sound")->AddComponent<AudioSource>();
            gm->FailPanel = Hidden(w, "FailPanel");
            gm->salepanel = Hidden(w, "salepanel");
            gm->Agreepanel = Hidden(w, "Agreepanel");
            gm->salepartic = Hidden(w, "salepartic");
            gm->salecoins = Hidden(w, "salecoins");
            gm->joystickwalk = w.CreateObject("joystickwalk");
            // The sliding part goes on the object that already carries the knock collider, so one
            // object is both knocked on and opened.
            auto* door = gm->knockdoor.get();
            door->SetPosition({0, 1, 3});
            slider = door->AddComponent<SlidingDoor>();
            slider->Door = door->AddComponent<AudioSource>();
            slider->Door->playOnAwake = false;
            // The order matters: the first clip is the one heard when the door opens, and a test
            // counts it by name.
            slider->audioClips = {AudioClip("open", 1), AudioClip("close", 1)};

            auto* spawn = w.CreateObject("Policespawnpoint");
            spawn->SetPosition({0, 0, -8});
            gm->Policespawnpoint = spawn;
            if (with_route) {
                // The list order is the walking order. The last point lies 1 m in front of the
                // door at z = 3, and reaching it starts the look into the cell.
                for (Vec3 at : {Vec3{0, 0, -4}, Vec3{0, 0, 2}}) {
                    auto* point = w.CreateObject("PrisonPoint");
                    point->SetPosition(at);
                    gm->PrisonPoint.push_back(point);
                }
            }
            auto* player = w.CreateObject("MainPlayer");
            player->SetPosition({0, 0, 6});
            w.CreateObject("CatchPoint", player);
            gm->MainPlayer = player;

            auto* table_object = w.CreateObject("TablePlace");
            table = table_object->AddComponent<TableManager>();
            // One collected entry without a copy on the table. Tests that need the sale to fly
            // something away set its placedInstance themselves.
            table->allItems.push_back({.itemID = 1, .collected = true});
            gm->TablePlace = table_object;

            // The patrol sits on the hidden policeMan, so loading the scene brings no officer; he
            // comes when the object is first shown.
            patrol = cell.policeMan->AddComponent<PolicePatrol>();
            patrol->policeTemplate = OfficerTemplate();
            if (before_hooks) before_hooks();
        });
        ASSERT_TRUE(world.LoadSceneNow("Cell"));
    }

    static SceneObject* Hidden(World& w, const char* name) {
        auto* o = w.CreateObject(name);
        o->SetActive(false);
        return o;
    }

    // As knocking or the countdown does.
    void Summon() {
        // Showing policeMan creates the officer within this call, and tests read him without
        // stepping a frame. The flag and the collider are set by whoever summons him, which lets
        // ExpectRemoved prove that his leaving resets them.
        cell.policeMan->SetActive(true);
        gm->Activepolice = true;
        cell.knock->SetEnabled(false);
    }

    bool RunUntilAtCell() {
        // The walk takes about 2.5 s; running into the 20 s limit returns false, so callers assert
        // the result before they go on.
        return world.RunUntil([&] { return patrol->checkingPrison; }, 20.f, kFrame);
    }

    // The officer's animation state; an officer without an animator reads as a state of its
    // own, so the comparison fails instead of crashing.
    std::string OfficerState() const {
        const Animator* animator = patrol->animator.get();
        return animator ? animator->currentState() : "(no animator)";
    }
    // Null before an officer has been summoned and again after he was removed, so a test can wait
    // on it for both events.
    SceneObject* Officer() const { return patrol->policeInstance.get(); }
    bool LootShown() const {
        const SceneObject* officer = Officer();
        return officer && officer->GetChild(2)->activeSelf() && officer->GetChild(3)->activeSelf();
    }

    // The officer has gone: removed, policeMan hidden, knocking possible again.
    void ExpectRemoved() {
        EXPECT_EQ(Officer(), nullptr);
        EXPECT_FALSE(cell.policeMan->activeSelf());
        EXPECT_FALSE(gm->Activepolice);
        EXPECT_TRUE(cell.knock->enabled());
        // The patrol writes this message at error level, so changing its level fails the check as
        // much as dropping it would.
        EXPECT_TRUE(world.log().Contains(LogLevel::Error, "returning"));
    }

    World world;
    Cell cell;
    GameManager* gm = nullptr;
    PolicePatrol* patrol = nullptr;
    SlidingDoor* slider = nullptr;
    TableManager* table = nullptr;
};

TEST_F(PolicePatrolTest, TheOfficerWalksTheRouteAndLooksIntoTheCellOnce) {
    Build();
    Summon();
    SceneObject* officer = Officer();
    ASSERT_NE(officer, nullptr);
    // The agent is put on the navigation mesh, which may shift him a little from the exact spawn
    // point; hence a tolerance rather than equality.
    EXPECT_LT(Distance(officer->position(), Vec3{0, 0, -8}), 0.2f);  // on the mesh
    ASSERT_NE(patrol->agent.get(), nullptr);
    EXPECT_EQ(OfficerState(), "Walk");
    EXPECT_EQ(patrol->spawnPoint.get(), gm->Policespawnpoint.get());
    EXPECT_EQ(patrol->destinations.size(), 2u);

    // Called while an officer is present, this must keep him and not create another one beside
    // him.
    patrol->SummonPolice();  // one officer per visit
    EXPECT_EQ(Officer(), officer);

    // The index moves on when the first point has been reached, so at that moment he must still be
    // close to z = -4.
    ASSERT_TRUE(world.RunUntil([&] { return patrol->currentDestination == 1; }, 10.f, kFrame));
    EXPECT_LT(Distance(officer->position(), Vec3{0, 0, -4}), 0.3f);
    ASSERT_TRUE(RunUntilAtCell());
    EXPECT_LT(Distance(officer->position(), Vec3{0, 0, 2}), 0.3f);
    EXPECT_EQ(OfficerState(), "Idle");
    EXPECT_TRUE(patrol->agent->isStopped());
    EXPECT_EQ(world.log().Count("backnow"), 1);
    // Sixty more frames at the door must not repeat the look; the log count would rise if arrival
    // were handled per frame.
    world.RunFor(1.f, kFrame);
    EXPECT_EQ(world.log().Count("backnow"), 1);
}

// Coming along the corridor, side-on to the door, he turns at the end of his route to look
// into the cell, and stays turned to it while he waits.
TEST_F(PolicePatrolTest, AtTheEndOfHisRouteHeTurnsToLookIntoTheCell) {
    Build();
    gm->inventoryfull = true;  // he waits at the door for the player's answer
    gm->PrisonPoint[0]->SetPosition({-6, 0, 2});
    gm->PrisonPoint[1]->SetPosition({2.5f, 0, 2});
    Summon();
    SceneObject* officer = Officer();
    ASSERT_NE(officer, nullptr);
    ASSERT_TRUE(RunUntilAtCell());
    auto facing_door = [&] {
        Vec3 to = gm->knockdoor->position() - officer->position();
        to.y = 0;
        Vec3 ahead = officer->forward();
        ahead.y = 0;
        return Dot(ahead.Normalized(), to.Normalized());
    };
    EXPECT_LT(facing_door(), 0.7f) << "he arrived facing the door already: nothing to show";
    world.RunFor(1.5f, kFrame);
    EXPECT_GT(facing_door(), 0.99f);
    EXPECT_LT(Distance(officer->position(), Vec3{2.5f, 0, 2}), 0.3f) << "turned, not moved";
    world.RunFor(3.f, kFrame);
    EXPECT_GT(facing_door(), 0.99f);
    EXPECT_EQ(OfficerState(), "Idle");
}

TEST_F(PolicePatrolTest, NothingToSellTheDoorOpensAndHeLeavesFiveSecondsLater) {
    Build();
    gm->CollectInvnetory = 2;  // two treasures carried: not enough for an offer
    Summon();
    ASSERT_TRUE(RunUntilAtCell());
    EXPECT_TRUE(slider->isOpen);
    EXPECT_EQ(world.audio().CountPlayed("open"), 1);
    // Hiding the display and setting an odd value make the restart visible. Otherwise the offline
    // countdown would be near 120 anyway and the check further down would prove little.
    cell.policetimer->SetActive(false);
    cell.countdown->policebacktime = 33;

    // 4.9 s and then 5.1 s after arrival enclose the wait of 5 s.
    world.RunFor(4.9f, kFrame);
    EXPECT_FALSE(patrol->returning);
    EXPECT_TRUE(slider->isOpen);
    world.RunFor(0.2f, kFrame);
    EXPECT_TRUE(patrol->returning);
    EXPECT_FALSE(slider->isOpen);  // closing behind him
    EXPECT_EQ(OfficerState(), "Walk");
    EXPECT_FLOAT_EQ(patrol->agent->stoppingDistance, 0.5f);
    EXPECT_EQ(Distance(patrol->agent->destination(), Vec3{0, 0, -8}), 0.f);
    // The next countdown starts now.
    EXPECT_NEAR(cell.countdown->policebacktime, 120, 0.25f);
    EXPECT_TRUE(cell.policetimer->activeSelf());
    EXPECT_FALSE(cell.countdown->stop);

    // He turned back about 0.1 s ago, so these runs end 3.9 s and 4.2 s after turning. The removal
    // at 4 s is a delay of its own: the walk back takes roughly 2.5 s.
    world.RunFor(3.8f, kFrame);
    EXPECT_NE(Officer(), nullptr);
    EXPECT_TRUE(cell.policeMan->activeSelf());
    world.RunFor(0.3f, kFrame);
    ExpectRemoved();
    // Sending him away without an offer must not cost the player what he carries.
    EXPECT_EQ(gm->CollectInvnetory, 2);
}

TEST_F(PolicePatrolTest, WithLootToSellHeWaitsAndASaleSendsHimAwayTwoSecondsLater) {
    Build();
    // This is what turns the visit into an offer; with it the officer does not leave on his own.
    gm->inventoryfull = true;
    auto* copy = world.CreateObject("LaidOutLoot");
    table->allItems[0].placedInstance = copy;
    Summon();
    ASSERT_TRUE(RunUntilAtCell());
    EXPECT_TRUE(slider->isOpen);
    // Six times the wait that ends a visit without an offer, so a leaving timer started by mistake
    // would have fired.
    world.RunFor(30.f, kFrame);
    EXPECT_FALSE(patrol->returning);
    ASSERT_NE(Officer(), nullptr);
    EXPECT_TRUE(slider->isOpen);

    gm->salepanel->SetActive(true);
    // Taking the loot closes the offer's panel, plays the carrying state and shows what he holds.
    // His body capsule is switched off at the same time.
    patrol->PoliceCarryReward();
    EXPECT_EQ(OfficerState(), "Carry");
    EXPECT_FALSE(Officer()->GetChild(1)->GetComponent<CapsuleCollider>()->enabled());
    EXPECT_TRUE(LootShown());
    EXPECT_FALSE(gm->salepanel->activeSelf());

    gm->Agreepanel->SetActive(true);
    patrol->SaleNow();
    EXPECT_FALSE(Officer()->GetChild(2)->activeSelf());
    EXPECT_FALSE(Officer()->GetChild(3)->activeSelf());
    EXPECT_FALSE(gm->Agreepanel->activeSelf());
    EXPECT_TRUE(gm->salepartic->activeSelf());  // the game manager's sale
    // The table's flight is over well before the 2 s that keep him here, so the entry is cleared
    // while he still stands at the door.
    world.RunFor(1.9f, kFrame);
    EXPECT_FALSE(patrol->returning);
    EXPECT_FALSE(table->allItems[0].collected);  // the table's loot flew away
    world.RunFor(0.2f, kFrame);
    EXPECT_TRUE(patrol->returning);
    EXPECT_FALSE(slider->isOpen);
    // Counted from the turn this is about 4.2 s, just past the removal delay.
    world.RunFor(4.1f, kFrame);
    ExpectRemoved();
}

// The offer's panel stays in view while the sale is paid; pressing Sell again (or Deal) must
// not pay the sale a second time, and the panel goes once the loot is sold.
TEST_F(PolicePatrolTest, ASecondPressOfSellPaysTheSaleOnce) {
    Build();
    gm->inventoryfull = true;
    // The loot's value. The expected score of 1600 is these 600 and a bonus of 1000; a second
    // bonus would read 2600.
    world.prefs().SetInt(keys::SalePropAmount, 600);
    Summon();
    ASSERT_TRUE(RunUntilAtCell());
    gm->salepanel->SetActive(true);
    patrol->SaleNow();
    EXPECT_FALSE(gm->salepanel->activeSelf());
    gm->salepanel->SetActive(true);  // looked at the officer again meanwhile
    // Puts the second press 1 s after the first, inside the 2 s before he leaves, when the sale is
    // still under way.
    world.RunFor(1.f, kFrame);
    patrol->SaleNow();
    world.RunFor(1.5f, kFrame);
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore), 1600);  // the loot and one bonus
    EXPECT_FALSE(gm->salepanel->activeSelf());
    // Long enough for a payment started by the second press to arrive late and change the score.
    world.RunFor(3.f, kFrame);
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore), 1600);
}

TEST_F(PolicePatrolTest, SellingFinishesTheTutorialOnlyAtMissionSeven) {
    struct Case {
        int firsttime;
        int mission;
        bool completes;
    };
    // One case meets both conditions, and each of the other two breaks exactly one: the wrong
    // mission, then a finished first run.
    const Case cases[] = {{0, 7, true}, {0, 6, false}, {1, 7, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("Firsttime " + std::to_string(k.firsttime) + ", mission " +
                     std::to_string(k.mission));
        World w;
        w.prefs().SetInt(keys::Firsttime, k.firsttime);
        w.BeginBatch();
        auto* missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
        for (int i = 0; i < 8; ++i) missions->missions.push_back({.missionId = i});
        auto* police = w.CreateObject("policeMan");
        police->SetActive(false);
        auto* p = police->AddComponent<PolicePatrol>();
        w.EndBatch();
        // One frame lets the mission manager start before its position is overwritten below; set
        // earlier, the values could be replaced by that start.
        w.Step(kFrame);
        missions->currentMissionIndex = k.mission;
        // The index and the pointer have to name the same mission. The pointer goes into the
        // vector, so nothing may be added to the list from here on.
        missions->currentMission = &missions->missions[k.mission];
        p->SaleNow();  // no officer, no game manager: only the tutorial step
        EXPECT_EQ(missions->missions[k.mission].isCompleted, k.completes);
        // The last mission completes the chain: the stored index moves past the end.
        if (k.mission == 7) {
            EXPECT_EQ(w.prefs().GetInt(keys::CurrentMissionIndex), k.completes ? 8 : 0);
        }
    }
}

TEST_F(PolicePatrolTest, NoThanksSendsHimAwayAtOnceAndTheLootStays) {
    Build();
    gm->inventoryfull = true;
    gm->CollectInvnetory = 3;
    world.prefs().SetInt(keys::SalePropAmount, 600);
    Summon();
    ASSERT_TRUE(RunUntilAtCell());
    // Brings the loot into his hands first, so that its disappearance after the refusal can be
    // seen.
    patrol->PoliceCarryReward();
    gm->salepanel->SetActive(true);
    gm->Agreepanel->SetActive(true);

    patrol->NoThanks();
    EXPECT_FALSE(gm->salepanel->activeSelf());
    EXPECT_FALSE(gm->Agreepanel->activeSelf());
    EXPECT_FALSE(Officer()->GetChild(2)->activeSelf());
    // Checked with no frame in between: a refusal has neither the 2 s of a sale nor the 5 s of an
    // empty visit.
    EXPECT_TRUE(patrol->returning);
    EXPECT_FALSE(slider->isOpen);
    // Value, inventory, table entry and sale effect are each checked, because a refusal sharing
    // code with the sale could change any one of them.
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount), 600);
    EXPECT_EQ(gm->CollectInvnetory, 3);
    EXPECT_TRUE(table->allItems[0].collected);
    EXPECT_FALSE(gm->salepartic->activeSelf());
    world.RunFor(4.1f, kFrame);
    ExpectRemoved();
}

// The parameter picks the cause: true for a tool in hand, false for a folded carpet. The same
// timeline is expected for both.
class PoliceCaughtTest : public PolicePatrolTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PoliceCaughtTest, ToolInHandOrCarpetFoldedGetsThePlayerCaught) {
    const bool tool_in_hand = GetParam();
    Build();
    // Exactly one flag is set per run, so each cause must be enough by itself.
    gm->Toolinhand = tool_in_hand;
    gm->Carpetfold = !tool_in_hand;
    Summon();
    ASSERT_TRUE(RunUntilAtCell());
    // The look has two outcomes, and the log tells them apart: being caught must not also take the
    // branch that sends him back.
    EXPECT_TRUE(world.log().Contains("caughtt"));
    EXPECT_FALSE(world.log().Contains("backnow"));
    EXPECT_TRUE(patrol->caught);
    EXPECT_FALSE(slider->isOpen);

    world.RunFor(0.9f, kFrame);
    EXPECT_TRUE(gm->joystickwalk->activeSelf());
    world.RunFor(0.2f, kFrame);  // 1 s: the player is held and the door opens
    EXPECT_FALSE(gm->joystickwalk->activeSelf());
    EXPECT_TRUE(slider->isOpen);
    EXPECT_EQ(OfficerState(), "Idle");
    // Now 1.9 s after the catch: the door is open, but he still has to wait for the second step at
    // 2 s.
    world.RunFor(0.8f, kFrame);
    EXPECT_EQ(OfficerState(), "Idle");
    EXPECT_TRUE(patrol->agent->isStopped());

    world.RunFor(0.2f, kFrame);  // 2 s: he runs in
    EXPECT_EQ(OfficerState(), "Run");
    // Half his walking speed of 4. From z = 2 to 1 m short of the player at z = 6 are 3 m, so the
    // run takes about 1.5 s.
    EXPECT_FLOAT_EQ(patrol->agent->speed, 2.f);
    EXPECT_FLOAT_EQ(patrol->agent->stoppingDistance, 1.f);
    EXPECT_FALSE(patrol->agent->isStopped());

    ASSERT_TRUE(world.RunUntil([&] { return OfficerState() == "Attack"; }, 10.f,
                               kFrame));
    EXPECT_NEAR(Distance(Officer()->position(), Vec3{0, 0, 6}), 1.f, 0.1f);
    EXPECT_TRUE(patrol->agent->isStopped());
    // 1.9 s and then 2.1 s after the attack began enclose the 2 s before the fail panel appears.
    world.RunFor(1.9f, kFrame);
    EXPECT_FALSE(gm->FailPanel->activeSelf());
    world.RunFor(0.2f, kFrame);
    EXPECT_TRUE(gm->FailPanel->activeSelf());
    EXPECT_EQ(world.timeScale(), 0.f);
    // He stays: nobody sends him back and the countdown is not restarted.
    EXPECT_FALSE(patrol->returning);
    // Walk, catch, run and attack add up to about 8 s, which leaves some 112 of the 120. A
    // countdown restarted at the end would stand close to 120.
    EXPECT_LT(cell.countdown->policebacktime, 115);
    EXPECT_NE(Officer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ToolOrCarpet, PoliceCaughtTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The test framework needs unique names made of letters, digits and
                             // underscores; these also tell which cause failed.
                             return info.param ? "ToolInHand" : "CarpetFolded";
                         });

TEST_F(PolicePatrolTest, AnEmptyRouteLeavesHimStandingAtTheSpawnPoint) {
    Build(/*with_route=*/false);
    Summon();
    ASSERT_NE(Officer(), nullptr);
    // An officer with a route would have arrived after 2.5 s and turned back 5 s later, so 10 s
    // show that none of this starts without points.
    world.RunFor(10.f, kFrame);
    ASSERT_NE(Officer(), nullptr);
    EXPECT_FALSE(patrol->checkingPrison);
    EXPECT_FALSE(slider->isOpen);
    EXPECT_FALSE(world.log().Contains("backnow"));
    EXPECT_LT(Distance(Officer()->position(), Vec3{0, 0, -8}), 0.2f);
    EXPECT_FALSE(patrol->agent->hasPath());
    // Without an officer the offer's steps do nothing.
    patrol->OffPolice();
    EXPECT_NE(Officer(), nullptr);
}

TEST_F(PolicePatrolTest, TheCountdownSendsAnOfficerAndHisLeavingStartsTheNextOne) {
    // Overrides the offline setting from SetUp, so that the holder's 6 s apply instead of 120.
    world.device().SetInternetReachable(true);
    auto* holder = world.CreateObject("AdsManager")->AddComponent<RemoteConfigurationSetting>();
    holder->SetEnabled(false);
    holder->policemintset = 6;
    // The holder is made before the scene is loaded and must survive the load, because the
    // countdown reads it when the scene starts.
    world.DontDestroyOnLoad(&holder->gameObject());
    Build();
    ASSERT_TRUE(world.RunUntil([&] { return Officer() != nullptr; }, 7.f, kFrame));
    EXPECT_FALSE(cell.knock->enabled());
    EXPECT_FALSE(cell.policetimer->activeSelf());
    ASSERT_TRUE(RunUntilAtCell());
    // Nothing was collected, so he turns back 5 s after arriving; the limit leaves one second to
    // spare.
    ASSERT_TRUE(world.RunUntil([&] { return patrol->returning; }, 6.f, kFrame));
    EXPECT_TRUE(cell.policetimer->activeSelf());
    ASSERT_TRUE(world.RunUntil([&] { return Officer() == nullptr; }, 5.f, kFrame));
    EXPECT_TRUE(cell.knock->enabled());

    // Six seconds after he turned back the countdown brings the next officer.
    ASSERT_TRUE(world.RunUntil([&] { return Officer() != nullptr; }, 3.f, kFrame));
    // The mark from the first visit must be gone, or the wait that follows would succeed at once,
    // before the second officer has walked anywhere.
    EXPECT_FALSE(patrol->checkingPrison);
    ASSERT_TRUE(RunUntilAtCell());
    EXPECT_EQ(world.log().Count("backnow"), 2);
}

}  // namespace
}  // namespace cb
