// CameraShake, AutoOff, DestroyDelay and NavTest on small fixtures, time driven by hand.
#include <gtest/gtest.h>

#include "dig/auto_off.h"
#include "dig/camera_shake.h"
#include "dig/destroy_delay.h"
#include "dig/nav_test.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// The tests build a few objects in an empty world and step it by hand, mostly checking just before
// and just after a delay should end. Setting the time scale to 0 while frames go on running shows
// whether a behaviour waits in game time. Fields that are read on activation must be set while the
// object is hidden or inside a batch.
class AmbientTest : public ::testing::Test {
protected:
    World world;
};

// --- CameraShake --------------------------------------------------------------------------------

class CameraShakeTest : public AmbientTest {
protected:
    // The camera rests away from the origin, so a shake that put it back at zero instead of its
    // own place would be noticed.
    void SetUp() override {
        cam = world.CreateObject("ShakeCamera");
        cam->SetLocalPosition({1, 2, 3});
        temp = world.CreateObject("TempObject");
        shake = cam->AddComponent<CameraShake>();
        shake->TempObject = temp;
    }
    SceneObject* cam = nullptr;
    SceneObject* temp = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, ShakesWithinTheAmplitudeThenRestsAndHidesTheTempObject) {
    const Vec3 rest{1, 2, 3};
    world.Step(kFrame);
    shake->Shake(0.25f);
    bool moved = false;
    // The first pass checks before any step: the temp object must be shown by the call itself, not
    // a frame later.
    for (int i = 0; i < 20; ++i) {  // a third of a second: still shaking
        EXPECT_LE(Distance(cam->localPosition(), rest), 0.25f + 1e-5f);
        // One clear move in the whole run is enough; a single frame's offset may happen to be
        // close to zero.
        moved = moved || Distance(cam->localPosition(), rest) > 1e-4f;
        EXPECT_TRUE(temp->activeSelf());
        world.Step(kFrame);
    }
    EXPECT_TRUE(moved);
    // About 0.63 s after the call in total, by which time the shake must be over and its routine
    // gone.
    world.RunFor(0.3f);
    EXPECT_EQ(cam->localPosition(), rest);
    EXPECT_FALSE(temp->activeSelf());
    EXPECT_EQ(shake->RunningRoutineCount(), 0);
}

// Shake stores the camera's current position in originalPos as the place to return to. A second
// call in mid-shake therefore stores a shaken position, and the camera comes to rest there instead
// of at (1, 2, 3).
TEST_F(CameraShakeTest, AShakeStartedDuringAnotherEndsAtThePositionShakenAtThatMoment) {
    shake->Shake(1.f);
    world.RunFor(0.2f);
    const Vec3 shaken = cam->localPosition();
    ASSERT_NE(shaken, (Vec3{1, 2, 3}));
    shake->Shake(0.5f);
    EXPECT_EQ(shake->originalPos, shaken);
    world.RunFor(1.f);
    EXPECT_EQ(cam->localPosition(), shaken);
    EXPECT_EQ(shake->RunningRoutineCount(), 0);
}

// With the time scale at 0 the frames still run but the routine does not get on: after 2 s it is
// still counted. Once time runs again, 0.6 s is enough to finish it.
TEST_F(CameraShakeTest, StandsStillWhilePaused) {
    shake->Shake(0.5f);
    world.SetTimeScale(0);
    world.RunFor(2.f);
    EXPECT_TRUE(temp->activeSelf());
    EXPECT_EQ(shake->RunningRoutineCount(), 1);
    world.SetTimeScale(1);
    world.RunFor(0.6f);
    EXPECT_FALSE(temp->activeSelf());
    EXPECT_EQ(cam->localPosition(), (Vec3{1, 2, 3}));
}

TEST_F(CameraShakeTest, ByNameTakesTheAmplitudeAsTextAndRefusesOtherText) {
    EXPECT_TRUE(shake->CallOp("Shake", std::string("0.3")));
    EXPECT_EQ(shake->RunningRoutineCount(), 1);
    // The refused call starts nothing: the count stays at the one routine of the valid call.
    shake->CallOp("Shake", std::string("strong"));
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "CameraShake: amplitude \"strong\" is not a number"));
    EXPECT_EQ(shake->RunningRoutineCount(), 1);
}

// --- AutoOff ------------------------------------------------------------------------------------

class AutoOffTest : public AmbientTest {
protected:
    void SetUp() override {
        // Built hidden so the delay is set before the first activation.
        obj = world.CreateObject("Hint");
        obj->SetActive(false);
        obj->AddComponent<AutoOff>()->time = 2.f;
    }
    SceneObject* obj = nullptr;
};

