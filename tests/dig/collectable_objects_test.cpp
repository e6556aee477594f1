// Buried treasures coming loose: by a contact through the physics layer (pickable unless the
// other side is the "MyTerrain" ground) and by rising above the terrain surface (released,
// not pickable); either at most once.
#include "dig/collectable_objects.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/terrain/terrain.h"

namespace cb {
namespace {

constexpr float kGroundHeight = 1.f;  // of the terrain data, above the terrain object

class CollectableObjectsTest : public ::testing::Test {
protected:
    // A flat 10 x 10 m terrain named "Terrain", tagged "MyTerrain", its object at `terrain_y`.
    void MakeTerrain(float terrain_y = 0, bool with_terrain = true) {
        ground = world.CreateObject("Terrain");
        ground->SetTag("MyTerrain");
        ground->SetPosition({-5, terrain_y, -5});
        if (!with_terrain) return;
        auto data = std::make_shared<TerrainData>(11, Vec3{10, 5, 10});
        data->Fill(kGroundHeight);
        ground->AddComponent<Terrain>(data);
        ground_collider = ground->AddComponent<TerrainCollider>();
    }
    // A treasure held still in the ground: kinematic without gravity, rotation frozen.
    CollectableObjects* MakeTreasure(Vec3 at, bool kinematic = true) {
        world.BeginBatch();
        SceneObject* o = world.CreateObject("Treasure");
        o->SetTag("CollectTreasure");
        o->SetPosition(at);
        box = o->AddComponent<BoxCollider>();
        box->size = {0.3f, 0.3f, 0.3f};
        body = o->AddComponent<Rigidbody>();
        body->isKinematic = kinematic;
        body->useGravity = false;
        body->constraints =
            kinematic ? RigidbodyConstraints::FreezeRotation : RigidbodyConstraints::FreezeAll;
        auto* treasure = o->AddComponent<CollectableObjects>();
        world.EndBatch();
        world.Step();  // Start
        return treasure;
    }
    // A rock that falls onto `at` from 1 m above.
    void DropRockOn(Vec3 at) {
        SceneObject* rock = world.CreateObject("Rock");
        rock->SetPosition(at + Vec3{0, 1, 0});
        rock->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
        rock->AddComponent<Rigidbody>();
    }

    World world;
    SceneObject* ground = nullptr;
    TerrainCollider* ground_collider = nullptr;
    BoxCollider* box = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(CollectableObjectsTest, StartFindsTheBodyAndTheTerrain) {
    MakeTerrain();
    auto* treasure = MakeTreasure({0, 0.5f, 0});
    EXPECT_EQ(treasure->rb.get(), body);
    EXPECT_EQ(treasure->terrain.get(), ground->GetComponent<Terrain>());
    EXPECT_TRUE(world.log().Contains("Terrain found and assigned!"));
}

TEST_F(CollectableObjectsTest, MissingTerrainIsReportedAndContactsStillWork) {
    for (bool object_exists : {false, true}) {
        SCOPED_TRACE(object_exists);
        world.log().Clear();
        if (object_exists) MakeTerrain(0, /*with_terrain=*/false);
        auto* treasure = MakeTreasure({0, 5, 0});
        EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "No Terrain component on the object!"));
        world.RunFor(0.1f);  // high above nothing: no rising release without a terrain
        EXPECT_FALSE(treasure->isCollided);
        world.Destroy(treasure->object());
        world.Step();
    }
}

TEST_F(CollectableObjectsTest, ContactWithSomethingElseMakesItPickable) {
    MakeTerrain();
    // Dug down to the treasure's top: it lies bare in a pit, still held.
    ground->GetComponent<Terrain>()->Carve({0, kGroundHeight, 0}, 2.f, kGroundHeight, true);
    auto* treasure = MakeTreasure({0, 0.15f, 0});
    world.RunFor(0.1f);
    ASSERT_FALSE(treasure->isCollided);
    DropRockOn({0, 0.15f, 0});
    ASSERT_TRUE(world.RunUntil([&] { return treasure->isCollided; }, 2.f));
    EXPECT_TRUE(treasure->ispickable);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::None);
    EXPECT_GT(body->velocity().y, 50.f) << "an impulse of 100 up on a 1 kg body";
    EXPECT_FALSE(world.log().Contains("picknow")) << "released by the contact, not by rising";
}

TEST_F(CollectableObjectsTest, TheGroundOnlyLogsAndLeavesItHeld) {
    MakeTerrain();
    // Frozen but dynamic, resting in the ground: the terrain touches it at once.
    auto* treasure = MakeTreasure({0, kGroundHeight, 0}, /*kinematic=*/false);
    world.RunFor(0.2f);
    EXPECT_TRUE(world.log().Contains("collect"));
    EXPECT_FALSE(treasure->ispickable);
    EXPECT_FALSE(treasure->isCollided);
    EXPECT_FALSE(body->useGravity);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeAll);
}

TEST_F(CollectableObjectsTest, RisingAboveTheSurfaceReleasesWithoutMakingItPickable) {
    MakeTerrain();
    auto* treasure = MakeTreasure({0, kGroundHeight + 0.1f, 0});
    world.RunFor(0.1f);
    EXPECT_FALSE(treasure->isCollided) << "within the 0.2 m margin";

    treasure->object()->SetPosition({0, kGroundHeight + 0.3f, 0});
    world.Step();
    EXPECT_TRUE(world.log().Contains("picknow"));
    EXPECT_TRUE(treasure->isCollided);
    EXPECT_FALSE(treasure->ispickable);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeRotation) << "kept";
    EXPECT_GT(body->velocity().y, 5.f) << "an impulse of 10 up";

    // Released once: a later contact no longer makes it pickable, and it does not rise again.
    DropRockOn(treasure->object()->position());
    world.RunFor(1.f);
    EXPECT_FALSE(treasure->ispickable);
    EXPECT_EQ(world.log().Count("picknow"), 1);
}

TEST_F(CollectableObjectsTest, TheTerrainObjectsHeightCounts) {
    MakeTerrain(/*terrain_y=*/2.f);
    // 1.5 m above the data's surface, but under the world surface at 3 m.
    auto* treasure = MakeTreasure({0, 2.5f, 0});
    world.RunFor(0.1f);
    EXPECT_FALSE(treasure->isCollided);
    treasure->object()->SetPosition({0, 3.3f, 0});
    world.Step();
    EXPECT_TRUE(treasure->isCollided);
}

TEST_F(CollectableObjectsTest, ContactReleaseHappensOnce) {
    MakeTerrain();
    auto* treasure = MakeTreasure({0, 0.5f, 0});
    SceneObject* other = world.CreateObject("Spade");
    auto* spade = other->AddComponent<BoxCollider>();
    other->SetPosition({3, 0.5f, 3});
    world.physics().Touch(*spade, *box, {0, 0.5f, 0}, {0, 1, 0});
    world.Step();
    ASSERT_TRUE(treasure->isCollided);
    ASSERT_TRUE(treasure->ispickable);

    // A second touch changes nothing: the body keeps what physics made of it.
    body->useGravity = false;
    world.physics().Touch(*spade, *box, {0, 0.5f, 0}, {0, 1, 0});
    world.RunFor(0.1f);
    EXPECT_FALSE(body->useGravity);
}

}  // namespace
}  // namespace cb
