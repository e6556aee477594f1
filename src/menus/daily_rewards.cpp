/*
 * Runs the daily rewards rows, their window and the hub that switches between the menu's windows.
 * Two stored times are at work: the sign-up time decides which days are reached, and the
 * next-reward time drives the hub's countdown. ApplyValues passes each reward to its row, the rows
 * settle which one is selected through the shared `selectedItem`, and the claim button acts on
 * that row. A claim marks the day, pays the cash, restarts the countdown and redraws the rows, and
 * the window closes itself once the result has been shown.
 */
#include "menus/daily_rewards.h"

#include <climits>
#include <optional>
#include <string>

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "menus/date_time_text.h"
#include "menus/quests.h"
#include "menus/sound_controller.h"
#include "menus/spin_wheel.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// Seconds on the device's local clock. The stored times use the same scale, because they are
// subtracted from this value directly.
int64_t LocalNow(const GameBehaviour& b) { return b.world().device().LocalNow(); }

// The stored time under `key`, or empty when it is missing. A value that does not parse is
// treated as missing: warned about, so the player hears why the clock started over.
std::optional<int64_t> ReadStoredTime(const GameBehaviour& b, const char* key) {
    PrefStore& prefs = b.prefs();
    if (!prefs.HasKey(key)) return std::nullopt;
    const std::string text = prefs.GetString(key);
    // Empty text counts as missing too, but without the warning.
    if (text.empty()) return std::nullopt;
    if (auto t = ParseStoredDateTime(text)) return t;
    Warn(b.log(), "Daily rewards: the stored ", key, " \"", text,
         "\" is not a date and time (MM/dd/yyyy HH:mm:ss); it starts again from now");
    return std::nullopt;
}

void WriteStoredTime(PrefStore& prefs, const char* key, int64_t local_seconds) {
    // The text must stay in the form ParseStoredDateTime reads, or the next read would treat the
    // time as missing.
    prefs.SetString(key, FormatStoredDateTime(local_seconds));
}

// One of the hub's windows shown (and refreshed) or hidden (the hub's menu back in view).
template <class Window, class Refresh>
void ShowHubWindow(Main& hub, Window* window, int show, Refresh refresh) {
    // An unset window ends the call here, so the main menu is not brought back either.
    if (!window) return;
    // Hiding a window also shows the main menu. A caller that switches from one window to another
    // must therefore hide the menu after its last hide.
    Show(window, show != 0);
    if (show)
        refresh(*window);
    else
        hub.ShowMainMenu(true);
}

}  // namespace

// --- DailyRewardItem ---------------------------------------------------------------------------

Ref<DailyRewardItem> DailyRewardItem::selectedItem;

void DailyRewardItem::SetData(const RewardData& reward) {
    if (Image* icon = Icon.get()) icon->sprite = reward.icon;
    SetText(CountText, std::to_string(reward.count));
    day = reward.day;

    cb::DailyRewardsWindow* window = nullptr;
    // The hub's window comes first; a row used without a hub falls back to the window it sits
    // under.
    if (Main* hub = Main::instance.get()) window = hub->DailyRewardsWindow.get();
    if (!window) window = gameObject().GetComponentInParent<cb::DailyRewardsWindow>();
    CB_FAIL_COND_MSG(!window, log(), "DailyRewardItem: no daily rewards window for day ", day);
    // This call can write to the store: it records the sign-up time when none is readable.
    const bool reached = window->GetDaysSinceSignUp() >= day;
    const bool claimed = window->IsDailyRewardClaimed(day);

    Show(GreenPanel, reached);
    Show(Glow, !claimed && selectedItem.get() == this);
    if (Image* panel = DayPanel.get()) panel->color = reached && !claimed ? kReachedColor : kPlainColor;
    Show(TickMark, claimed);
    // Rows are filled in list order and each reached, unclaimed one takes the selection, so the
    // last such row keeps it. With days 2 and 3 both open, row 2 is selected first and row 3 then
    // replaces it; once day 3 is claimed, the next pass leaves row 2 selected.
    if (reached && !claimed) SetSelected(true);
}

void DailyRewardItem::SetSelected(bool isTrue) {
    DailyRewardItem* previous = selectedItem.get();
    // The nested call goes one level deep, because there `previous` is the row itself. It only
    // turns the glow off; `selectedItem` changes when a row is selected, not when one is
    // deselected.
    if (previous && previous != this) previous->SetSelected(false);
    Show(Glow, isTrue);
    if (isTrue) selectedItem = this;
}

