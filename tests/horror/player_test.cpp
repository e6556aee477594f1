// The horror player on a small room: walking and the camera bob, the fall that breaks the
// legs and their timer, crouching (in the air, under a low ceiling), looking and its limits,
// the catch steps, footsteps, and the joystick that feeds the walking axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "horror/joystick_controll.h"
#include "horror/player_sound_controller.h"
#include "horror_fixture.h"

namespace cb {
namespace {

using namespace horror_test;

// Drives the player through input axes, button presses and direct calls, then checks the body, the
// camera, the clips, the icons and the sounds. BuildRoom does not leave the player on the floor,
// so tests that depend on standing call Land first. Times are counted in frames of 1/60 s, and
// many checks come in pairs just before and just after a timer ends. The joystick tests have their
// own world with only a canvas and show that the stick writes the Horizontal and Vertical axes,
// the latter being the one the walking tests set by hand.
class PlayerTest : public HorrorRoom {
protected:
    void SetUp() override { BuildRoom(); }
};

// --- walking and looking -------------------------------------------------------------------------

TEST_F(PlayerTest, WalksAtWalkSpeedWithTheCameraBobAndIdlesWhenReleased) {
    ASSERT_TRUE(Land());
    world.input().SetAxis("Vertical", 1);
    Frames(60);
    // 60 frames are one second at walk speed 3, so about 3 m; the tolerance takes up small losses
    // along the way.
    EXPECT_NEAR(body->position().z, 3, 0.15f);
    EXPECT_TRUE(player->playerMoving);
    EXPECT_TRUE(cam_anim->IsPlaying("Walk"));
    // The bob follows the walking speed: 3 * 0.25 = 0.75 of the clip's normal rate.
    EXPECT_FLOAT_EQ(cam_anim->Speed("Walk"), 3 * 0.25f);
    world.input().SetAxis("Vertical", 0);
    Frames(2);
    EXPECT_FALSE(player->playerMoving);
    EXPECT_TRUE(cam_anim->IsPlaying("Idle"));
}

TEST_F(PlayerTest, LookingTurnsTheBodyAndTiltsTheCameraWithinThePitchLimits) {
    player->mouseSensetivity = 50;  // 100 degrees per second per unit of look delta
    world.input().SetAxis("Mouse X", 0.3f);
    Frames(60);
    // 0.3 of look delta at 100 degrees per second for one second gives 30 degrees.
    EXPECT_NEAR(body->eulerAngles().y, 30, 0.5f);
    EXPECT_NEAR(player->clampY, 30, 0.5f);
    world.input().SetAxis("Mouse X", 0);
    world.input().SetAxis("Mouse Y", 1);  // up
    Frames(120);                          // 200 degrees asked, 90 allowed
    EXPECT_FLOAT_EQ(player->clampX, 90);
    EXPECT_NEAR(cam->localEulerAngles().x, 270, 0.5f);  // Euler pitch -90: straight up
}

// Without look input neither the body nor the camera turns, so physics has nothing of theirs
// to bring up to date (a hidden player stands so through a whole level); a look turns them.
TEST_F(PlayerTest, NoLookInputLeavesTheBodyAndTheCameraUntouched) {
    ASSERT_TRUE(Land());
    player->lockedMovement = true;  // hidden: looking only
    Frames(2);
    const uint64_t body_stamp = body->transformStamp(), cam_stamp = cam->transformStamp();
    Frames(30);
    EXPECT_EQ(body->transformStamp(), body_stamp);
    EXPECT_EQ(cam->transformStamp(), cam_stamp);
    player->mouseSensetivity = 50;
    world.input().SetAxis("Mouse Y", 0.3f);
    Frames(1);
    EXPECT_NE(cam->transformStamp(), cam_stamp);
    EXPECT_EQ(body->transformStamp(), body_stamp);  // a pitch turns the camera alone
    world.input().SetAxis("Mouse Y", 0);
    world.input().SetAxis("Mouse X", 0.3f);
    Frames(1);
    EXPECT_NE(body->transformStamp(), body_stamp);
}

TEST_F(PlayerTest, ALockedPlayerNeitherLooksNorMoves) {
    ASSERT_TRUE(Land());
    player->locked = true;
    // Taken after landing, so no remaining fall can upset the exact comparison below.
    const Vec3 start = body->position();
    world.input().SetAxis("Vertical", 1);
    world.input().SetAxis("Mouse X", 1);
    Frames(30);
    EXPECT_EQ(body->position(), start);
    EXPECT_FLOAT_EQ(player->clampY, 0);
}

// --- the fall and the legs ---------------------------------------------------------------------

// Gravity chosen so that the first frame of the fall (1/16 s) reaches exactly the given
// speed; the player lands in the second frame.
TEST_F(PlayerTest, AFallOfExactlyMinusSevenBreaksTheLegsOnceOnLandingAndTheyHeal) {
    struct Case {
        float first_speed;
        bool breaks;
    };
    // The two speeds lie on either side of the limit and show that -7 itself already counts as a
    // breaking fall.
    for (Case c : {Case{-7.f, true}, Case{-6.9f, false}}) {
        SCOPED_TRACE(c.first_speed);
        // Speed after one step is gravity times 1/16 s: -7 * 16 = -112, and -112 / 16 = -7. A step
        // of 1/16 is exact in binary, so no rounding moves the speed off the limit.
        world.physics().SetGravity({0, c.first_speed * 16, 0});
        // The first step falls 7/16, about 0.44 m, to 1.48, still above the standing height of
        // about 1.02. The second step is faster and reaches the floor.
        body->SetPosition({0, 1.92f, 0});
        blood->ClearPlayHistory();
        player->legBreak = false;
        world.Step(1.f / 16);
        ASSERT_FALSE(cc->isGrounded());
        ASSERT_FLOAT_EQ(cc->velocity().y, c.first_speed);
        // legBreak is set in the air and used up on landing, where lockedMovement and the crouch
        // take over from it.
        EXPECT_EQ(player->legBreak, c.breaks);
        world.Step(1.f / 16);
        ASSERT_TRUE(cc->isGrounded());
        EXPECT_FALSE(player->legBreak);
        EXPECT_EQ(player->lockedMovement, c.breaks);
        EXPECT_EQ(player->crouch, c.breaks);
        if (!c.breaks) {
            EXPECT_TRUE(blood->playHistory().empty());
            // A light fall leaves no lock and no crouch, so there is no healing to wait for.
            continue;
        }
        EXPECT_EQ(blood->playHistory(), (std::vector<std::string>{"BloodPulse"}));
        // Exact in the landing frame: the legs breaking sets the low height at once, while an
        // ordinary crouch gets there over several frames.
        EXPECT_FLOAT_EQ(cc->height, 1);
        EXPECT_FLOAT_EQ(cam->localPosition().y, 0.3f);
        EXPECT_FALSE(IconShown(stand));
        EXPECT_TRUE(IconShown(crouched));
        EXPECT_EQ(world.audio().CountPlayed("LegBreak"), 1);
        // Movement comes back after legsFixTime (1 s), the player still crouched.
        world.input().SetAxis("Vertical", 1);
        // Back to normal gravity for the walk; the next case sets its own again.
        world.physics().SetGravity({0, -9.81f, 0});
        Frames(50);
        // 50 frames are 0.83 s, short of the 1 s timer, and the 12 that follow bring it to 1.03 s.
        // The forward axis is held all along, so only the lock keeps z at 0.
        EXPECT_TRUE(player->lockedMovement);
        EXPECT_NEAR(body->position().z, 0, 1e-4f);
        Frames(12);
        EXPECT_FALSE(player->lockedMovement);
        EXPECT_EQ(blood->playHistory(), (std::vector<std::string>{"BloodPulse", "BloodFade"}));
        EXPECT_TRUE(player->crouch);
        // Still the crouch speed, since healing gives back movement but does not stand the player
        // up.
        EXPECT_FLOAT_EQ(player->moveSpeed, 2);
        Frames(30);
        // Half a second at speed 2 is about 1 m, so 0.5 clearly shows movement.
        EXPECT_GT(body->position().z, 0.5f);
        world.input().SetAxis("Vertical", 0);
        body->SetPosition({0, 1.02f, 0});
        player->Hide(0);  // stand up again for the next case
        ASSERT_TRUE(Land());
    }
}

TEST_F(PlayerTest, HidingEndsAPendingLegsFixWithoutItsLastStep) {
    ASSERT_TRUE(Land());
    player->PlayerLegsBreak();
    // Hiding stops the running legs timer and puts its own lock in place, so the timer must not
    // release it later.
    player->Hide(1);
    // 1.5 s, past the 1 s timer: a fix still running would have unlocked the player and played
    // BloodFade.
    Frames(90);
    EXPECT_TRUE(player->lockedMovement);  // hidden: still locked
    EXPECT_EQ(blood->playHistory(), (std::vector<std::string>{"BloodPulse"}));
}

// --- crouching -----------------------------------------------------------------------------------

TEST_F(PlayerTest, CrouchInTheAirDoesNothing) {
    // High enough that two frames of falling cannot reach the floor.
    body->SetPosition({0, 8, 0});
    Frames(2);
    ASSERT_FALSE(cc->isGrounded());
    Press("Crouch");
    EXPECT_FALSE(player->crouch);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3);
}

TEST_F(PlayerTest, CrouchLowersAndSlowsAndALowCeilingKeepsThePlayerCrouched) {
    ASSERT_TRUE(Land());
    EXPECT_TRUE(IconShown(stand));
    EXPECT_FALSE(IconShown(crouched));
    EXPECT_FALSE(IconShown(unhide));
    Press("Crouch");
    EXPECT_TRUE(player->crouch);
    EXPECT_FLOAT_EQ(player->moveSpeed, 2);
    EXPECT_FALSE(IconShown(stand));
    EXPECT_TRUE(IconShown(crouched));
    Frames(60);
    // Checked a second later and with a tolerance, because the crouch eases towards its height.
    EXPECT_NEAR(cc->height, 1, 0.01f);
    // The bottom of the capsule is centre minus half the height: 0 - 1 standing, -0.5 - 0.5
    // crouched, both -1.
    EXPECT_NEAR(cc->center.y, -0.5f, 0.01f);  // the feet stay on the floor
    EXPECT_NEAR(cam->localPosition().y, 0.3f, 0.01f);

    // A ceiling 1.6 m above the floor: the free height is below normalHeight.
    SceneObject* ceiling = world.CreateObject("Ceiling");
    // The box is 0.5 thick, so its centre is 0.25 above the 1.6 m underside.
    ceiling->SetPosition({0, 1.6f + 0.25f, 0});
    ceiling->AddComponent<BoxCollider>()->size = {4, 0.5f, 4};
    world.Step(kFrame);
    EXPECT_LT(player->CheckDistance(), 2);
    // Asks to stand up, but less than 2 m is free, so the press changes nothing.
    Press("Crouch");
    EXPECT_TRUE(player->crouch);

    // Nothing above: the free height is 3, enough for 2 m.
    world.Destroy(ceiling);
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(player->CheckDistance(), 3);
    Press("Crouch");
    EXPECT_FALSE(player->crouch);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3);
    EXPECT_TRUE(IconShown(stand));
    Frames(60);
    EXPECT_NEAR(cc->height, 2, 0.01f);
    EXPECT_NEAR(cam->localPosition().y, 0.8f, 0.01f);
}

