// The NPC's routines on the small level: starting on the mesh, patrols, attacks and shots,
// following and the player's commands, turning and the first-frame wait.
#include <gtest/gtest.h>

#include <vector>

#include "npc/kit/npc_spawner.h"
#include "npc_level.h"

namespace cb {
namespace {

using test::Flat;
using test::NpcLevel;

// The world is declared before the level because the level keeps a reference to it and builds
// objects in it while being constructed. Each test gets a new fixture, so log lines, sound counts
// and NPCs do not carry over.
class RoutinesTest : public ::testing::Test {
protected:
    World world;
    NpcLevel level{world};
};

TEST_F(RoutinesTest, AnNpcOffTheMeshSaysSoAndNeverMoves) {
    // The floor spans -30 to 30 on x and z, so a start at 200 leaves no mesh near the NPC.
    AI* lost = level.Npc("Lost", {200, 0, 200}, 2);
    const Vec3 at = lost->gameObject().position();
    level.Run(3);
    EXPECT_TRUE(world.log().Contains(
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
        "reposition NPC closer to navmesh."));
    EXPECT_EQ(lost->gameObject().position(), at);
    EXPECT_EQ(lost->RunningRoutineCount(), 0);
}

TEST_F(RoutinesTest, APatrolWalksTheRouteBackAndForth) {
    WaypointGroup* route = level.Route("Route", {{-8, 0, 10}, {0, 0, 10}, {8, 0, 10}});
    AI* g = level.Npc("Guard", {-8, 0, 6}, 1, [&](AI& a) {
        a.waypointGroup = route;
        a.walkSpeed = 4;
    });
    // The list is seeded with the waypoint the guard starts with, and the loop then adds an index
    // only when it changes. A patrol that stalls shows up as a list shorter than six in the
    // comparison below.
    std::vector<int> visited{route->IndexOf(g->curWayPoint.get())};
    level.RunUntil(
        [&] {
            const int i = route->IndexOf(g->curWayPoint.get());
            if (i != visited.back()) visited.push_back(i);
            return visited.size() >= 6;
        },
        40);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 1, 0, 1}));
}

TEST_F(RoutinesTest, PatrolOnceStopsAtTheLastWaypointAndStandsWatchThere) {
    WaypointGroup* route = level.Route("Route", {{-6, 0, 10}, {6, 0, 10}});
    AI* g = level.Npc("Guard", {-6, 0, 6}, 1, [&](AI& a) {
        a.waypointGroup = route;
        a.patrolOnce = true;
        a.walkSpeed = 4;
    });
    // The way is 4 m to the first waypoint plus 12 m to the second, about 4 s at 4 m/s, so 12 s
    // leaves ample time to arrive and settle.
    level.Run(12);
    EXPECT_LT(Flat(g->gameObject().position(), {6, 0, 10}), 2.5f);
    // The end of the route becomes the new start position, which is the post the NPC then watches
    // from. The looser 2.5 m above allows for stopping short of the point itself.
    EXPECT_LT(Flat(g->startPosition, {6, 0, 10}), 0.01f);
    const Vec3 there = g->gameObject().position();
    level.Run(4);
    EXPECT_LT(Flat(g->gameObject().position(), there), 0.5f);
}

TEST_F(RoutinesTest, AOneWaypointRouteLeadsThereAndToAWatch) {
    WaypointGroup* route = level.Route("Route", {{5, 0, 5}});
    AI* g = level.Npc("Guard", {-5, 0, 5}, 1, [&](AI& a) { a.waypointGroup = route; });
    level.Run(12);  // the first step runs, the rest walks
    EXPECT_LT(Flat(g->startPosition, {5, 0, 5}), 0.01f);
    EXPECT_LT(Flat(g->gameObject().position(), {5, 0, 5}), 2.5f);
}

