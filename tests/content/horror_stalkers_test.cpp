// The keeper in the shipped horror scenes: one in every story level and in the kit's block, on
// the navigation mesh, able to walk his whole round and to reach the place where he checks each
// hiding place; his animator follows what the Enemy sets; a catch in a story level fails it. The
// puzzles start unsolved, and the kit's saved things all register with the save manager.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/horror_kit_saves.h"
#include "content/horror_scene.h"
#include "content/horror_stalkers.h"
#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/enemy.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/horror_game_manager.h"
#include "horror/player_controller.h"
#include "horror/puzzle.h"
#include "horror/save_game_manager.h"
#include "interaction/door.h"
#include "interaction/lock.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"
#include "platform/fx/timeline_player.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

float FlatDistance(Vec3 a, Vec3 b) { return Distance(Vec3{a.x, 0, a.z}, Vec3{b.x, 0, b.z}); }

class HorrorStalkers : public ::testing::Test {
protected:
    void SetUp() override { RegisterContent(world); }
    void Load(const char* scene) {
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step();
    }
    // Loads story level `level` and plays it until its set-up is active.
    void PlayLevel(int level) {
        world.prefs().SetInt(keys::Currentlevel, level);
        Load(kHorrorGameSceneName);
        if (level == HorrorGameManager::kIntroLevel) world.RunFor(HorrorGameManager::kIntroSeconds + 0.1f);
        world.Step();
    }
    // The path from `from` to `to` on the mesh ends within `slack` of `to`.
    bool Reaches(Vec3 from, Vec3 to, float slack) {
        NavPath path;
        if (!world.nav().CalculatePath(from, to, path) || path.status != NavPathStatus::Complete) return false;
        if (path.corners.empty()) return false;
        const Vec3 end = path.corners.back();
        return FlatDistance(end, to) <= slack;
    }
    // The keeper of the active set-up `setup`: hunting the scene's player, on the mesh, able to
    // walk to every waypoint of his round and to every hiding place's checking spot.
    void ExpectKeeperCanHunt(SceneObject& setup) {
        SceneObject* self = setup.FindChild("Stalker");
        ASSERT_NE(self, nullptr) << setup.Path() << " has no stalker";
        if (!self->activeSelf()) self->SetActive(true);  // off stage until a story event (level 6)
        Enemy* keeper = self->GetComponent<Enemy>();
        ASSERT_NE(keeper, nullptr);
        NavMeshAgent* agent = keeper->agent.get();
        ASSERT_NE(agent, nullptr);
        EXPECT_TRUE(agent->isOnNavMesh());
        ASSERT_NE(keeper->player.get(), nullptr);
        EXPECT_EQ(keeper->player->object(), world.FindWithTag("Player"));
        EXPECT_NE(keeper->head.get(), nullptr);
        EXPECT_NE(keeper->animator.get(), nullptr);
        EXPECT_NE(keeper->doorsLayer, 0u);
        ASSERT_GE(keeper->wayPoints.size(), 2u);
        const Vec3 feet = agent->nextPosition();
        const float arrive = agent->stoppingDistance;
        for (size_t i = 1; i < keeper->wayPoints.size(); ++i) {
            const SceneObject* wp = keeper->wayPoints[i].get();
            ASSERT_NE(wp, nullptr);
            EXPECT_TRUE(Reaches(feet, wp->position(), arrive)) << "waypoint " << i << " out of reach";
        }
        for (HidePlace* place : setup.GetComponentsInChildren<HidePlace>(true)) {
            SCOPED_TRACE(place->object()->Path());
            ASSERT_NE(place->enemyPosition.get(), nullptr);
            // He must stand within his stopping distance of the spot, or the check never starts.
            EXPECT_TRUE(Reaches(feet, place->enemyPosition->position(), arrive)) << "checking spot out of reach";
            NavMeshHit hit;
            ASSERT_NE(place->outPlace.get(), nullptr);
            EXPECT_TRUE(world.nav().SamplePosition(place->outPlace->position() - Vec3{0, 1, 0}, 0.6f, hit))
                << "the player would climb out off the floor";
        }
    }
    World world;
};

