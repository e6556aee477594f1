// The capsule character controller: falling, landing, walking, walls, steps and zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <random>
#include <vector>

#include "physics_test_util.h"
#include "platform/physics/physics_internal.h"
#include "platform/terrain/terrain.h"

namespace cb {
namespace {

using testing_util::ContactRecorder;
using testing_util::MakeBox;
using testing_util::MakeFloor;

class ControllerTest : public ::testing::Test {
protected:
    // A 2 m capsule whose object origin is at its centre.
    CharacterController* MakePlayer(Vec3 at) {
        player = world.CreateObject("Player");
        player->SetPosition(at);
        cc = player->AddComponent<CharacterController>();
        cc->height = 2;
        cc->radius = 0.4f;
        return cc;
    }
    // SimpleMove for `seconds` of frames.
    void WalkFor(Vec3 speed, float seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5f);
        for (int i = 0; i < frames; ++i) {
            world.Step(1.f / 60.f);
            cc->SimpleMove(speed);
        }
    }
    World world;
    SceneObject* player = nullptr;
    CharacterController* cc = nullptr;
};

TEST_F(ControllerTest, FallingSpeedPassesMinusSevenAndGroundedRisesOnLanding) {
    MakeFloor(world, 0);
    MakePlayer({0, 11, 0});
    float lowest_vy = 0;
    bool was_fast_in_air = false;
    int landed_frame = -1;
    for (int frame = 0; frame < 180 && landed_frame < 0; ++frame) {
        world.Step(1.f / 60.f);
        cc->SimpleMove({});
        if (!cc->isGrounded()) {
            lowest_vy = std::min(lowest_vy, cc->velocity().y);
            if (cc->velocity().y <= -7) was_fast_in_air = true;
        } else {
            landed_frame = frame;
        }
    }
    EXPECT_TRUE(was_fast_in_air);
    EXPECT_LT(lowest_vy, -7);
    ASSERT_GE(landed_frame, 0);
    // Free fall of 10 m takes about 1.43 s.
    EXPECT_NEAR(landed_frame / 60.f, 1.43f, 0.1f);
    EXPECT_NEAR(player->position().y, 1 + cc->skinWidth, 0.01f);
    // Standing: grounded every frame, at rest.
    for (int i = 0; i < 30; ++i) {
        world.Step(1.f / 60.f);
        cc->SimpleMove({});
        ASSERT_TRUE(cc->isGrounded()) << i;
        EXPECT_NEAR(cc->velocity().y, 0, 0.2f);
    }
}

TEST_F(ControllerTest, WalksOnTheFloorGroundedAndIsStoppedByWalls) {
    MakeFloor(world, 0);
    MakeBox(world, "Wall", {0, 1.5f, 5}, {10, 3, 1});  // its near face at z = 4.5
    MakePlayer({0, 1.02f, 0});
    for (int i = 0; i < 120; ++i) {
        world.Step(1.f / 60.f);
        cc->SimpleMove({0, 0, 3});
        ASSERT_TRUE(cc->isGrounded()) << i;
    }
    EXPECT_NEAR(player->position().z, 4.5f - 0.4f - cc->skinWidth, 0.02f);
    EXPECT_NEAR(player->position().y, 1.02f, 0.01f);
    EXPECT_TRUE(Has(cc->collisionFlags(), CollisionFlags::Sides));
    // Sliding along the wall: the sideways part goes on.
    WalkFor({2, 0, 2}, 1);
    EXPECT_NEAR(player->position().x, 2, 0.1f);
    EXPECT_NEAR(player->position().z, 4.5f - 0.4f - cc->skinWidth, 0.02f);
}

// Boxes are met by the controller's own exact cast against their faces: turned, as parts of
// a rigid body (also on a child object), and edge on, the capsule stops where it touches.
TEST_F(ControllerTest, WalkingIntoBoxesStopsAtTheirFacesWhateverHoldsThem) {
    enum Holder { Standalone, KinematicBody, ChildOfBody };
    struct Case {
        const char* what;
        Holder holder;
        float yaw;      // degrees about the vertical
        Vec3 size;      // the box, centred at (0, 1.5, 5) in the world
        float face_z;   // where the capsule's path meets it
    };
    const float corner = 5 - std::sqrt(2.f);  // a 2 m square turned 45 degrees, corner first
    for (const Case& c : {Case{"plain", Standalone, 0, {10, 3, 1}, 4.5f},
                          Case{"turned a quarter", Standalone, 90, {1, 3, 10}, 4.5f},
                          Case{"edge on", Standalone, 45, {2, 3, 2}, corner},
                          Case{"kinematic body", KinematicBody, 0, {10, 3, 1}, 4.5f},
                          Case{"child of a body", ChildOfBody, 0, {10, 3, 1}, 4.5f}}) {
        World w;
        MakeFloor(w, 0);
        SceneObject* box;
        if (c.holder == ChildOfBody) {
            SceneObject* holder = w.CreateObject("Holder");
            holder->SetPosition({0, 0, 3});
            holder->AddComponent<Rigidbody>()->isKinematic = true;
            box = w.CreateObject("Box", holder);
            box->SetLocalPosition({0, 1.5f, 2});
            box->AddComponent<BoxCollider>()->size = c.size;
        } else {
            box = MakeBox(w, "Box", {0, 1.5f, 5}, c.size);
            if (c.holder == KinematicBody) box->AddComponent<Rigidbody>()->isKinematic = true;
        }
        box->SetRotation(Quat::Euler(0, c.yaw, 0));
        SceneObject* p = w.CreateObject("Player");
        p->SetPosition({0, 1.02f, 0});
        auto* ctl = p->AddComponent<CharacterController>();
        ctl->height = 2;
        ctl->radius = 0.4f;
        for (int i = 0; i < 150; ++i) {
            w.Step(1.f / 60.f);
            ctl->SimpleMove({0, 0, 3});
        }
        EXPECT_NEAR(p->position().z, c.face_z - 0.4f - ctl->skinWidth, 0.02f) << c.what;
        EXPECT_NEAR(p->position().x, 0, 0.02f) << c.what;
        EXPECT_TRUE(ctl->isGrounded()) << c.what;
    }
}

// A capsule at rest keeps what was around it and skips its tests while nothing there moved;
// turning on the spot moves nothing (the capsule stays upright). Something already beside it
// that is moved into it, standalone or on a kinematic body (also through the body's object),
// pushes it clear at its next move.
TEST_F(ControllerTest, RestingCapsuleIsPushedClearByWhatMovesIntoIt) {
    enum Holder { Nothing, Standalone, KinematicBody, ParentBody };
    for (const Holder holder : {Nothing, Standalone, KinematicBody, ParentBody}) {
        World w;
        MakeFloor(w, 0);
        // A box whose near face is 3 cm beside the capsule (x = 0.43).
        SceneObject* moved = nullptr;
        if (holder == ParentBody) {
            moved = w.CreateObject("Holder");
            moved->SetPosition({1, 0, 0});
            moved->AddComponent<Rigidbody>()->isKinematic = true;
            SceneObject* box = w.CreateObject("Box", moved);
            box->SetLocalPosition({-0.07f, 1, 0});
            box->AddComponent<BoxCollider>()->size = {1, 2, 2};
        } else if (holder != Nothing) {
            moved = MakeBox(w, "Box", {0.93f, 1, 0}, {1, 2, 2});
            if (holder == KinematicBody) moved->AddComponent<Rigidbody>()->isKinematic = true;
        }
        SceneObject* p = w.CreateObject("Player");
        p->SetPosition({0, 1.02f, 0});
        auto* ctl = p->AddComponent<CharacterController>();
        ctl->height = 2;
        ctl->radius = 0.4f;
        for (int i = 0; i < 30; ++i) {
            w.Step(1.f / 60.f);
            p->SetRotation(Quat::Euler(0, 7.f * i, 0));
            ctl->SimpleMove({});
        }
        ASSERT_TRUE(ctl->isGrounded()) << holder;
        ASSERT_NEAR(p->position().x, 0, 1e-4f) << holder;
        // 10 cm into the capsule.
        if (moved) moved->SetPosition(moved->position() - Vec3{0.13f, 0, 0});
        w.Step(1.f / 60.f);
        p->SetRotation(Quat::Euler(0, 300, 0));
        ctl->SimpleMove({});
        const float expected = holder == Nothing ? 0.f : -0.1f;
        EXPECT_NEAR(p->position().x, expected, 0.01f) << holder;
        EXPECT_NEAR(p->position().y, 1.02f, 0.01f) << holder;
        EXPECT_TRUE(ctl->isGrounded()) << holder;
    }
}

TEST_F(ControllerTest, StepsOntoLowLedgesButNotHighOnes) {
    struct Case {
        float ledge;
        bool climbs;
    };
    for (const Case c : {Case{0.2f, true}, Case{0.6f, false}}) {
        World w;
        MakeFloor(w, 0);
        MakeBox(w, "Ledge", {0, c.ledge * 0.5f, 5}, {10, c.ledge, 6});  // from z = 2 on
        SceneObject* p = w.CreateObject("Player");
        p->SetPosition({0, 1.02f, 0});
        auto* ctl = p->AddComponent<CharacterController>();
        ctl->radius = 0.4f;
        for (int i = 0; i < 120; ++i) {
            w.Step(1.f / 60.f);
            ctl->SimpleMove({0, 0, 2});
        }
        if (c.climbs) {
            EXPECT_GT(p->position().z, 3) << c.ledge;
            EXPECT_NEAR(p->position().y, 1.02f + c.ledge, 0.03f) << c.ledge;
        } else {
            EXPECT_NEAR(p->position().z, 2 - 0.4f - ctl->skinWidth, 0.03f) << c.ledge;
        }
        EXPECT_TRUE(ctl->isGrounded());
    }
}

TEST_F(ControllerTest, WalkingIntoAZoneReportsEnterAndExitOnce) {
    MakeFloor(world, 0);
    SceneObject* zone = MakeBox(world, "SalePoint", {0, 1, 3}, {2, 2, 2}, 0, true);
    auto* zone_rec = zone->AddComponent<ContactRecorder>();
    MakePlayer({0, 1.02f, 0});
    auto* player_rec = player->AddComponent<ContactRecorder>();
    WalkFor({0, 0, 3}, 2.5f);               // through the zone to z = 7.5
    EXPECT_GT(player->position().z, 6.5f);  // a trigger does not block
    for (ContactRecorder* r : {zone_rec, player_rec}) {
        EXPECT_EQ(r->Count("TriggerEnter"), 1);
        EXPECT_EQ(r->Count("TriggerExit"), 1);
    }
    EXPECT_EQ(player_rec->entries[0].other, "SalePoint");
}

TEST_F(ControllerTest, RaysHitTheCapsuleButNotFromInside) {
    MakePlayer({0, 1, 0});
    RaycastHit hit;
    ASSERT_TRUE(world.physics().Raycast({0, 1, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object, player);
    EXPECT_NEAR(hit.distance, 4.6f, 1e-3f);
    EXPECT_FALSE(world.physics().Raycast({0, 1.6f, 0}, {0, 0, 1}, hit));  // the camera inside
}

// A player standing still on a heightfield while the ground under him is dug away: he drops
// into the hole as soon as the terrain's collider has the new surface (at once when the
// digger syncs it, else at the next physics step), and walks out of it when it is shallow
// (one carve, lower than stepOffset) but not out of a deep one with steep walls.
TEST_F(ControllerTest, DropsIntoAFreshlyDugHoleAndClimbsOutOfAShallowOne) {
    struct Case {
        int carves;      // 0.25 m each, at the bottom of the hole
        bool syncAtOnce;  // as the digging kit does; else the next physics step takes it
        bool climbsOut;
    };
    for (const Case c : {Case{1, true, true}, Case{4, true, false}, Case{2, false, false}}) {
        SCOPED_TRACE(std::to_string(c.carves) + (c.syncAtOnce ? " synced" : " at the step"));
        World w;
        auto data = std::make_shared<TerrainData>(81, Vec3{8, 2, 8});  // 0.1 m between samples
        data->Fill(1);
        SceneObject* ground = w.CreateObject("Terrain");
        ground->SetPosition({-4, -1, -4});  // surface at y = 0
        Terrain* terrain = ground->AddComponent<Terrain>(data);
        ground->AddComponent<TerrainCollider>()->terrainData = data;
        SceneObject* p = w.CreateObject("Player");
        p->SetPosition({0, 1.02f, 0});
        auto* ctl = p->AddComponent<CharacterController>();
        ctl->radius = 0.4f;
        auto frames = [&](int n, Vec3 speed) {
            for (int i = 0; i < n; ++i) {
                w.Step(1.f / 60.f);
                ctl->SimpleMove(speed);
            }
        };
        frames(60, {});
        ASSERT_TRUE(ctl->isGrounded());
        ASSERT_NEAR(p->position().y, 1 + ctl->skinWidth, 0.01f);

        float bottom = 0;
        for (int i = 0; i < c.carves; ++i) {
            terrain->Carve({0, bottom, 0}, 1.f, 0.25f);
            if (c.syncAtOnce)
                w.physics().SyncTransforms();
            else
                ctl->SimpleMove({});  // a move later in the frame still meets the old ground
            bottom -= 0.25f;
            // Frames of 1/60 s against steps of 0.02 s: the next step comes within two.
            frames(c.syncAtOnce ? 1 : 3, {});
            EXPECT_TRUE(ctl->isGrounded());
            EXPECT_NEAR(p->position().y, 1 + ctl->skinWidth + bottom, 0.03f);  // on the bottom
            frames(30, {});
            EXPECT_NEAR(p->position().y, 1 + ctl->skinWidth + bottom, 0.03f);
        }

        frames(120, {2, 0, 0});
        if (c.climbsOut) {
            EXPECT_GT(p->position().x, 2.5f);
            EXPECT_NEAR(p->position().y, 1 + ctl->skinWidth, 0.03f);  // back on the floor
        } else {
            EXPECT_LT(p->position().x, 1.f);
            EXPECT_LT(p->position().y, 1 + bottom + 0.5f);
        }
        EXPECT_TRUE(ctl->isGrounded());
    }
}

// The controller walks a heightfield's cells itself for its downward sweeps; its triangles
// must be exactly those Bullet collides with.
TEST_F(ControllerTest, TerrainCellsGiveBulletsTriangles) {
    auto data = std::make_shared<TerrainData>(9, Vec3{4, 2, 3});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> h(0, 1.5f);
    for (int z = 0; z < 9; ++z)
        for (int x = 0; x < 9; ++x) data->SetHeight(x, z, h(rng));
    SceneObject* ground = world.CreateObject("Terrain");
    ground->SetPosition({-2, -1, -1.5f});
    auto* collider = ground->AddComponent<TerrainCollider>();
    collider->terrainData = data;
    world.Step(1.f / 60.f);
    const ColliderImpl& ci = *collider->impl_;
    ASSERT_EQ(ci.terrainResolution, 9);

    using Tri = std::array<float, 9>;
    auto key = [](const btVector3* v) {
        std::array<std::array<float, 3>, 3> p;
        for (int i = 0; i < 3; ++i) p[i] = {v[i].x(), v[i].y(), v[i].z()};
        std::sort(p.begin(), p.end());
        Tri t;
        for (int i = 0; i < 9; ++i) t[i] = std::round(p[i / 3][i % 3] * 1e4f) / 1e4f;
        return t;
    };
    struct Collect : btTriangleCallback {
        std::vector<Tri>* out;
        decltype(key)* k;
        void processTriangle(btVector3* v, int, int) override { out->push_back((*k)(v)); }
    } bullet;
    std::vector<Tri> from_bullet, from_cells;
    bullet.out = &from_bullet;
    bullet.k = &key;
    static_cast<const btConcaveShape*>(ci.shape.get())
        ->processAllTriangles(&bullet, btVector3(-10, -10, -10), btVector3(10, 10, 10));
    for (int z = 0; z + 1 < 9; ++z)
        for (int x = 0; x + 1 < 9; ++x) {
            const btVector3 v00 = ci.TerrainVertex(x, z), v10 = ci.TerrainVertex(x + 1, z);
            const btVector3 v01 = ci.TerrainVertex(x, z + 1), v11 = ci.TerrainVertex(x + 1, z + 1);
            const btVector3 a[3] = {v00, v01, v11}, b[3] = {v00, v11, v10};
            from_cells.push_back(key(a));
            from_cells.push_back(key(b));
        }
    std::sort(from_bullet.begin(), from_bullet.end());
    std::sort(from_cells.begin(), from_cells.end());
    EXPECT_EQ(from_bullet.size(), 128u);
    EXPECT_EQ(from_cells, from_bullet);
}

TEST_F(ControllerTest, NothingMovesWhilePaused) {
    MakeFloor(world, 0);
    MakePlayer({0, 5, 0});
    world.SetTimeScale(0);
    WalkFor({1, 0, 1}, 0.5f);
    EXPECT_EQ(player->position().y, 5);
    EXPECT_EQ(cc->velocity().Magnitude(), 0);
}

}  // namespace
}  // namespace cb