TEST_F(RoutinesTest, AnEmptyRouteOrAMissingFirstWaypointIsWarnedAboutAndTheNpcStandsWatch) {
    WaypointGroup* empty = level.Route("Empty", {});
    AI* g = level.Npc("Guard", {0, 0, 5}, 1, [&](AI& a) { a.waypointGroup = empty; });
    WaypointGroup* two = level.Route("Two", {{5, 0, 5}, {8, 0, 5}});
    level.Npc("Other", {0, 0, 8}, 1, [&](AI& a) {
        a.waypointGroup = two;
        // firstWaypoint counts from 1, as the warning texts show, so 3 is one past the end of this
        // two-point route. The empty route fails already at the default of 1.
        a.firstWaypoint = 3;
    });
    level.Run(2);
    EXPECT_TRUE(world.log().Contains(
        "AI: \"Guard\" has no waypoint 1 in \"Empty\" (0 waypoints); it stands watch instead"));
    EXPECT_TRUE(world.log().Contains(
        "AI: \"Other\" has no waypoint 3 in \"Two\" (2 waypoints); it stands watch instead"));
    EXPECT_LT(Flat(g->gameObject().position(), {0, 0, 5}), 0.1f);
}

TEST_F(RoutinesTest, ASpawnedNpcRunsToItsFirstWaypointThenWalksTheRoute) {
    WaypointGroup* route = level.Route("Route", {{-6, 0, 10}, {6, 0, 10}});
    SceneObject* host = world.CreateObject("Spawner");
    host->SetPosition({-6, 0, 0});
    auto* spawner = host->AddComponent<NPCSpawner>();
    spawner->waypointGroup = route;
    // The template makes a plain NPC without a route, so the route the test sees it walk must come
    // from the spawner.
    spawner->npcTemplate = {"Soldier", [&](World& w) {
                                (void)w;
                                return &level.Npc("Soldier", {}, 1)->gameObject();
                            }};
    AI* s = spawner->Spawn();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->spawned);
    EXPECT_FALSE(s->walkOnPatrol);
    EXPECT_FLOAT_EQ(s->speedAmt, s->runSpeed);
    EXPECT_EQ(spawner->Spawn(), nullptr);  // one alive at most
    // IndexOf counts from 0, so index 1 means the first waypoint is behind the NPC. Until then it
    // runs, and reaching it is what switches walkOnPatrol on.
    ASSERT_TRUE(level.RunUntil([&] { return route->IndexOf(s->curWayPoint.get()) == 1; }, 10));
    EXPECT_TRUE(s->walkOnPatrol);
    // The flag and the speed need not change in the same frame, so the walking speed is checked a
    // little later.
    level.Run(0.7f);
    EXPECT_FLOAT_EQ(s->speedAmt, s->walkSpeed);
}

TEST_F(RoutinesTest, AGuardSeesThePlayerChasesAndShootsHim) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 2, [](AI& a) { a.runSpeed = 4; });
    level.PlacePlayer({0, 0, 22});  // in front, beyond the shooting range
    ASSERT_TRUE(level.RunUntil([&] { return g->targetVisible; }, 3));
    ASSERT_TRUE(level.RunUntil([&] { return level.health->hitPoints < 100; }, 10));
    EXPECT_LT(Flat(g->gameObject().position(), {0, 0, 22}), 15.f);  // came within range
    const NPCAttack* gun = g->NPCAttackComponent.get();
    EXPECT_GE(gun->shotsFired, 1);
    EXPECT_EQ(gun->lastHit.get(), level.player);
    // The shot holds the NPC for 2 s.
    EXPECT_NEAR(g->attackTime, gun->lastFireTime + 2, 0.02f);
}

TEST_F(RoutinesTest, APatrolWaitsAStepAfterAnAttackBeforeHeadingOn) {
    WaypointGroup* route = level.Route("Route", {{5, 0, 0}, {-5, 0, 0}});
    AI* g = level.Npc("Guard", {0, 0, 0}, 2, [&](AI& a) { a.waypointGroup = route; });
    level.PlacePlayer({0, 0, 20});  // seen, beyond the shooting range: the guard runs at him
    ASSERT_TRUE(level.RunUntil([&] { return g->targetVisible && g->TargetIsPlayer(); }, 4));
    // Three frames let the agent take over the chase destination before it is recorded for the
    // comparison below.
    level.Run(0.05f);
    const Vec3 chasedTo = g->agent->destination();
    ASSERT_LT(Flat(chasedTo, {0, 0, 20}), 0.5f);

    // This point is about 35 m from the guard's start and behind him, while he has been running
    // the other way.
    level.PlacePlayer({25, 0, -25});  // out of the sight range: the attack ends
    ASSERT_TRUE(level.RunUntil([&] { return !g->target; }, 1));
    level.Run(0.1f);
    EXPECT_EQ(g->agent->destination(), chasedTo);  // the rest of the step is the wait
    // The two runs bracket the wait: 0.1 s after the target is dropped the old destination still
    // stands, and by 0.5 s the agent must be heading for the current waypoint.
    level.Run(0.4f);
    EXPECT_LT(Flat(g->agent->destination(), g->curWayPoint->position()), 0.5f);
}