TEST_F(HorrorStalkers, EveryStoryLevelHasAKeeperWhoCanWalkHisRoundAndCheckItsHidingPlaces) {
    for (int level = 0; level < kHorrorLevelCount; ++level) {
        SCOPED_TRACE(level);
        PlayLevel(level);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        ExpectKeeperCanHunt(*gm->Levels[static_cast<size_t>(level)]);
    }
}

TEST_F(HorrorStalkers, TheKitLevelHasAKeeperWhoCanWalkHisRoundAndCheckItsHidingPlaces) {
    Load(kHorrorKitSceneName);
    SceneObject* setup = world.Find("Level");
    ASSERT_NE(setup, nullptr);
    ExpectKeeperCanHunt(*setup);
}

TEST_F(HorrorStalkers, TheKitKeeperNeverNoticesThePlayerInHisLockedCell) {
    Load(kHorrorKitSceneName);
    Enemy* keeper = world.Find("Level")->FindChild("Stalker")->GetComponent<Enemy>();
    // Two minutes of his round while the player stands in the cell behind its locked door.
    for (int i = 0; i < 120 * 60; ++i) {
        world.Step(1.f / 60.f);
        ASSERT_FALSE(keeper->seePlayer) << "at frame " << i;
        ASSERT_TRUE(keeper->lastSawPoint.SqrMagnitude() < 1e-10f) << "at frame " << i;
    }
}

// His lantern: a small point light at his left hand's height, below his eyes, that goes where
// he goes; it lights the walls round him, not the level.
TEST_F(HorrorStalkers, TheKeepersLanternIsADimLightThatGoesWithHim) {
    auto expect_lantern = [&](SceneObject& setup) {
        SceneObject* self = setup.FindChild("Stalker");
        ASSERT_NE(self, nullptr);
        SceneObject* lantern = self->FindChild("Lantern");
        ASSERT_NE(lantern, nullptr);
        const Light* light = lantern->GetComponent<Light>();
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->type, LightType::Point);
        EXPECT_GT(light->intensity, 0.f);
        EXPECT_LE(light->intensity, 0.5f) << "dimmer than the level's bulbs";
        EXPECT_GT(light->range, 1.f);
        EXPECT_LE(light->range, 5.f);
        const Vec3 offset = lantern->position() - self->position();
        EXPECT_LT(offset.y, 0.f) << "hung low, below his middle";
        EXPECT_LT(Vec3(offset.x, 0, offset.z).Magnitude(), 0.5f) << "at his side";
        // Moving him moves it.
        self->SetPosition(self->position() + Vec3{1, 0, 0});
        EXPECT_NEAR((lantern->position() - self->position() - offset).Magnitude(), 0, 1e-4f);
    };
    PlayLevel(1);
    expect_lantern(*HorrorGameManager::Instance.get()->Levels[1]);
    Load(kHorrorKitSceneName);
    expect_lantern(*world.Find("Level"));
}

TEST_F(HorrorStalkers, LevelTenSendsItsKeeperToTheSpawnPoint) {
    PlayLevel(10);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    Enemy* keeper = gm->Levels[10]->FindChild("Stalker")->GetComponent<Enemy>();
    const Vec3 spawn = gm->PlayerPosition[10]->position();
    EXPECT_LT(FlatDistance(keeper->lastSawPoint, spawn), 1.0f);
}

TEST_F(HorrorStalkers, LevelFiveKeepsItsKeeperAwayWhileTheStoryHidesThePlayer) {
    PlayLevel(5);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    SceneObject* keeper = gm->Levels[5]->FindChild("Stalker");
    ASSERT_NE(keeper, nullptr);
    ASSERT_TRUE(keeper->activeSelf());
    gm->EnablePlayer(0);  // as the doll's step does
    world.RunFor(HorrorGameManager::kEnableFadeSeconds + 0.1f);
    ASSERT_FALSE(gm->Myplayer->activeSelf());
    EXPECT_FALSE(keeper->activeSelf()) << "the keeper is about while the player is hidden";
    gm->EnablePlayer(1);
    world.RunFor(HorrorGameManager::kEnableFadeSeconds + 0.1f);
    ASSERT_TRUE(gm->Myplayer->activeSelf());
    EXPECT_TRUE(keeper->activeSelf());
    const Enemy* e = keeper->GetComponent<Enemy>();
    EXPECT_TRUE(e->seePlayer || FlatDistance(e->lastSawPoint, gm->Myplayer->position()) < 1.5f)
        << "the keeper does not come for the player";
}

