/*
 * Counts goal events into quest progress kept in the preference store and shows that progress as
 * list rows with go and claim controls. A goal event changes only the store; rows pick it up when
 * QuestWindow::_LoadItemsList next runs DataList::SetData, which hands each row its index and
 * makes it refresh. A claim travels the other way, from a row's button to the window above it,
 * which checks the store, sets the flag, shows the reward and reloads the list.
 * QuestManager::Awake must run before rows are filled, because rows and window reach the quests
 * through QuestManager::instance.
 */
#include "menus/quests.h"

#include <algorithm>
#include <string>

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "menus/daily_rewards.h"
#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {

std::string_view QuestGoalName(QuestGoals goal) {
    switch (goal) {
        case QuestGoals::COMPLETE_MISSION: return "COMPLETE_MISSION";
        case QuestGoals::DESTROY_ENEMY: return "DESTROY_ENEMY";
        case QuestGoals::UPGRADE_HERO: return "UPGRADE_HERO";
        case QuestGoals::COLLECT_DAILY_REWARDS: return "COLLECT_DAILY_REWARDS";
    }
    // Reached when a number outside the enum was cast to QuestGoals.
    return "UNKNOWN_GOAL";
}

void PlayResultClip(SceneObject* panel) {
    if (!panel) return;
    if (Animator* animator = panel->GetComponent<Animator>()) animator->Play("clip");
}

// --- QuestManager ------------------------------------------------------------------------------

Ref<QuestManager> QuestManager::instance;

void QuestManager::Awake() {
    instance = this;
    for (size_t i = 0; i < quests.size(); ++i) {
        // A mismatch only warns. The index is both the store key and the position QuestAt looks
        // up, so two entries with the same index also share one count, one claimed flag and one
        // row.
        if (quests[i].index != static_cast<int>(i))
            Warn(log(), "QuestManager: quest ", i, " carries the index ", quests[i].index,
                 "; its row will show quest ", quests[i].index);
        if (quests[i].maxValue < 1)
            Warn(log(), "QuestManager: quest ", i, " has the maximum ", quests[i].maxValue,
                 "; it can never be completed");
    }
}

int QuestManager::GetQuestValue(int index) const { return prefs().GetInt(keys::QuestValue(index), 0); }

// Stores the value as given; the limit to maxValue is applied in OnAchieveQuestGoal, not here.
void QuestManager::SetQuestValue(int index, int value) {
    prefs().SetInt(keys::QuestValue(index), value);
}

bool QuestManager::IsQuestClaimed(int index) const {
    return prefs().GetInt(keys::QuestClaimed(index), 0) == 1;
}

void QuestManager::ClaimQuest(int index, bool isTrue) {
    prefs().SetInt(keys::QuestClaimed(index), isTrue ? 1 : 0);
}

void QuestManager::OnAchieveQuestGoal(QuestGoals goal) {
    // The number may come straight from a script call, so it is checked before use. A goal added
    // to the enum is refused here until kQuestGoalCount grows with it.
    CB_FAIL_COND_MSG(static_cast<int>(goal) < 0 || static_cast<int>(goal) >= kQuestGoalCount,
                     log(), "QuestManager: no quest goal ", static_cast<int>(goal));
    for (const Quest& quest : quests) {
        if (quest.goal != goal) continue;
        // With maxValue 3, a stored 2 becomes 3 and a stored 3 stays 3. The inner max keeps the
        // upper bound from falling below 0, since std::clamp is undefined when its bounds are
        // reversed.
        const int value = std::clamp(GetQuestValue(quest.index) + 1, 0, std::max(quest.maxValue, 0));
        SetQuestValue(quest.index, value);
    }
}

void QuestManager::ResetAllDailyQuests() {
    for (const Quest& quest : quests) {
        SetQuestValue(quest.index, 0);
        ClaimQuest(quest.index, false);
    }
}

const Quest* QuestManager::QuestAt(int index, std::string_view who) const {
    CB_FAIL_COND_V_MSG(index < 0 || index >= static_cast<int>(quests.size()), nullptr, log(), who,
                       ": no quest ", index, " in a list of ", quests.size());
    // Points into `quests`, so it is valid only until that vector changes; QuestItem keeps a copy
    // instead.
    return &quests[static_cast<size_t>(index)];
}

// --- ProgressBar ---------------------------------------------------------------------------------

void ProgressBar::Update() {
    Slider* bar = slider.get();
    if (!bar) return;
    const float value = bar->value();
    if (value == _currentVal) return;
    // Moves by a share of the remaining distance: a 0.02 s frame covers 0.2 of it, so from 0
    // towards 0.66 the first step reaches 0.132. The clamp makes frames of 0.1 s or longer land on
    // the target instead of overshooting.
    bar->SetValueWithoutNotify(value + (_currentVal - value) *
                                           std::clamp(time().deltaTime * 10, 0.f, 1.f));
}

