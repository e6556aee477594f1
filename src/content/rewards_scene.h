#pragma once
// The rewards hub, built in code ("RewardsHub", rewards_scene.cpp): the hub's menu with the
// reward timer and the test controls, the daily window with seven days, the quest window
// with four quests (one per goal) and the spin wheel with eight prizes and a peg between
// each two. The main menu's "Rewards" button leads there, the hub's "Back" button home.
//
// Paths the scenario scripts use:
//   RewardsCanvas/MainMenu/rewardTimerText                 the timer label
//   RewardsCanvas/MainMenu/DailyRewardsButton, QuestButton, SpinwheelButton, BackButton,
//     CollectButton (OnClickCollectDailyRewards)
//   RewardsCanvas/MainMenu/TestControls/NextButton, FinishMission, KillEnemy, UpgradeHero,
//     ResetQuest, ResetDailyRewards (Main's test controls)
//   RewardsCanvas/DailyRewardsWindow/ClaimButton, CloseButton, .../Day3/Glow (GreenPanel,
//     TickMark, DayPanel), .../ResultPanel/ResultCount (ResultIcon)
//   RewardsCanvas/QuestWindow/DataList/QuestItem0/ClaimButton (rows by quest index; GoButton,
//     ClaimedLabel, ProgressText, ProgressBar), .../RewardClaimingPanel/RewardClaimingCount
//   RewardsCanvas/SpinWheelWindow/SpinButton, CloseButton, Wheel, Needle,
//     .../ResultPanel/ResultCount (ResultIcon)
// An object a behaviour holds in a field is named after the field, except the needle's
// volume (SpinWheelArrowCollider, on "Needle") and a quest row's BG (the row itself).

#include "foundation/scene_names.h"

namespace cb {

class World;
class SceneObject;


namespace rewards_catalogue {
inline constexpr int kDayCount = 7;
inline constexpr int kDayCounts[kDayCount] = {100, 200, 300, 500, 750, 1000, 2000};
inline constexpr int kPrizeCount = 8;
inline constexpr int kPrizeCounts[kPrizeCount] = {50, 100, 150, 200, 300, 500, 750, 1000};
inline constexpr int kQuestCount = 4;
// The daily-rewards quest (quest 0) is complete after this many claimed days.
inline constexpr int kDailyQuestMaximum = 3;
}  // namespace rewards_catalogue

// Registers "RewardsHub".
void RegisterRewardsScene(World& world);
// The main menu's button into the hub ("RewardsButton"), on the right of its canvas.
SceneObject* AddRewardsHubButton(World& world, SceneObject* canvas);  // the button

}  // namespace cb
