// Built-in scenarios of the rewards hub: the daily rewards over three days, a spin of the
// wheel, and a quest completed by daily claims and claimed.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/scenario.h"
#include "content/rewards_scene.h"
#include "foundation/pref_keys.h"
#include "menus/spin_wheel.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// The hub on a fixed local time, from an empty store.
bool OpenHub(Play& play) {
    // RequireUnset comes first and && stops there, so a store with earlier progress ends the
    // scenario before the clock or scene is touched. Later cash checks are totals from zero: a
    // leftover 50 would turn the expected 100 into 150. The clock is set before the load because
    // the hub's first-use time, checked in RewardsDaily, comes from it.
    return play.RequireUnset({keys::sign_up_time, keys::next_reward_time, keys::GameScore,
                              keys::RewardClaimed(1), keys::QuestValue(0)}) &&
           play.All({"clock set 2026-12-24T09:00:00", "load RewardsHub",
                     "expect scene RewardsHub"});
}

ScenarioResult RewardsDaily(ScenarioRunner& r) {
    Play play(r);
    if (!OpenHub(play)) return play.result();
    if (!play.All({"expect text RewardsCanvas/MainMenu/rewardTimerText \"Reward Ready!\"",
                   "expect active RewardsCanvas/DailyRewardsWindow true",
                   "expect pref sign_up_time == \"12/24/2026 09:00:00\"",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day1/Glow true",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day2/GreenPanel false"}))
        return play.result();
    r.Say("First run: the timer reads Reward Ready! and the daily window opened on day 1.");

    // The claim starts a day of 86400 s; one second later 86399 s are left, shown as 23:59:59. The
    // single frame lets the hub redraw the timer before it is read.
    if (!play.All({"click RewardsCanvas/DailyRewardsWindow/ClaimButton",
                   "expect pref GameScore == 100",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day1/TickMark true",
                   "expect text RewardsCanvas/DailyRewardsWindow/ResultPanel/ResultCount \"x100\"",
                   "clock advance 1", "frames 1",
                   "expect text RewardsCanvas/MainMenu/rewardTimerText \"23:59:59\"",
                   "wait 3.5", "expect active RewardsCanvas/DailyRewardsWindow false"}))
        return play.result();
    r.Say("Claimed day 1 for 100: the timer reads 23:59:59 a second later.");

    // The refused press must pay nothing either, which the 400 expected after day 3 confirms: 100
    // for day 1 plus 300 for day 3.
    if (!play.All({"click RewardsCanvas/MainMenu/CollectButton", "expect log \"Reward not ready yet!\"",
                   "expect active RewardsCanvas/DailyRewardsWindow false"}))
        return play.result();
    r.Say("A claim before the timer ends: \"Reward not ready yet!\".");

    // With the second advanced earlier, 172799 s make 172800, exactly two days after first use.
    // Day 2 was not claimed, yet day 3 is offered: the day follows the time passed, not the number
    // of claims.
    if (!play.All({"clock advance 172799", "load RewardsHub",
                   "expect active RewardsCanvas/DailyRewardsWindow true",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day3/Glow true",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day2/Glow false",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day4/GreenPanel false",
                   "click RewardsCanvas/DailyRewardsWindow/ClaimButton",
                   "expect pref GameScore == 400",
                   "expect active RewardsCanvas/DailyRewardsWindow/Day3/TickMark true"}))
        return play.result();
    r.Say("Two days after first use the hub opened the daily window on day 3; claiming it "
          "paid 300.");
    return play.result();
}