TEST_F(HorrorStalkers, LevelSixSendsItsKeeperAfterThePlayerWhenTheCutSceneEnds) {
    PlayLevel(6);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    SceneObject* demo = gm->Levels[6]->FindChild("RedFaceDemo");
    ASSERT_NE(demo, nullptr);
    Enemy* keeper = gm->Levels[6]->FindChild("Stalker")->GetComponent<Enemy>();
    demo->SetActive(true);
    TimelinePlayer* timeline = demo->GetComponent<TimelinePlayer>();
    ASSERT_NE(timeline, nullptr);
    timeline->Play();
    world.RunFor(timeline->duration - 0.5f);
    EXPECT_TRUE(keeper->lastSawPoint.SqrMagnitude() < 1e-10f || keeper->seePlayer) << "he came before the end";
    world.RunFor(1);
    EXPECT_TRUE(keeper->seePlayer || FlatDistance(keeper->lastSawPoint, gm->Myplayer->position()) < 1.5f)
        << "the keeper does not come for the player after the cut-scene";
}

// A player who does nothing at his spawn has time to look round: the keeper starts out of
// sight and earshot, so he does not notice him in the first seconds nor catch him soon after.
// Level 10's keeper hunts from the start (he is sent to the spawn), so there only the catch
// waits, a shorter while.
TEST_F(HorrorStalkers, APlayerStandingAtHisSpawnHasTimeBeforeTheKeeperComes) {
    constexpr float kUnnoticed = 6, kUncaught = 10, kUncaughtHunted = 6;
    for (int level = 0; level < kHorrorLevelCount; ++level) {
        SCOPED_TRACE(level);
        PlayLevel(level);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        const Enemy* keeper = gm->Levels[static_cast<size_t>(level)]->FindChild("Stalker")->GetComponent<Enemy>();
        const bool hunts = level == 10;
        for (int i = 0; i < static_cast<int>((hunts ? kUncaughtHunted : kUncaught) * 60); ++i) {
            world.Step(1.f / 60.f);
            const float t = static_cast<float>(i) / 60.f;
            ASSERT_EQ(keeper->catchPlayerState, Enemy::kHunting) << "caught after " << t << " s";
            if (!hunts && t < kUnnoticed) {
                ASSERT_FALSE(keeper->seePlayer) << "seen after " << t << " s";
                ASSERT_TRUE(keeper->lastSawPoint.SqrMagnitude() < 1e-10f) << "heard after " << t << " s";
            }
        }
    }
}

// Level 4's store room is held by two padlocks: called to a point inside, the keeper goes to the
// door and rattles it but never passes; once both padlocks are open he walks in.
TEST_F(HorrorStalkers, APadlockedDoorStopsTheKeeperUntilItsLastLockOpens) {
    PlayLevel(4);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    SceneObject* setup = gm->Levels[4].get();
    Enemy* keeper = setup->FindChild("Stalker")->GetComponent<Enemy>();
    Door* door = setup->FindChild("StoreDoor")->GetComponent<Door>();
    ASSERT_EQ(door->locksCount, 2);
    keeper->player = nullptr;  // out of his senses: only the call moves him
    const Vec3 origin = HorrorLevelOrigin(4);
    const float doorX = origin.x + 10;  // the door's plane; the store room lies beyond
    const Vec3 inside = origin + Vec3{13.2f, 1, 4};
    keeper->CallEnemy(inside);
    bool rattled = false;
    float nearest = 1e9f;
    for (int i = 0; i < 20 * 60; ++i) {
        world.Step(1.f / 60.f);
        const Vec3 at = keeper->gameObject().position();
        ASSERT_LT(at.x, doorX - 0.2f) << "through the padlocked door at frame " << i;
        rattled |= door->animationDoor->playingClip() == door->tryOpenName;
        nearest = std::min(nearest, doorX - at.x);
    }
    EXPECT_LT(nearest, 1.2f) << "he never came to the door";
    EXPECT_TRUE(rattled) << "he never tried the door";
    // The way ends at the door: he searches there and goes back to his round.
    EXPECT_TRUE(keeper->lastSawPoint.SqrMagnitude() < 1e-10f) << "still after the point behind the door";
    EXPECT_EQ(door->state, 0);
    for (Lock* lock : setup->GetComponentsInChildren<Lock>(true))
        if (lock->door.get() == door) lock->UnlockLock();
    ASSERT_EQ(door->locksCount, 0);
    keeper->CallEnemy(inside);
    bool entered = false;
    for (int i = 0; i < 20 * 60 && !entered; ++i) {
        world.Step(1.f / 60.f);
        entered = keeper->gameObject().position().x > doorX + 0.8f;
    }
    EXPECT_TRUE(entered) << "the open doorway still stops him";
}