TEST_F(PlayerTest, ANormalHeightOfThreeNeverStandsUpAgain) {
    ASSERT_TRUE(Land());
    // The free height in the open is 3, and standing up needs more than normalHeight, so 3 against
    // 3 is refused.
    player->normalHeight = 3;
    Press("Crouch");
    ASSERT_TRUE(player->crouch);
    Press("Crouch");
    EXPECT_TRUE(player->crouch);
}

// --- drop and the catch --------------------------------------------------------------------------

TEST_F(PlayerTest, DropLetsTheHeldItemFall) {
    ASSERT_TRUE(Land());
    SceneObject* key = MakeItem("Key", 5, {1, 0.1f, 1});
    // Put into the hand directly, so the test needs no interaction ray.
    hand->AddItem(5, *key);
    Press("Drop");
    EXPECT_EQ(hand->CurrentItemID, -1);
    EXPECT_EQ(key->parent(), nullptr);
}

TEST_F(PlayerTest, TheCatchStepsLockDropStandUpAndCallTheGameControl) {
    ASSERT_TRUE(Land());
    SceneObject* key = MakeItem("Key", 5, {1, 0.1f, 1});
    hand->AddItem(5, *key);
    Press("Crouch");
    // No frame runs between this call and the checks, so the height, the camera and the speed are
    // set at once here and not eased.
    player->CatchPlayer(1, "");
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(player->crouch);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3);
    EXPECT_FLOAT_EQ(cc->height, 2);
    EXPECT_FLOAT_EQ(cam->localPosition().y, 0.8f);
    EXPECT_TRUE(IconShown(stand));
    EXPECT_EQ(hand->CurrentItemID, -1);

    // Calls the step by its name with the number alone; the result tells that the operation was
    // found.
    EXPECT_TRUE(player->CallOp("CatchPlayer", 4));  // as scripts and events call it
    EXPECT_EQ(blood->playHistory(), (std::vector<std::string>{"BloodFade"}));
    player->CatchPlayer(7, "");  // no such step
    // Still the one entry from step 4: an unknown step plays nothing.
    EXPECT_EQ(blood->playHistory().size(), 1u);
}

