// The spin wheel: where a spin ends, the result and its cash, refused second presses, the
// needle's pegs and flip, and the sound player the hub shares.
#include "menus/spin_wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/input/input.h"
#include "rewards_hub_fixture.h"

namespace cb::test {
namespace {

// The wheel under test is reached through the hub, as a player reaches it. The helpers read the
// two things the tests check most, the wheel's angle and the number of needle ticks.
class SpinWheelTest : public RewardsHubTest {
protected:
    // Build makes the hub, so it must come before the click that opens the wheel. Sounds played so
    // far are dropped last, so a later count covers the test's own spin and nothing from the
    // opening.
    void Open(int slots = kSlots) {
        Build(slots);
        hub->OnClickSpinwheelButton();
        world.audio().ClearPlayed();
    }
    // The angle is read back within one turn, so a wheel that rests at -135 degrees reads 225.
    float WheelAngle() { return spin->Wheel->localEulerAngles().z; }
    int Ticks() { return world.audio().CountPlayed("spin_tuk"); }
};

// The slot's angle is cut to whole degrees before the turns are added, and both are negative. Slot
// 6 of 7 lies at 6 x 360 / 7 = 308.57, cut to 308, and 11 turns add 3960, which gives -4268.
TEST(SpinWheelEndAngle, IsTheSlotsAngleInWholeDegreesPlusTheTurns) {
    struct Case {
        int slot, slots, turns;
        float end;
    };
    const Case cases[] = {
        {3, 8, 10, -135 - 3600},
        {3, 8, 14, -135 - 5040},
        {3, 7, 12, -154 - 4320},  // 3 x 360 / 7 = 154.28..., truncated
        {0, 8, 10, -3600},
        {6, 7, 11, -308 - 3960},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SpinWheelController::EndAngle(c.slot, c.slots, c.turns), c.end)
            << c.slot << " of " << c.slots;
}

// The curve is 1 - (1 - t)^3, so halfway through the time it has covered 1 - 0.125 = 0.875 of the
// way. Past 1 it holds at 1, so a last frame that overshoots the spin's time cannot carry the
// wheel past its end.
TEST(EaseCurveTest, EasesOutAndReachesOne) {
    const EaseCurve curve = EaseCurve::EaseOutCubic();
    EXPECT_FLOAT_EQ(curve.Evaluate(0), 0);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.875f, 1e-5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), 1);
    EXPECT_FLOAT_EQ(curve.Evaluate(2), 1);
}

// Twelve turns to slot 3 end at -4320 - 135 = -4455 degrees, which is 225 within one turn. The
// cash starts at 70 to show that the reward is added to it and does not replace it.
TEST_F(SpinWheelTest, EightSlotsSlotThreeRestsAt225AndPaysTheCountShown) {
    Open();
    world.prefs().SetInt(keys::GameScore, 70);
    spin->StartSpin(3, 12, 6.f);
    EXPECT_TRUE(spin->_isStarted);
    EXPECT_TRUE(volume->enabled());
    // Just past the six seconds of the spin, so the result is up but has not closed yet.
    world.RunFor(6.1f);
    EXPECT_FALSE(spin->_isStarted);
    EXPECT_NEAR(WheelAngle(), 225.f, 0.01f);
    EXPECT_FALSE(volume->enabled());
    ASSERT_TRUE(Active(spin->ResultPanel));
    EXPECT_EQ(spin->ResultCount->text, "x" + std::to_string(kSlotCounts[3]));
    EXPECT_EQ(Cash(), 70 + kSlotCounts[3]);
    EXPECT_EQ(world.audio().CountPlayed("spin_win"), 1);

    // By now the result has closed the wheel and brought the menu back. Cash is read again because
    // closing must not pay a second time.
    world.RunFor(3.4f);
    EXPECT_FALSE(spin->gameObject().activeSelf());
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_EQ(Cash(), 70 + kSlotCounts[3]);  // paid once
}

TEST_F(SpinWheelTest, SevenSlotsSlotThreeRestsAt206) {
    Open(7);
    spin->StartSpin(3, 10, 5.f);
    world.RunFor(5.1f);
    EXPECT_NEAR(WheelAngle(), 360.f - 154.f, 0.01f);
    EXPECT_EQ(Cash(), kSlotCounts[3]);
}