// --- the catch in a story level ------------------------------------------------------------------

struct StoryCatchCase {
    const char* name;
    int killState;  // the player's CatchPlayer: 2 in the open, 3 in a bed
    float killSeconds;
};

class HorrorStoryCatch : public HorrorStalkers, public ::testing::WithParamInterface<StoryCatchCase> {};

TEST_P(HorrorStoryCatch, FailsTheLevelAfterTheKillWaitAndTheFade) {
    const StoryCatchCase& c = GetParam();
    PlayLevel(0);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    PlayerController* player = gm->Myplayer->GetComponent<PlayerController>();
    ASSERT_EQ(player->gameControll.get(), nullptr) << "story levels have no lives";
    player->CatchPlayer(1, {});
    player->CatchPlayer(c.killState, "BedHit");
    const float fade = gm->fadeScreen->ClipLength(gm->fadeInAnimName);
    world.RunFor(c.killSeconds - 0.1f);
    EXPECT_NE(gm->fadeScreen->playingClip(), gm->fadeInAnimName);
    world.RunFor(0.2f);
    EXPECT_EQ(gm->fadeScreen->playingClip(), gm->fadeInAnimName) << "the kill ends in a fade to black";
    world.RunFor(fade - 0.2f);
    EXPECT_FALSE(gm->Fail_Panel->activeSelf());
    // A pause holds the sequence.
    world.SetTimeScale(0);
    world.RunFor(2);
    EXPECT_FALSE(gm->Fail_Panel->activeSelf());
    world.SetTimeScale(1);
    world.RunFor(0.2f);
    EXPECT_TRUE(gm->Fail_Panel->activeSelf());
    EXPECT_EQ(gm->fadeScreen->playingClip(), gm->fadeOutAnimName) << "the fade lifts off the failure panel";
    EXPECT_TRUE(player->locked);
}

INSTANTIATE_TEST_SUITE_P(Catches, HorrorStoryCatch,
                         ::testing::Values(StoryCatchCase{"InTheOpen", 2, GameControll::kKillWaitOpen},
                                           StoryCatchCase{"InABed", 3, GameControll::kKillWaitBed}),
                         [](const auto& info) { return std::string(info.param.name); });

// The control set is off from the catch on: through the kill wait, a pause in it, the fade and
// the failure panel, whatever a story step still asks; "Try again" plays the level afresh.
TEST_F(HorrorStalkers, AStoryCatchHidesTheControlsUntilTryAgain) {
    PlayLevel(6);  // a level that starts with the controls on
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_TRUE(gm->ControlPlayer->activeSelf());
    PlayerController* player = gm->Myplayer->GetComponent<PlayerController>();
    player->CatchPlayer(1, {});
    player->CatchPlayer(2, {});
    EXPECT_FALSE(gm->ControlPlayer->activeSelf());
    gm->EnablePlayer(1);  // a story step that brings the player back in a second
    world.RunFor(HorrorGameManager::kEnableFadeSeconds + 0.1f);
    EXPECT_FALSE(gm->ControlPlayer->activeSelf()) << "a story step during the kill wait";
    gm->_FunctionCall("Pausebtn");
    gm->_FunctionCall("Resumebtn");
    EXPECT_FALSE(gm->ControlPlayer->activeSelf()) << "a pause during the kill wait";
    world.RunFor(GameControll::kKillWaitOpen - HorrorGameManager::kEnableFadeSeconds + 0.1f);
    ASSERT_EQ(gm->fadeScreen->playingClip(), gm->fadeInAnimName);
    EXPECT_FALSE(gm->ControlPlayer->activeSelf()) << "the fade";
    world.RunFor(gm->fadeScreen->ClipLength(gm->fadeInAnimName));
    ASSERT_TRUE(gm->Fail_Panel->activeSelf());
    world.RunFor(3);
    EXPECT_FALSE(gm->ControlPlayer->activeSelf()) << "under the failure panel";

    ASSERT_TRUE(gm->Fail_Panel->FindChild("Restart")->GetComponent<Button>()->Click());
    world.Step();
    world.Step();
    gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->Fail_Panel->activeSelf());
    EXPECT_TRUE(gm->ControlPlayer->activeSelf()) << "tried again";
    EXPECT_FALSE(gm->Myplayer->GetComponent<PlayerController>()->locked);
}