void ProgressBar::SetProgress(int val) {
    // Takes a percentage and sets only the target; Update moves the slider there over later
    // frames, while the text changes at once.
    _currentVal = static_cast<float>(val) / 100.f;
    if (progressText) SetText(progressText, std::to_string(val) + (showPercentage ? "%" : ""));
}

void ProgressBar::SetMaxValue(int maxValue) {
    _maxVal = maxValue;
    if (Slider* bar = slider.get()) bar->SetMaxValue(static_cast<float>(maxValue));
    SetProgress(0);
}

// --- the list view ---------------------------------------------------------------------------------

void UIBehaviour::Awake() {
    if (auto* widget = gameObject().GetComponent<Widget>()) rect_ = widget->ScreenRect();
}

void DataList::Clear() {
    // Rows are hidden but stay in the map, so SetData can reuse them.
    for (auto& [index, row] : rows_) Show(row.get(), false);
}

void DataList::SetData(const std::vector<UIBehaviourOptions>& options, const Prefab& rowTemplate) {
    // Kept as a copy because FitContent reads the options a frame later, when the caller's vector
    // may be gone.
    options_ = options;
    for (const UIBehaviourOptions& option : options_) {
        UIBehaviour* row = RowAt(option.index);
        if (!row) {
            CB_FAIL_COND_MSG(!rowTemplate, log(), "DataList: no row template for row ",
                             option.index);
            SceneObject* made = world().Instantiate(rowTemplate, {}, {}, &gameObject());
            row = made ? made->GetComponentInChildren<UIBehaviour>(true) : nullptr;
            CB_FAIL_COND_MSG(!row, log(), "DataList: the row template \"", rowTemplate.name,
                             "\" has no row behaviour");
            made->SetName(rowTemplate.name + std::to_string(option.index));
            rows_[option.index] = row;
        }
        row->SetData(option);
        Show(row, true);
    }
    // An inactive list gets no fit from this call: its rows are filled, but their places and the
    // content height stay as they were.
    if (gameObject().activeInHierarchy()) StartRoutine(FitContent(), "FitContent");
}

UIBehaviour* DataList::RowAt(int index) const {
    auto it = rows_.find(index);
    return it == rows_.end() ? nullptr : it->second.get();
}

Routine DataList::FitContent() {
    co_await NextFrame();
    // Rows stand top down in option order; the list grows to hold them all.
    float top = 0;
    for (const UIBehaviourOptions& option : options_) {
        UIBehaviour* row = RowAt(option.index);
        if (!row) continue;
        if (auto* widget = row->gameObject().GetComponent<Widget>()) {
            // Anchor and pivot both sit at the top centre, so the offset runs from the list's top
            // edge to the row's. With a rowHeight of 150, three rows stand at 0, -150 and -300,
            // and `top` ends at 450.
            widget->anchor = {0.5f, 1};
            widget->pivot = {0.5f, 1};
            widget->anchoredPosition = {0, -top};
        }
        top += rowHeight;
    }
    // The height only grows; a shorter list later keeps the larger size.
    if (auto* widget = gameObject().GetComponent<Widget>()) widget->size.y = std::max(widget->size.y, top);
}

// --- QuestItem ------------------------------------------------------------------------------------

void QuestItem::SetData(const UIBehaviourOptions& options) {
    UIBehaviour::SetData(options);
    // Emptied first, so a failed lookup leaves the row without a quest and its claim button does
    // nothing, rather than acting on the quest shown before.
    _quest.reset();
    QuestManager* quests = QuestManager::instance.get();
    CB_FAIL_COND_MSG(!quests, log(), "QuestItem: no QuestManager for row ", options.index);
    if (const Quest* quest = quests->QuestAt(options.index, "QuestItem")) _quest = *quest;
    _Refresh();
}

void QuestItem::OnClickGoButton() {
    if (auto* window = gameObject().GetComponentInParent<QuestWindow>()) window->GoQuest(*this);
}

void QuestItem::OnClickClaimButton() {
    if (auto* window = gameObject().GetComponentInParent<QuestWindow>()) window->ClaimQuest(*this);
}

