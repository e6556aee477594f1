// Rigid bodies: held still, released with an impulse, constraints, kinematic following,
// compound shapes made of child colliders.
#include <gtest/gtest.h>

#include "physics_test_util.h"

namespace cb {
namespace {

using testing_util::MakeBox;
using testing_util::MakeFloor;

class BodyTest : public ::testing::Test {
protected:
    World world;
};

// A buried treasure held still as the content does it: kinematic, or frozen without gravity.
Rigidbody* MakeTreasure(World& w, bool kinematic) {
    SceneObject* o = MakeBox(w, "Treasure", {0, 2, 0}, {0.3f, 0.3f, 0.3f});
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    if (kinematic)
        rb->isKinematic = true;
    else
        rb->constraints = RigidbodyConstraints::FreezeAll;
    return rb;
}

TEST_F(BodyTest, HeldBodyStaysAndAReleaseImpulseMovesItAtOnce) {
    for (bool kinematic : {true, false}) {
        World w;
        MakeFloor(w, 0);
        Rigidbody* rb = MakeTreasure(w, kinematic);
        w.RunFor(0.5f);
        EXPECT_NEAR(rb->object()->position().y, 2, 1e-5f) << kinematic;

        rb->isKinematic = false;
        rb->useGravity = true;
        rb->constraints = RigidbodyConstraints::None;
        rb->AddForce({0, 100, 0}, ForceMode::Impulse);
        EXPECT_NEAR(rb->velocity().y, 50, 1e-3f) << kinematic;  // 100 N s on 2 kg
        w.RunFor(0.05f);
        EXPECT_GT(rb->object()->position().y, 3.5f) << kinematic;
        w.RunFor(12);  // up about 127 m and back down onto the floor
        EXPECT_NEAR(rb->object()->position().y, 0.15f, 0.05f) << kinematic;
    }
}

TEST_F(BodyTest, ForceModesAndConstraints) {
    struct Case {
        ForceMode mode;
        RigidbodyConstraints constraints;
        float expected_vy;  // right after AddForce({0, 10, 0}) on 2 kg
    };
    const Case cases[] = {
        {ForceMode::Impulse, RigidbodyConstraints::None, 5},
        {ForceMode::VelocityChange, RigidbodyConstraints::None, 10},
        {ForceMode::Impulse, RigidbodyConstraints::FreezePositionY, 0},
        {ForceMode::Impulse, RigidbodyConstraints::FreezeAll, 0},
        {ForceMode::Impulse,
         RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation, 5},
        {ForceMode::Force, RigidbodyConstraints::None, 0},  // applied over the next step
    };
    for (const Case& c : cases) {
        World w;
        SceneObject* o = MakeBox(w, "Body", {0, 10, 0}, {1, 1, 1});
        auto* rb = o->AddComponent<Rigidbody>();
        rb->mass = 2;
        rb->useGravity = false;
        rb->constraints = c.constraints;
        rb->AddForce({0, 10, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().y, c.expected_vy, 1e-3f) << static_cast<int>(c.mode);
    }
    // A force of m * 10 N for one step gives 10 m/s^2 x 0.02 s.
    World w;
    SceneObject* o = MakeBox(w, "Body", {0, 10, 0}, {1, 1, 1});
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->AddForce({0, 10, 0}, ForceMode::Force);
    w.physics().Step(0.02f);
    EXPECT_NEAR(rb->velocity().y, 0.2f, 1e-3f);
    // A kinematic body takes no force.
    rb->isKinematic = true;
    rb->AddForce({0, 10, 0}, ForceMode::Impulse);
    EXPECT_EQ(rb->velocity().y, 0);
}

TEST_F(BodyTest, DynamicBoxLandsOnTheFloorAndSleeps) {
    MakeFloor(world, 0);
    SceneObject* box = MakeBox(world, "Box", {0, 3, 0}, {1, 1, 1});
    auto* rb = box->AddComponent<Rigidbody>();
    world.RunFor(4);
    EXPECT_NEAR(box->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity().Magnitude(), 0, 0.05f);
    EXPECT_TRUE(rb->IsSleeping());
    // Moving the object by hand teleports the body and wakes it.
    box->SetPosition({5, 3, 0});
    world.RunFor(2);
    EXPECT_NEAR(box->position().x, 5, 0.01f);
    EXPECT_NEAR(box->position().y, 0.5f, 0.03f);
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    MakeFloor(world, 0);
    SceneObject* pusher = MakeBox(world, "Pusher", {-2, 0.5f, 0}, {1, 1, 1});
    pusher->AddComponent<Rigidbody>()->isKinematic = true;
    SceneObject* crate = MakeBox(world, "Crate", {0, 0.5f, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    for (int i = 0; i < 90; ++i) {
        pusher->Translate({2.f / 60.f, 0, 0});
        world.Step(1.f / 60.f);
    }
    EXPECT_NEAR(pusher->position().x, 1, 1e-3f);
    EXPECT_GT(crate->position().x, 1.4f);
}

TEST_F(BodyTest, ChildCollidersBelongToTheBody) {
    MakeFloor(world, 0);
    SceneObject* root = world.CreateObject("Cart");
    root->SetPosition({0, 3, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    SceneObject* wheel = MakeBox(world, "Wheel", {0, 3, 0}, {2, 0.5f, 2});
    wheel->SetParent(root);
    wheel->SetLocalPosition({0, -1, 0});
    world.RunFor(3);
    // The child box carries the body down to the floor: its bottom rests at 0.
    EXPECT_NEAR(wheel->position().y, 0.25f, 0.05f);
    EXPECT_NEAR(root->position().y, 1.25f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(world.physics().Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.object, wheel);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.collider->attachedRigidbody(), rb);
}

// A moving collider keeps the body it belongs to from step to step, and takes another at once
// when it is re-parented, or a body is added to or removed from above it.
TEST_F(BodyTest, AMovingColliderFollowsTheBodiesAboveIt) {
    auto held = [](World& w, SceneObject* o) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        (void)w;
        return rb;
    };
    SceneObject* cart = world.CreateObject("Cart");
    cart->SetPosition({0, 3, 0});
    Rigidbody* cart_body = held(world, cart);
    SceneObject* holder = world.CreateObject("Holder");
    SceneObject* crate = MakeBox(world, "Crate", {5, 3, 0}, {0.5f, 0.5f, 0.5f});
    float x = 5;
    // A few steps of moving, then what a ray from above finds on the crate.
    auto body_of_crate = [&]() -> Rigidbody* {
        for (int i = 0; i < 3; ++i) {
            x += 0.01f;
            crate->SetPosition({x, 3, 0});
            world.Step(1.f / 60.f);
        }
        RaycastHit hit;
        EXPECT_TRUE(world.physics().Raycast({x, 10, 0}, {0, -1, 0}, hit));
        EXPECT_EQ(hit.object, crate);
        return hit.rigidbody;
    };
    EXPECT_EQ(body_of_crate(), nullptr);
    crate->SetParent(cart);
    EXPECT_EQ(body_of_crate(), cart_body);
    crate->SetParent(holder);
    EXPECT_EQ(body_of_crate(), nullptr);
    Rigidbody* holder_body = held(world, holder);
    EXPECT_EQ(body_of_crate(), holder_body);
    holder->RemoveComponent(holder_body);
    EXPECT_EQ(body_of_crate(), nullptr);
}

// A trigger on a child of a falling body rides with it: right after each step, before any
// other transform changes, a query finds it where the body put it.
TEST_F(BodyTest, ATriggerRidingOnAFallingBodyIsFoundWhereTheStepLeftIt) {
    SceneObject* ball = world.CreateObject("Ball");
    ball->SetPosition({0, 5, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    ball->AddComponent<Rigidbody>();
    SceneObject* zone = MakeBox(world, "Zone", {0, 5, 0}, {1, 1, 1}, 0, true);
    zone->SetParent(ball);
    zone->SetLocalPosition({});
    PhysicsWorld& physics = world.physics();
    // After 40 steps the ball falls about 0.16 m a step: a zone left where the step before
    // put it would be that much higher.
    for (int i = 0; i < 40; ++i) physics.Step(0.02f);
    const float y = ball->position().y;
    ASSERT_LT(y, 2);
    auto zone_at = [&](float height) {
        RaycastHit hit;
        return physics.Raycast({3, height, 0}, {-1, 0, 0}, hit, kInfinity, kDefaultRaycastLayers,
                               QueryTriggers::Collide) &&
               hit.object == zone;
    };
    EXPECT_TRUE(zone_at(y - 0.45f));
    EXPECT_FALSE(zone_at(y + 0.55f));
}

}  // namespace
}  // namespace cb