// --- DailyRewardsWindow ------------------------------------------------------------------------

void DailyRewardsWindow::Awake() { HideResult(); }

void DailyRewardsWindow::ApplyValues() {
    if (rewardItemComponents.size() != rewards.size())
        Warn(log(), "DailyRewardsWindow: ", rewards.size(), " rewards but ",
             rewardItemComponents.size(), " rows; only the days with both are shown");
    // Rewards and rows are paired by position, and the loop stops at the end of the shorter list.
    for (size_t k = 0; k < rewards.size() && k < rewardItemComponents.size(); ++k)
        if (DailyRewardItem* row = rewardItemComponents[k].get()) row->SetData(rewards[k]);
    // Must come after the loop, since filling the rows can change which one is selected.
    RefreshClaimButton();
}

int DailyRewardsWindow::GetDaysSinceSignUp() {
    // Read once, so that a first call stores and subtracts the same moment and returns day 1.
    const int64_t now = LocalNow(*this);
    std::optional<int64_t> signUp = ReadStoredTime(*this, keys::sign_up_time);
    if (signUp && *signUp > now) {
        // Only a clock moved back gets here. The stored time stays: starting over from now
        // would hand out a later day early once the clock is right again.
        Warn(log(), "Daily rewards: the sign-up time lies in the future (was the clock moved "
                    "back?); no day is reached until the clock passes it");
    }
    if (!signUp) {
        WriteStoredTime(prefs(), keys::sign_up_time, now);
        signUp = now;
    }
    // Whole days, truncated toward zero as the division does, plus 1.
    return static_cast<int>((now - *signUp) / kSecondsPerDay) + 1;
}

bool DailyRewardsWindow::IsDailyRewardClaimed(int day) const {
    return prefs().GetInt(keys::RewardClaimed(day), 0) == 1;
}

// Only records the claim and reports it to the quests. It neither checks the day nor pays, which
// OnClickClaimButton does around it. Without a quest manager the day still counts as claimed.
void DailyRewardsWindow::ClaimDailyReward(int day) {
    prefs().SetInt(keys::RewardClaimed(day), 1);
    if (QuestManager* quests = QuestManager::instance.get())
        quests->OnAchieveQuestGoal(QuestGoals::COLLECT_DAILY_REWARDS);
    else
        Warn(log(), "QuestManager.instance is NULL. Did you add QuestManager to the scene?");
}

void DailyRewardsWindow::OnClickClaimButton() {
    DailyRewardItem* selected = DailyRewardItem::selectedItem.get();
    if (!selected) return;
    const int day = selected->GetDay();
    // A day already claimed returns quietly, so pressing again pays nothing more.
    if (IsDailyRewardClaimed(day)) return;
    // The row's day may be one the list has no entry for (content out of day order), and a
    // day not reached yet must wait: either way nothing is claimed or paid.
    CB_FAIL_COND_MSG(day < 1 || day > static_cast<int>(rewards.size()), log(),
                     "DailyRewardsWindow: no reward entry for day ", day, "; nothing claimed");
    CB_FAIL_COND_MSG(!IsDailyRewardReadyToCollect(day), log(), "DailyRewardsWindow: day ", day,
                     " is not reached yet; nothing claimed");
    // Day n is paid from position n - 1, so day 3 reads rewards[2]; the list has to be in day
    // order starting at day 1.
    const RewardData& reward = rewards[static_cast<size_t>(day - 1)];
    // The day is marked before the payment, so it stays claimed even when the grant is refused.
    ClaimDailyReward(day);
    if (!GrantCash(prefs(), reward.count))
        Warn(log(), "DailyRewardsWindow: day ", day, " has a negative count; no cash granted");
    ShowResult(day - 1);
    if (Main* hub = Main::instance.get()) {
        // Also clears the once-a-second guard, so the label update below takes effect even within
        // the same second.
        hub->SetNextRewardTime(LocalNow(*this) + kSecondsPerDay);
        hub->rewardAvailable = false;
        hub->UpdateRewardTimerText();
    } else {
        // The timer is stored all the same, so the claim restarts it for the next visit.
        WriteStoredTime(prefs(), keys::next_reward_time, LocalNow(*this) + kSecondsPerDay);
    }
    // Redraws the claimed row with its tick, lets another open day take the selection and sets the
    // claim button to match.
    ApplyValues();
}