// Three directions compete here, so the final angle tells which one was used: the argument {0, 0,
// -9} lies at 180 degrees, the lean object at -45, and the last seen position {6, 6} at 45. Only
// the last one passes.
TEST_F(RoutinesTest, APursuingTurnHeadsWhereTheAttackLastSawTheLean) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 2);
    level.Run(1.2f);
    // The NPC's own routines must be stopped first, or they could turn it or overwrite the target
    // fields set by hand below.
    g->StopAllRoutines();
    level.walker->SetEnabled(false);  // the lean object stays where it is put
    g->pursueTarget = true;
    g->target = level.lean;
    level.lean->SetPosition({-6, 1.6f, 6});
    g->lastVisibleTargetPosition = {6, 1.6f, 6};  // where the attack saw it
    g->StartRoutine(g->RotateTowards({0, 0, -9}, 20, 2, true), "RotateTowards");
    level.Run(1);
    EXPECT_EQ(g->lastVisibleTargetPosition, (Vec3{6, 1.6f, 6}));
    EXPECT_NEAR(g->gameObject().eulerAngles().y, 45, 1);
}

TEST_F(RoutinesTest, TheCommandLinesSpeakAtTheVoicesVolume) {
    AI* f = level.Npc("Buddy", {0, 0, 0}, 1, [](AI& a) {
        a.followOnUse = true;
        // Both follow lines hold the same clip, so the count below is 1 whichever of the two is
        // picked.
        a.followFx1 = a.followFx2 = AudioClip("follow", 1);
        a.vocalVol = 0.7f;
    });
    level.Run(1);
    f->vocalFx->SetVolume(0.25f);  // as a taunt at its own volume leaves it
    f->CommandNPC();
    EXPECT_EQ(world.audio().CountPlayed("follow"), 1);
    // The command must leave the source at 0.25 and not write vocalVol, 0.7, into it.
    EXPECT_FLOAT_EQ(f->vocalFx->volume(), 0.25f);
}

TEST_F(RoutinesTest, AHunterTurnsEnemyAndRunsAtThePlayerFromAnywhere) {
    level.PlacePlayer({0, 0, -25});
    AI* h = level.Npc("Hunter", {0, 0, 25}, 1, [](AI& a) {
        a.huntPlayer = true;
        a.runSpeed = 5;
    });
    // No frame has been run since the NPC was made, so the change from faction 1 to 2 and the
    // taking of the player both happen in its start hooks.
    EXPECT_EQ(h->factionNum, 2);
    EXPECT_EQ(h->target.get(), level.player);
    EXPECT_FLOAT_EQ(h->attackRange, 2048);
    const float from = Flat(h->gameObject().position(), level.player->position());
    level.Run(4);
    // The two start 50 m apart. Four seconds at 5 m/s give at most 20 m, and asking for 10 leaves
    // room for getting up to speed.
    EXPECT_LT(Flat(h->gameObject().position(), level.player->position()), from - 10);
    EXPECT_EQ(h->target.get(), level.player);
}

TEST_F(RoutinesTest, AWatchOrAPatrolTurnsIntoAHuntOnceHuntPlayerIsSet) {
    level.PlacePlayer({0, 0, -25});
    WaypointGroup* route = level.Route("Route", {{10, 0, 20}, {-10, 0, 20}});
    AI* watch = level.Npc("Watch", {5, 0, 25}, 1);
    AI* patrol = level.Npc("Patrol", {10, 0, 20}, 1, [&](AI& a) { a.waypointGroup = route; });
    level.Run(1.5f);
    for (AI* a : {watch, patrol}) {
        EXPECT_FALSE(a->target);
        // The flag is set long after the start hooks ran, so the running watch and patrol loops
        // have to notice it themselves, within the half second below.
        a->huntPlayer = true;
    }
    level.Run(0.5f);
    for (AI* a : {watch, patrol}) {
        EXPECT_EQ(a->factionNum, 2) << a->gameObject().name();
        EXPECT_EQ(a->target.get(), level.player) << a->gameObject().name();
        EXPECT_LT(Flat(a->agent->destination(), level.player->position()), 0.5f) << a->gameObject().name();
    }
}

