// The stalker: hearing and sight, the chase and the search after losing sight, patrolling,
// doors in its way, the catch in the open and in hiding places, and the respawn that sets it
// hunting again. A room with a baked navigation mesh; the player's own frame step is switched
// off where a test sets what the enemy reads of him (moving, crouching, on the ground).
#include <gtest/gtest.h>

#include <utility>

#include "horror/enemy.h"
#include "horror/hide_place.h"
#include "horror/ik_control.h"
#include "horror_fixture.h"
#include "support/interaction_kit.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav_agent.h"

namespace cb {
namespace {

using namespace horror_test;

// The enemy's doorsLayer mask is built from this number (1 << 11 = 2048) and the door test puts
// its side collider on the same layer. The two have to agree, or the enemy would not find the door
// in its way.
constexpr int kDoorLayer = 11;

// The room shared by the tests below: an enemy at the origin facing +z, a player body that tests
// move by hand, and two waypoints. SetUp builds the scene and bakes the mesh; a test then sets
// what the enemy reads of the player, steps the world, and reads the enemy's public state, its
// agent's destination, the animator, the sounds and the log. Nothing in the enemy changes by
// itself between steps, so a moved player is noticed on the next Step.
class StalkerRoom : public HorrorRoom {
protected:
    void SetUp() override {
        BuildRoom();
        // The bake has to follow BuildRoom, because Furnish marks the floor walkable and sets the
        // agent checked on the next line. A failed check there ends the test before its body runs.
        world.nav().Rebuild();
        ASSERT_TRUE(agent->isOnNavMesh());
        player->SetEnabled(false);  // tests set what the enemy reads of him
        // With his component off, tests set this flag by hand. While it is false the enemy goes on
        // hunting even within catchDistance.
        player->canBeCatchen = true;
    }

    void Furnish() override {
        floor->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
        body->SetPosition({0, 1.02f, -20});  // far behind the enemy unless a test moves him

        SceneObject* self = world.CreateObject("Enemy");
        self->SetLayer(kIgnoreRaycastLayer);
        self->SetPosition({0, 1, 0});
        agent = self->AddComponent<NavMeshAgent>();
        // The enemy's origin is 1 m above the floor, so the agent needs the same offset to stand
        // at y 1. For this reason distances over the ground are measured with y set to 0.
        agent->baseOffset = 1;
        agent->stoppingDistance = 0.3f;
        // At 50 m/s² the walking speed of 2 m/s is reached in 0.04 s, and at 720 degrees a second
        // a half turn takes 0.25 s. The time limits in the tests therefore cover little more than
        // the way itself and the waits.
        agent->acceleration = 50;
        agent->angularSpeed = 720;
        self->AddComponent<AudioSource>()->playOnAwake = false;
        AnimatorControllerDef def;
        def.AddFloat("Magnitude");
        def.AddBool("Patrol");
        def.AddInt("HitID");
        def.AddTrigger("HitPlayer");
        def.AddState("Move", 1, true);
        def.ikPass = true;
        animator = self->AddComponent<Animator>(AnimatorController::Create(std::move(def), &world.log()));
        head = world.CreateObject("Head", self);
        head->SetLocalPosition({0, 0.6f, 0});
        // Enemy looks for its agent as it is added: the statue test finds the warning about a
        // missing one before a frame has run. Keep the agent's AddComponent above this line.
        enemy = self->AddComponent<Enemy>();
        ik = self->AddComponent<IKControl>();
        enemy->player = player;
        enemy->head = head;
        enemy->doorsLayer = 1u << kDoorLayer;
        enemy->seeDistance = 20;
        enemy->enemyFOV = {0, 60};
        enemy->closeDistance = 6;
        enemy->lostTime = 1;
        // This ends a search and the pause at a waypoint. Tests that wait for such an end allow
        // 2.1 s, so a longer time here needs longer limits there.
        enemy->patrolTime = 2;
        enemy->walkSpeed = 2;
        enemy->wayPointWaitTime = 2;
        // Measured between the two centres: a player at x 1, z 1 is about 1.41 m away and can be
        // caught, as can one 1.4 m straight ahead.
        enemy->catchDistance = 1.5f;
        // Degrees a second: even a half turn takes 0.5 s, well inside the 2 s the tests allow from
        // the start of a catch to the hit.
        enemy->playerLookSpeed = 360;
        enemy->catchSound = AudioClip("Catch", 1);
        enemy->hitSound = AudioClip("Hit", 1);
        enemy->footSteps = {AudioClip("EStep0", 0.2f), AudioClip("EStep1", 0.2f)};
        // Far ahead, so patrolling walks the enemy forward (+z) and away from the player.
        wp0 = Waypoint("WP0", {0, 1, -15});
        wp1 = Waypoint("WP1", {0, 1, 15});
        enemy->wayPoints = {wp0, wp1};
        // Runs last, so a derived room can use the enemy and the waypoints, and what it adds is in
        // the scene before SetUp bakes the mesh.
        FurnishMore();
    }
    virtual void FurnishMore() {}

