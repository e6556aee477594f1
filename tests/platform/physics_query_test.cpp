// Ray, sphere, line and overlap queries: what they hit, in which order, through which layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "physics_test_util.h"
#include "platform/terrain/terrain.h"

namespace cb {
namespace {

using testing_util::MakeBox;
using testing_util::MakeFloor;
using testing_util::MakeSphere;

// GoogleTest builds a new fixture for each test, so objects, layers and the queriesHitTriggers
// setting left behind by one test do not reach the next.
class QueryTest : public ::testing::Test {
protected:
    World world;
    // Must stay declared after world: members are initialised in declaration order, and this
    // reference is taken from the finished world.
    PhysicsWorld& physics = world.physics();
};

// A trigger zone in front of a wall: the default ray passes through the zone.
TEST_F(QueryTest, RayPassesThroughTriggerAndStopsAtSolid) {
    // The zone fills z = 4 to 6 and the wall z = 9.5 to 10.5, so the distance alone tells which of
    // them stopped the ray.
    MakeBox(world, "Zone", {0, 0, 5}, {4, 4, 2}, 0, /*trigger=*/true);
    MakeBox(world, "Wall", {0, 0, 10}, {4, 4, 1});
    struct Case {
        QueryTriggers mode;
        bool global;
        const char* expected;
        float distance;
    };
    // The two explicit modes are paired with the opposite global flag, which shows that the mode
    // given to a query wins. The UseGlobal rows must follow the flag.
    const Case cases[] = {
        {QueryTriggers::UseGlobal, false, "Wall", 9.5f},
        {QueryTriggers::Ignore, true, "Wall", 9.5f},
        {QueryTriggers::Collide, false, "Zone", 4.f},
        {QueryTriggers::UseGlobal, true, "Zone", 4.f},
    };
    for (const Case& c : cases) {
        // Set again for each row, because all rows share one world and the flag would otherwise
        // carry over from the row before.
        physics.queriesHitTriggers = c.global;
        RaycastHit hit;
        ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kDefaultRaycastLayers, c.mode));
        EXPECT_EQ(hit.object->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    }
}

TEST_F(QueryTest, LayerMasksSelectWhatTheRayCanHit) {
    MakeBox(world, "Near", {0, 0, 3}, {2, 2, 1}, /*layer=*/2);  // "ignore ray cast"
    MakeBox(world, "Middle", {0, 0, 6}, {2, 2, 1}, /*layer=*/8);
    MakeBox(world, "Far", {0, 0, 9}, {2, 2, 1}, /*layer=*/0);
    struct Case {
        uint32_t mask;
        const char* expected;  // null: no hit
    };
    // A mask has one bit per layer. The default mask leaves out layer 2, so the ray skips Near and
    // stops at Middle; kAllLayers brings Near back. Layer 5 holds no box and a zero mask selects
    // no layer, so both rows expect a miss.
    const Case cases[] = {
        {kDefaultRaycastLayers, "Middle"},
        {kAllLayers, "Near"},
        {1u << 0, "Far"},
        {1u << 8, "Middle"},
        {1u << 5, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = physics.Raycast({0, 0, 0}, {0, 0, 1}, hit, kInfinity, c.mask);
        ASSERT_EQ(got, c.expected != nullptr) << c.mask;
        // Rows without a hit carry a null name, which must not reach the string comparison.
        if (got) {
            EXPECT_EQ(hit.object->name(), c.expected);
        }
    }
    // The layer is read when the query runs.
    world.Find("Near")->SetLayer(0);
    RaycastHit hit;
    // Layer 0 is in the default mask, so Near, unmoved at z = 3, now stops the ray ahead of
    // Middle.
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Near");
}

TEST_F(QueryTest, HitReportsPointNormalAndDistanceOnEachShape) {
    // Half the width is 1, so after the 45 degree turn a vertical edge faces the ray at sqrt(2)
    // from the centre: 10 - 1.414 = 8.586.
    SceneObject* box = MakeBox(world, "Box", {0, 0, 10}, {2, 2, 2});
    box->SetRotation(Quat::Euler(0, 45, 0));  // the ray meets an edge-on corner
    MakeSphere(world, "Sphere", {10, 0, 10}, 1);
    SceneObject* cap = world.CreateObject("Capsule");
    cap->SetPosition({20, 0, 10});
    auto* cc = cap->AddComponent<CapsuleCollider>();
    cc->radius = 0.5f;
    // The height includes both round caps, so the capsule reaches from y = -1.5 to 1.5. The ray
    // from y = 10 downwards travels 8.5, while the one from the side stops at 10 - 0.5 = 9.5.
    cc->height = 3;
    struct Case {
        Vec3 origin, dir;
        const char* name;
        float distance;
        Vec3 normal;
    };
    const float corner = std::sqrt(2.f);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, "Box", 10 - corner, {}},
        {{10, 0, 0}, {0, 0, 1}, "Sphere", 9, {0, 0, -1}},
        {{20, 0, 0}, {0, 0, 1}, "Capsule", 9.5f, {0, 0, -1}},
        {{20, 10, 10}, {0, -1, 0}, "Capsule", 8.5f, {0, 1, 0}},  // through the top cap
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(physics.Raycast(c.origin, c.dir, hit)) << c.name;
        EXPECT_EQ(hit.object->name(), c.name);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
        // The directions in the table have unit length, so the distance can scale them directly.
        Vec3 expected_point = c.origin + c.dir * c.distance;
        EXPECT_NEAR(Distance(hit.point, expected_point), 0, 1e-3f) << c.name;
        // The Box row leaves its normal at zero to skip this check: its ray meets the edge between
        // two faces, where no single normal can be expected.
        if (c.normal.SqrMagnitude() > 0) {
            // The dot product of two unit vectors is 1 only when they point the same way; this
            // tolerance allows about 2.5 degrees.
            EXPECT_NEAR(Dot(hit.normal, c.normal), 1, 1e-3f) << c.name;
        }
        EXPECT_EQ(hit.collider->object(), hit.object);
    }
}