TEST_F(RoutinesTest, ATargetDestroyedMidFightIsLetGo) {
    level.PlacePlayer({25, 0, -25});  // out of everyone's range
    AI* a = level.Npc("A", {0, 0, 0}, 2);
    AI* b = level.Npc("B", {0, 0, 8}, 1);
    // NPCs are made looking along +z, so B is turned round to face A and both can see each other.
    b->gameObject().SetEulerAngles({0, 180, 0});
    ASSERT_TRUE(level.RunUntil([&] { return a->TargetAIComponent.get() == b; }, 3));
    level.Run(1);
    // B disappears while A holds it both as target and as TargetAIComponent. Both must read as
    // empty afterwards, and attackFinished must be true again, or A would stay stuck in an attack
    // that cannot end.
    world.Destroy(&b->gameObject());
    level.Run(2);
    EXPECT_FALSE(a->target);
    EXPECT_FALSE(a->TargetAIComponent);
    EXPECT_TRUE(a->attackFinished);
}

TEST_F(RoutinesTest, AFollowerStopsCloseRunsWhenFarAndWalksTwoSecondsAfterItsLastRun) {
    AI* f = level.Npc("Buddy", {0, 0, 0}, 1, [](AI& a) {
        a.followOnUse = true;
        a.walkSpeed = 2;
        a.runSpeed = 5;
    });
    level.PlacePlayer({0, 0, 2});
    level.Run(1.2f);
    f->CommandNPC();
    ASSERT_TRUE(f->followPlayer);
    level.Run(0.7f);
    EXPECT_FLOAT_EQ(f->speedAmt, 0);  // within 2.5 m: it stands

    level.PlacePlayer({0, 0, 14});
    level.Run(0.4f);
    EXPECT_FLOAT_EQ(f->speedAmt, 5);  // more than 5 m: it runs
    ASSERT_TRUE(level.RunUntil(
        [&] { return Flat(f->gameObject().position(), level.player->position()) < 4.5f; }, 6));
    const float ranUntil = f->lastRunTime;
    // The follower is already nearer than the 5 m that makes it run, yet it keeps the running
    // speed of 5 until 2 s have passed since lastRunTime. This keeps it from flickering between
    // the two speeds around the limit.
    level.RunUntil([&] { return f->speedAmt == 2; }, 4);
    EXPECT_GT(level.Now(), ranUntil + 2);  // walking again only 2 s after the last run
    ASSERT_TRUE(level.RunUntil([&] { return f->speedAmt == 0; }, 5));
    EXPECT_LT(Flat(f->gameObject().position(), level.player->position()), 2.6f);

    // More than half a second has to pass, as the follow toggle ignores commands that come sooner.
    level.Run(0.6f);
    f->CommandNPC();  // stay
    EXPECT_FALSE(f->followPlayer);
    // Told to stay, the NPC takes the spot where it stands as its new start position, so it does
    // not walk back to its old one.
    EXPECT_EQ(f->startPosition, f->gameObject().position());
}

TEST_F(RoutinesTest, TheFollowToggleReactsAtMostTwiceASecond) {
    AI* f = level.Npc("Buddy", {0, 0, 0}, 1, [](AI& a) { a.followOnUse = true; });
    level.Run(1);
    f->CommandNPC();
    // The second command comes 0.2 s after the first and is ignored. The third comes 0.6 s after
    // the first and is obeyed, so the follow state flips only once more.
    level.Run(0.2f);
    f->CommandNPC();
    EXPECT_TRUE(f->followPlayer);
    level.Run(0.4f);
    f->CommandNPC();
    EXPECT_FALSE(f->followPlayer);
}

