// The character controller's own capsule sweep against heightfields and boxes, checked
// against Bullet's convex cast on the same shapes, the culls it runs before its exact
// capsule-triangle cast, and ray casts against heightfields, checked against Bullet's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "physics_test_util.h"
#include "platform/physics/capsule_cast.h"
#include "platform/physics/physics_internal.h"
#include "platform/terrain/terrain.h"

namespace cb {
namespace {

constexpr float kRadius = 0.35f, kHalf = 0.55f;

// A 33 x 33 heightfield over 4 x 4 m (cells of 12.5 cm) with its corner at (-2, 0, -2), the
// heights from `height(x, z)` in metres at each sample, and a far away capsule to sweep as.
class CapsuleSweepTest : public ::testing::Test {
protected:
    void Build(const std::function<float(float, float)>& height) {
        world = std::make_unique<World>();
        World& world = *this->world;
        auto data = std::make_shared<TerrainData>(33, Vec3{4, 2, 4});
        for (int z = 0; z < 33; ++z)
            for (int x = 0; x < 33; ++x) data->SetHeight(x, z, height(x * 0.125f - 2, z * 0.125f - 2));
        SceneObject* ground = world.CreateObject("Terrain");
        ground->SetPosition({-2, 0, -2});
        terrain = ground->AddComponent<TerrainCollider>();
        terrain->terrainData = data;
        SceneObject* p = world.CreateObject("Self");
        p->SetPosition({50, 50, 50});
        self = p->AddComponent<CharacterController>();
        world.Step(1.f / 60.f);
    }
    // The controller's sweep, which must come out the same whether it asks the broadphase
    // itself or goes through what its move gathered.
    CapsuleSweepHit Ours(btVector3 from, btVector3 delta) {
        PhysicsWorld::Impl& m = world->physics().impl();
        const CapsuleSweepHit own =
            SweepCharacterCapsule(m, self->impl_, kRadius, kHalf, from, delta, false);
        const CapsuleSweepHit gathered =
            SweepCharacterCapsule(m, self->impl_, kRadius, kHalf, from, delta, true);
        EXPECT_EQ(own.hit, gathered.hit);
        EXPECT_EQ(own.distance, gathered.distance);
        EXPECT_EQ(own.normal, gathered.normal);
        return own;
    }
    // Bullet's convex cast of the same capsule against the heightfield alone.
    bool Bullet(btVector3 from, btVector3 delta, float& distance) {
        const btCollisionObject* o = terrain->impl_->object.get();
        btCapsuleShape shape(kRadius, 2 * kHalf);
        const btTransform ft(btQuaternion::getIdentity(), from);
        const btTransform tt(btQuaternion::getIdentity(), from + delta);
        btCollisionWorld::ClosestConvexResultCallback cb(from, from + delta);
        btCollisionWorld::objectQuerySingle(&shape, ft, tt, const_cast<btCollisionObject*>(o),
                                            o->getCollisionShape(), o->getWorldTransform(), cb,
                                            0.f);
        distance = cb.m_closestHitFraction * delta.length();
        return cb.hasHit();
    }
    // The capsule's clearance from the ground, over every triangle.
    float Clearance(btVector3 centre) {
        const ColliderImpl& ci = *terrain->impl_;
        const btTransform inv = ci.object->getWorldTransform().inverse();
        const btVector3 a = inv * (centre - btVector3(0, kHalf, 0));
        const btVector3 b = inv * (centre + btVector3(0, kHalf, 0));
        float best = 1e9f;
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x) {
                const btVector3 v00 = ci.TerrainVertex(x, z), v10 = ci.TerrainVertex(x + 1, z);
                const btVector3 v01 = ci.TerrainVertex(x, z + 1);
                const btVector3 v11 = ci.TerrainVertex(x + 1, z + 1);
                const btVector3 t0[3] = {v00, v01, v11}, t1[3] = {v00, v11, v10};
                btVector3 s, t;
                best = std::min({best, capsule_cast::SegmentTriangle(a, b, t0, s, t),
                                 capsule_cast::SegmentTriangle(a, b, t1, s, t)});
            }
        return best - kRadius;
    }
    std::unique_ptr<World> world;
    TerrainCollider* terrain = nullptr;
    CharacterController* self = nullptr;
};

// Where the capsule's centre is when its lowest point is `gap` above the height `y`.
btVector3 Above(float x, float y, float z, float gap) { return {x, y + gap + kRadius + kHalf, z}; }

TEST_F(CapsuleSweepTest, MeetsTheGroundWhereBulletDoes) {
    struct Case {
        const char* what;
        std::function<float(float, float)> height;
        btVector3 from, delta;
        bool hit;
        float distance;  // metres along the move, when it hits
    };
    const float slope = std::tan(0.5f);  // about 29 degrees, rising toward +x
    auto flat = [](float, float) { return 1.f; };
    auto sloped = [=](float x, float) { return 1 + slope * x; };
    auto step = [](float x, float) { return x < 0.5f ? 1.f : 1.2f; };  // 20 cm, over one cell
    auto bump = [](float x, float z) {  // one sample 3 cm up
        return std::fabs(x - 0.5f) < 0.01f && std::fabs(z) < 0.01f ? 1.03f : 1.f;
    };
    auto hole = [](float x, float z) {
        return std::fabs(x) <= 0.25f && std::fabs(z) <= 0.25f ? 0.7f : 1.f;
    };
    const Case cases[] = {
        {"flat, falling", flat, Above(0.1f, 1, 0.2f, 0.3f), {0, -0.5f, 0}, true, 0.3f},
        {"flat, falling short", flat, Above(0.1f, 1, 0.2f, 0.3f), {0, -0.25f, 0}, false, 0},
        {"flat, walking clear", flat, Above(0, 1, 0, 0.02f), {0.3f, 0, 0.1f}, false, 0},
        {"flat, grazing (tangent)", flat, Above(0, 1, 0, 5e-4f), {0.6f, 0, -0.4f}, false, 0},
        {"slope, falling", sloped, Above(0, 1, 0, 0.2f), {0, -0.6f, 0}, true, -1},
        {"slope, walking into it", sloped, Above(-0.5f, 1 - 0.5f * slope, 0, 0.08f),
         {0.5f, 0, 0}, true, -1},
        {"step, walking into its edge", step, Above(0, 1, 0, 0.02f), {0.6f, 0, 0}, true, -1},
        {"step, falling on its edge", step, Above(0.5f, 1.2f, 0, 0.1f), {0, -0.4f, 0}, true,
         -1},
        {"bump, walking into it", bump, Above(0, 1, 0, 0.01f), {0.6f, 0, 0}, true, -1},
        {"bump, walking over it", bump, Above(0, 1, 0, 0.04f), {0.6f, 0, 0}, false, 0},
        {"hole edge, falling over it", hole, Above(0.3f, 1, 0, 0.1f), {0, -0.5f, 0}, true, -1},
        {"hole, falling into it", hole, Above(0, 1, 0, 0.1f), {0, -0.6f, 0}, true, -1},
        {"hole, walking out of it", hole, Above(0, 0.7f, 0, 0.05f), {0.5f, 0, 0}, true, -1},
        {"flat, moving up", flat, Above(0, 1, 0, 0.01f), {0, 0.3f, 0}, false, 0},
        {"zero move", flat, Above(0, 1, 0, 0.0f), {0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        Build(c.height);
        float expected = c.distance;
        if (c.delta.length2() > 0) {
            ASSERT_GT(Clearance(c.from), 1e-4f) << c.what;
            ASSERT_EQ(Bullet(c.from, c.delta, expected), c.hit) << c.what;
        }
        const CapsuleSweepHit got = Ours(c.from, c.delta);
        ASSERT_EQ(got.hit, c.hit) << c.what;
        if (!c.hit) continue;
        if (c.distance >= 0) {
            EXPECT_NEAR(expected, c.distance, 2e-3f) << c.what;
        }
        EXPECT_NEAR(got.distance, expected, 2e-3f) << c.what;
        EXPECT_LT(got.normal.dot(c.delta), 0) << c.what;
        // Where it stops, it touches.
        EXPECT_NEAR(Clearance(c.from + c.delta.normalized() * got.distance), 0, 2e-3f) << c.what;
    }
}

// Touching the ground at the start: moving into it stops at once, moving along it or away
// does not stop it there.
TEST_F(CapsuleSweepTest, StartingInContactStopsOnlyWhatMovesIn) {
    Build([](float, float) { return 1.f; });
    const btVector3 at = Above(0, 1, 0, 0);
    struct Case {
        const char* what;
        btVector3 delta;
        bool hit;
    };
    for (const Case& c : {Case{"down", {0, -0.1f, 0}, true}, Case{"down and along", {0.2f, -0.05f, 0}, true},
                          Case{"along (tangent)", {0.3f, 0, -0.2f}, false},
                          Case{"up", {0, 0.2f, 0}, false}}) {
        const CapsuleSweepHit got = Ours(at, c.delta);
        if (c.hit) {
            EXPECT_TRUE(got.hit) << c.what;
            EXPECT_NEAR(got.distance, 0, 2e-4f) << c.what;
        } else {
            // Not where it starts (further on, a cell it comes to touch may stop it: the
            // controller keeps its skin above the ground, so it never moves touching).
            EXPECT_TRUE(!got.hit || got.distance > 0.01f) << c.what;
        }
    }
}

// Random ground and random moves from clear starts: the same first contact as Bullet's cast,
// whether the capsule falls, walks or goes anywhere in between.
TEST_F(CapsuleSweepTest, RandomMovesOverRandomGroundMatchBullet) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> bump(-0.25f, 0.25f), unit(-1, 1), gap(0.005f, 0.3f);
    Build([&](float x, float z) { return 1 + 0.3f * std::sin(2 * x) * std::cos(3 * z) + 0.2f * bump(rng); });
    const TerrainData& data = *terrain->terrainData;
    int hits = 0, cases = 0;
    for (int i = 0; i < 400; ++i) {
        const float x = 1.3f * unit(rng), z = 1.3f * unit(rng);
        btVector3 from = Above(x, data.Interpolate(x + 2, z + 2), z, gap(rng));
        if (Clearance(from) < 1e-3f) continue;
        btVector3 delta(0.4f * unit(rng), 0.5f * unit(rng) - 0.2f, 0.4f * unit(rng));
        if (i % 3 == 0) delta.setY(0);                // walking
        if (i % 3 == 1) delta = {0, -0.5f, 0};        // falling
        float expected = 0;
        const bool bullet = Bullet(from, delta, expected);
        const CapsuleSweepHit got = Ours(from, delta);
        ++cases;
        hits += got.hit;
        const btVector3 dir = delta.normalized();
        // Where it stops, it touches (its cast stops within 0.1 mm of a contact).
        if (got.hit) {
            EXPECT_LT(std::fabs(Clearance(from + dir * got.distance)), 5e-4f) << i;
        }
        // Nothing sooner: where Bullet's cast stops before it, Bullet (whose convex cast
        // stops short of a grazing contact by up to a millimetre) has not touched yet.
        const float ours = got.hit ? got.distance : delta.length();
        if (bullet && expected < ours - 1e-3f) {
            EXPECT_GT(Clearance(from + dir * expected), 1e-4f) << i;
        } else if (bullet && got.hit) {
            EXPECT_NEAR(got.distance, expected, 1e-3f) << i;
        }
    }
    EXPECT_GT(cases, 300);
    EXPECT_GT(hits, 150);
}

// Among boxes, a box body, a sphere and a capsule (these two through Bullet's cast) on the
// ground: the move's gathered candidates give each sweep what the broadphase would.
TEST_F(CapsuleSweepTest, GatheredCandidatesMeetWhatTheBroadphaseDoes) {
    Build([](float x, float z) { return 1 + 0.1f * std::sin(3 * x + z); });
    World& w = *world;
    using testing_util::MakeBox;
    using testing_util::MakeSphere;
    MakeBox(w, "Crate", {0.8f, 1.3f, 0.2f}, {0.4f, 0.6f, 0.5f})->SetRotation(Quat::Euler(0, 30, 0));
    MakeBox(w, "Plank", {-0.6f, 1.15f, -0.7f}, {1.2f, 0.1f, 0.3f});
    SceneObject* cart = MakeBox(w, "Cart", {-0.7f, 1.4f, 0.8f}, {0.5f, 0.5f, 0.5f});
    cart->AddComponent<Rigidbody>()->isKinematic = true;
    MakeSphere(w, "Ball", {0.2f, 1.3f, -1.0f}, 0.3f);
    SceneObject* post = w.CreateObject("Post");
    post->SetPosition({1.2f, 1.5f, -0.6f});
    post->AddComponent<CapsuleCollider>()->radius = 0.15f;
    w.Step(1.f / 60.f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const btVector3 from(1.5f * u(rng), 2.3f + 0.3f * u(rng), 1.5f * u(rng));
        const btVector3 delta(u(rng), 0.8f * u(rng) - 0.4f, u(rng));
        hits += Ours(from, delta).hit;
    }
    EXPECT_GT(hits, 60);
}

// Bullet's ray test against the heightfield alone, as the ray queries used to ask it.
bool BulletRay(const ColliderImpl& ci, btVector3 from, btVector3 dir, float max_t, float& t,
               btVector3& normal) {
    const btVector3 to = from + dir * max_t;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    const btTransform ft(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(ft, tt, ci.object.get(), ci.shape.get(),
                                    ci.object->getWorldTransform(), cb);
    if (!cb.hasHit()) return false;
    t = cb.m_closestHitFraction * max_t;
    normal = cb.m_hitNormalWorld;
    if (normal.dot(dir) > 0) normal = -normal;
    normal.normalize();
    return true;
}

// Rays walk the heightfield's cells themselves: the same hits as Bullet's, to the last bit.
TEST_F(CapsuleSweepTest, RaysHitTheGroundExactlyWhereBulletDoes) {
    struct Case {
        const char* what;
        std::function<float(float, float)> height;
        Vec3 from, dir;
        float max;
        bool hit;
    };
    auto flat = [](float, float) { return 1.f; };
    auto sloped = [](float x, float) { return 1 + 0.5f * x; };
    auto step = [](float x, float) { return x < 0.5f ? 1.f : 1.2f; };
    auto hole = [](float x, float z) {
        return std::fabs(x) <= 0.25f && std::fabs(z) <= 0.25f ? 0.7f : 1.f;
    };
    const Case cases[] = {
        {"flat, straight down", flat, {0.1f, 2, 0.3f}, {0, -1, 0}, 5, true},
        {"flat, down on a cell's corner", flat, {0.125f, 2, 0.25f}, {0, -1, 0}, 5, true},
        {"flat, looking across", flat, {-1.8f, 1.6f, -1.7f}, {1, -0.2f, 0.9f}, 5, true},
        {"flat, falling short", flat, {0, 2, 0}, {0, -1, 0}, 0.9f, false},
        {"flat, grazing along it (tangent)", flat, {-1.8f, 1.0001f, 0}, {1, 0, 0.1f}, 4, false},
        {"slope, looking up it", sloped, {-1.8f, 1.2f, 0}, {1, 0.1f, 0.05f}, 5, true},
        {"step, into its edge", step, {0, 1.1f, 0.1f}, {1, 0, 0}, 2, true},
        {"hole edge, looking in", hole, {0.9f, 1.5f, 0.1f}, {-1, -1, 0}, 3, true},
        {"hole, its floor past the rim", hole, {0.6f, 1.3f, 0}, {-1, -1.2f, 0}, 3, true},
        {"from below, upward", flat, {0.2f, 0.5f, 0.2f}, {0, 1, 0}, 2, true},
        {"from beside the field", flat, {-3, 1.5f, 0}, {1, -0.3f, 0}, 5, true},
        {"away from it", flat, {0, 1.5f, 0}, {0.3f, 1, 0}, 5, false},
    };
    for (const Case& c : cases) {
        Build(c.height);
        const ColliderImpl& ci = *terrain->impl_;
        const btVector3 from = ToBt(c.from), dir = ToBt(c.dir.Normalized());
        float t = 0, ours_t = 0;
        btVector3 n, ours_n;
        const bool bullet = BulletRay(ci, from, dir, c.max, t, n);
        ASSERT_EQ(bullet, c.hit) << c.what;  // the case is what it says
        const bool ours = world->physics().impl().RayCollider(&ci, from, dir, c.max, ours_t, ours_n);
        ASSERT_EQ(ours, bullet) << c.what;
        // Through the query too, which clips the ray to the world first.
        EXPECT_EQ(world->physics().Raycast(c.from, c.dir, c.max), bullet) << c.what;
        if (!ours) continue;
        EXPECT_EQ(ours_t, t) << c.what;
        EXPECT_EQ(ours_n, n) << c.what;
    }
    // And rays every way over rough ground, from above it and below.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1, 1);
    Build([&](float x, float z) { return 1 + 0.3f * std::sin(2 * x) * std::cos(3 * z) + 0.05f * u(rng); });
    const ColliderImpl& ci = *terrain->impl_;
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const btVector3 from(2.3f * u(rng), 1 + 0.9f * u(rng), 2.3f * u(rng));
        const btVector3 dir = btVector3(u(rng), u(rng) - 0.3f, u(rng)).normalized();
        const float max = 0.5f + 4 * (u(rng) + 1);
        float t = 0, ours_t = 0;
        btVector3 n, ours_n;
        const bool ours = world->physics().impl().RayCollider(&ci, from, dir, max, ours_t, ours_n);
        ASSERT_EQ(ours, BulletRay(ci, from, dir, max, t, n)) << i;
        if (!ours) continue;
        ++hits;
        ASSERT_EQ(ours_t, t) << i;
        ASSERT_EQ(ours_n, n) << i;
    }
    EXPECT_GT(hits, 600);
}

// The plane test never rules out a triangle the exact cast would meet.
TEST(CapsuleCastTest, PlaneOutOfReachNeverHidesAContact) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    int culled = 0, met = 0;
    for (int i = 0; i < 20000; ++i) {
        const btVector3 tri[3] = {{u(rng), 0.3f * u(rng), u(rng)},
                                  {u(rng), 0.3f * u(rng), u(rng)},
                                  {u(rng), 0.3f * u(rng), u(rng)}};
        const btVector3 p0(u(rng), 0.3f + 0.6f * u(rng), u(rng));
        const btVector3 p1 = p0 + btVector3(0, 1, 0);
        const btVector3 delta(0.5f * u(rng), 0.5f * u(rng), 0.5f * u(rng));
        const float reach = 1 + 0.5f * u(rng) > 1 ? 1.f : 0.5f;
        btVector3 s, t;
        if (capsule_cast::SegmentTriangle(p0, p1, tri, s, t) < 0.3f) continue;  // clear start
        float f;
        btVector3 n, point;
        const bool hit = capsule_cast::Cast(p0, p1, 0.3f, delta, tri, reach, f, n, point);
        met += hit;
        if (!capsule_cast::PlaneOutOfReach(p0, p1, 0.3f, delta, tri, reach)) continue;
        ++culled;
        EXPECT_FALSE(hit) << i;
    }
    EXPECT_GT(culled, 1000);
    EXPECT_GT(met, 1000);
}

}  // namespace
}  // namespace cb