    SceneObject* Waypoint(const char* name, Vec3 at) {
        SceneObject* wp = world.CreateObject(name);
        wp->SetPosition(at);
        return wp;
    }
    SceneObject* Wall(const char* name, Vec3 at, Vec3 size) {
        SceneObject* wall = world.CreateObject(name);
        wall->SetPosition(at);
        auto* box = wall->AddComponent<BoxCollider>();
        box->size = size;
        box->navigation = NavContribution::Obstacle;
        return wall;
    }
    // The player's body centre at `at`, on the ground.
    void PlacePlayer(Vec3 at) { body->SetPosition(at); }
    Vec3 EnemyAt() const { return enemy->gameObject().position(); }
    // The zero vector stands for "no point" in lastSawPoint. The limit is on the squared length,
    // so anything shorter than 0.00001 m counts as none; a real point at the origin would too, so
    // tests keep their points away from it.
    static bool IsNone(Vec3 v) { return v.SqrMagnitude() < 1e-10f; }
    // Steps first and then asks, so at least one frame passes even if the condition already holds.
    // The frame count is rounded down, and false means the time ran out; callers wrap it in
    // ASSERT_TRUE to stop there.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            world.Step(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // Plain pointers to what the world created. The test that destroys wp1 does not use the
    // pointer afterwards.
    Enemy* enemy = nullptr;
    IKControl* ik = nullptr;
    NavMeshAgent* agent = nullptr;
    Animator* animator = nullptr;
    SceneObject* head = nullptr;
    SceneObject* wp0 = nullptr;
    SceneObject* wp1 = nullptr;
};

// --- hearing and sight -------------------------------------------------------------------------

struct HearingCase {
    const char* name;
    bool crouch;
    float distance;  // behind the enemy, m (closeDistance 6)
    bool heard;
};

class StalkerHearing : public StalkerRoom, public ::testing::WithParamInterface<HearingCase> {};

// The radius is 6 m standing and 3 m crouching. The case at 4.5 m tells the two apart: it is
// inside the full radius but outside the half, so a crouching player there must stay unheard.
TEST_P(StalkerHearing, AMovingPlayerBehindIsHeardWithinTheRadiusHalvedWhileCrouching) {
    const HearingCase& c = GetParam();
    enemy->wayPoints.clear();  // it stands still, facing +z
    PlacePlayer({0, 1.02f, EnemyAt().z - c.distance});
    player->crouch = c.crouch;
    player->playerMoving = true;
    world.Step(kFrame);
    EXPECT_FALSE(enemy->seePlayer) << "behind the enemy: outside its field of view";
    EXPECT_EQ(!IsNone(enemy->lastSawPoint), c.heard);
    if (c.heard) {
        EXPECT_NEAR(enemy->lastSawPoint.x, 0, 0.3f);
        EXPECT_NEAR(enemy->lastSawPoint.z, EnemyAt().z - c.distance, 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, StalkerHearing,
    ::testing::Values(HearingCase{"StandingInside", false, 5.8f, true},
                      HearingCase{"StandingOutside", false, 6.2f, false},
                      HearingCase{"CrouchingBetweenHalfAndFull", true, 4.5f, false},
                      HearingCase{"CrouchingInsideHalf", true, 2.8f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// At 2 m he is inside even the halved radius of 3 m, so only his standing still keeps him unheard.
// Sixty frames show that it stays so.
TEST_F(StalkerRoom, APlayerStandingStillBehindIsNeitherHeardNorSeen) {
    enemy->wayPoints.clear();
    PlacePlayer({0, 1.02f, -2});
    player->playerMoving = false;
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_FALSE(enemy->seePlayer);
    EXPECT_FALSE(enemy->chasePlayer);
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
}

TEST_F(StalkerRoom, APlayerInFrontIsSeenAndChased) {
    enemy->wayPoints.clear();
    PlacePlayer({0, 1.02f, 8});
    world.Step(kFrame);
    EXPECT_TRUE(enemy->seePlayer);
    EXPECT_TRUE(enemy->chasePlayer);
    EXPECT_NEAR(agent->destination().z, 8, 0.01f);
}

// The player is 4 m straight ahead and moving, within both sight (20 m) and hearing (6 m). The
// wall covers x -2 to 2 at z 1.75 to 2.25, right across the line between them, so it alone
// accounts for both results.
TEST_F(StalkerRoom, AWallBetweenHidesThePlayerFromSightAndHearing) {
    enemy->wayPoints.clear();
    Wall("Wall", {0, 1, 2}, {4, 3, 0.5f});
    PlacePlayer({0, 1.02f, 4});
    player->playerMoving = true;
    world.Step(kFrame);
    EXPECT_FALSE(enemy->seePlayer);
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
}

// Adds a bed ahead of the enemy. Most tests here run the same steps: HideInSight tells the enemy
// of the place, StandsAtThePlace waits until it has walked there, and the wait that follows ends
// in a catch or in a return to hunting. In searchState 0 is no search, 1 is searching at a point
// and 2 is standing at a hiding place.
class StalkerWithBed : public StalkerRoom {
protected:
    void FurnishMore() override {
        SceneObject* bed = world.CreateObject("Bed");
        bed->SetPosition({0, 0.5f, 6});
        place = bed->AddComponent<HidePlace>();
        SceneObject* enter = world.CreateObject("enterPlace", bed);
        enter->SetPosition({0, 1.02f, 6});
        SceneObject* out = world.CreateObject("outPlace", bed);
        out->SetPosition({0, 1.02f, 9});  // past the bed, behind the enemy standing at it
        stand = world.CreateObject("enemyPosition", bed);
        stand->SetPosition({0, 1, 4.5f});
        stand->SetRotation(Quat::Euler(0, 180, 0));  // it faces away from the bed's far side
        place->enterPlace = enter;
        place->outPlace = out;
        place->enemyPosition = stand;
        // Reaches the animator as HitID when the catch happens in the bed; a catch in the open
        // sends 0, so the two can be told apart.
        place->enemyAnimationState = 2;
        place->cameraAnimationName = "BedHit";
        lid = bed->AddComponent<Animation>();
        lid->AddClip("Open", 0.5f);
        lid->AddClip("Close", 0.5f);
        // Without automatic play, the chest test can take a playing "Open" as the enemy's doing.
        lid->playAutomatically = false;
        place->hidePlaceAnimation = lid;
        place->hidePlaceHideAnimationName = "Close";
        place->hidePlaceUnhideAnimationName = "Open";
    }
    // The enemy sees the player in front of it, then he climbs into the bed.
    void HideInSight() {
        enemy->wayPoints.clear();
        PlacePlayer({0, 1.02f, 6});
        world.Step(kFrame);
        ASSERT_TRUE(enemy->seePlayer);
        // The order matters: the step above has set seePlayer, so going in now hands the place to
        // the enemy. Going in before it has seen him leaves playerHidePlace empty, as the next
        // test shows.
        place->Interact();
        ASSERT_EQ(enemy->playerHidePlace.get(), place) << "hiding in its sight tells the enemy";
    }
    // The way from the origin to z 4.5 takes about 2.3 s at the walking speed of 2 m/s, so 10 s is
    // a limit for failure and not an expected time.
    bool StandsAtThePlace() {
        return RunUntil([&] { return enemy->searchState == 2; }, 10);
    }
    HidePlace* place = nullptr;
    SceneObject* stand = nullptr;
    Animation* lid = nullptr;
};

TEST_F(StalkerWithBed, AHiddenPlayerInPlainViewIsNeitherSeenNorHeard) {
    enemy->wayPoints.clear();
    place->Interact();  // the enemy has not seen him go in
    player->playerMoving = true;
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    EXPECT_FALSE(enemy->seePlayer);
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
    EXPECT_FALSE(enemy->playerHidePlace) << "nobody told it where he hid";
}

// --- losing sight and the search -----------------------------------------------------------------

TEST_F(StalkerRoom, LosingSightFollowsThePlayerForLostTimeThenSearchesWhereHeIsThenPatrols) {
    enemy->wayPoints = {wp0, wp1};
    // The wall covers x 2.5 to 3.5 and z 3 to 9. The line from the origin to the player's later
    // place at x 6, z 8 crosses x 3 at z 4, so it stays blocked when he moves on.
    Wall("Wall", {3, 1, 6}, {1, 3, 6});
    PlacePlayer({0, 1.02f, 6});
    world.Step(kFrame);
    ASSERT_TRUE(enemy->seePlayer);

    PlacePlayer({6, 1.02f, 6});  // behind the wall
    world.Step(kFrame);
    EXPECT_FALSE(enemy->seePlayer);
    EXPECT_TRUE(enemy->chasePlayer);
    EXPECT_TRUE(enemy->searchPlayer);
    PlacePlayer({6, 1.02f, 8});  // he moves on behind the wall: the enemy follows live
    world.Step(kFrame);
    EXPECT_NEAR(agent->destination().z, 8, 0.01f);
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));

    // The lost time (1 s) ends: the point is where he is at that moment.
    ASSERT_TRUE(RunUntil([&] { return !enemy->chasePlayer; }, 1.2f));
    EXPECT_NEAR(enemy->lastSawPoint.x, 6, 0.3f);
    EXPECT_NEAR(enemy->lastSawPoint.z, 8, 0.3f);
    // He may only leave now. Had he moved before the lost time ended, the point would have been
    // taken at his new place, and if he stayed, the arriving enemy could notice him again.
    PlacePlayer({-15, 1.02f, -15});  // gone, far behind

    ASSERT_TRUE(RunUntil([&] { return enemy->searchState == 1; }, 15));
    EXPECT_TRUE(animator->GetBool("Patrol"));
    // The point is cleared on arrival, when the search begins, and not at its end.
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
    // Arrival is counted within 2 m of the point, not at the point itself; the 0.01 is for
    // rounding.
    EXPECT_LE(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{6, 0, 8}), 2.01f);
    const Vec3 searchedAt = EnemyAt();

    // It stands there for patrolTime (2 s), then patrols again.
    for (int i = 0; i < 110; ++i) world.Step(kFrame);
    EXPECT_EQ(enemy->searchState, 1);
    EXPECT_LT(Distance(EnemyAt(), searchedAt), 0.3f);
    // A wpID of -1 means no waypoint is chosen. The wait is nearly over after the 110 frames, so
    // half a second is enough to see the new choice.
    ASSERT_TRUE(RunUntil([&] { return enemy->wpID != -1; }, 0.5f));
    EXPECT_FALSE(enemy->searchPlayer);
    EXPECT_FALSE(animator->GetBool("Patrol"));
    EXPECT_EQ(enemy->wpID, 1);
}

// A point walled off from it (behind a padlocked door, say) is searched from where the way there
// ends, so it does not stand at the wall for good.
TEST_F(StalkerRoom, APointItCannotReachIsSearchedFromTheEndOfTheWayThere) {
    enemy->wayPoints = {wp0, wp1};
    Wall("North", {8, 1, 11}, {6.5f, 3, 0.5f});
    Wall("South", {8, 1, 5}, {6.5f, 3, 0.5f});
    Wall("East", {11, 1, 8}, {0.5f, 3, 6.5f});
    Wall("West", {5, 1, 8}, {0.5f, 3, 6.5f});
    // SetUp baked the mesh before these walls existed. Without a new bake the paths would lead
    // straight through them to the point.
    world.nav().Rebuild();
    enemy->CallEnemy({8, 1, 8});
    ASSERT_FALSE(IsNone(enemy->lastSawPoint));
    ASSERT_TRUE(RunUntil([&] { return enemy->searchState == 1; }, 20)) << "it never gave up the walled-off point";
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
    // The four walls close a square round the point, with their outer faces 3.25 m from it. The
    // limits of 2.5 and 4.5 m lie on both sides of that, so the enemy has to stand just outside.
    EXPECT_GT(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{8, 0, 8}), 2.5f) << "outside the walls";
    EXPECT_LT(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{8, 0, 8}), 4.5f) << "beside them";
    ASSERT_TRUE(RunUntil([&] { return enemy->wpID != -1; }, 2.5f)) << "back to its round";
}

TEST_F(StalkerRoom, APointCalledDuringTheLostTimeDrawsItThereInsteadOfToThePlayer) {
    // The last-point search comes after perception in the frame, so its destination wins.
    enemy->wayPoints.clear();
    Wall("Wall", {3, 1, 6}, {1, 3, 6});
    PlacePlayer({0, 1.02f, 6});
    world.Step(kFrame);
    ASSERT_TRUE(enemy->seePlayer);
    PlacePlayer({6, 1.02f, 6});  // behind the wall: the lost time runs
    world.Step(kFrame);
    ASSERT_TRUE(enemy->chasePlayer);
    EXPECT_NEAR(agent->destination().x, 6, 0.01f);
    // The call is accepted because the enemy does not see him at this moment, although it still
    // chases. Only sight makes it ignore a call, as the last test checks.
    enemy->CallEnemy({-4, 1, 3});
    world.Step(kFrame);
    EXPECT_TRUE(enemy->chasePlayer);
    EXPECT_NEAR(agent->destination().x, -4, 0.3f);
    EXPECT_NEAR(agent->destination().z, 3, 0.3f);
}

TEST_F(StalkerRoom, APointHeardWhileItSearchesIsDroppedWhenTheSearchEnds) {
    enemy->wayPoints.clear();
    enemy->CallEnemy({0, 1, 3});
    ASSERT_TRUE(RunUntil([&] { return enemy->searchState == 1; }, 5));
    PlacePlayer({0, 1.02f, EnemyAt().z - 4});  // behind it, within hearing
    player->playerMoving = true;
    world.Step(kFrame);
    ASSERT_FALSE(enemy->seePlayer);
    ASSERT_FALSE(IsNone(enemy->lastSawPoint)) << "heard";
    EXPECT_EQ(enemy->searchState, 1) << "the search goes on";
    // He has to stop, or the enemy would hear him again every frame and could take a new point
    // right after the search drops the old one.
    player->playerMoving = false;
    ASSERT_TRUE(RunUntil([&] { return enemy->searchState == 0; }, 2.1f));
    EXPECT_TRUE(IsNone(enemy->lastSawPoint)) << "the end of a search forgets what it heard meanwhile";
    EXPECT_FALSE(animator->GetBool("Patrol"));
}

// --- patrol -----------------------------------------------------------------------------------

TEST_F(StalkerRoom, WithTwoWaypointsItAlwaysPatrolsToEntryOneAndPausesThere) {
    // Moved from z 15 to z 5, so the first walk takes about 2.5 s at 2 m/s.
    wp1->SetPosition({0, 1, 5});
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(RunUntil([&] { return enemy->wpID == 1; }, 1)) << "round " << round;
        if (round == 0) {
            // The speed it reports while it walks there.
            Frames(20);
            EXPECT_GT(animator->GetFloat("Magnitude"), 1);
            EXPECT_FLOAT_EQ(enemy->magnit, agent->velocity().Magnitude());
            EXPECT_FLOAT_EQ(animator->GetFloat("Magnitude"), enemy->magnit);
        }
        // The pause is the routine that runs here, so a count above 0 marks the arrival at the
        // waypoint.
        ASSERT_TRUE(RunUntil([&] { return enemy->RunningRoutineCount() > 0; }, 10));
        EXPECT_LT(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{0, 0, 5}), 0.4f);
        // The pause of patrolTime (2 s) at the waypoint, then a new choice: entry 1 again.
        ASSERT_TRUE(RunUntil([&] { return enemy->wpID == -1; }, 2.1f));
        EXPECT_GT(enemy->wpID, -2);
    }
    // Entry 0 is at z -15 and the enemy ends near z 5, about 20 m away: in three rounds it did not
    // go there.
    EXPECT_GT(Distance(EnemyAt(), wp0->position()), 10);
}