TEST_F(HorrorStalkers, ADialogueClosedDuringAStoryCatchLeavesTheControlsHidden) {
    PlayLevel(0);  // the wake-up dialogue is on, the controls are off for it
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    SceneObject* dialog = gm->Levels[0]->FindChild("StoryCanvas/Dialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->activeSelf());
    PlayerController* player = gm->Myplayer->GetComponent<PlayerController>();
    player->CatchPlayer(1, {});
    player->CatchPlayer(2, {});
    // The player reads on and closes the dialogue while the keeper has him; its end gives
    // the controls back in play, not now.
    const AutoType* talk = dialog->GetComponent<AutoType>();
    for (int turn = 0; turn < 60 && dialog->activeSelf(); ++turn) {
        if (SceneObject* ok = talk->okBt.get(); ok && ok->activeInHierarchy()) ok->GetComponent<Button>()->Click();
        world.RunFor(0.25f);
    }
    ASSERT_FALSE(dialog->activeSelf()) << "the dialogue did not end";
    world.RunFor(GameControll::kKillWaitOpen + gm->fadeScreen->ClipLength(gm->fadeInAnimName));
    ASSERT_TRUE(gm->Fail_Panel->activeSelf());
    EXPECT_FALSE(gm->ControlPlayer->activeSelf());
}

// --- the keeper's animator -------------------------------------------------------------------------

// Counts the animation events the keeper's clips call.
class EventCounter : public GameBehaviour {
    CB_BEHAVIOUR(EventCounter)
    CB_OPS(EventCounter, FootStepPlay, PlayAnimationSound)
public:
    int steps = 0;
    int blows = 0;
    void FootStepPlay() { ++steps; }
    void PlayAnimationSound() { ++blows; }
};

class KeeperAnimator : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* o = world.CreateObject("Keeper");
        animator = o->AddComponent<Animator>(horror_build::KeeperAnimations(world));
        events = o->AddComponent<EventCounter>();
        world.Step(kFrame);
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) world.Step(kFrame);
    }
    static constexpr float kFrame = 1.f / 60.f;
    World world;
    Animator* animator = nullptr;
    EventCounter* events = nullptr;
};

TEST_F(KeeperAnimator, WalksAtSpeedWithFootstepsAndSearchesWhilePatrolIsSet) {
    EXPECT_EQ(animator->currentState(), "Idle");
    animator->SetFloat("Magnitude", 1.4f);
    Run(1.1f * 2);
    EXPECT_EQ(animator->currentState(), "Walk");
    EXPECT_GE(events->steps, 3);
    EXPECT_LE(events->steps, 4);
    animator->SetFloat("Magnitude", 0);
    Run(0.1f);
    EXPECT_EQ(animator->currentState(), "Idle");
    animator->SetBool("Patrol", true);
    Run(0.1f);
    EXPECT_EQ(animator->currentState(), "Search");
    animator->SetBool("Patrol", false);
    Run(0.1f);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(events->blows, 0);
}

class KeeperHit : public KeeperAnimator, public ::testing::WithParamInterface<int> {};