void QuestItem::_Refresh() {
    QuestManager* quests = QuestManager::instance.get();
    if (!_quest || !quests) return;
    const Quest& quest = *_quest;
    SetText(DescriptionText, quest.description);
    if (RewardIcon && RewardCountText) {
        RewardIcon->sprite = quest.rewards.icon;
        SetText(RewardCountText, std::to_string(quest.rewards.count));
    }
    const int value = quests->GetQuestValue(quest.index);
    const int target = quest.maxValue;
    if (ProgressText && ProgressBar) {
        SetText(ProgressText, std::to_string(value) + "/" + std::to_string(target));
        // A quest without a positive maximum has no share done (rather than a division by 0).
        const int percent =
            target > 0 ? static_cast<int>(static_cast<float>(value) * 100.f / target) : 0;
        // The percentage is cut to a whole number: 2 of 3 gives 66, a slider target of 0.66.
        ProgressBar->SetProgress(percent);
    }
    if (GoButton && ClaimButton) {
        Show(GoButton, value != target);
        Show(ClaimButton, value >= target);
    }
    // Must follow the go and claim choice above: the closing loop keeps the state just set for
    // each control and only turns it off when the quest is claimed.
    const bool claimed = quests->IsQuestClaimed(quest.index);
    if (ProgressBar) Show(ProgressBar.get(), !claimed);
    Show(ClaimedLabel, claimed);
    if (Image* bg = BG.get()) bg->color = claimed ? ClaimedColor : kPlainColor;
    // A claimed quest has no controls, even a row that has only one of them.
    for (const Ref<SceneObject>& control : {GoButton, ClaimButton})
        if (SceneObject* o = control.get()) o->SetActive(o->activeSelf() && !claimed);
}

// --- QuestWindow -----------------------------------------------------------------------------------

Ref<QuestWindow> QuestWindow::instance;

void QuestWindow::Awake() {
    instance = this;
    Hide(RewardClaimingPanel);
}

// RewardDisplay hides the panel only after its wait, which a window closed early never reaches;
// without this the panel would still be up on reopening.
void QuestWindow::OnDisable() { Hide(RewardClaimingPanel); }

void QuestWindow::_LoadItemsList() {
    cb::DataList* list = DataList.get();
    if (!list) return;
    QuestManager* quests = QuestManager::instance.get();
    CB_FAIL_COND_MSG(!quests, log(),
                     "QuestManager.instance is NULL. Did you add QuestManager to the scene?");
    // Hiding all rows first keeps a row whose quest has left the list from staying visible;
    // SetData shows the others again.
    list->Clear();
    std::vector<UIBehaviourOptions> options;
    options.reserve(quests->quests.size());
    for (const Quest& quest : quests->quests) options.push_back({.index = quest.index});
    list->SetData(options, QuestItemTemplate);
}

void QuestWindow::GoQuest(QuestItem& item) {
    if (const Quest* quest = item.GetQuest()) log().Info(QuestGoalName(quest->goal));
    log().Info("You can add your own logic here!");
}

void QuestWindow::ClaimQuest(QuestItem& item) {
    const Quest* quest = item.GetQuest();
    if (!quest) return;
    QuestManager* quests = QuestManager::instance.get();
    CB_FAIL_COND_MSG(!quests, log(),
                     "QuestManager.instance is NULL. Did you add QuestManager to the scene?");
    // Only a finished, unclaimed quest can be claimed; its controls say so, but a scripted
    // or stale press must not show a reward twice.
    CB_FAIL_COND_MSG(quests->GetQuestValue(quest->index) < quest->maxValue ||
                         quests->IsQuestClaimed(quest->index),
                     log(), "QuestWindow: quest ", quest->index, " cannot be claimed now");
    // The flag is set before the reload, so the rebuilt row reads as claimed and a second press
    // fails the check above.
    quests->ClaimQuest(quest->index, true);
    // `quest` points into the row's own copy, which the reload below replaces, so it must not be
    // used after that call.
    StartRoutine(RewardDisplay(quest->rewards), "RewardDisplay");
    _LoadItemsList();
}

// Takes the reward by value because the routine outlives both the caller and the row's copy of the
// quest.
Routine QuestWindow::RewardDisplay(RewardItem reward) {
    if (SceneObject* panel = RewardClaimingPanel.get()) {
        panel->SetActive(true);
        if (Image* icon = RewardClaimingIcon.get()) icon->sprite = reward.icon;
        SetText(RewardClaimingCount, "x" + std::to_string(reward.count));
        PlayResultClip(panel);
    }
    co_await WaitSeconds(kRewardSeconds);
    Hide(RewardClaimingPanel);
    log().Info("Reward claimed. You can do your own logic here!");
}

void QuestWindow::Close() {
    // Closing goes through the hub; with no live hub the window stays open.
    if (Main* hub = Main::instance.get()) hub->ShowQuestWindow(false);
}

}  // namespace cb