// The drawn values are read from the controller after the press, so the checks hold for whatever
// the seed draws.
TEST_F(SpinWheelTest, ARandomSpinLastsFiveToNineSecondsAndEndsOnItsSlot) {
    Open();
    world.random().Seed(7);
    spin->TurnWheel();
    const int slot = spin->_randomRewardIndex;
    EXPECT_GE(spin->_maxRotationTime, 5.f);
    EXPECT_LE(spin->_maxRotationTime, 9.f);
    // Undoes EndAngle for eight slots 45 degrees apart. An end of -4455 with slot 3 gives -(-4455
    // + 135) / 360 = 12 turns.
    const float turns = -(spin->_endAngle + static_cast<float>(slot * 45)) / 360.f;
    EXPECT_GE(turns, 10.f);
    EXPECT_LE(turns, 14.f);
    world.RunFor(spin->_maxRotationTime + 0.1f);
    // At rest the wheel's angle and the slot's angle add up to a whole turn or to zero. The
    // remainder folds both to about 0, so 225 + 135 = 360 passes, as does slot 0 resting a hair
    // below 360.
    EXPECT_NEAR(std::remainder(WheelAngle() + static_cast<float>(slot * 45), 360.f), 0.f, 0.01f);
    EXPECT_EQ(Cash(), kSlotCounts[slot]);
    EXPECT_EQ(spin->ResultCount->text, "x" + std::to_string(Cash()));
}