void DailyRewardsWindow::ShowResult(int resultIndex) {
    StartRoutine(ResultDisplay(resultIndex), "ResultDisplay");
    if (SoundController* sound = SoundController::instance.get())
        sound->PlaySoundEffect("collection", false, 1);
}

// The wait and the closing steps run even without a result panel, so a claim ends with the window
// closed either way.
Routine DailyRewardsWindow::ResultDisplay(int resultIndex) {
    if (SceneObject* panel = ResultPanel.get()) {
        panel->SetActive(true);
        // An index without a reward still shows the panel, with whatever icon and count it last
        // held.
        if (resultIndex >= 0 && resultIndex < static_cast<int>(rewards.size())) {
            const RewardData& reward = rewards[static_cast<size_t>(resultIndex)];
            if (Image* icon = ResultIcon.get()) icon->sprite = reward.icon;
            SetText(ResultCount, "x" + std::to_string(reward.count));
        }
        PlayResultClip(panel);
    }
    co_await WaitSeconds(kResultSeconds);
    HideResult();
    // Goes through the hub, so the main menu comes back as the window closes.
    Close();
}

void DailyRewardsWindow::HideResult() { Hide(ResultPanel); }

void DailyRewardsWindow::RefreshClaimButton() {
    Button* button = ClaimButton.get();
    if (!button) return;
    DailyRewardItem* selected = DailyRewardItem::selectedItem.get();
    // Uses the same ready and claimed tests as OnClickClaimButton, so the button is enabled only
    // when a press would pass them.
    button->interactable = selected && IsDailyRewardReadyToCollect(selected->GetDay()) &&
                           !IsDailyRewardClaimed(selected->GetDay());
}

void DailyRewardsWindow::Close() {
    if (Main* hub = Main::instance.get()) hub->ShowDailyRewardsWindow(false);
}

// Hides the window alone; unlike Close, it does not bring the main menu back.
void DailyRewardsWindow::offpanel() {
    if (Main* hub = Main::instance.get()) Show(hub->DailyRewardsWindow.get(), false);
}

// --- Main ----------------------------------------------------------------------------------------

Ref<Main> Main::instance;

void Main::Awake() {
    instance = this;
    const int64_t now = LocalNow(*this);
    if (std::optional<int64_t> next = ReadStoredTime(*this, keys::next_reward_time)) {
        nextRewardTime = *next;
        // Only warns: the stored time is kept and the countdown runs to it.
        if (nextRewardTime - now > kSecondsPerDay)
            Warn(log(), "Daily rewards: the next reward is more than 24 hours away (was the "
                        "clock moved back?)");
    } else {
        // With no readable time the first reward is due at once, so the countdown starts at zero.
        rewardAvailable = true;
        nextRewardTime = now;
        WriteStoredTime(prefs(), keys::next_reward_time, now);
    }
    // Checks only that the key exists; text that cannot be parsed is replaced later by
    // GetDaysSinceSignUp.
    if (!prefs().HasKey(keys::sign_up_time)) WriteStoredTime(prefs(), keys::sign_up_time, now);
    // Starts with the window hidden and, when that window is set, the main menu shown.
    ShowDailyRewardsWindow(false);
}

// Recomputes availability from the clock and returns the seconds left, which go negative once the
// time has passed. With 90 seconds left the label counts down; at exactly 0 the reward is
// available.
int64_t Main::RefreshTimer() {
    const int64_t remaining = nextRewardTime - LocalNow(*this);
    rewardAvailable = remaining <= 0;
    SetText(rewardTimerText, rewardAvailable ? std::string(kRewardReady) : FormatTimerText(remaining));
    return remaining;
}

void Main::CheckAndShowDailyReward() {
    // Opens the window when the reward is due, but does not close one that is already open.
    if (RefreshTimer() <= 0) ShowDailyRewardsWindow(true);
}

void Main::UpdateRewardTimerText() {
    // The label changes once a second; the text is only rebuilt when it does.
    const int64_t now = LocalNow(*this);
    // Tests for a different second rather than a later one, so a clock set back also refreshes the
    // label.
    if (now == last_timer_update_) return;
    last_timer_update_ = now;
    RefreshTimer();
}

void Main::ShowMainMenu(int show) { Show(MainMenu, show != 0); }

void Main::ShowDailyRewardsWindow(int show) {
    ShowHubWindow(*this, DailyRewardsWindow.get(), show, [](cb::DailyRewardsWindow& w) { w.ApplyValues(); });
}

