#pragma once
// The rewards hub (Main) and its daily-rewards window.
//
// Two clocks, both on the device's local wall clock:
//   - the day counter: day 1 is the day of first use ("sign_up_time"), day n + 1 begins
//     exactly n x 24 hours later; every reached day can be claimed once, ever;
//   - the 24-hour claim timer ("next_reward_time"): when it has run out the hub reads
//     "Reward Ready!" and opens the daily window by itself when activated.
// Claiming the selected reached day pays its count into "GameScore", marks it claimed,
// reports COLLECT_DAILY_REWARDS to the quests, restarts the timer and shows the reward for
// 3.3 s. Times are stored as text (menus/date_time_text.h); a stored time that does not
// parse is treated as absent: rewritten with now, with a warning.

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

class DailyRewardsWindow;
class QuestWindow;
class SpinWheelController;

// One day of the daily window's list, set in the content.
struct RewardData {
    Sprite icon;
    int count = 0;  // cash granted [Limit: >= 0]
    int day = 1;    // 1-based; entry k of the list describes day k + 1
};

// One row of the daily window.
class DailyRewardItem : public GameBehaviour {
    CB_BEHAVIOUR(DailyRewardItem)
public:
    // The row selected across all rows (empty at start); survives closing the window.
    static Ref<DailyRewardItem> selectedItem;

    static constexpr Color kReachedColor{0, 1, 0, 1};  // reached, not claimed
    static constexpr Color kPlainColor{1, 1, 1, 1};

    // --- scene references ------------------------------------------------------------------------
    Ref<Image> Icon;
    Ref<Text> CountText;
    Ref<Image> DayPanel;  // its colour marks the row
    Ref<SceneObject> GreenPanel;
    Ref<SceneObject> Glow;
    Ref<SceneObject> TickMark;

    // --- state -----------------------------------------------------------------------------------
    int day = 0;

    void SetData(const RewardData& reward);
    // Selecting deselects the row selected before; deselecting keeps `selectedItem`.
    void SetSelected(bool isTrue);
    [[nodiscard]] int GetDay() const { return day; }
};

class DailyRewardsWindow : public GameBehaviour {
    CB_BEHAVIOUR(DailyRewardsWindow)
    CB_OPS(DailyRewardsWindow, Init, ApplyValues, ClaimDailyReward, OnClickClaimButton, ShowResult,
           HideResult, RefreshClaimButton, Close, OnClickCloseButton, offpanel)
public:
    static constexpr float kResultSeconds = 3.3f;  // scaled

    // --- content ---------------------------------------------------------------------------------
    std::vector<RewardData> rewards;                      // entry k: day k + 1
    std::vector<Ref<DailyRewardItem>> rewardItemComponents;  // row k shows entry k

    // --- scene references ------------------------------------------------------------------------
    Ref<Button> ClaimButton;
    Ref<SceneObject> ResultPanel;  // may carry an Animator with a state "clip"
    Ref<Image> ResultIcon;
    Ref<Text> ResultCount;

    void Awake() override;
    // Closing the window ends the result display's routine before it hides the result: the
    // result goes with the window instead of covering it when it opens again.
    void OnDisable() override { HideResult(); }

    // --- operations ------------------------------------------------------------------------------
    void Init() { ApplyValues(); }
    void ApplyValues();
    // Whole days since "sign_up_time" plus 1 (day 1 on the day of first use). A missing,
    // unparsable or future sign-up time counts as now and is written with now.
    [[nodiscard]] int GetDaysSinceSignUp();
    [[nodiscard]] bool IsDailyRewardReadyToCollect(int day) { return GetDaysSinceSignUp() >= day; }
    [[nodiscard]] bool IsDailyRewardClaimed(int day) const;
    void ClaimDailyReward(int day);
    void OnClickClaimButton();
    void ShowResult(int resultIndex);
    void HideResult();
    void RefreshClaimButton();
    void Close();
    void OnClickCloseButton() { Close(); }
    void offpanel();

private:
    Routine ResultDisplay(int resultIndex);
};

// The hub: its menu panel, the three windows, the reward timer label and the test controls.
class Main : public GameBehaviour {
    CB_BEHAVIOUR(Main)
    CB_OPS(Main, ShowMainMenu, ShowDailyRewardsWindow, ShowQuestWindow, ShowSpinWheelWindow,
           OnClickDailyRewardsButton, OnClickQuestButton, OnClickSpinwheelButton,
           OnClickCollectDailyRewards, OnClickNextButton, OnClickFinishMission, OnClickKillEnemy,
           OnClickUpgradeHero, OnClickResetQuest, OnClickResetDailyRewardsButton,
           CheckAndShowDailyReward, UpdateRewardTimerText)
public:
    // The hub created last; null while none is live.
    static Ref<Main> instance;

    static constexpr const char kRewardReady[] = "Reward Ready!";

    // --- scene references ------------------------------------------------------------------------
    Ref<SceneObject> MainMenu;  // the hub's own menu panel
    Ref<cb::DailyRewardsWindow> DailyRewardsWindow;
    Ref<cb::QuestWindow> QuestWindow;
    Ref<SpinWheelController> SpinWheelWindow;
    Ref<Text> rewardTimerText;

    // --- state -----------------------------------------------------------------------------------
    int64_t nextRewardTime = 0;  // local seconds (Device::LocalNow) of the next claim
    bool rewardAvailable = false;

    void Awake() override;
    void OnEnable() override { CheckAndShowDailyReward(); }
    void Update() override { UpdateRewardTimerText(); }

    // --- operations ------------------------------------------------------------------------------
    void CheckAndShowDailyReward();
    void UpdateRewardTimerText();
    void ShowMainMenu(int show);
    void ShowDailyRewardsWindow(int show);
    void ShowQuestWindow(int show);
    void ShowSpinWheelWindow(int show);
    void OnClickDailyRewardsButton();
    void OnClickQuestButton();
    void OnClickSpinwheelButton();
    void OnClickCollectDailyRewards();
    // Test controls: one day on (moves "sign_up_time" back by a day), the quest goals, the
    // resets.
    void OnClickNextButton();
    void OnClickFinishMission();
    void OnClickKillEnemy();
    void OnClickUpgradeHero();
    void OnClickResetQuest();
    // Forgets the daily rewards: the sign-up time, the timer and the claimed flag of every
    // day of the window's list, so the hub starts over as on first use.
    void OnClickResetDailyRewardsButton();

    // Writes "next_reward_time" (and flushes): the timer restarts from `local_seconds`.
    void SetNextRewardTime(int64_t local_seconds);

private:
    // Remaining seconds of the timer; updates `rewardAvailable` and the label.
    int64_t RefreshTimer();
    void ReportGoal(int goal);

    int64_t last_timer_update_ = INT64_MIN;  // the clock second the label was last set for
};

}  // namespace cb