// Every number of turns from 10 to 14 and every slot can be drawn, not only values within
// the range.
TEST_F(SpinWheelTest, RandomSpinsDrawEveryTurnCountAndEverySlot) {
    Open();
    std::set<int> turns_seen, slots_seen;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        world.random().Seed(seed);
        // A running spin refuses a new one, so the flag is cleared by hand before each draw. No
        // frame is run in the loop; what counts here is the draw, not the turning.
        spin->_isStarted = false;
        spin->TurnWheel();
        const int slot = spin->_randomRewardIndex;
        const float turns = -(spin->_endAngle + static_cast<float>(slot * 45)) / 360.f;
        // An exact comparison works because the angles are whole degrees, small enough for a float
        // to hold without rounding.
        ASSERT_EQ(turns, std::round(turns)) << "whole turns";
        turns_seen.insert(static_cast<int>(turns));
        slots_seen.insert(slot);
    }
    EXPECT_EQ(turns_seen, (std::set<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(slots_seen.size(), static_cast<size_t>(kSlots));
}

// Both ways in are tried during a spin, the player's press and a direct StartSpin with other
// values, and neither may restart or redirect it.
TEST_F(SpinWheelTest, ASecondPressWhileTurningChangesNothing) {
    Open();
    spin->StartSpin(2, 11, 7.f);
    world.RunFor(1.f);
    const float end = spin->_endAngle;
    const float seconds = spin->_maxRotationTime;
    const float elapsed = spin->_currentRotationTime;
    spin->TurnWheel();
    world.input().PressKey("Space");
    spin->StartSpin(5, 14, 5.f);
    // No frame has passed since the presses, so even the elapsed time must be unchanged. The key
    // press gets its frames in the run below, where the payout for slot 2 shows that it was
    // refused too.
    EXPECT_EQ(spin->_endAngle, end);
    EXPECT_EQ(spin->_maxRotationTime, seconds);
    EXPECT_EQ(spin->_randomRewardIndex, 2);
    EXPECT_EQ(spin->_currentRotationTime, elapsed);
    world.RunFor(6.5f);
    EXPECT_EQ(Cash(), kSlotCounts[2]);
}

TEST_F(SpinWheelTest, TheSpaceKeyStartsASpin) {
    Open();
    world.input().PressKey("Space");
    // The key is read during a frame, so one step has to follow the press.
    world.Step();
    EXPECT_TRUE(spin->_isStarted);
}

TEST_F(SpinWheelTest, TheNeedleTicksOncePerPegPassed) {
    Open();
    spin->StartSpin(3, 10, 5.f);
    world.RunFor(5.1f);
    // 3735 degrees past eight pegs 45 degrees apart: 83 pegs enter the needle's window.
    EXPECT_EQ(Ticks(), 83);
}

TEST_F(SpinWheelTest, TheSamePegReenteredTicksOnce) {
    Open();
    // The spin has to be running, since a strike on a resting wheel makes no tick. No frame is run
    // after it, so the turning wheel adds no ticks of its own.
    spin->StartSpin(3, 10, 5.f);
    world.audio().ClearPlayed();
    SceneObject& a = *volume->pegs[0];
    SceneObject& b = *volume->pegs[1];
    needle->OnTriggerEnter2D(a);
    needle->OnTriggerEnter2D(a);
    EXPECT_EQ(Ticks(), 1);
    // Only the peg struck last is ignored: the strikes a, a, b, a tick at the first, third and
    // fourth, so coming back to a after b counts again.
    needle->OnTriggerEnter2D(b);
    needle->OnTriggerEnter2D(a);
    EXPECT_EQ(Ticks(), 3);
}

TEST_F(SpinWheelTest, APegStrikeFlipsTheNeedleUpAndLetsItFallBack) {
    Open();
    needle->OnTriggerEnter2D(*volume->pegs[0]);  // no spin running: no tick, but the flip
    EXPECT_EQ(Ticks(), 0);
    // The loop stops on the very frame the needle reaches the top, because the return must have
    // started by then. The comparison is exact, so the needle has to land on the up angle and not
    // merely approach it.
    bool reachedUp = false;
    for (int i = 0; i < 60 && !reachedUp; ++i) {
        world.Step();
        reachedUp = needle->angle() == needle->_upAngle;
    }
    EXPECT_TRUE(reachedUp);
    EXPECT_TRUE(needle->_returnStarted);
    world.RunFor(2.f);
    EXPECT_EQ(needle->angle(), needle->_downAngle);
    EXPECT_FALSE(needle->_rotationStarted);
    EXPECT_FALSE(needle->_returnStarted);
}

// The flip rises at a rate of 6 and falls back at 4 (each a share of the way left per second
// of frame time), one frame read at a time.
TEST_F(SpinWheelTest, TheNeedleRisesAtSixAndFallsBackAtFour) {
    Open();
    const float dt = 1.f / 60.f;
    const float down = needle->_downAngle, up = needle->_upAngle;
    ASSERT_EQ(needle->angle(), down);
    needle->_StartRotation();
    world.Step(dt);
    // At 60 frames a second the first step covers 6 / 60, a tenth of the way up. The first step
    // back below covers 4 / 60, a fifteenth.
    EXPECT_NEAR(needle->angle(), down + (up - down) * dt * 6, 1e-3f);
    for (int i = 0; i < 120 && needle->angle() != up; ++i) world.Step(dt);
    ASSERT_TRUE(needle->_returnStarted);
    world.Step(dt);
    EXPECT_NEAR(needle->angle(), up + (down - up) * dt * 4, 1e-3f);
}

TEST_F(SpinWheelTest, AWheelWithoutRewardsRefusesToSpin) {
    Open();
    // Cleared after opening, so it is the spin itself that meets the empty list.
    spin->rewards.clear();
    spin->TurnWheel();
    EXPECT_FALSE(spin->_isStarted);
    EXPECT_TRUE(WarnedAbout("the wheel has no rewards to spin for"));
    spin->ShowResult(3);  // a result asked for anyway pays nothing
    world.RunFor(3.5f);
    EXPECT_EQ(Cash(), 0);
}

// The labels on the wheel show the bare count, while the result panel puts an x before it.
TEST_F(SpinWheelTest, TheLabelsShowTheRewards) {
    Open();
    for (int i = 0; i < kSlots; ++i)
        EXPECT_EQ(spin->rewardItemComponents[static_cast<size_t>(i)]->CountText->text,
                  std::to_string(kSlotCounts[i]));
}

// --- the sound player ------------------------------------------------------------------------------

TEST_F(SpinWheelTest, SoundsTakeTheThreeSlotsInTurn) {
    Build();
    ASSERT_EQ(sound->audioSourceSlots.size(), 3u);
    AudioSource* first = sound->PlaySound(sound->GetSoundByName("spin_tuk"), false, 1);
    AudioSource* second = sound->PlaySound(sound->GetSoundByName("spin_win"), true, 0.5f);
    sound->PlaySoundEffect("collection");
    // The effect above took the third slot, so this fourth sound wraps round to the first and
    // replaces what was there.
    AudioSource* fourth = sound->PlaySound(sound->GetSoundByName("spin_tuk"), false, 1);
    EXPECT_EQ(first, sound->audioSourceSlots[0].get());
    EXPECT_EQ(second, sound->audioSourceSlots[1].get());
    EXPECT_EQ(fourth, first);
    EXPECT_TRUE(second->loop);
    EXPECT_FLOAT_EQ(second->volume(), 0.5f);
    // The lookup goes by the sound a slot holds now, and a name that no slot holds gives null.
    EXPECT_EQ(sound->GetAudioSource("spin_win"), second);
    EXPECT_EQ(sound->GetAudioSource("nothing"), nullptr);
    sound->StopAllSounds();
    EXPECT_FALSE(second->isPlaying());
}

TEST_F(SpinWheelTest, AnUnknownSoundPlaysNothingAndWarnsOnce) {
    Build();
    world.audio().ClearPlayed();
    sound->PlaySoundEffect("");
    sound->PlaySoundEffect("fanfare");
    sound->PlaySoundEffect("fanfare");
    EXPECT_TRUE(world.audio().played().empty());
    int warnings = 0;
    // The whole text is compared, so just the warnings about this one name are counted: two
    // requests, one warning.
    for (const auto& l : world.log().Lines())
        warnings += l.text == "SoundController: no sound named \"fanfare\"";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(sound->PlaySound(nullptr, false, 1), nullptr);
}

}  // namespace
}  // namespace cb::test
