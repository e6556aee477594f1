// The rewards hub and its daily window: the first run, a claim and its timer, days reached
// later, refusals, stored times that do not parse, and the stored date-and-time form.
#include "menus/daily_rewards.h"

#include <gtest/gtest.h>

#include <climits>

#include "rewards_hub_fixture.h"

namespace cb::test {
namespace {

using DailyRewardsTest = RewardsHubTest;

// --- the stored form ---------------------------------------------------------------------------

TEST(DateTimeText, WritesTheFixedFormAndReadsItBack) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Each row is checked both ways, seconds to text and text to seconds. The row of -1 needs
    // division that rounds down: cut toward zero, -1 / 86400 is 0, and the date would come out as
    // 01/01/1970 instead of the last second of 1969.
    const Case cases[] = {
        {kStart, "12/24/2026 09:00:00"},
        {0, "01/01/1970 00:00:00"},
        {951782399, "02/28/2000 23:59:59"},
        {951868799, "02/29/2000 23:59:59"},  // a leap day of a century leap year
        {kStart + 86399, "12/25/2026 08:59:59"},
        {-1, "12/31/1969 23:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStoredDateTime(c.seconds), c.text);
        // The ASSERT has to come before the next line, because reading an empty optional is
        // undefined.
        ASSERT_TRUE(ParseStoredDateTime(c.text).has_value()) << c.text;
        EXPECT_EQ(*ParseStoredDateTime(c.text), c.seconds) << c.text;
    }
}

// The texts either miss the shape (a part left out, a one-digit hour, a trailing space, other
// separators) or have the shape with an impossible value: month 13 or 00, hour 24, minute 60,
// 02/29 in a common year, 02/30 even in a leap year. Refusal is an empty optional, so it cannot be
// mistaken for second 0, which is a valid time.
TEST(DateTimeText, RefusesEverythingButTheFixedForm) {
    for (const char* text : {"", "garbage", "2026-12-24T09:00:00", "12/24/2026 09:00",
                             "12/24/2026 9:00:00", "13/01/2026 00:00:00", "02/29/2026 00:00:00",
                             "02/30/2000 00:00:00", "12/24/2026 24:00:00", "12/24/2026 09:60:00",
                             "12/24/2026 09:00:00 ", "00/10/2026 00:00:00", "12-24-2026 09:00:00"})
        EXPECT_FALSE(ParseStoredDateTime(text).has_value()) << '"' << text << '"';
}

TEST(DateTimeText, ReadsTheScriptsIsoForm) {
    // An empty optional never equals a value, so this comparison also fails if the text is
    // refused. The two parsers do not stand in for each other: the slash form is refused here, and
    // the T form by ParseStoredDateTime.
    EXPECT_EQ(ParseIsoDateTime("2026-12-24T09:00:00"), kStart);
    EXPECT_FALSE(ParseIsoDateTime("2026-12-24 09:00:00").has_value());
    EXPECT_FALSE(ParseIsoDateTime("12/24/2026 09:00:00").has_value());
}

// The label is the seconds left with whole days dropped, and nothing below zero is shown. For
// example, 86400 + 7507 s leaves 7507, which is 2 h, 5 min and 7 s.
TEST(DateTimeText, TimerShowsHoursMinutesSecondsWithoutDays) {
    EXPECT_EQ(FormatTimerText(86399), "23:59:59");
    EXPECT_EQ(FormatTimerText(61), "00:01:01");
    // Exactly whole days (a claim this second): the second before, never 00:00:00.
    EXPECT_EQ(FormatTimerText(86400), "23:59:59");
    EXPECT_EQ(FormatTimerText(2 * 86400), "23:59:59");
    EXPECT_EQ(FormatTimerText(86401), "00:00:01");
    EXPECT_EQ(FormatTimerText(3600), "01:00:00");
    EXPECT_EQ(FormatTimerText(86400 + 2 * 3600 + 5 * 60 + 7), "02:05:07");
    EXPECT_EQ(FormatTimerText(-5), "00:00:00");
    EXPECT_EQ(FormatTimerText(0), "00:00:00");
}

// --- the first run -------------------------------------------------------------------------------

TEST_F(DailyRewardsTest, FirstRunWritesBothTimesAndOpensTheWindowOnDayOne) {
    Build();
    // Both times are the moment of the build, so the first reward is due without a wait.
    EXPECT_EQ(world.prefs().GetString(keys::sign_up_time), "12/24/2026 09:00:00");
    EXPECT_EQ(world.prefs().GetString(keys::next_reward_time), "12/24/2026 09:00:00");
    EXPECT_TRUE(hub->rewardAvailable);
    EXPECT_EQ(timer->text, "Reward Ready!");
    EXPECT_TRUE(daily->gameObject().activeSelf());
    // The count is whole days since sign-up plus one, here 0 + 1.
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 1);

