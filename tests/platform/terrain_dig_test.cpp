// The terrain and the terrain-digging kit: height sampling, carving at the aimed point,
// readiness, and the touch a carve gives to the bodies it reaches.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"

namespace cb {
namespace {

using testing_util::ContactRecorder;
using testing_util::MakeBox;

class DigTest : public ::testing::Test {
protected:
    // A flat 20 x 20 m terrain, 0.25 m between samples, its object at (-10, y, -10).
    void MakeTerrain(float y = 0, float height = 1) {
        terrain_obj = world.CreateObject("Terrain");
        terrain_obj->SetTag("MyTerrain");
        terrain_obj->SetPosition({-10, y, -10});
        data = std::make_shared<TerrainData>(81, Vec3{20, 5, 20});
        data->Fill(height);
        terrain = terrain_obj->AddComponent<Terrain>(data);
        terrain_obj->AddComponent<TerrainCollider>();
    }
    // A digger 3 m above the ground looking straight down at (x, z).
    TerrainDigger* MakeDigger(float x = 0, float z = 0) {
        digger_obj = world.CreateObject("Digger");
        digger_obj->SetPosition({x, 4, z});
        digger_obj->SetRotation(Quat::LookRotation(Vec3::Down(), Vec3::Forward()));
        digger = digger_obj->AddComponent<TerrainDigger>();
        digger->size = 0.6f;
        digger->depth = 0.3f;
        return digger;
    }
    float SurfaceAt(float x, float z) {
        return terrain->SampleHeight({x, 0, z}) + terrain_obj->position().y;
    }
    float RayHeightAt(float x, float z) {
        RaycastHit hit;
        if (!world.physics().Raycast({x, 20, z}, Vec3::Down(), hit)) return -1000;
        return hit.point.y;
    }
    World world;
    SceneObject* terrain_obj = nullptr;
    std::shared_ptr<TerrainData> data;
    Terrain* terrain = nullptr;
    SceneObject* digger_obj = nullptr;
    TerrainDigger* digger = nullptr;
};

TEST_F(DigTest, SampleHeightIsRelativeToTheTerrainObject) {
    MakeTerrain(/*y=*/2, /*height=*/1);
    for (int x = 0; x < 81; ++x) data->SetHeight(x, 40, 1 + x * 0.05f);  // a ridge along z = 0
    EXPECT_NEAR(terrain->SampleHeight({5, 100, -5}), 1, 1e-5f);          // y of the query ignored
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 0}), 1 + 40 * 0.05f, 1e-4f);
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 0.125f}), (1 + 40 * 0.05f + 1) * 0.5f,
                1e-3f);  // halfway to the next row
    EXPECT_NEAR(SurfaceAt(5, -5), 3, 1e-5f);
    EXPECT_NEAR(terrain->SampleHeight({50, 0, 50}), 1, 1e-5f);  // clamped to the edge
    // The collider agrees with the sampling.
    for (float x : {-7.3f, 0.f, 0.1f, 6.61f})
        for (float z : {-0.2f, 0.f, 0.05f}) EXPECT_NEAR(RayHeightAt(x, z), SurfaceAt(x, z), 1e-3f);
}

TEST_F(DigTest, CarveLowersTheGroundAtTheHitAndNowhereFarFromIt) {
    MakeTerrain();
    MakeDigger(1, 2);
    world.RunFor(2.1f);
    ASSERT_TRUE(digger->ready());
    std::vector<float> before = data->heights();
    digger->RequestDig();
    ASSERT_EQ(digger->carveCount(), 1);
    EXPECT_NEAR(digger->lastCarvePoint().y, 1, 1e-3f);
    // At the hit: one depth lower, and rays see it at once.
    EXPECT_NEAR(SurfaceAt(1, 2), 0.7f, 1e-3f);
    EXPECT_NEAR(RayHeightAt(1, 2), 0.7f, 1e-3f);
    // Nowhere beyond the brush radius did anything change.
    const std::vector<float>& after = data->heights();
    int changed = 0;
    for (int iz = 0; iz < 81; ++iz)
        for (int ix = 0; ix < 81; ++ix) {
            Vec3 p = terrain->SamplePosition(ix, iz);
            float dist = std::hypot(p.x - 1, p.z - 2);
            size_t i = static_cast<size_t>(iz) * 81 + ix;
            if (dist > digger->size)
                EXPECT_EQ(after[i], before[i]) << ix << "," << iz;
            else
                changed += after[i] < before[i];
        }
    EXPECT_GT(changed, 10);
    EXPECT_NEAR(RayHeightAt(3, 2), 1, 1e-4f);
    // A second stroke digs deeper at the new bottom.
    digger->RequestDig();
    EXPECT_NEAR(SurfaceAt(1, 2), 0.4f, 1e-3f);
}