// Checked at 1.9 s and 2.1 s, on both sides of the 2 s delay.
TEST_F(AutoOffTest, HidesItselfAfterItsTime) {
    obj->SetActive(true);
    world.RunFor(1.9f);
    EXPECT_TRUE(obj->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(obj->activeSelf());
}

TEST_F(AutoOffTest, HiddenBySomeoneElseThenShownAgainHidesAfterAFreshDelay) {
    obj->SetActive(true);
    world.RunFor(1.f);
    obj->SetActive(false);
    world.RunFor(1.5f);  // the pending call hides the hidden object: harmless
    EXPECT_FALSE(obj->activeSelf());
    obj->SetActive(true);
    world.RunFor(1.9f);
    EXPECT_TRUE(obj->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(obj->activeSelf());
}

// Shown at 0 s, hidden at 1 s, shown again at 1.5 s. The old call would come at 2 s and the new
// one at 3.5 s; still being visible at 3.4 s proves that the old one no longer counts.
TEST_F(AutoOffTest, ShownAgainBeforeTheOldDelayEndsIsReArmed) {
    obj->SetActive(true);
    world.RunFor(1.f);
    obj->SetActive(false);
    world.RunFor(0.5f);
    obj->SetActive(true);  // the first delay would have ended 0.5 s from now
    world.RunFor(1.9f);
    EXPECT_TRUE(obj->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(obj->activeSelf());
}

TEST_F(AutoOffTest, StandsStillWhilePaused) {
    obj->SetActive(true);
    world.SetTimeScale(0);
    world.RunFor(5.f);
    EXPECT_TRUE(obj->activeSelf());
    world.SetTimeScale(1);
    world.RunFor(2.1f);
    EXPECT_FALSE(obj->activeSelf());
}

// --- DestroyDelay -------------------------------------------------------------------------------

TEST_F(AmbientTest, DestroyDelayDestroysItsObjectAfterTheDelayAndNotWhilePaused) {
    SceneObject* obj = world.CreateObject("Debris");
    obj->AddComponent<DestroyDelay>()->destroyDelay = 1.5f;
    // The Ref turns false once the object is destroyed. The raw pointer would dangle then, so the
    // checks below read the Ref.
    Ref<SceneObject> ref(obj);
    world.Step(kFrame);  // first frame: the wait starts
    world.SetTimeScale(0);
    world.RunFor(3.f);
    EXPECT_TRUE(ref);
    world.SetTimeScale(1);
    // The 3 s paused do not count: 1.4 s and then 1.6 s of game time lie on both sides of the 1.5
    // s delay.
    world.RunFor(1.4f);
    EXPECT_TRUE(ref);
    world.RunFor(0.2f);
    EXPECT_FALSE(ref);
}

// --- NavTest ------------------------------------------------------------------------------------

TEST_F(AmbientTest, NavTestSendsItsAgentToTheDestinationOnEachActivation) {
    SceneObject* floor = world.CreateObject("Floor");
    // The box is 0.2 high, so lowering its centre by 0.1 puts the walkable top at y = 0.
    floor->SetPosition({0, -0.1f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->size = {20, 0.2f, 20};
    box->navigation = NavContribution::Walkable;
    // The mesh must exist before the walker activates, because a path is expected as soon as the
    // batch ends.
    ASSERT_TRUE(world.nav().Rebuild());

    SceneObject* first = world.CreateObject("Point1");
    first->SetPosition({5, 0, 5});
    // The batch puts off activation until the destination is set; NavTest sends its agent off when
    // it activates.
    world.BeginBatch();
    SceneObject* walker = world.CreateObject("Walker");
    auto* agent = walker->AddComponent<NavMeshAgent>();
    walker->AddComponent<NavTest>()->destination = first;
    world.EndBatch();
    EXPECT_TRUE(agent->hasPath());
    EXPECT_LT(Distance(agent->destination(), first->position()), 0.2f);
    world.RunFor(5.f);
    const Vec3 at = walker->position();  // the mesh lies a little above the floor's top
    EXPECT_LT(Distance({at.x, 0, at.z}, first->position()), 0.1f);

    // Shown again after the destination moved: it is sent to the new place.
    walker->SetActive(false);
    first->SetPosition({-5, 0, -5});
    walker->SetActive(true);
    // Checked without a step in between: showing the walker again is enough to read the
    // destination's new position.
    EXPECT_LT(Distance(agent->destination(), Vec3{-5, 0, -5}), 0.2f);
}

TEST_F(AmbientTest, NavTestWithoutAgentOrDestinationDoesNothing) {
    SceneObject* lone = world.CreateObject("Lone");
    // Added outside a batch, so it activates with nothing set; the second object below has a
    // destination but no agent.
    lone->AddComponent<NavTest>();  // no destination, no agent: nothing to do, nothing breaks
    SceneObject* goal = world.CreateObject("Goal");
    world.BeginBatch();
    SceneObject* other = world.CreateObject("NoAgent");
    other->AddComponent<NavTest>()->destination = goal;
    world.EndBatch();
    world.RunFor(1.f, kFrame);
    for (SceneObject* o : {lone, other}) {
        SCOPED_TRACE(o->name());
        EXPECT_EQ(o->GetComponent<NavMeshAgent>(), nullptr);  // none made up
        EXPECT_EQ(o->position(), Vec3{});
    }
}

}  // namespace
}  // namespace cb