TEST_F(QueryTest, DegenerateRaysAndRaysFromInsideHitNothing) {
    // The near face is at z = -1, 4 m from the rays that start at z = -5. That is why a limit of
    // 3.9 misses and 4.1 hits.
    MakeBox(world, "Box", {0, 0, 0}, {2, 2, 2});
    RaycastHit hit;
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 5e-6f}, hit));    // shorter than 1e-5
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));         // starts inside
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 1}, hit, 3.9f));  // too short
    EXPECT_TRUE(physics.Raycast({0, 0, -5}, {0, 0, 1}, hit, 4.1f));
    EXPECT_TRUE(physics.Raycast({0, 0, -5}, {0, 0, 1e-4f}, hit));  // normalised
    // The distance is in metres along the unit direction, not in multiples of the vector passed
    // in, which would give 4 / 1e-4 = 40000.
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
}

TEST_F(QueryTest, QueriesSeeObjectsMovedResizedOrSwitchedJustBefore) {
    SceneObject* box = MakeBox(world, "Box", {0, 0, 10}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

    box->SetPosition({0, 0, 5});  // no step in between
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);

    // A parent moving carries its child's collider.
    SceneObject* parent = world.CreateObject("Parent");
    box->SetParent(parent);
    // The box keeps its offset of 5 from the parent, so its centre goes to 7 and its near face to
    // 6.5.
    parent->SetPosition({0, 0, 2});
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);

    // Scale applies to the shape.
    parent->SetLocalScale({1, 1, 3});
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The parent's scale stretches the offset as well as the box: the centre is at 2 + 5 * 3 = 17
    // and half the depth is 0.5 * 3 = 1.5.
    EXPECT_NEAR(hit.distance, 17 - 1.5f, 1e-3f);

    // Fields set right after adding take effect for the next query.
    SceneObject* fresh = world.CreateObject("Fresh");
    fresh->SetPosition({0, 0, 3});
    // No step runs before the query, so the query itself has to read this size. With a depth of 2
    // the near face is at 3 - 1 = 2.
    fresh->AddComponent<BoxCollider>()->size = {4, 4, 2};
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Fresh");
    EXPECT_NEAR(hit.distance, 2, 1e-4f);

    // Disabled and inactive colliders are not in the world.
    fresh->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Box");
    // Fresh is still disabled at this point, so taking the box out as well leaves nothing on the
    // ray.
    box->SetActive(false);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    fresh->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