// The kill wait the game control runs after the catch: 3 s in the open, 4 s in a bed; then
// the fade to black.
TEST_F(PlayerTest, TheSecondAndThirdCatchStepsStartTheirKillWaits) {
    struct Case {
        int state;
        const char* camera_clip;
        const char* played;
        float wait;
    };
    // Step 2 plays Hit with an empty clip name, while step 3 plays the clip it is given.
    for (Case c : {Case{2, "", "Hit", 3}, Case{3, "BedHit", "BedHit", 4}}) {
        SCOPED_TRACE(c.state);
        // Both cases use the same fade animation, so the first one's ToBlack has to be cleared.
        fade->ClearPlayHistory();
        player->CatchPlayer(c.state, c.camera_clip);
        EXPECT_TRUE(cam_anim->IsPlaying(c.played));
        EXPECT_EQ(player->locked, c.state == 3);  // step 2 follows step 1, which locked
        // Looks 0.1 s before the wait ends and 0.1 s after it, which pins the time for each step.
        world.RunFor(c.wait - 0.1f);
        EXPECT_TRUE(fade->playHistory().empty());
        world.RunFor(0.2f);
        EXPECT_EQ(fade->playHistory(), (std::vector<std::string>{"ToBlack"}));
        // Ends whatever follows the fade, so it cannot run on into the next case's wait.
        control->StopAllRoutines();
    }
}