TEST_F(RoutinesTest, TheJokePlaysOnTheThirtyFourthRapidUse) {
    AI* f = level.Npc("Buddy", {0, 0, 0}, 1, [](AI& a) {
        a.followOnUse = true;
        a.jokeFx = AudioClip("joke", 3);
        a.followFx1 = a.followFx2 = AudioClip("follow", 1);
        a.stayFx1 = a.stayFx2 = AudioClip("stay", 1);
    });
    level.Run(1);
    // Uses 0.2 s apart count as rapid, the first one included, so 33 calls give a count of 33. The
    // count rises even for uses that come too soon for the follow toggle.
    for (int use = 1; use <= 33; ++use) {
        f->CommandNPC();
        level.Run(0.2f);
    }
    EXPECT_EQ(world.audio().CountPlayed("joke"), 0);
    EXPECT_EQ(f->jokeCount, 33);
    f->CommandNPC();
    EXPECT_EQ(world.audio().CountPlayed("joke"), 1);
    EXPECT_EQ(f->jokeCount, 0);
    EXPECT_FLOAT_EQ(f->jokePlaying, level.Now());

    // A slow use starts the count again.
    level.Run(0.2f);
    f->CommandNPC();
    EXPECT_EQ(f->jokeCount, 1);
    // A gap of 0.6 s is too slow to be rapid, so the count drops from 1 to 0 instead of rising to
    // 2.
    level.Run(0.6f);
    f->CommandNPC();
    EXPECT_EQ(f->jokeCount, 0);
}

TEST_F(RoutinesTest, ATurnStraightAlongAnAxisEndsAtOnce) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 1);
    level.Run(0.1f);
    // With the other routines stopped, only the turn started here can change the rotation or the
    // turning flag.
    g->StopAllRoutines();
    const Vec3 at = g->gameObject().position();
    const Quat before = g->gameObject().rotation();
    // The goal is built from the NPC's own position, so the x difference is exactly zero. Such a
    // turn ends during StartRoutine itself, leaving the rotation as it was even though the goal
    // lies straight behind.
    g->StartRoutine(g->RotateTowards(at + Vec3{0, 0, -5}, 10, 2, false), "RotateTowards");
    EXPECT_FALSE(g->turning);
    level.Run(0.2f);
    EXPECT_TRUE(g->gameObject().rotation() == before);

    // Here x and z both differ, so the turn really runs: it is under way as soon as the routine
    // starts and ends at atan2(5, 5), which is 45 degrees.
    g->StartRoutine(g->RotateTowards(at + Vec3{5, 0, 5}, 10, 2, false), "RotateTowards");
    EXPECT_TRUE(g->turning);
    level.Run(2.1f);
    EXPECT_FALSE(g->turning);
    EXPECT_NEAR(g->gameObject().eulerAngles().y, 45, 1);
}

TEST_F(RoutinesTest, OnlyTheFirstInitializeAnimAsksForAOneFrameWait) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 1);
    // The start hooks may have initialized the animation already, so both flags are cleared to
    // begin from a known state.
    g->animInit = g->animInitialized = false;
    // animInit is true after the first call only, while animInitialized stays true from then on.
    const bool expected[] = {true, false, false, false};
    for (bool e : expected) {
        g->InitializeAnim();
        EXPECT_EQ(g->animInit, e);
        EXPECT_TRUE(g->animInitialized);
    }
}

TEST_F(RoutinesTest, PickNextWaypointTurnsAtBothEnds) {
    WaypointGroup* route = level.Route("Route", {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}});
    AI* g = level.Npc("Guard", {0, 0, 0}, 1, [](AI& a) { a.standWatch = true; });
    // The route is assigned after the hooks have run on a watching NPC, so PickNextWaypoint can be
    // called by hand without a patrol also moving along the route.
    g->waypointGroup = route;
    SceneObject* at = route->At(0);
    std::vector<int> walked{0};
    for (int step = 0; step < 6; ++step) {
        // The call gets only the point and its index, yet from index 1 it goes to 2 the first time
        // and to 0 the second. The walking direction is therefore kept in the NPC between calls.
        at = g->PickNextWaypoint(at, route->IndexOf(at));
        walked.push_back(route->IndexOf(at));
    }
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 1, 0, 1, 2}));
}

TEST_F(RoutinesTest, FootstepsFollowTheStepInterval) {
    AI* g = level.Npc("Guard", {-10, 0, 0}, 1, [](AI& a) {
        a.footSteps = {AudioClip("step", 0.2f)};
        a.walkSpeed = 2;
        a.walkStepTime = 0.5f;
    });
    level.Run(1);
    EXPECT_EQ(world.audio().CountPlayed("step"), 0);  // standing: no steps
    g->GoToPosition({10, 0, 0}, false);
    level.Run(3);
    const int steps = world.audio().CountPlayed("step");
    // Three seconds at one step per 0.5 s give about 6 steps, and the bounds allow for starting
    // up. The 20 m way takes 10 s at 2 m/s, so the NPC is still walking when they are counted.
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 8);
}

}  // namespace
}  // namespace cb