// The slot drawn at the press must be the one the wheel rests on, shows and pays. It is read from
// the controller during the spin, as the script has no fixed slot to expect.
ScenarioResult RewardsSpin(ScenarioRunner& r) {
    Play play(r);
    if (!OpenHub(play)) return play.result();
    // The daily window opens over the hub at once: closed first, as a player would.
    if (!play.All({"click RewardsCanvas/DailyRewardsWindow/CloseButton",
                   "click RewardsCanvas/MainMenu/SpinwheelButton",
                   "expect active RewardsCanvas/SpinWheelWindow true",
                   "click RewardsCanvas/SpinWheelWindow/SpinButton"}))
        return play.result();
    auto* wheel = r.world().FindObjectOfType<SpinWheelController>();
    if (!wheel || !wheel->_isStarted) return {1, "the spin button did not start a spin"};
    const int slot = wheel->_randomRewardIndex;
    const float seconds = wheel->_maxRotationTime;
    char length[32];
    std::snprintf(length, sizeof length, "%.1f", seconds);
    r.Say("Spin for slot " + std::to_string(slot) + ", " + length + " s.");
    if (!play.All({"click RewardsCanvas/SpinWheelWindow/SpinButton"})) return play.result();
    // Both copies were taken before the second press. Exact float comparison is right here, since
    // a value nobody wrote stays equal to itself.
    if (wheel->_randomRewardIndex != slot || wheel->_maxRotationTime != seconds)
        return {1, "a second press changed the running spin"};
    if (!r.WaitUntil([&] { return !wheel->_isStarted; }, 10.f))
        return {1, "the wheel did not stop within 10 s"};

    // The slot angle runs against the wheel's z rotation: slot 2 rests at z = 270, and 360 - 270 =
    // 90 = 2 * 45. The fmod turns the 360 that z = 0 gives back into 0.
    const float rest = std::fmod(360.f - wheel->Wheel->localEulerAngles().z, 360.f);
    // Compared around the circle: a wheel resting at 359.9999 degrees is on slot 0.
    const float off = std::remainder(rest - 45.f * static_cast<float>(slot), 360.f);
    // The offset is signed, between -180 and 180, so fabs treats an error on either side of the
    // slot alike. The margin is tiny beside the 45 degrees between slots.
    if (std::fabs(off) > 0.05f)
        return {1, "the wheel rests at " + std::to_string(rest) + " degrees, not on slot " +
                       std::to_string(slot)};
    const std::string shown = "x" + std::to_string(rewards_catalogue::kPrizeCounts[slot]);
    // The joined text is a temporary that lives until the whole condition is evaluated, so its
    // c_str() stays valid while All runs.
    if (!play.All({("expect text RewardsCanvas/SpinWheelWindow/ResultPanel/ResultCount \"" + shown +
                    "\"").c_str()}))
        return play.result();
    const int cash = r.world().prefs().GetInt(keys::GameScore, 0);
    // OpenHub required GameScore to be unset, so the total is the payment itself and a prize paid
    // twice would show here.
    if (cash != rewards_catalogue::kPrizeCounts[slot])
        return {1, "the cash is " + std::to_string(cash) + ", the wheel showed " + shown};
    r.Say("The wheel stopped on slot " + std::to_string(slot) + " and paid " + shown + ".");
    if (!play.All({"wait 3.5", "expect active RewardsCanvas/SpinWheelWindow false",
                   "expect active RewardsCanvas/MainMenu true"}))
        return play.result();
    return play.result();
}

ScenarioResult RewardsQuest(ScenarioRunner& r) {
    Play play(r);
    if (!OpenHub(play)) return play.result();
    // On day 1 the window is already open from the load, so the first pass claims at once. Later
    // passes advance a full day and open it through CollectButton.
    for (int day = 1; day <= rewards_catalogue::kDailyQuestMaximum; ++day) {
        if (day > 1 && !play.All({"clock advance 86400", "frames 1",
                                  "click RewardsCanvas/MainMenu/CollectButton"}))
            return play.result();
        if (!play.All({"click RewardsCanvas/DailyRewardsWindow/ClaimButton", "wait 3.5"}))
            return play.result();
        r.Say("Claimed day " + std::to_string(day) + ".");
    }
    // The loop follows kDailyQuestMaximum, but the 3 and "3/3" expected here are fixed text and
    // must be changed along with that constant.
    if (!play.All({"expect pref quest_value_0 == 3", "click RewardsCanvas/MainMenu/QuestButton",
                   "frames 1",
                   "expect text RewardsCanvas/QuestWindow/DataList/QuestItem0/ProgressText \"3/3\"",
                   "expect active RewardsCanvas/QuestWindow/DataList/QuestItem0/GoButton false",
                   "click RewardsCanvas/QuestWindow/DataList/QuestItem0/ClaimButton",
                   "expect pref quest_claimed_0 == 1",
                   "expect active RewardsCanvas/QuestWindow/DataList/QuestItem0/ClaimedLabel true",
                   "expect active RewardsCanvas/QuestWindow/DataList/QuestItem0/ClaimButton false",
                   "expect text RewardsCanvas/QuestWindow/RewardClaimingPanel/RewardClaimingCount \"x300\"",
                   "wait 3.5",
                   "expect log \"Reward claimed. You can do your own logic here!\"",
                   "expect active RewardsCanvas/QuestWindow/RewardClaimingPanel false"}))
        return play.result();
    r.Say("The daily-rewards quest completed at 3/3 and was claimed.");
    return play.result();
}

}  // namespace

// The scenario functions have internal linkage, so other files can reach one only through its
// entry here.
std::vector<BuiltinScenario> RewardsScenarios() {
    return {
        {"rewards-daily",
         "from an empty store: the first run opens the daily window, day 1 claimed, the timer, "
         "a claim refused before it ends, day 3 two days later",
         RewardsDaily},
        {"rewards-spin", "a spin of the wheel ends on its slot and pays exactly the count shown",
         RewardsSpin},
        {"rewards-quest", "three daily claims complete the daily-rewards quest, which is claimed",
         RewardsQuest},
    };
}

}  // namespace cb