// A collider live since an earlier step keeps its shape until the next field sync, which
// then picks up any one of its shape fields, whether or not its object moved meanwhile.
TEST_F(QueryTest, ShapeFieldsOfALongLiveColliderTakeEffectAtTheNextSync) {
    struct Case {
        const char* name;
        std::function<void(SceneObject*)> make;
        std::function<void(SceneObject*)> change;
        float before, after;  // distance along the ray from the origin; -1: no hit
    };
    // Each distance is 10 minus the shape's reach towards the ray. A box 4 deep gives 10 - 2 = 8,
    // and a center of -2 gives 10 - 2 - 0.5 = 7.5. A capsule of height 4 reaches 0.5 sideways
    // while upright but 2 once direction 2 lays it along z. The trigger row ends at -1 because a
    // default query passes through triggers.
    const Case cases[] = {
        {"box size", [](SceneObject* o) { o->AddComponent<BoxCollider>(); },
         [](SceneObject* o) { o->GetComponent<BoxCollider>()->size = {1, 1, 4}; }, 9.5f, 8},
        {"box center", [](SceneObject* o) { o->AddComponent<BoxCollider>(); },
         [](SceneObject* o) { o->GetComponent<BoxCollider>()->center = {0, 0, -2}; }, 9.5f, 7.5f},
        {"box becomes a trigger", [](SceneObject* o) { o->AddComponent<BoxCollider>(); },
         [](SceneObject* o) { o->GetComponent<BoxCollider>()->isTrigger = true; }, 9.5f, -1},
        {"sphere radius", [](SceneObject* o) { o->AddComponent<SphereCollider>(); },
         [](SceneObject* o) { o->GetComponent<SphereCollider>()->radius = 2; }, 9.5f, 8},
        {"capsule direction",
         [](SceneObject* o) { o->AddComponent<CapsuleCollider>()->height = 4; },
         [](SceneObject* o) { o->GetComponent<CapsuleCollider>()->direction = 2; }, 9.5f, 8},
        {"capsule height",
         [](SceneObject* o) { o->AddComponent<CapsuleCollider>()->direction = 2; },
         [](SceneObject* o) { o->GetComponent<CapsuleCollider>()->height = 6; }, 9, 7},
        {"mesh replaced",
         [](SceneObject* o) { o->AddComponent<MeshCollider>()->mesh = Mesh::Box({1, 1, 1}); },
         [](SceneObject* o) { o->GetComponent<MeshCollider>()->mesh = Mesh::Box({1, 1, 4}); },
         9.5f, 8},
        {"mesh edited and announced",
         [](SceneObject* o) { o->AddComponent<MeshCollider>()->mesh = Mesh::Box({1, 1, 1}); },
         [](SceneObject* o) {
             auto* m = o->GetComponent<MeshCollider>();
             auto edited = std::const_pointer_cast<Mesh>(m->mesh);
             // The vertices at z = -0.5 and 0.5 go to -2 and 2, so the near face moves from 9.5 to
             // 8.
             for (Vec3& v : edited->vertices) v.z *= 4;
             // The edit is made in place and the collider still points to the same mesh, so
             // comparing the pointer would show no change. This call announces it.
             m->MeshChanged();
         },
         9.5f, 8},
        {"controller radius", [](SceneObject* o) { o->AddComponent<CharacterController>(); },
         [](SceneObject* o) { o->GetComponent<CharacterController>()->radius = 2; }, 9.5f, 8},
    };
    for (bool moved_first : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (moved_first ? ", moved and queried first" : ""));
            // Each row has its own world instead of the fixture's, so no shape from an earlier row
            // stands on the ray.
            World w;
            PhysicsWorld& p = w.physics();
            SceneObject* o = w.CreateObject("Shape");
            o->SetPosition({0, 0, 10});
            c.make(o);
            p.Step(0.02f);  // no longer fresh: its fields are read at steps only
            auto distance = [&] {
                RaycastHit hit;
                return p.Raycast({0, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.f;
            };
            EXPECT_NEAR(distance(), c.before, 1e-3f);
            if (moved_first) {
                // A query re-reads a moved collider's shape before the field changes.
                o->SetPosition({0, 0, 11});
                EXPECT_NEAR(distance(), c.before + 1, 1e-3f);
                // Put back where it was, so that both passes can share the same before and after
                // distances.
                o->SetPosition({0, 0, 10});
                EXPECT_NEAR(distance(), c.before, 1e-3f);
            }
            c.change(o);
            // This step is the sync under test: the object has not moved since the last query, so
            // only the field differs.
            p.Step(0.02f);
            EXPECT_NEAR(distance(), c.after, 1e-3f);
            p.Step(0.02f);  // and it stays so
            EXPECT_NEAR(distance(), c.after, 1e-3f);
        }
    }
}