void Main::ShowQuestWindow(int show) {
    ShowHubWindow(*this, QuestWindow.get(), show, [](cb::QuestWindow& w) { w._LoadItemsList(); });
}

void Main::ShowSpinWheelWindow(int show) {
    ShowHubWindow(*this, SpinWheelWindow.get(), show, [](SpinWheelController& w) { w.ApplyValues(); });
}

void Main::OnClickDailyRewardsButton() {
    ShowDailyRewardsWindow(true);
    ShowQuestWindow(false);
    ShowSpinWheelWindow(false);
    // Has to come last: hiding the other two windows turns the main menu on again. The quest and
    // spin wheel handlers keep the same order.
    ShowMainMenu(false);
}

void Main::OnClickQuestButton() {
    ShowQuestWindow(true);
    ShowDailyRewardsWindow(false);
    ShowSpinWheelWindow(false);
    ShowMainMenu(false);
}

void Main::OnClickSpinwheelButton() {
    ShowQuestWindow(false);
    ShowDailyRewardsWindow(false);
    ShowSpinWheelWindow(true);
    ShowMainMenu(false);
}

void Main::OnClickCollectDailyRewards() {
    // Uses the flag as last set and does not read the clock, unlike CheckAndShowDailyReward.
    if (rewardAvailable)
        ShowDailyRewardsWindow(true);
    else
        log().Info("Reward not ready yet!");
}

void Main::OnClickNextButton() {
    // Inside Main the member of the same name hides the window type, hence the `cb::` prefix.
    cb::DailyRewardsWindow* window = DailyRewardsWindow.get();
    CB_FAIL_COND_MSG(!window, log(), "Main: no daily rewards window to move a day on");
    const int days = window->GetDaysSinceSignUp();
    // Moves the sign-up time back so that exactly one more day is reached: on day 3 it becomes 3
    // days ago, which counts as 3 + 1 = 4. Hours already passed in the current day are dropped,
    // and the countdown is not touched.
    WriteStoredTime(prefs(), keys::sign_up_time, LocalNow(*this) - days * kSecondsPerDay);
    window->ApplyValues();
}

void Main::ReportGoal(int goal) {
    QuestManager* quests = QuestManager::instance.get();
    CB_FAIL_COND_MSG(!quests, log(),
                     "QuestManager.instance is NULL. Did you add QuestManager to the scene?");
    // The number is cast without a range check, so callers must pass a QuestGoals value.
    quests->OnAchieveQuestGoal(static_cast<QuestGoals>(goal));
}

void Main::OnClickFinishMission() { ReportGoal(static_cast<int>(QuestGoals::COMPLETE_MISSION)); }
void Main::OnClickKillEnemy() { ReportGoal(static_cast<int>(QuestGoals::DESTROY_ENEMY)); }
void Main::OnClickUpgradeHero() { ReportGoal(static_cast<int>(QuestGoals::UPGRADE_HERO)); }

void Main::OnClickResetQuest() {
    QuestManager* quests = QuestManager::instance.get();
    CB_FAIL_COND_MSG(!quests, log(),
                     "QuestManager.instance is NULL. Did you add QuestManager to the scene?");
    quests->ResetAllDailyQuests();
}

void Main::OnClickResetDailyRewardsButton() {
    const int64_t now = LocalNow(*this);
    cb::DailyRewardsWindow* window = DailyRewardsWindow.get();
    // The days to clear come from the window's reward list, so without a window the claimed marks
    // stay while both times are still reset.
    if (window)
        for (const RewardData& reward : window->rewards) prefs().DeleteKey(keys::RewardClaimed(reward.day));
    WriteStoredTime(prefs(), keys::sign_up_time, now);
    SetNextRewardTime(now);
    rewardAvailable = true;
    UpdateRewardTimerText();
    // Comes after the keys and times are reset, so the rows are redrawn from the new state.
    if (window) window->ApplyValues();
}

// Keep changes to the next-reward time going through here, so that the field and the store stay
// equal.
void Main::SetNextRewardTime(int64_t local_seconds) {
    nextRewardTime = local_seconds;
    WriteStoredTime(prefs(), keys::next_reward_time, local_seconds);
    // No real clock reading matches this value, so the next UpdateRewardTimerText is sure to
    // rebuild the label.
    last_timer_update_ = INT64_MIN;
}

}  // namespace cb