    // The glow marks the selected row and the reached colour a reached day that is still to claim,
    // so a claim on this row takes both away.
    EXPECT_EQ(DailyRewardItem::selectedItem.get(), &Row(1));
    EXPECT_TRUE(Active(Row(1).Glow));
    EXPECT_TRUE(Active(Row(1).GreenPanel));
    EXPECT_EQ(Row(1).DayPanel->color, DailyRewardItem::kReachedColor);
    EXPECT_EQ(Row(1).CountText->text, "100");
    for (int day = 2; day <= kDays; ++day) {
        EXPECT_EQ(Row(day).DayPanel->color, DailyRewardItem::kPlainColor) << day;
        EXPECT_FALSE(Active(Row(day).GreenPanel)) << day;
        EXPECT_FALSE(Active(Row(day).Glow)) << day;
    }
    EXPECT_TRUE(daily->ClaimButton->interactable);
}

TEST_F(DailyRewardsTest, ClaimingDayOnePaysItsCountTicksItAndRestartsTheTimer) {
    // Starting from 40 shows that the payment is added to the stored cash and does not replace it:
    // 40 + 100 = 140.
    world.prefs().SetInt(keys::GameScore, 40);
    Build();
    daily->ClaimButton->Click();
    EXPECT_EQ(Cash(), 40 + kDayCounts[0]);
    EXPECT_TRUE(daily->IsDailyRewardClaimed(1));
    EXPECT_TRUE(Active(Row(1).TickMark));
    EXPECT_FALSE(Active(Row(1).Glow));
    EXPECT_EQ(Row(1).DayPanel->color, DailyRewardItem::kPlainColor);
    // Day 1 is the only day reached, so after the claim no reached day is left to claim and the
    // button goes off.
    EXPECT_FALSE(daily->ClaimButton->interactable);
    EXPECT_FALSE(hub->rewardAvailable);
    EXPECT_EQ(world.prefs().GetString(keys::next_reward_time), "12/25/2026 09:00:00");
    EXPECT_EQ(world.audio().CountPlayed("collection"), 1);
    EXPECT_EQ(quests->GetQuestValue(0), 1);

    // The result for 3.3 s, then the window closes onto the hub's menu.
    EXPECT_TRUE(Active(daily->ResultPanel));
    EXPECT_EQ(daily->ResultCount->text, "x100");
    EXPECT_EQ(timer->text, "23:59:59");  // at once, in the claim's own second
    world.Step();
    EXPECT_EQ(timer->text, "23:59:59");
    // With 86400 s left the label already reads 23:59:59 by the whole-day rule, and with 86399 it
    // reads the same, so it stands still for this second. After 59 more, 86340 s are left:
    // 23:59:00.
    AdvanceClock(1);
    world.Step();
    EXPECT_EQ(timer->text, "23:59:59");
    AdvanceClock(59);
    world.Step();
    EXPECT_EQ(timer->text, "23:59:00");
    // The result runs on world time. The 60 s added to the wall clock do not count toward it, or
    // the window would have closed by now.
    world.RunFor(3.2f);
    EXPECT_TRUE(daily->gameObject().activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(daily->gameObject().activeSelf());
    EXPECT_FALSE(daily->ResultPanel->activeSelf());
    EXPECT_TRUE(menu->activeSelf());

    // Pressing again pays nothing more.
    daily->OnClickClaimButton();
    // The call goes to the handler and not through the disabled button, so it is the handler
    // itself that refuses a claimed day.
    EXPECT_EQ(Cash(), 40 + kDayCounts[0]);
}

TEST_F(DailyRewardsTest, BeforeTheTimerEndsTheHubRefusesToOpenTheWindow) {
    Build();
    daily->OnClickClaimButton();
    // This outlasts the 3.3 s of the result, so the window has closed by itself before the hub is
    // asked to open it.
    world.RunFor(3.5f);
    ASSERT_FALSE(daily->gameObject().activeSelf());
    AdvanceClock(3600);
    hub->OnClickCollectDailyRewards();
    EXPECT_TRUE(Logged("Reward not ready yet!"));
    EXPECT_FALSE(daily->gameObject().activeSelf());

    // Once the day is over the label says so and the button opens the window.
    AdvanceClock(23 * 3600);
    // The first hour and the 23 just added make exactly 86400 s, so the due second itself already
    // counts as ready. The step lets the label catch up with the clock.
    world.Step();
    EXPECT_EQ(timer->text, "Reward Ready!");
    hub->OnClickCollectDailyRewards();
    EXPECT_TRUE(daily->gameObject().activeSelf());
}

TEST_F(DailyRewardsTest, TwoDaysLaterWithDayOneUnclaimedDayThreeIsSelectedAndTheOthersStay) {
    Build();
    AdvanceClock(2 * kSecondsPerDay);
    hub->OnClickDailyRewardsButton();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 3);
    for (int day = 1; day <= 3; ++day) EXPECT_TRUE(Active(Row(day).GreenPanel)) << day;
    EXPECT_FALSE(Active(Row(4).GreenPanel));
    // The refresh takes the highest reached day that is unclaimed, so the newest reward is offered
    // first and the older ones stay open.
    EXPECT_EQ(DailyRewardItem::selectedItem.get(), &Row(3));
    EXPECT_TRUE(Active(Row(3).Glow));
    EXPECT_FALSE(Active(Row(1).Glow));

    daily->ClaimButton->Click();
    EXPECT_EQ(Cash(), kDayCounts[2]);
    EXPECT_TRUE(daily->IsDailyRewardClaimed(3));
    EXPECT_FALSE(daily->IsDailyRewardClaimed(1));
    // The refresh selects the last reached unclaimed day: day 2, still claimable.
    EXPECT_EQ(DailyRewardItem::selectedItem.get(), &Row(2));
    EXPECT_EQ(Row(1).DayPanel->color, DailyRewardItem::kReachedColor);
    EXPECT_TRUE(daily->ClaimButton->interactable);
    // The first click takes day 2, the refresh moves the selection to day 1, and the second click
    // takes that. The timer holds back the hub's collect button, not the claim of a day already
    // reached, so all three are paid in the same second.
    daily->ClaimButton->Click();
    daily->ClaimButton->Click();
    EXPECT_EQ(Cash(), kDayCounts[0] + kDayCounts[1] + kDayCounts[2]);
    EXPECT_FALSE(daily->ClaimButton->interactable);
}

TEST_F(DailyRewardsTest, DayTwoBeginsExactlyADayAfterSignUp) {
    Build();
    // The count follows the clock at each call, with no step in between: 86399 / 86400 is 0, so
    // day 1; one second more gives 1, so day 2.
    AdvanceClock(kSecondsPerDay - 1);
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 1);
    AdvanceClock(1);
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 2);
}