TEST_F(PlayerTest, WithoutAGameControlTheCatchAndTheLegsStillWork) {
    ASSERT_TRUE(Land());
    player->gameControll = nullptr;
    player->PlayerLegsBreak();
    // About 1.17 s, enough for the 1 s legs timer, which must finish without a game control.
    Frames(70);
    EXPECT_FALSE(player->lockedMovement);
    player->CatchPlayer(2, "");
    EXPECT_TRUE(cam_anim->IsPlaying("Hit"));
}

// --- footsteps -----------------------------------------------------------------------------------

TEST_F(PlayerTest, FootStepsAtCrouchSpeedTwoPlayAtOneThirdAndNeverEntryZero) {
    // Sets the speed alone, without crouching: the volume comes from moveSpeed, here 2 / 6.
    player->moveSpeed = 2;
    // Forty calls give both other entries the chance to turn up, and a stray entry 0 the chance to
    // show.
    for (int i = 0; i < 40; ++i) player->FootStepPlay();
    EXPECT_FLOAT_EQ(source->volume(), 2.f / 6);
    EXPECT_EQ(world.audio().CountPlayed("Step0"), 0);
    EXPECT_GT(world.audio().CountPlayed("Step1"), 0);
    EXPECT_GT(world.audio().CountPlayed("Step2"), 0);
}