TEST_F(StalkerRoom, FewerThanTwoWaypointsWarnOnceAndTheEnemyStaysPut) {
    enemy->wayPoints = {wp1};
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    EXPECT_EQ(enemy->wpID, -1);
    EXPECT_LT(Distance(EnemyAt(), Vec3{0, 1, 0}), 0.2f);
    int warnings = 0;
    // The lines are counted, since a check that the warning exists would also pass if it were
    // written every frame.
    for (const auto& line : world.log().Lines())
        if (line.text.find("fewer than two wayPoints") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(StalkerRoom, AWaypointGoneFromTheSceneWarnsOnceAndNoPauseEndsThePatrol) {
    world.Step(kFrame);
    ASSERT_EQ(enemy->wpID, 1);
    // The entry stays in the enemy's list and only its object is gone. The enemy keeps wpID 1, but
    // no arrival can start the pause that would lead to a new choice.
    world.Destroy(wp1);  // while it walks there
    for (int i = 0; i < 12 * 60; ++i) world.Step(kFrame);
    EXPECT_EQ(enemy->wpID, 1);
    EXPECT_EQ(enemy->RunningRoutineCount(), 0);
    int warnings = 0;
    for (const auto& line : world.log().Lines())
        if (line.text == "Enemy \"Enemy\": its waypoint 1 is gone; it stands until it notices the player") ++warnings;
    EXPECT_EQ(warnings, 1);
}

// --- doors ------------------------------------------------------------------------------------

struct DoorCase {
    const char* name;
    bool locked;
    int locksCount;
    int state;           // after the enemy's frame
    const char* clip;    // the clip it plays
    const char* sound;   // the sound played at the door
};

class StalkerDoor : public StalkerRoom, public ::testing::WithParamInterface<DoorCase> {};

// The enemy undoes `locked` by itself, while a locksCount above 0 holds the door. A held door
// keeps state 0 and only rattles; the others go to state 1 within the one frame.
TEST_P(StalkerDoor, AClosedDoorBeforeItsHeadIsUnlockedAndOpenedUnlessLocksHoldIt) {
    const DoorCase& c = GetParam();
    enemy->wayPoints.clear();
    world.BeginBatch();
    Door* door = testing_kit::MakeDoorLeaf(world);
    door->animationDoor->playAutomatically = false;
    door->gameObject().SetPosition({0, 1, 1.5f});
    door->locked = c.locked;
    door->locksCount = c.locksCount;
    door->unlockSound = AudioClip("Unlock", 0.3f);
    door->tryOpenSound = AudioClip("TryOpen", 0.3f);
    door->openSound = AudioClip("Open", 0.3f);
    SceneObject* side = world.CreateObject("SideA");
    side->SetLayer(kDoorLayer);
    // The head is at y 1 + 0.6 = 1.6, so this collider, from z 0.7 to 0.9, is straight before it.
    // The enemy meets the side first and gets to the door through genDoor.
    side->SetPosition({0, 1.6f, 0.8f});
    side->AddComponent<BoxCollider>()->size = {1, 2, 0.2f};
    auto* siders = side->AddComponent<DoorSiders>();
    siders->genDoor = door;
    world.EndBatch();
    world.Step(kFrame);
    EXPECT_EQ(door->state, c.state);
    EXPECT_FALSE(door->locked);
    EXPECT_TRUE(door->animationDoor->IsPlaying(c.clip));
    EXPECT_EQ(world.audio().CountPlayed(c.sound), 1);
    EXPECT_EQ(world.audio().CountPlayed("Unlock"), c.locked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    InTheWay, StalkerDoor,
    ::testing::Values(DoorCase{"Locked", true, 0, 1, "OpenA", "Open"},
                      DoorCase{"Closed", false, 0, 1, "OpenA", "Open"},
                      DoorCase{"Padlocked", false, 1, 0, "Rattle", "TryOpen"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the catch --------------------------------------------------------------------------------

TEST_F(StalkerRoom, NoCatchWhileThePlayerIsInTheAir) {
    enemy->wayPoints.clear();
    agent->stoppingDistance = 1;  // it halts before walking into him
    PlacePlayer({0, 1.02f, 1.4f});
    player->canBeCatchen = false;
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    EXPECT_TRUE(enemy->seePlayer);
    // Shows that he is within reach all along, so that only canBeCatchen can be what holds the
    // catch back.
    EXPECT_LE(Distance(EnemyAt(), body->position()), enemy->catchDistance);
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kHunting);
    EXPECT_FALSE(player->locked);
    player->canBeCatchen = true;
    world.Step(kFrame);
    EXPECT_NE(enemy->catchPlayerState, Enemy::kHunting);
    EXPECT_EQ(world.audio().CountPlayed("Catch"), 1);
}

TEST_F(StalkerRoom, ACatchTurnsTheViewToTheHeadThenHitsAndTheRespawnSetsItHuntingAgain) {
    enemy->wayPoints.clear();
    PlacePlayer({1, 1.02f, 1});  // to the side: everyone has to turn
    world.Step(kFrame);
    ASSERT_EQ(enemy->catchPlayerState, Enemy::kCatchStarted);
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(agent->enabled());
    // The catch has two stages: it starts with the player locked and the agent off, and the hit
    // comes only when the turning is done. The directions below are therefore read after this
    // wait.
    ASSERT_TRUE(RunUntil([&] { return enemy->catchPlayerState == Enemy::kCaughtInOpen; }, 2));
    const Vec3 toHead = (head->position() - cam->position()).Normalized();
    EXPECT_LT(Angle(cam->forward(), toHead), 0.5f);
    // With the enemy at the origin and the player at x 1, z 1, he must look along (-1, -1) and the
    // enemy along (1, 1).
    EXPECT_NEAR(Angle(body->forward(), Vec3{-1, 0, -1}.Normalized()), 0, 0.5f);
    EXPECT_NEAR(Angle(enemy->gameObject().forward(), Vec3{1, 0, 1}.Normalized()), 0, 0.5f);
    EXPECT_TRUE(animator->IsTriggerSet("HitPlayer"));
    EXPECT_EQ(animator->GetInteger("HitID"), 0);
    EXPECT_TRUE(cam_anim->IsPlaying("Hit"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Magnitude"), 0);

    // The hit's animation event: the hit sound and the blood fading.
    enemy->CallOp("PlayAnimationSound");
    EXPECT_EQ(world.audio().CountPlayed("Hit"), 1);
    EXPECT_TRUE(blood->IsPlaying("BloodFade"));

    // It stays caught until the game control respawns the player.
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kCaughtInOpen);
    control->Respawn();
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kHunting);
    EXPECT_TRUE(agent->enabled());
    EXPECT_FALSE(ik->ikActive);
    EXPECT_TRUE(enemy->seePlayer) << "the respawn leaves sight and chase as they were";
    EXPECT_TRUE(enemy->chasePlayer);
}

// With two clips only entry 1 is left to choose, which makes the random pick certain.
TEST_F(StalkerRoom, FootstepsPlayEntriesAfterTheFirst) {
    for (int i = 0; i < 5; ++i) enemy->CallOp("FootStepPlay");
    EXPECT_EQ(world.audio().CountPlayed("EStep1"), 5);
    EXPECT_EQ(world.audio().CountPlayed("EStep0"), 0);
}

// --- hiding places ------------------------------------------------------------------------------

TEST_F(StalkerWithBed, TheCheckFindsThePlayerStillInTheBedAndCatchesHimThere) {
    HideInSight();
    ASSERT_TRUE(StandsAtThePlace());
    EXPECT_FALSE(agent->enabled());
    EXPECT_NEAR(Angle(enemy->gameObject().rotation(), stand->rotation()), 0, 0.01f);
    ASSERT_TRUE(RunUntil([&] { return enemy->catchPlayerState == Enemy::kCaughtInBed; }, 2.1f));
    // Compared exactly: the enemy is put on the stand itself and not merely near it.
    EXPECT_EQ(EnemyAt(), stand->position());
    EXPECT_TRUE(ik->ikActive);
    EXPECT_TRUE(player->locked);
    EXPECT_TRUE(cam_anim->IsPlaying("BedHit"));
    EXPECT_EQ(animator->GetInteger("HitID"), 2);
    EXPECT_TRUE(animator->IsTriggerSet("HitPlayer"));
    // The look-at values reach the animator during a frame, so one has to pass after the catch.
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(animator->lookAtWeight(), 1);
    EXPECT_EQ(animator->lookAtPosition(), body->position());
}

TEST_F(StalkerWithBed, UnhidingDuringTheCheckMeansNoCatchAndThePatrolGoesOn) {
    HideInSight();
    ASSERT_TRUE(StandsAtThePlace());
    place->ExitHidePlace();  // out behind the enemy, standing still
    // The agent coming back on marks the end of the check. The player at z 9 is behind the enemy,
    // which faces -z at z 4.5, and he stands still, so neither sight nor hearing ends the wait
    // early.
    ASSERT_TRUE(RunUntil([&] { return agent->enabled(); }, 2.1f));
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kHunting);
    EXPECT_FALSE(enemy->playerHidePlace);
    EXPECT_FALSE(player->locked);
    enemy->wayPoints = {wp0, wp1};
    ASSERT_TRUE(RunUntil([&] { return enemy->wpID == 1; }, 0.5f)) << "it patrols again";
}

// A patrol wait still pending from before (the pause at the last point he searched) ends while
// he stands at the bed: the new round it starts cancels the check's wait, and with it the step
// that turns his agent back on.
TEST_F(StalkerWithBed, APatrolWaitEndingDuringTheCheckLeavesItAbleToWalk) {
    HideInSight();
    ASSERT_TRUE(StandsAtThePlace());
    enemy->wayPoints = {wp0, wp1};
    // Shortened only now, when the check's own wait of 2 s is already running. The patrol wait
    // started below then ends after 0.5 s, well before the check could finish by itself.
    enemy->patrolTime = 0.5f;
    enemy->StartRoutine(enemy->WaitPatrolTime(0), "WaitPatrolTime");
    place->ExitHidePlace();  // out while the check waits
    ASSERT_TRUE(RunUntil([&] { return enemy->wpID == 1; }, 1)) << "the patrol wait never ended";
    EXPECT_TRUE(agent->enabled()) << "he would stand at the bed for good";
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kHunting);
    ASSERT_TRUE(RunUntil([&] { return Distance(EnemyAt(), stand->position()) > 1; }, 3)) << "he does not walk on";
}

TEST_F(StalkerWithBed, SeeingThePlayerComeOutDuringTheCheckSetsItWalkingAfterHim) {
    HideInSight();
    ASSERT_TRUE(StandsAtThePlace());
    ASSERT_FALSE(agent->enabled());
    place->ExitHidePlace();
    // The enemy at the bed faces -z, so z 1 is 3.5 m in front of it: in sight, but beyond the
    // catch distance of 1.5 m.
    PlacePlayer({0, 1.02f, 1});  // out in front of it
    world.Step(kFrame);
    EXPECT_TRUE(enemy->seePlayer);
    EXPECT_EQ(enemy->searchState, 0);
    // Sight cancels the hiding-place wait, the one that would have switched the agent back on.
    EXPECT_TRUE(agent->enabled());
    const Vec3 from = EnemyAt();
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    EXPECT_GT(Distance(EnemyAt(), from), 0.3f) << "it chases instead of standing at the bed";
    ASSERT_TRUE(RunUntil([&] { return enemy->catchPlayerState != Enemy::kHunting; }, 5));
}

TEST_F(StalkerWithBed, ToldOfAHidingPlaceWhilePausingAtAWaypointItGoesToCheckIt) {
    // The hiding-place check comes after the patrol in the frame: its destination wins over
    // the pause's "stand where you are".
    wp1->SetPosition({0, 1, -5});
    // The waypoint at z -5 leads it away from the bed at z 6. The way back to the stand is 9.5 m,
    // about 4.8 s at 2 m/s, within the 10 s allowed.
    enemy->wayPoints = {wp0, wp1};
    place->Interact();  // unseen: it walks its round
    ASSERT_TRUE(RunUntil([&] { return enemy->RunningRoutineCount() > 0; }, 10)) << "it reaches its waypoint";
    ASSERT_LT(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{0, 0, -5}), 0.5f);
    enemy->CallOp("SendHidePlace");
    ASSERT_EQ(enemy->playerHidePlace.get(), place);
    ASSERT_TRUE(StandsAtThePlace());
    EXPECT_LT(Distance(Vec3{EnemyAt().x, 0, EnemyAt().z}, Vec3{0, 0, 4.5f}), 0.5f);
}

TEST_F(StalkerWithBed, AChestOpensWithItsUnhideClipAndTheCatchGoesOnInTheOpen) {
    place->hidePlaceType = HidePlaceType::chest;
    HideInSight();
    ASSERT_TRUE(StandsAtThePlace());
    // Unlike the bed, which goes straight to kCaughtInBed, a chest leads into the start of the
    // catch in the open, with its sound and its turning.
    ASSERT_TRUE(RunUntil([&] { return enemy->catchPlayerState == Enemy::kCatchStarted; }, 2.1f));
    EXPECT_TRUE(lid->IsPlaying("Open"));
    EXPECT_TRUE(player->locked);
    EXPECT_EQ(world.audio().CountPlayed("Catch"), 1);
    ASSERT_TRUE(RunUntil([&] { return enemy->catchPlayerState == Enemy::kCaughtInOpen; }, 2));
}

// --- content errors: a warning, and the enemy goes on without the missing part ------------------

TEST_F(StalkerRoom, FootstepsWithoutAClipAfterTheFirstWarnAndPlayNothing) {
    enemy->footSteps = {AudioClip("EStep0", 0.2f)};
    enemy->CallOp("FootStepPlay");
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "Enemy \"Enemy\": no footstep clips (entry 0 is never played)"));
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_F(StalkerRoom, AnEnemyWithoutANavigationAgentWarnsAndStillLooks) {
    SceneObject* other = world.CreateObject("Statue");
    other->SetLayer(kIgnoreRaycastLayer);
    other->SetPosition({0, 1, 10});
    other->SetRotation(Quat::Euler(0, 180, 0));  // facing the player
    SceneObject* eyes = world.CreateObject("Eyes", other);
    eyes->SetLocalPosition({0, 0.6f, 0});
    auto* statue = other->AddComponent<Enemy>();
    statue->player = player;
    statue->head = eyes;
    statue->seeDistance = 20;
    statue->enemyFOV = {0, 60};
    statue->wayPoints = {wp0, wp1};
    // Read before any step, so the missing agent is reported when the component is added and not
    // when it first tries to walk.
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Enemy \"Statue\": no NavMeshAgent; it cannot walk"));
    PlacePlayer({0, 1.02f, 6});
    for (int i = 0; i < 10; ++i) world.Step(kFrame);
    EXPECT_TRUE(statue->seePlayer);
    // The inner parentheses are needed: the macro would otherwise split its arguments at the
    // commas between the braces.
    EXPECT_EQ(other->position(), (Vec3{0, 1, 10}));
}