TEST_F(DigTest, PublishesItselfIsReadyAfterTwoSecondsAndCanDigAsynchronously) {
    MakeTerrain();
    MakeDigger();
    EXPECT_EQ(TerrainDigger::instance.get(), digger);
    world.RunFor(1.5f);
    digger->RequestDig();  // too early: dropped
    EXPECT_EQ(digger->carveCount(), 0);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "TerrainDigger: not ready yet, dig request dropped"));
    world.RunFor(0.6f);
    digger->asyncEdit = true;
    digger->RequestDig();
    digger->RequestDig();
    EXPECT_EQ(digger->carveCount(), 0);
    world.Step();
    EXPECT_EQ(digger->carveCount(), 2);
    EXPECT_NEAR(SurfaceAt(0, 0), 0.4f, 1e-3f);
    // Aiming at nothing carves nothing.
    digger_obj->SetRotation(Quat::Identity());
    digger->asyncEdit = false;
    digger->RequestDig();
    EXPECT_FALSE(digger->lastCarveHit());
    EXPECT_EQ(digger->carveCount(), 2);
    world.Destroy(digger_obj);
    world.Step();
    EXPECT_EQ(TerrainDigger::instance.get(), nullptr);
}

TEST_F(DigTest, ACarveTouchesTheBodiesItReachesAndNotTheGround) {
    MakeTerrain();
    auto* ground_rec = terrain_obj->AddComponent<ContactRecorder>();
    // Two buried treasures held still; one under the dig, one far from it.
    auto bury = [&](const char* name, Vec3 at, bool kinematic) {
        SceneObject* t = MakeBox(world, name, at, {0.3f, 0.3f, 0.3f});
        auto* rb = t->AddComponent<Rigidbody>();
        rb->useGravity = false;
        if (kinematic)
            rb->isKinematic = true;
        else
            rb->constraints = RigidbodyConstraints::FreezeAll;
        return t->AddComponent<ContactRecorder>();
    };
    auto* near_rec = bury("Near", {0, 0.2f, 0}, true);  // 0.8 m below the surface
    auto* deep_rec = bury("Frozen", {0.4f, 0.3f, 0}, false);
    auto* far_rec = bury("Far", {4, 0.2f, 0}, true);
    MakeDigger();
    world.RunFor(2.1f);
    digger->RequestDig();  // bottom at 0.7: the brush (radius 0.7) reaches both near ones
    world.RunFor(0.1f);
    for (ContactRecorder* r : {near_rec, deep_rec}) {
        ASSERT_EQ(r->Count("CollisionEnter"), 1);
        EXPECT_EQ(r->entries[0].other, "ChunkBrush");
        EXPECT_EQ(r->Count("CollisionExit"), 1);
    }
    EXPECT_TRUE(far_rec->entries.empty());
    EXPECT_TRUE(ground_rec->entries.empty());
    SceneObject* brush = digger->brushObject();
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush->tag(), "MyTerrain");
    EXPECT_EQ(brush->name().rfind("Chunk", 0), 0u);
    // The brush never blocks a ray.
    RaycastHit hit;
    ASSERT_TRUE(world.physics().Raycast({0, 5, 0}, Vec3::Down(), hit, 100, kAllLayers));
    EXPECT_EQ(hit.object, terrain_obj);
}

}  // namespace
}  // namespace cb