TEST_F(PlayerTest, TheLoopingFootstepSourceStartsOnceAndStops) {
    auto* steps = body->AddComponent<PlayerSoundController>();
    auto* loop = body->AddComponent<AudioSource>();
    // Off, so that the one counted play can come only from PlayFootSound.
    loop->playOnAwake = false;
    loop->loop = true;
    loop->clip = AudioClip("StepLoop", 0.5f);
    steps->footStepSource = loop;
    steps->PlayFootSound();
    // Called again while the loop is running: it must not restart it, so the count stays at 1.
    steps->PlayFootSound();
    EXPECT_EQ(world.audio().CountPlayed("StepLoop"), 1);
    EXPECT_TRUE(loop->isPlaying());
    steps->StopFootStepSound();
    EXPECT_FALSE(loop->isPlaying());
}

// --- the joystick ----------------------------------------------------------------------------------

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.BeginBatch();
        SceneObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        frame = world.CreateObject("Joystick", canvas);
        auto* border = frame->AddComponent<Image>();
        border->size = {200, 100};  // centre (pivot) at the canvas centre, (960, 540)
        // The knob has to be a child of the frame before the first step, because the stick picks
        // it up in Start.
        knob = world.CreateObject("Knob", frame)->AddComponent<Image>();
        stick = frame->AddComponent<JoystickControll>();
        world.EndBatch();
        world.Step(kFrame);  // Start: takes the frame and the knob
    }
    // Reads the world's input and not the stick, so the tests see the same axes that the player
    // walks by.
    float H() { return world.input().GetAxis("Horizontal"); }
    float V() { return world.input().GetAxis("Vertical"); }

    World world;
    SceneObject* frame = nullptr;
    Image* knob = nullptr;
    JoystickControll* stick = nullptr;
};

TEST_F(JoystickTest, APressSetsTheAxesFromThePointerRelativeToThePivot) {
    // The offset is divided by the frame size on each axis: 50 / 200 = 0.25 and -25 / 100 = -0.25.
    // The knob moves by that share of half the frame: 0.25 * 100 = 25 and -0.25 * 50 = -12.5.
    stick->OnPointerDown({960 + 50, 540 - 25});
    EXPECT_FLOAT_EQ(H(), 0.25f);
    EXPECT_FLOAT_EQ(V(), -0.25f);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.x, 25);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.y, -12.5f);
}

TEST_F(JoystickTest, BeyondOneFrameSizeTheVectorHasLengthOneAndReleaseZeroesBothAtOnce) {
    stick->OnDrag({960 + 800, 540 + 300});  // (4, 3) frame sizes
    // (4, 3) has length 5, so it is scaled down to (0.8, 0.6), which keeps its direction. The knob
    // follows at 0.8 * 100 = 80 and 0.6 * 50 = 30.
    EXPECT_FLOAT_EQ(H(), 0.8f);
    EXPECT_FLOAT_EQ(V(), 0.6f);
    EXPECT_NEAR(std::hypot(stick->inputVector.x, stick->inputVector.y), 1, 1e-6f);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.x, 80);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.y, 30);
    stick->OnPointerUp();
    // Exact zeros with no frame in between: release does not let the axes fade out.
    EXPECT_EQ(H(), 0);
    EXPECT_EQ(V(), 0);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(knob->anchoredPosition.y, 0);
}

TEST_F(JoystickTest, AFrameWithoutSizeKeepsTheStickAndDisablingClearsTheAxes) {
    stick->OnDrag({960 + 100, 540});
    ASSERT_FLOAT_EQ(H(), 0.5f);
    // Without a size there is nothing to divide the offset by, so the drag is ignored and the axis
    // keeps 0.5 even with the pointer on the other side.
    stick->joystickBorder->size = {0, 0};
    stick->OnDrag({960 - 100, 540});
    EXPECT_FLOAT_EQ(H(), 0.5f);
    // The frame goes away while the stick is still held and no release arrives; axes left at their
    // old values would keep the player walking.
    frame->SetActive(false);
    EXPECT_EQ(H(), 0);
    EXPECT_EQ(V(), 0);
}

}  // namespace
}  // namespace cb