TEST_P(KeeperHit, TheHitOfItsNumberStrikesOnceThenReturnsToIdle) {
    const int hit = GetParam();
    animator->SetFloat("Magnitude", 1.4f);
    Run(0.2f);
    animator->SetInteger("HitID", hit);
    animator->SetTrigger("HitPlayer");
    Run(0.1f);
    EXPECT_EQ(animator->currentState(), "Hit" + std::to_string(hit));
    Run(2.2f);
    EXPECT_EQ(events->blows, 1);
    animator->SetFloat("Magnitude", 0);
    Run(0.5f);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(events->blows, 1);
}

INSTANTIATE_TEST_SUITE_P(Hits, KeeperHit, ::testing::Values(0, 1, 2));

// --- puzzles and the kit's save --------------------------------------------------------------------

class HorrorPuzzleStart : public ::testing::TestWithParam<uint64_t> {};

TEST_P(HorrorPuzzleStart, NoPuzzleOfTheShippedScenesStartsSolved) {
    WorldOptions options;
    options.seed = GetParam();
    World world(options);
    RegisterContent(world);
    auto expectUnsolved = [&](const char* where) {
        std::vector<Puzzle*> puzzles = world.FindObjectsOfType<Puzzle>();
        ASSERT_FALSE(puzzles.empty()) << where;
        for (Puzzle* puzzle : puzzles) {
            EXPECT_FALSE(puzzle->activated) << where;
            EXPECT_FALSE(puzzle->CheckBlocks()) << where;
        }
    };
    world.prefs().SetInt(keys::Currentlevel, 2);
    ASSERT_TRUE(world.LoadSceneNow(kHorrorGameSceneName));
    world.RunFor(0.5f);
    expectUnsolved("level 2");
    EXPECT_TRUE(world.Find("Levels")->FindChild("Level2/Grate/Bars")->activeSelf()) << "the grate opened by itself";
    ASSERT_TRUE(world.LoadSceneNow(kHorrorKitSceneName));
    world.RunFor(0.5f);
    expectUnsolved("the kit level");
    EXPECT_FALSE(world.Find("Level")->FindChild("PadlockKey")->activeSelf()) << "the puzzle's key showed by itself";
}

INSTANTIATE_TEST_SUITE_P(Seeds, HorrorPuzzleStart, ::testing::Values(1u, 2u, 3u, 17u, 12345u));

TEST_F(HorrorStalkers, EverySavedThingOfTheKitLevelRegistersWithAUniqueNumber) {
    Load(kHorrorKitSceneName);
    SaveGameManager* saver = world.FindObjectOfType<SaveGameManager>(true);
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->gameObject().GetComponent<GameControll>(), saver->gameControll.get());
    std::set<int> ids;
    std::set<ObjectType> kinds;
    for (const Ref<ObjectSaveID>& r : saver->objectsToSave) {
        const ObjectSaveID* id = r.get();
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(ids.insert(id->objectID).second) << "number " << id->objectID << " twice";
        kinds.insert(id->objectType);
        EXPECT_TRUE(id->GetElement().has_value()) << id->gameObject().Path();
    }
    for (ObjectType kind : {ObjectType::item, ObjectType::door, ObjectType::puzzle, ObjectType::locks,
                            ObjectType::triggerEvent})
        EXPECT_TRUE(kinds.count(kind)) << "no saved thing of kind " << static_cast<int>(kind);
    // Also the hidden padlock key, which registered before it hid.
    SceneObject* key = world.Find("Level")->FindChild("PadlockKey");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->activeSelf());
    const ObjectSaveID* keyID = key->GetComponent<ObjectSaveID>();
    ASSERT_NE(keyID, nullptr);
    EXPECT_EQ(keyID->objectID, horror_build::kKitItemIDs + 1);
    bool listed = false;
    for (const Ref<ObjectSaveID>& r : saver->objectsToSave) listed |= r.get() == keyID;
    EXPECT_TRUE(listed);
    // Nine cells of the puzzle, all numbered.
    int tiles = 0;
    for (const Ref<ObjectSaveID>& r : saver->objectsToSave) tiles += r->objectType == ObjectType::puzzle ? 1 : 0;
    EXPECT_EQ(tiles, 9);
}

}  // namespace
}  // namespace cb
