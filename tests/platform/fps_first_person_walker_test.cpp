// The dig-mode player's walker on a small floor: walking by the movement axes with gravity,
// turning and tilting by the look axes from wherever the body and camera point now.
#include "platform/fps/first_person_walker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


float SignedDegrees(float d) { return d > 180.f ? d - 360.f : d; }

class FirstPersonWalkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* floor = world.CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};

        body = world.CreateObject("Player");
        body->SetPosition({0, 0.05f, 0});
        cc = body->AddComponent<CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.35f;
        cc->center = {0, 0.9f, 0};
        camera = world.CreateObject("Camera", body);
        camera->SetLocalPosition({0, 1.6f, 0});
        walker = body->AddComponent<FirstPersonWalker>();
        walker->cameraPivot = camera;
        world.RunFor(0.2f);  // settle on the floor
    }
    void Hold(const char* axis, float value, float seconds) {
        world.input().SetAxis(axis, value);
        world.RunFor(seconds);
        world.input().SetAxis(axis, 0);
    }
    float Yaw() const { return SignedDegrees(body->eulerAngles().y); }

    World world;
    SceneObject* body = nullptr;
    SceneObject* camera = nullptr;
    CharacterController* cc = nullptr;
    FirstPersonWalker* walker = nullptr;
};

TEST_F(FirstPersonWalkerTest, MovementAxesWalkInTheBodysHeadingAtWalkingSpeed) {
    struct Case {
        const char* axis;
        float value;
        float yaw;
        Vec3 direction;  // expected world direction of travel
    };
    const Case cases[] = {
        {"Vertical", 1, 0, {0, 0, 1}},
        {"Vertical", -1, 0, {0, 0, -1}},
        {"Horizontal", 1, 0, {1, 0, 0}},
        {"Vertical", 1, 90, {1, 0, 0}},      // turned right, forward is +X
        {"Horizontal", 1, 180, {-1, 0, 0}},  // turned about, right is -X
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.value) + " yaw " +
                     std::to_string(c.yaw));
        body->SetPosition({0, 0.05f, 0});
        body->SetRotation(Quat::Euler(0, c.yaw, 0));
        world.RunFor(0.1f);
        Vec3 start = body->position();
        Hold(c.axis, c.value, 1.f);
        Vec3 moved = body->position() - start;
        moved.y = 0;
        EXPECT_NEAR(moved.Magnitude(), walker->walkSpeed, 0.15f);
        EXPECT_GT(Dot(moved.Normalized(), c.direction), 0.99f);
        EXPECT_TRUE(cc->isGrounded());
    }
}

TEST_F(FirstPersonWalkerTest, DiagonalWalkIsNoFasterThanStraight) {
    Vec3 start = body->position();
    world.input().SetAxis("Horizontal", 1);
    world.input().SetAxis("Vertical", 1);
    world.RunFor(1.f);
    Vec3 moved = body->position() - start;
    moved.y = 0;
    EXPECT_NEAR(moved.Magnitude(), walker->walkSpeed, 0.15f);
}

TEST_F(FirstPersonWalkerTest, GravityBringsAFloatingPlayerDown) {
    body->SetPosition({0, 2, 0});
    world.RunFor(1.5f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_LT(body->position().y, 0.2f);
}

TEST_F(FirstPersonWalkerTest, LookAxesTurnFromTheCurrentRotation) {
    // Someone (a script, a cutscene) turns the body and the camera directly...
    body->SetRotation(Quat::Euler(0, 90, 0));
    camera->SetLocalRotation(Quat::Euler(30, 0, 0));
    // ...and the look input goes on from there.
    world.input().SetAxis("Mouse X", 5);
    world.Step(kFrame);
    world.input().SetAxis("Mouse X", 0);
    EXPECT_NEAR(Yaw(), 90 + 5 * walker->lookSpeed, 0.01f);

    world.input().SetAxis("Mouse Y", 2);  // up: the camera tilts up from 30 down
    world.Step(kFrame);
    world.input().SetAxis("Mouse Y", 0);
    EXPECT_NEAR(walker->CurrentPitch(), 30 - 2 * walker->lookSpeed, 0.01f);
    // The body never tilts; the camera never turns sideways.
    EXPECT_NEAR(SignedDegrees(body->eulerAngles().x), 0, 0.01f);
    EXPECT_NEAR(SignedDegrees(camera->localEulerAngles().y), 0, 0.01f);

    // With no look input nothing drifts.
    world.RunFor(0.5f);
    EXPECT_NEAR(Yaw(), 90 + 5 * walker->lookSpeed, 0.01f);
    EXPECT_NEAR(walker->CurrentPitch(), 30 - 2 * walker->lookSpeed, 0.01f);
}

TEST_F(FirstPersonWalkerTest, PitchStopsAtTheLimitBothWays) {
    Hold("Mouse Y", -10, 0.5f);  // down, far past the limit
    EXPECT_NEAR(walker->CurrentPitch(), walker->pitchLimit, 0.01f);
    Hold("Mouse Y", 10, 0.5f);
    EXPECT_NEAR(walker->CurrentPitch(), -walker->pitchLimit, 0.01f);
}

TEST_F(FirstPersonWalkerTest, PausedGameNeitherWalksNorLooks) {
    Vec3 start = body->position();
    world.SetTimeScale(0);
    world.input().SetAxis("Vertical", 1);
    world.input().SetAxis("Mouse X", 5);
    world.RunFor(0.5f);
    world.input().SetAxis("Vertical", 0);
    world.input().SetAxis("Mouse X", 0);
    EXPECT_LT(Distance(start, body->position()), 1e-3f);
    EXPECT_NEAR(Yaw(), 0, 0.01f);
}

}  // namespace
}  // namespace cb