TEST_F(DailyRewardsTest, ATimerMoreThanADayAwayShowsOnlyTheHoursPart) {
    // Stored before Build, so the hub starts from it. The label looks like a wait of about two
    // hours, so rewardAvailable has to follow the full difference, and the warning tells of the
    // day that the label leaves out.
    world.prefs().SetString(keys::next_reward_time,
                            FormatStoredDateTime(kStart + kSecondsPerDay + 2 * 3600 + 5 * 60 + 7));
    Build();
    EXPECT_EQ(timer->text, "02:05:07");
    EXPECT_FALSE(hub->rewardAvailable);
    EXPECT_FALSE(daily->gameObject().activeSelf());
    EXPECT_TRUE(WarnedAbout("more than 24 hours away"));
}

TEST_F(DailyRewardsTest, StoredTimesThatDoNotParseStartOverFromNowWithAWarning) {
    world.prefs().SetString(keys::next_reward_time, "garbage");
    world.prefs().SetString(keys::sign_up_time, "31.12.2026 10:00");
    // The claimed flag is stored apart from the two times, and starting over from now does not
    // clear it. The hub's reset does.
    world.prefs().SetInt(keys::RewardClaimed(1), 1);
    AdvanceClock(3 * kSecondsPerDay);
    Build();
    EXPECT_TRUE(WarnedAbout("the stored next_reward_time \"garbage\""));
    EXPECT_TRUE(WarnedAbout("the stored sign_up_time \"31.12.2026 10:00\""));
    // Both times become the present one, three days after kStart. The reward then counts as ready,
    // although its only reached day is already claimed.
    EXPECT_EQ(world.prefs().GetString(keys::next_reward_time), "12/27/2026 09:00:00");
    EXPECT_EQ(world.prefs().GetString(keys::sign_up_time), "12/27/2026 09:00:00");
    EXPECT_EQ(timer->text, "Reward Ready!");
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 1);
    // Day 1 was claimed before: nothing is paid for it again.
    daily->OnClickClaimButton();
    EXPECT_EQ(Cash(), 0);
}

