// Navigation: what the bake takes, nearest points, paths and their status, agents.
#include "platform/nav/nav.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"

namespace cb {
namespace {

using testing_util::MakeBox;

// A walkable floor box with its top at y = 0.
SceneObject* Floor(World& w, const std::string& name, Vec3 center, Vec3 size) {
    SceneObject* o = MakeBox(w, name, {center.x, -size.y * 0.5f, center.z}, size);
    o->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
    return o;
}

class NavTest : public ::testing::Test {
protected:
    // 20 x 20 m floor with a wall across the middle from the edge (x from -10 to 4 at z = 0).
    void MakeRoom() {
        Floor(world, "Floor", {0, 0, 0}, {20, 1, 20});
        SceneObject* wall = MakeBox(world, "Wall", {-3, 1.5f, 0}, {14, 3, 0.5f});
        wall->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
    }
    NavMeshAgent* MakeAgent(Vec3 at) {
        SceneObject* o = world.CreateObject("Agent");
        o->SetPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }
    World world;
    NavWorld& nav = world.nav();
};

TEST_F(NavTest, PathGoesAroundTheWallAndIsComplete) {
    MakeRoom();
    NavPath path;
    ASSERT_TRUE(nav.CalculatePath({-4, 0, -5}, {-4, 0, 5}, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(Distance(path.corners.front(), {-4, 0, -5}), 0, 0.2f);
    EXPECT_NEAR(Distance(path.corners.back(), {-4, 0, 5}), 0, 0.2f);
    // Around the wall's open end (x = 4) with the agent radius kept.
    float max_x = -100;
    for (Vec3 c : path.corners) max_x = std::max(max_x, c.x);
    EXPECT_GT(max_x, 4.3f);
    EXPECT_LT(max_x, 5.5f);
    EXPECT_GT(path.Length(), 18);
    // The mainstream engine's spelling gives the same.
    NavMeshPath same;
    world.nav().CalculatePath({-4, 0, -5}, {-4, 0, 5}, kAllAreas, same);
    EXPECT_EQ(same.status, NavMeshPathStatus::Complete);
    EXPECT_EQ(same.corners.size(), path.corners.size());
}

TEST_F(NavTest, UnreachableTargetsGivePartialOrInvalidPaths) {
    Floor(world, "Near", {0, 0, 0}, {10, 1, 10});
    Floor(world, "Island", {0, 0, 14}, {10, 1, 10});  // 4 m of nothing between them
    struct Case {
        Vec3 from, to;
        NavPathStatus status;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 3}, NavPathStatus::Complete},
        {{0, 0, 0}, {0, 0, 14}, NavPathStatus::Partial},   // on the island
        {{0, 0, 0}, {0, 0, 7}, NavPathStatus::Partial},    // over the gap
        {{0, 0, 0}, {0, 0, 400}, NavPathStatus::Invalid},  // no mesh near the end
        {{0, 30, 0}, {0, 0, 3}, NavPathStatus::Invalid},   // the start is far above the mesh
    };
    for (const Case& c : cases) {
        NavPath path;
        bool ok = nav.CalculatePath(c.from, c.to, path);
        EXPECT_EQ(path.status, c.status) << c.to.z;
        EXPECT_EQ(ok, c.status != NavPathStatus::Invalid);
        if (c.status == NavPathStatus::Invalid) {
            EXPECT_TRUE(path.corners.empty());
        }
        if (c.status == NavPathStatus::Partial) {
            ASSERT_FALSE(path.corners.empty());
            EXPECT_LT(path.corners.back().z, 5);  // ends on the near floor, at its edge
            EXPECT_GT(path.corners.back().z, 3.5f);
        }
    }
}

TEST_F(NavTest, SamplePositionFindsTheNearestPointWithinTheDistance) {
    MakeRoom();
    NavMeshHit hit;
    ASSERT_TRUE(nav.SamplePosition({3, 1.5f, 6}, 2, hit));
    EXPECT_NEAR(hit.position.x, 3, 0.05f);
    EXPECT_NEAR(hit.position.z, 6, 0.05f);
    EXPECT_NEAR(hit.position.y, 0, 0.15f);
    EXPECT_NEAR(hit.distance, 1.5f, 0.15f);
    EXPECT_TRUE(hit.hit);
    EXPECT_FALSE(nav.SamplePosition({3, 5, 6}, 2, hit));  // too far above
    EXPECT_FALSE(hit.hit);
    EXPECT_TRUE(std::isinf(hit.distance));
    // Inside the wall: the nearest walkable point is beside it, the agent radius away.
    ASSERT_TRUE(nav.SamplePosition({0, 0, 0}, 3, hit));
    EXPECT_GE(std::fabs(hit.position.z), 0.25f + 0.45f);
}

TEST_F(NavTest, OnlyMarkedStaticSolidGeometryIsBaked) {
    // Unmarked, trigger and moving boxes add nothing; an inherited source counts.
    MakeBox(world, "Unmarked", {20, -0.5f, 0}, {8, 1, 8});
    SceneObject* zone = MakeBox(world, "Zone", {40, -0.5f, 0}, {8, 1, 8}, 0, true);
    zone->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
    SceneObject* raft = Floor(world, "Raft", {60, 0, 0}, {8, 1, 8});
    raft->AddComponent<Rigidbody>()->isKinematic = true;
    SceneObject* level = world.CreateObject("Level");
    level->AddComponent<NavMeshSource>();
    SceneObject* plate = MakeBox(world, "Plate", {0, -0.5f, 0}, {8, 1, 8});
    plate->SetParent(level);
    SceneObject* pillar = MakeBox(world, "Pillar", {0, 2, 0}, {3, 4, 3});
    pillar->SetParent(level);
    SceneObject* block = MakeBox(world, "Block", {3.5f, 1, 3.5f}, {1.5f, 2, 1.5f});
    block->SetParent(level);
    block->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
    ASSERT_TRUE(nav.Rebuild());
    NavMeshHit hit;
    for (float x : {20.f, 40.f, 60.f}) EXPECT_FALSE(nav.SamplePosition({x, 0, 0}, 1, hit)) << x;
    EXPECT_TRUE(nav.SamplePosition({-3, 0, -3}, 0.5f, hit));
    EXPECT_TRUE(nav.SamplePosition({0, 4, 0}, 0.5f, hit));         // the walkable top of the pillar
    EXPECT_FALSE(nav.SamplePosition({3.5f, 2, 3.5f}, 0.5f, hit));  // not on an obstacle
}

TEST_F(NavTest, AgentWalksTheWayAndStopsWithinItsStoppingDistance) {
    MakeRoom();
    NavMeshAgent* agent = MakeAgent({-4, 0.3f, -5});
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->object()->position().y, 0, 0.15f);  // put on the mesh
    agent->stoppingDistance = 1;
    agent->speed = 4;
    Vec3 goal{-4, 0, 5};
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_GT(agent->remainingDistance(), 18);
    EXPECT_LT(agent->remainingDistance(), 25);
    float last = agent->remainingDistance();
    bool shrinking = true;
    for (int i = 0; i < 60 * 12; ++i) {
        world.Step(1.f / 60.f);
        shrinking &= agent->remainingDistance() <= last + 1e-4f;
        last = agent->remainingDistance();
        // Never through the wall.
        Vec3 p = agent->object()->position();
        ASSERT_FALSE(std::fabs(p.z) < 0.25f && p.x < 4) << i;
    }
    EXPECT_TRUE(shrinking);
    EXPECT_LE(agent->remainingDistance(), agent->stoppingDistance);
    EXPECT_TRUE(agent->hasPath());
    float d = Distance(agent->object()->position(), goal);
    EXPECT_LE(d, agent->stoppingDistance + 0.05f);
    EXPECT_GT(d, agent->stoppingDistance - 0.3f);
    EXPECT_NEAR(agent->velocity().Magnitude(), 0, 1e-4f);
    // It turned to walk along the last stretch, toward the goal.
    Vec3 fwd = agent->object()->forward();
    Vec3 to_goal = (goal - agent->object()->position()).Normalized();
    EXPECT_GT(Dot(fwd, to_goal), 0.9f);
}

// Along a straight stretch the agent faces where it walks; turned away by hand (or by its
// own behaviour, as an enemy facing its target does) it turns back at `angularSpeed`.
TEST_F(NavTest, AgentTurnedByHandMidStretchTurnsBackToItsHeading) {
    Floor(world, "Floor", {0, 0, 0}, {40, 1, 40});
    NavMeshAgent* agent = MakeAgent({-15, 0, 0});
    agent->angularSpeed = 90;
    ASSERT_TRUE(agent->SetDestination({15, 0, 0}));
    world.RunFor(2);
    SceneObject* body = agent->object();
    EXPECT_GT(Dot(body->forward(), Vec3::Right()), 0.999f);  // faces +x, the way it walks

    body->SetRotation(Quat::LookRotation(Vec3::Forward()));  // now faces +z
    world.Step(0.25f);  // a quarter second at 90 degrees per second: 22.5 degrees back
    EXPECT_NEAR(Angle(body->forward(), Vec3::Right()), 90 - 22.5f, 2);
    world.RunFor(1);
    EXPECT_GT(Dot(body->forward(), Vec3::Right()), 0.999f);
}

// An upright body turns about the vertical by products of its rotation, no slerp: each frame's
// step must be the one a slerp toward the heading gives, the short way round (either side,
// across the back), and the last step must land on the heading.
TEST_F(NavTest, AnUprightAgentTurnsLikeASlerpTowardItsHeading) {
    Floor(world, "Floor", {0, 0, 0}, {40, 1, 40});
    NavMeshAgent* agent = MakeAgent({-15, 0, 0});
    agent->angularSpeed = 120;
    ASSERT_TRUE(agent->SetDestination({15, 0, 0}));
    world.RunFor(1);
    SceneObject* body = agent->object();
    const Quat heading = body->rotation();  // faces +x
    ASSERT_GT(Dot(body->forward(), Vec3::Right()), 0.999f);
    const float dt = 1.f / 30, step = agent->angularSpeed * dt;  // 4 degrees a frame
    for (float yaw : {0.f, 30.f, -45.f, 175.f, -178.f, 93.f + 2.f}) {
        const Quat start = Quat::Euler(0, 90 + yaw, 0);  // yaw degrees off the heading
        body->SetRotation(start);
        world.Step(dt);
        const float off = Angle(start, heading);
        const Quat want = off <= step ? heading : Slerp(start, heading, step / off);
        EXPECT_NEAR(std::fabs(Dot(body->rotation(), want)), 1, 1e-6f) << "off by " << yaw;
        EXPECT_NEAR(Angle(body->rotation(), heading), std::max(off - step, 0.f), 0.05f)
            << "off by " << yaw;
    }
    // Tilted off the vertical (a roll), the general turn still brings it round.
    body->SetRotation(Quat::Euler(0, 0, 10));
    world.RunFor(2);
    EXPECT_GT(Dot(body->forward(), Vec3::Right()), 0.999f);
}

TEST_F(NavTest, StopResumeWarpPauseAndDisable) {
    MakeRoom();
    NavMeshAgent* agent = MakeAgent({5, 0, -5});
    agent->SetDestination({5, 0, 5});
    world.RunFor(1);
    float z1 = agent->object()->position().z;
    EXPECT_GT(z1, -4.5f);
    agent->Stop();
    world.RunFor(1);
    EXPECT_NEAR(agent->object()->position().z, z1, 1e-4f);
    EXPECT_EQ(agent->velocity().Magnitude(), 0);
    agent->Resume();
    world.SetTimeScale(0);
    world.RunFor(1);
    EXPECT_NEAR(agent->object()->position().z, z1, 1e-4f);  // paused: scaled time stands still
    world.SetTimeScale(1);
    world.RunFor(1);
    EXPECT_GT(agent->object()->position().z, z1 + 0.5f);

    // Moved by hand: goes on from the new place.
    agent->object()->SetPosition({-8, 0, 8});
    world.RunFor(0.1f);
    EXPECT_LT(agent->object()->position().x, -7);
    EXPECT_TRUE(agent->hasPath());

    EXPECT_TRUE(agent->Warp({8, 0, -8}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->object()->position().x, 8, 0.05f);
    EXPECT_FALSE(agent->Warp({100, 0, 100}));
    EXPECT_FALSE(agent->isOnNavMesh());

    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    agent->object()->SetPosition({0, 0, 8});
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
}

// An agent placed in its activation hook during a scene load already finds the mesh.
class PlacedOnEnable : public GameBehaviour {
    CB_BEHAVIOUR(PlacedOnEnable)
public:
    void OnEnable() override {
        auto* a = object()->GetComponent<NavMeshAgent>();
        on_mesh = a && a->isOnNavMesh();
        if (a) went = a->SetDestination({6, 0, 6});
    }
    bool on_mesh = false;
    bool went = false;
};

TEST_F(NavTest, SceneLoadBakesBeforeAgentsNeedTheMesh) {
    world.RegisterScene("Yard", [](World& w, Scene&) {
        SceneObject* a = w.CreateObject("Guard");  // created before the floor it stands on
        a->AddComponent<NavMeshAgent>();
        a->AddComponent<PlacedOnEnable>();
        SceneObject* b = w.CreateObject("Scout");  // its behaviour comes before its agent
        b->SetPosition({-3, 0, -3});
        b->AddComponent<PlacedOnEnable>();
        b->AddComponent<NavMeshAgent>();
        Floor(w, "Ground", {0, 0, 0}, {16, 1, 16});
    });
    world.LoadSceneNow("Yard");
    for (const char* name : {"Guard", "Scout"}) {
        auto* probe = world.Find(name)->GetComponent<PlacedOnEnable>();
        EXPECT_TRUE(probe->on_mesh) << name;
        EXPECT_TRUE(probe->went) << name;
        EXPECT_TRUE(world.Find(name)->GetComponent<NavMeshAgent>()->hasPath()) << name;
    }
    world.RunFor(5);
    EXPECT_LT(Distance(world.Find("Scout")->position(), {6, 0, 6}), 0.2f);
    EXPECT_TRUE(nav.HasNavMesh());
    // A scene without walkable geometry leaves no mesh behind.
    world.RegisterScene("Menu", [](World& w, Scene&) { w.CreateObject("Panel"); });
    world.LoadSceneNow("Menu");
    EXPECT_FALSE(nav.HasNavMesh());
    NavPath path;
    EXPECT_FALSE(nav.CalculatePath({0, 0, 0}, {1, 0, 1}, path));
}

TEST_F(NavTest, RebuildSeesNewGeometryAndAgentsRepath) {
    Floor(world, "Floor", {0, 0, 0}, {20, 1, 20});
    NavMeshAgent* agent = MakeAgent({0, 0, -6});
    agent->SetDestination({0, 0, 6});
    float straight = agent->remainingDistance();
    EXPECT_NEAR(straight, 12, 0.3f);
    SceneObject* wall = MakeBox(world, "Wall", {0, 1.5f, 0}, {10, 3, 0.5f});
    wall->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
    EXPECT_NEAR(agent->remainingDistance(), straight, 1e-4f);  // no rebake by itself
    ASSERT_TRUE(nav.Rebuild());
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_GT(agent->remainingDistance(), straight + 2);
}

// Obstacles: a wall across z = 0 with a 2 m doorway at x = -5..-3 and its open end at x = 4..10,
// so a shut doorway sends the way round the end.
class NavObstacleTest : public NavTest {
protected:
    void SetUp() override {
        Floor(world, "Floor", {0, 0, 0}, {20, 1, 20});
        for (auto [x0, x1] : {std::pair{-10.f, -5.f}, std::pair{-3.f, 4.f}}) {
            SceneObject* wall = MakeBox(world, "Wall", {(x0 + x1) * 0.5f, 1.5f, 0}, {x1 - x0, 3, 0.5f});
            wall->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
        }
    }
    NavMeshObstacle* Doorway(bool live, float yaw = 0) {
        SceneObject* o = world.CreateObject("Doorway");
        o->SetPosition({-4, 0, 0});
        o->SetRotation(Quat::Euler({0, yaw, 0}));
        auto* ob = o->AddComponent<NavMeshObstacle>();
        ob->center = {0, 1, 0};
        ob->size = yaw == 0 ? Vec3{2, 2.4f, 0.5f} : Vec3{0.5f, 2.4f, 2};
        ob->SetEnabled(live);
        return ob;
    }
    // The largest x the way from one side to the other reaches: below -2 through the doorway,
    // beyond 4 round the wall's end.
    float WayX(NavPathStatus expected = NavPathStatus::Complete) {
        NavPath path;
        nav.CalculatePath({-4, 0, -5}, {-4, 0, 5}, path);
        EXPECT_EQ(path.status, expected);
        float max_x = -100;
        for (Vec3 c : path.corners) max_x = std::max(max_x, c.x);
        return max_x;
    }
};

TEST_F(NavObstacleTest, ALiveObstacleShutsItsPatchAndASwitchedOffOneOpensIt) {
    for (float yaw : {0.f, 90.f}) {  // a box turned a quarter with its edges swapped covers the same
        SCOPED_TRACE(yaw);
        NavMeshObstacle* door = Doorway(false, yaw);
        ASSERT_TRUE(nav.Rebuild());
        EXPECT_LT(WayX(), -2);
        EXPECT_EQ(nav.shutPatchCount(), 0);
        door->SetEnabled(true);
        EXPECT_EQ(nav.shutPatchCount(), 1);
        EXPECT_GT(WayX(), 4);
        NavMeshHit hit;
        EXPECT_FALSE(nav.SamplePosition({-4, 0, 0}, 0.1f, hit)) << "a point in the shut doorway";
        door->object()->SetActive(false);  // an inactive object's obstacle is not live either
        EXPECT_LT(WayX(), -2);
        EXPECT_TRUE(nav.SamplePosition({-4, 0, 0}, 0.1f, hit));
        door->object()->SetActive(true);
        EXPECT_GT(WayX(), 4);
        world.Destroy(door->object());
        world.Step();
        EXPECT_EQ(nav.shutPatchCount(), 0);
        EXPECT_LT(WayX(), -2);
    }
}

TEST_F(NavObstacleTest, AShutDoorwayWithNoWayRoundGivesAPartialPathToIt) {
    SceneObject* end = MakeBox(world, "WallEnd", {7, 1.5f, 0}, {6, 3, 0.5f});
    end->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
    Doorway(true);
    float x = WayX(NavPathStatus::Partial);
    EXPECT_LT(x, -2);
    NavPath path;
    nav.CalculatePath({-4, 0, -5}, {-4, 0, 5}, path);
    ASSERT_FALSE(path.corners.empty());
    // It stops short of the doorway's patch, on the near side.
    EXPECT_LT(path.corners.back().z, -0.2f);
    EXPECT_GT(path.corners.back().z, -1.0f);
}

TEST_F(NavObstacleTest, ObstaclesOnInactiveObjectsAreCutOutToo) {
    SceneObject* holder = world.CreateObject("Level");
    NavMeshObstacle* door = Doorway(true);
    door->object()->SetParent(holder);
    holder->SetActive(false);
    ASSERT_TRUE(nav.Rebuild());
    EXPECT_LT(WayX(), -2);
    holder->SetActive(true);  // no rebake: the patch was there all along
    EXPECT_EQ(nav.shutPatchCount(), 1);
    EXPECT_GT(WayX(), 4);
}

TEST_F(NavObstacleTest, ALiveObstacleAddedAfterTheBakeIsCutOutAtTheNextQuery) {
    ASSERT_TRUE(nav.Rebuild());
    EXPECT_LT(WayX(), -2);
    Doorway(true);
    EXPECT_GT(WayX(), 4);
    EXPECT_EQ(nav.shutPatchCount(), 1);
}

TEST_F(NavObstacleTest, AWalkingAgentTurnsAwayWhenTheDoorwayShutsAndNeverCrossesIt) {
    NavMeshObstacle* door = Doorway(false);
    NavMeshAgent* agent = MakeAgent({-4, 0, -5});
    agent->speed = 3;
    ASSERT_TRUE(agent->SetDestination({-4, 0, 5}));
    EXPECT_LT(agent->remainingDistance(), 11);
    world.RunFor(0.5f);
    door->SetEnabled(true);
    EXPECT_GT(agent->remainingDistance(), 15) << "the way now goes round the wall's end";
    for (int i = 0; i < 60 * 15; ++i) {
        world.Step(1.f / 60.f);
        Vec3 p = agent->object()->position();
        ASSERT_FALSE(std::fabs(p.z) < 0.3f && p.x < 4) << "crossed the wall at frame " << i;
    }
    EXPECT_LT(Distance(agent->object()->position(), {-4, 0, 5}), 0.3f);
}

TEST_F(NavObstacleTest, AnObstacleWithoutSizeIsLeftOutWithAWarning) {
    NavMeshObstacle* flat = Doorway(true);
    flat->size = {2, 2.4f, 0};
    ASSERT_TRUE(nav.Rebuild());
    EXPECT_LT(WayX(), -2);
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "NavWorld: the obstacle on \"Doorway\" has no size and is left out of the mesh"));
}

}  // namespace
}  // namespace cb