TEST_F(StalkerRoom, ACatchWithoutThePlayersCameraWarnsAndStaysAtItsStart) {
    enemy->wayPoints.clear();
    // The view cannot turn to the head without it, so the catch starts but never gets to the hit.
    player->cameraTransform = nullptr;
    PlacePlayer({0, 1.02f, 1});
    for (int i = 0; i < 10; ++i) world.Step(kFrame);
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "Enemy \"Enemy\": the catch needs the player's camera and the enemy's head"));
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kCatchStarted);
}

TEST_F(StalkerWithBed, AHidingPlaceWithoutEnemyPositionWarnsAndIsNotChecked) {
    place->enemyPosition = nullptr;
    HideInSight();
    // Without a stand the place is dropped with a warning, and the enemy must not switch its agent
    // off as it does at a place it checks.
    for (int i = 0; i < 120; ++i) world.Step(kFrame);
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "Enemy \"Enemy\": the hiding place \"Bed\" has no enemyPosition"));
    EXPECT_NE(enemy->searchState, 2);
    EXPECT_TRUE(agent->enabled());
    EXPECT_EQ(enemy->catchPlayerState, Enemy::kHunting);
}

// The catch turns into the hit once the view is within 4 degrees of the enemy's head: with
// no turning at all, a view 3.5 degrees off is caught at once, one 4.5 degrees off never.
TEST_F(StalkerRoom, TheCatchHitsOnceTheViewIsWithinFourDegreesOfTheHead) {
    for (const auto& [off, caught] : {std::pair{3.5f, true}, std::pair{4.5f, false}}) {
        SCOPED_TRACE(off);
        enemy->wayPoints.clear();
        enemy->RestartEnemyStats();
        enemy->playerLookSpeed = 0;
        PlacePlayer({1, 1.02f, 1});
        const Quat toHead = Quat::LookRotation((head->position() - cam->position()).Normalized());
        cam->SetRotation(Quat::AngleAxis(off, Vec3{0, 1, 0}) * toHead);
        for (int i = 0; i < 10; ++i) world.Step(kFrame);
        ASSERT_NE(enemy->catchPlayerState, Enemy::kHunting);
        EXPECT_EQ(enemy->catchPlayerState == Enemy::kCaughtInOpen, caught);
    }
}

// A call during a search or a hiding-place check sends the enemy to the point and starts its
// search over.
TEST_F(StalkerRoom, ACallDuringASearchOrAHidingCheckResetsTheSearch) {
    enemy->wayPoints.clear();
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        enemy->searchState = state;
        enemy->CallEnemy({5, 1, -5});
        EXPECT_EQ(enemy->searchState, 0);
        EXPECT_NEAR(enemy->lastSawPoint.x, 5, 0.3f);
        enemy->lastSawPoint = {};
    }
}

TEST_F(StalkerRoom, CallEnemyIsIgnoredWhileItSeesThePlayer) {
    enemy->wayPoints.clear();
    enemy->CallEnemy({5, 1, -5});
    EXPECT_NEAR(enemy->lastSawPoint.x, 5, 0.3f);
    PlacePlayer({0, 1.02f, 8});
    world.Step(kFrame);
    // Emptied by hand, so that a point found after the second call could only have come from that
    // call.
    enemy->lastSawPoint = {};
    enemy->CallEnemy({5, 1, -5});
    EXPECT_TRUE(IsNone(enemy->lastSawPoint));
}

}  // namespace
}  // namespace cb