// A sign-up time in the future (the clock moved back) stays as stored: the days count from it,
// truncated, so no day is reached until the clock is within a day of it again.
TEST_F(DailyRewardsTest, ASignUpTimeInTheFutureIsKeptAndReachesNoDay) {
    const std::string future = FormatStoredDateTime(kStart + 5 * kSecondsPerDay);
    world.prefs().SetString(keys::sign_up_time, future);
    Build();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), -4);  // -5 whole days, plus 1
    // A time that parses is kept even when it lies ahead; only an unreadable one is replaced by
    // the present.
    EXPECT_EQ(world.prefs().GetString(keys::sign_up_time), future);
    EXPECT_FALSE(Active(Row(1).GreenPanel));
    daily->OnClickClaimButton();
    EXPECT_EQ(Cash(), 0);
    EXPECT_TRUE(WarnedAbout("the sign-up time lies in the future"));
}

// Claim day 1, move the clock back 25 h, open the hub, move it forward again: still day 1,
// so the round trip hands out nothing at the wall time of the first claim.
TEST_F(DailyRewardsTest, AClockRoundTripHandsOutNoExtraDay) {
    Build();
    daily->OnClickClaimButton();
    const int paid = Cash();
    // Without this check, a claim that paid nothing would let the last comparison pass for no
    // reason.
    ASSERT_GT(paid, 0);
    AdvanceClock(-25 * 3600);
    // If this build replaced the sign-up with the present 12/23 08:00:00, the 25 h forward would
    // bring the count to 2 and day 2 could be claimed. Kept as stored, the sign-up gives 0 + 1 = 1
    // again.
    Build();
    AdvanceClock(25 * 3600);
    Build();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 1);
    EXPECT_EQ(world.prefs().GetString(keys::sign_up_time), "12/24/2026 09:00:00");
    hub->OnClickDailyRewardsButton();
    daily->OnClickClaimButton();
    EXPECT_EQ(Cash(), paid);
}

TEST_F(DailyRewardsTest, DaysBeyondTheListReachEveryDayAndPayEachOnce) {
    Build();
    AdvanceClock(20 * kSecondsPerDay);
    hub->OnClickDailyRewardsButton();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 21);
    // Day 21 lies past the list, so the selection ends at the last row. The loop below presses
    // twice more than there are rows, and the surplus presses must pay nothing.
    EXPECT_EQ(DailyRewardItem::selectedItem.get(), &Row(kDays));
    int expected = 0;
    for (int i = 0; i < kDays + 2; ++i) daily->OnClickClaimButton();
    for (int c : kDayCounts) expected += c;
    EXPECT_EQ(Cash(), expected);
}

TEST_F(DailyRewardsTest, ARowWhoseDayHasNoEntryClaimsNothing) {
    Build();
    daily->rewards[0].day = 9;  // content out of day order
    // Ten days on the count is 11, so day 9 is reached and the refusal comes from its missing
    // entry, not from the date. Row 1 is then selected by hand, so the claim goes through it
    // whatever the refresh chose.
    AdvanceClock(10 * kSecondsPerDay);
    daily->ApplyValues();
    Row(1).SetSelected(true);
    daily->OnClickClaimButton();
    EXPECT_TRUE(WarnedAbout("no reward entry for day 9"));
    // The day is not marked when its entry is missing, so no claim is used up.
    EXPECT_FALSE(daily->IsDailyRewardClaimed(9));
    EXPECT_EQ(Cash(), 0);
}

TEST_F(DailyRewardsTest, CashStopsAtTheIntRangeAndANegativeCountPaysNothing) {
    // Adding 100 here would overflow an int, which is undefined, so the sum has to stop at the
    // limit.
    world.prefs().SetInt(keys::GameScore, INT_MAX - 10);
    Build();
    daily->OnClickClaimButton();
    EXPECT_EQ(Cash(), INT_MAX);

    world.prefs().SetInt(keys::GameScore, 0);
    // Day 1 is claimed, so a day later the refresh selects day 2, which is this entry. Its count
    // is paid as 0 where the plain sum would leave -500. Unlike a day without an entry, it is
    // still marked as claimed.
    daily->rewards[1].count = -500;
    AdvanceClock(kSecondsPerDay);
    daily->ApplyValues();
    daily->OnClickClaimButton();
    EXPECT_TRUE(daily->IsDailyRewardClaimed(2));
    EXPECT_EQ(Cash(), 0);
    EXPECT_TRUE(WarnedAbout("negative count"));
}

