// Hiding: entering a bed puts the player on its enter point, crouched and unable to move,
// crouch or drop, looking only within the place's limits; "Unhide" leaves to the out point.
#include <gtest/gtest.h>

#include "horror/hide_place.h"
#include "horror_fixture.h"

namespace cb {
namespace {

using namespace horror_test;

// Adds a bed with an enter point, an exit point, camera limits, sounds and clips to the room. The
// bed is built in one batch so that its references are set before its hooks run, and the player is
// on the ground before a test begins.
class HidePlaceTest : public HorrorRoom {
protected:
    void SetUp() override {
        BuildRoom();
        world.BeginBatch();
        bed = world.CreateObject("Bed");
        bed->SetPosition({5, 0.5f, 5});
        place = bed->AddComponent<HidePlace>();
        SceneObject* enter = world.CreateObject("enterPlace", bed);
        enter->SetPosition({5, 1.02f, 5});
        // The yaw of the enter point is the centre of the look range, so 90 with limits of -30 and
        // 30 allows 60 to 120.
        enter->SetRotation(Quat::Euler(0, 90, 0));
        SceneObject* out = world.CreateObject("outPlace", bed);
        // The exit point differs from the enter point in place and in yaw, so a check can tell
        // which of the two was used.
        out->SetPosition({3, 1.02f, 3});
        out->SetRotation(Quat::Euler(0, 180, 0));
        place->enterPlace = enter;
        place->outPlace = out;
        place->clampCameraX = {-30, 30};
        place->clampCameraY = {-20, 20};
        place->hideSound = AudioClip("BedIn", 0.5f);
        place->unhideSound = AudioClip("BedOut", 0.5f);
        bed_anim = bed->AddComponent<Animation>();
        bed_anim->AddClip("Lift", 0.5f);
        bed_anim->AddClip("Drop", 0.5f);
        place->hidePlaceAnimation = bed_anim;
        place->hidePlaceHideAnimationName = "Lift";
        place->hidePlaceUnhideAnimationName = "Drop";
        world.EndBatch();
        // The player starts 2 cm above the floor. If it never lands, this fatal check fails in
        // SetUp and the test body is not run.
        ASSERT_TRUE(Land());
    }
    SceneObject* bed = nullptr;
    HidePlace* place = nullptr;
    Animation* bed_anim = nullptr;
};

TEST_F(HidePlaceTest, ThePlaceFindsThePlayerTaggedPlayer) {
    // The fixture never sets this field, so the place must have looked the player up by its tag.
    EXPECT_EQ(place->player.get(), player);
}

TEST_F(HidePlaceTest, EnteringPutsThePlayerOnTheEnterPointCrouchedWithTheLimitsOfThePlace) {
    place->Interact();
    EXPECT_EQ(player->hidePlace.get(), place);
    EXPECT_EQ(body->position(), (Vec3{5, 1.02f, 5}));
    EXPECT_TRUE(player->lockedMovement);
    EXPECT_TRUE(player->crouch);
    EXPECT_FLOAT_EQ(cc->height, 1);
    EXPECT_TRUE(IconShown(unhide));
    EXPECT_TRUE(player->clampByY);
    // The camera's X limits bound the turn around the Y axis: 90 - 30 = 60 and 90 + 30 = 120. The
    // Y limits bound the pitch and are taken as they are, with no centre added.
    EXPECT_FLOAT_EQ(player->clampYaxis.x, 60);
    EXPECT_FLOAT_EQ(player->clampYaxis.y, 120);
    EXPECT_FLOAT_EQ(player->clampXaxis.x, -20);
    EXPECT_FLOAT_EQ(player->clampXaxis.y, 20);
    EXPECT_TRUE(bed_anim->IsPlaying("Lift"));
    EXPECT_EQ(world.audio().CountPlayed("BedIn"), 1);
    // The accumulated yaw (0) lies below the new range: the body turns to its lower end.
    world.Step(kFrame);
    EXPECT_NEAR(body->eulerAngles().y, 60, 0.01f);
}

TEST_F(HidePlaceTest, HiddenInputMovesNothingButLooksWithinTheLimits) {
    SceneObject* bottle = MakeItem("Bottle", 6, {1, 0.1f, 1});
    // The hand needs an item, otherwise the "Drop" press below would prove nothing.
    hand->AddItem(6, *bottle);
    place->Interact();
    world.input().SetAxis("Vertical", 1);
    world.input().SetAxis("Horizontal", 1);
    world.input().Press("Crouch");
    world.input().Press("Drop");
    world.input().SetAxis("Mouse X", 1);
    world.input().SetAxis("Mouse Y", 1);
    Frames(180);  // 300 degrees of look asked each way
    EXPECT_NEAR(body->position().x, 5, 1e-4f);
    EXPECT_NEAR(body->position().z, 5, 1e-4f);
    EXPECT_TRUE(player->crouch);
    EXPECT_EQ(hand->CurrentItemID, 6);
    EXPECT_NEAR(body->eulerAngles().y, 120, 0.01f);
    // Look input that goes past a limit is not stored up: the accumulated angles stop at 120 and
    // 20, so looking back responds at once.
    EXPECT_FLOAT_EQ(player->clampY, 120);
    EXPECT_FLOAT_EQ(player->clampX, 20);
    EXPECT_NEAR(cam->localEulerAngles().x, 340, 0.01f);  // Euler pitch -20: up
}

TEST_F(HidePlaceTest, UnhideLeavesToTheOutPointStandingWithTheLimitsReset) {
    place->Interact();
    // One frame passes between entering and leaving, so the exit starts from a settled hiding
    // state and not from the frame of entry.
    world.Step(kFrame);
    Press("Unhide");
    EXPECT_EQ(player->hidePlace.get(), nullptr);
    EXPECT_EQ(body->position(), (Vec3{3, 1.02f, 3}));
    EXPECT_NEAR(body->eulerAngles().y, 180, 0.01f);
    EXPECT_FALSE(player->lockedMovement);
    EXPECT_FALSE(player->crouch);
    EXPECT_FALSE(player->clampByY);
    EXPECT_FLOAT_EQ(player->clampXaxis.x, -90);
    EXPECT_FLOAT_EQ(player->clampXaxis.y, 90);
    // The yaw range closes to 90..90 but has no effect while clampByY is off: the body stands at
    // 180 here.
    EXPECT_FLOAT_EQ(player->clampYaxis.x, 90);
    EXPECT_FLOAT_EQ(player->clampYaxis.y, 90);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3);
    EXPECT_FLOAT_EQ(cc->height, 2);
    EXPECT_FALSE(IconShown(unhide));
    EXPECT_TRUE(IconShown(stand));
    EXPECT_TRUE(bed_anim->IsPlaying("Drop"));
    EXPECT_EQ(world.audio().CountPlayed("BedOut"), 1);
    // Walking again.
    world.input().SetAxis("Vertical", 1);
    // Thirty frames are half a second, and at a speed of 3 that is about 1.5 m, taking z from 3 to
    // well below 2.5.
    Frames(30);
    EXPECT_LT(body->position().z, 2.5f);  // facing -z
}

TEST_F(HidePlaceTest, LeavingAPlaceThePlayerIsNotInIsRefusedWithAWarning) {
    // Interact was never called, so the player must stay at x = 0 and not be taken to the exit
    // point at x = 3.
    place->ExitHidePlace();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HidePlace \"Bed\": the player is not hiding here"));
    EXPECT_EQ(body->position().x, 0);
    EXPECT_FALSE(player->lockedMovement);
}

}  // namespace
}  // namespace cb