TEST_F(QueryTest, RaycastAllReportsEachColliderOnceNearestFirst) {
    // Created out of order on purpose: the expected order can then come only from sorting by
    // distance, not from creation.
    MakeBox(world, "C", {0, 0, 9}, {1, 1, 1});
    MakeBox(world, "A", {0, 0, 3}, {1, 1, 1});
    MakeBox(world, "B", {0, 0, 6}, {1, 1, 1});
    MakeBox(world, "Zone", {0, 0, 4.5f}, {1, 1, 1}, 0, true);
    SceneObject* mesh = world.CreateObject("Mesh");
    mesh->SetPosition({0, 0, 12});
    mesh->AddComponent<MeshCollider>()->mesh = Mesh::Box({2, 2, 2});  // two faces on the ray

    std::vector<RaycastHit> hits = physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Mesh"}));
    EXPECT_NEAR(hits.back().distance, 11, 1e-3f);

    // With a limit of 7 the near faces at 2.5 (A), 4 (Zone) and 5.5 (B) are in reach, but C at 8.5
    // is not. Asking for triggers puts the zone in its place by distance.
    hits =
        physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 7, kDefaultRaycastLayers, QueryTriggers::Collide);
    names.clear();
    for (const RaycastHit& h : hits) names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Zone", "B"}));
}

// The first-person player's head-room check: a sphere cast up from the feet under a ceiling.
TEST_F(QueryTest, SphereCastUpwardUnderLowCeiling) {
    MakeFloor(world, 0);
    // Half the thickness is added to the centre, so the underside is at exactly y = 1.8.
    MakeBox(world, "Ceiling", {0, 1.8f + 0.25f, 0}, {10, 0.5f, 10});
    const float radius = 0.4f;
    RaycastHit hit;
    // Starts overlapping the floor (the sphere reaches below the feet): the floor is skipped.
    ASSERT_TRUE(physics.SphereCast({0, 0.05f, 0}, radius, {0, 1, 0}, hit, 10));
    EXPECT_EQ(hit.object->name(), "Ceiling");
    // The distance is how far the sphere's centre travels before its top touches the ceiling: 1.8
    // - 0.05 - 0.4 = 1.35. The point is on the ceiling's surface, not at the centre.
    EXPECT_NEAR(hit.distance, 1.8f - 0.05f - radius, 0.02f);
    EXPECT_NEAR(hit.normal.y, -1, 1e-3f);
    EXPECT_NEAR(hit.point.y, 1.8f, 0.02f);

    // Out of the ceiling's reach, and with the ceiling off the mask.
    EXPECT_FALSE(physics.SphereCast({0, 0.05f, 0}, radius, {0, 1, 0}, hit, 1));
    world.Find("Ceiling")->SetLayer(9);
    EXPECT_FALSE(physics.SphereCast({0, 0.05f, 0}, radius, {0, 1, 0}, hit, 10, ~(1u << 9)));
    // Beside the ceiling there is nothing above.
    EXPECT_FALSE(physics.SphereCast({20, 0.05f, 0}, radius, {0, 1, 0}, hit, 10));
}

TEST_F(QueryTest, LinecastAndOverlapSphere) {
    MakeBox(world, "Wall", {0, 0, 5}, {4, 4, 1});
    MakeSphere(world, "Ball", {3, 0, 0}, 0.5f);
    MakeBox(world, "Zone", {-3, 0, 0}, {1, 1, 1}, 0, true);
    // The wall's near face is at z = 4.5, so a segment that ends at 4 stops short. A segment of no
    // length hits nothing.
    EXPECT_TRUE(physics.Linecast({0, 0, 0}, {0, 0, 10}));
    EXPECT_FALSE(physics.Linecast({0, 0, 0}, {0, 0, 4}));
    EXPECT_FALSE(physics.Linecast({0, 0, 0}, {0, 0, 0}));

    // Sorted by name, so the checks do not depend on the order in which an overlap query lists its
    // colliders.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->object()->name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1)), std::vector<std::string>{});
    // Ball and Zone both begin 2.5 m from the origin, but the zone is a trigger and the default
    // mode leaves it out. The wall begins at 4.5, so the radius of 4.6 below reaches all three.
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 2.6f)), std::vector<std::string>{"Ball"});
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 4.6f, kAllLayers, QueryTriggers::Collide)),
              (std::vector<std::string>{"Ball", "Wall", "Zone"}));
    EXPECT_EQ(names(physics.OverlapSphere({3, 0, 0}, 0.1f)),
              std::vector<std::string>{"Ball"});  // inside
    // Into a kept buffer: what it held before goes, the count is what was found.
    std::vector<Collider*> kept = physics.OverlapSphere({0, 0, 0}, 4.6f, kAllLayers,
                                                        QueryTriggers::Collide);
    // The buffer holds three colliders here, so a query that appended instead of replacing would
    // fail the next check.
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 2.6f, kept), 1);
    EXPECT_EQ(names(kept), std::vector<std::string>{"Ball"});
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 1, kept), 0);
    EXPECT_TRUE(kept.empty());
}