TEST_F(DailyRewardsTest, WithoutAQuestManagerAClaimWarnsAndStillPays) {
    Build();
    world.Destroy(&quests->gameObject());
    world.Step();
    daily->OnClickClaimButton();
    EXPECT_TRUE(WarnedAbout("QuestManager.instance is NULL. Did you add QuestManager to the scene?"));
    EXPECT_EQ(Cash(), kDayCounts[0]);
}

// The routine that hides a result stops when its window closes: the result must go with the
// window, not cover it when it opens again.
TEST_F(DailyRewardsTest, ClosingAWindowDuringItsResultTakesTheResultAway) {
    Build();
    daily->OnClickClaimButton();
    ASSERT_TRUE(Active(daily->ResultPanel));
    daily->OnClickCloseButton();
    // A running routine would have hidden the panel within these 4 s, but it stopped with the
    // window, so the hiding must not depend on it.
    world.RunFor(4.f);
    hub->OnClickDailyRewardsButton();
    EXPECT_FALSE(Active(daily->ResultPanel));

    for (int i = 0; i < 3; ++i) hub->OnClickFinishMission();
    hub->OnClickQuestButton();
    world.Step();
    // The cast gives null for a row of another type, and the assert then ends the test before the
    // pointer is used.
    auto* row = dynamic_cast<QuestItem*>(questWindow->DataList->RowAt(1));
    ASSERT_NE(row, nullptr);
    row->OnClickClaimButton();
    ASSERT_TRUE(Active(questWindow->RewardClaimingPanel));
    questWindow->Close();
    world.RunFor(4.f);
    hub->OnClickQuestButton();
    EXPECT_FALSE(Active(questWindow->RewardClaimingPanel));

    hub->OnClickSpinwheelButton();
    spin->StartSpin(1, 10, 5.f);
    world.RunFor(5.1f);
    ASSERT_TRUE(Active(spin->ResultPanel));
    // Read after the wheel has stopped, so the prize is already in it and closing or reopening the
    // window may not add it again.
    const int cash = Cash();
    spin->Close();
    world.RunFor(4.f);
    hub->OnClickSpinwheelButton();
    EXPECT_FALSE(Active(spin->ResultPanel));
    EXPECT_EQ(Cash(), cash);  // paid once, when the wheel stopped
}

// --- the test controls -----------------------------------------------------------------------------

TEST_F(DailyRewardsTest, NextMovesTheDayCounterOnByOne) {
    Build();
    // Next leaves the clock alone and moves the stored sign-up back a day: two presses turn 12/24
    // into 12/22, and 2 + 1 = 3.
    hub->OnClickNextButton();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 2);
    hub->OnClickNextButton();
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 3);
    EXPECT_EQ(world.prefs().GetString(keys::sign_up_time), "12/22/2026 09:00:00");
    EXPECT_EQ(DailyRewardItem::selectedItem.get(), &Row(3));
}

TEST_F(DailyRewardsTest, ResetStartsTheDailyRewardsOverAsOnFirstUse) {
    Build();
    daily->OnClickClaimButton();
    // Without the reset the count would now be 3. The reset needs both of its parts: sign-up set
    // to now brings back day 1, and clearing the flag makes that day claimable again.
    AdvanceClock(2 * kSecondsPerDay + 60);
    hub->OnClickResetDailyRewardsButton();
    EXPECT_FALSE(daily->IsDailyRewardClaimed(1));
    EXPECT_EQ(daily->GetDaysSinceSignUp(), 1);
    EXPECT_TRUE(hub->rewardAvailable);
    EXPECT_EQ(timer->text, "Reward Ready!");
    EXPECT_TRUE(daily->ClaimButton->interactable);
}

TEST_F(DailyRewardsTest, TheHubButtonsShowOneWindowAtATime) {
    Build();
    // The first run has already opened the daily window, so this press must close it as well as
    // hide the menu. The menu stays hidden from window to window and returns with Close.
    hub->OnClickQuestButton();
    EXPECT_TRUE(questWindow->gameObject().activeSelf());
    EXPECT_FALSE(daily->gameObject().activeSelf());
    EXPECT_FALSE(menu->activeSelf());
    hub->OnClickSpinwheelButton();
    EXPECT_TRUE(spin->gameObject().activeSelf());
    EXPECT_FALSE(questWindow->gameObject().activeSelf());
    EXPECT_FALSE(menu->activeSelf());
    spin->Close();
    EXPECT_FALSE(spin->gameObject().activeSelf());
    EXPECT_TRUE(menu->activeSelf());
}

}  // namespace
}  // namespace cb::test