TEST_F(QueryTest, TerrainColliderFollowsTheHeightfield) {
    SceneObject* o = world.CreateObject("Terrain");
    o->SetPosition({-10, 2, -10});
    // 21 samples over 20 m stand 1 m apart. With the object at x = -10, sample x lies at world x -
    // 10, and the ramp climbs from 0 to 5 above the object's own height of 2.
    auto data = std::make_shared<TerrainData>(21, Vec3{20, 10, 20});
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x) data->SetHeight(x, z, x * 0.25f);  // a ramp along x
    o->AddComponent<Terrain>(data);
    o->AddComponent<TerrainCollider>();
    RaycastHit hit;
    for (float x : {-9.f, 0.f, 4.5f}) {
        ASSERT_TRUE(physics.Raycast({x, 50, 0}, {0, -1, 0}, hit)) << x;
        // At x = 4.5 the ray falls between two samples, so the surface must be interpolated: 2 +
        // 14.5 * 0.25 = 5.625.
        EXPECT_NEAR(hit.point.y, 2 + (x + 10) * 0.25f, 1e-3f) << x;
        EXPECT_EQ(hit.object, o);
        // A slope of 0.25 along x has the unit normal (-0.243, 0.970, 0), which leans back towards
        // the low side.
        EXPECT_GT(hit.normal.y, 0.9f);
        EXPECT_LT(hit.normal.x, 0);
    }
    // The terrain ends at x = -10 + 20 = 10.
    EXPECT_FALSE(physics.Raycast({15, 50, 0}, {0, -1, 0}, hit));  // outside the terrain
}

// Bounds at another pose: where a shape would reach if its object were put there, while the
// object itself stays where it is.
TEST_F(QueryTest, BoundsAtAPoseMoveAndTurnTheShapeOnly) {
    SceneObject* box = MakeBox(world, "Box", {3, 2, 1}, {2, 0.5f, 1});
    // Raises the box by half its height, so its underside is level with the object's origin. The
    // turns below then swing the box around that origin, not around its own middle.
    box->GetComponent<BoxCollider>()->center = {0, 0.25f, 0};
    SceneObject* capsule = world.CreateObject("Capsule");
    capsule->SetPosition({-4, 0, 0});
    capsule->SetLocalScale({1, 2, 1});
    auto* c = capsule->AddComponent<CapsuleCollider>();
    c->radius = 0.25f;
    c->height = 1;  // 2 m tall at this scale
    // In the row on its side, 90 degrees about z carries up to -x. The raised center goes to x = 5
    // - 0.25 = 4.75 and the height of 0.5 now lies along x, giving 4.5 to 5. The width of 2 stands
    // upright around y = 1, giving 0 to 2.
    const struct {
        const char* what;
        Collider* shape;
        Vec3 at;
        Quat turn;
        Vec3 min, max;
    } cases[] = {
        {"upright", box->GetComponent<BoxCollider>(), {0, 0, 0}, Quat::Identity(), {-1, 0, -0.5f}, {1, 0.5f, 0.5f}},
        {"a quarter turn about up", box->GetComponent<BoxCollider>(), {0, 0, 0}, Quat::Euler(0, 90, 0),
         {-0.5f, 0, -1}, {0.5f, 0.5f, 1}},
        {"on its side, moved", box->GetComponent<BoxCollider>(), {5, 1, 0}, Quat::Euler(0, 0, 90),
         {4.5f, 0, -0.5f}, {5, 2, 0.5f}},
        {"a scaled capsule", c, {0, 3, 0}, Quat::Identity(), {-0.25f, 2, -0.25f}, {0.25f, 4, 0.25f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Vec3 min, max;
        k.shape->GetBoundsAt(k.at, k.turn, min, max);
        EXPECT_LT(Distance(min, k.min), 1e-4f) << min.x << " " << min.y << " " << min.z;
        EXPECT_LT(Distance(max, k.max), 1e-4f) << max.x << " " << max.y << " " << max.z;
    }
    // Compared exactly, with no tolerance: asking for bounds at another pose must not write to the
    // object's own position.
    EXPECT_EQ(box->position(), Vec3(3, 2, 1));
    EXPECT_EQ(capsule->position(), Vec3(-4, 0, 0));
}

}  // namespace
}  // namespace cb
