#pragma once
// The rewards hub's quests: QuestManager holds the fixed quest list and keeps each quest's
// progress ("quest_value_<n>") and claimed flag ("quest_claimed_<n>") in the store; the quest
// window lists them as rows built from a template, with a progress text and bar, a "go"
// control while unfinished and a claim control once finished. Claiming marks the quest
// claimed and shows its reward for 3.3 s; the reward is display only.
//
// Goal events come from the daily rewards (COLLECT_DAILY_REWARDS on every claimed day) and
// from the hub's test controls.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/reward_item.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace cb {

enum class QuestGoals { COMPLETE_MISSION = 0, DESTROY_ENEMY = 1, UPGRADE_HERO = 2,
                        COLLECT_DAILY_REWARDS = 3 };
inline constexpr int kQuestGoalCount = 4;
// "COMPLETE_MISSION", ...; "UNKNOWN_GOAL" outside the list.
[[nodiscard]] std::string_view QuestGoalName(QuestGoals goal);

struct Quest {
    int index = 0;  // must equal the quest's position in the list
    QuestGoals goal = QuestGoals::COMPLETE_MISSION;
    int maxValue = 1;  // the count that completes it [Limit: >= 1]
    std::string description;
    RewardItem rewards;
};

class QuestManager : public GameBehaviour {
    CB_BEHAVIOUR(QuestManager)
    CB_OP_TABLE(QuestManager, CB_OP(ResetAllDailyQuests),
                CB_OP_AS("OnAchieveQuestGoal", OnAchieveQuestGoalNumber))
public:
    static Ref<QuestManager> instance;

    // --- content ---------------------------------------------------------------------------------
    std::vector<Quest> quests;

    void Awake() override;

    [[nodiscard]] int GetQuestValue(int index) const;
    void SetQuestValue(int index, int value);
    [[nodiscard]] bool IsQuestClaimed(int index) const;
    void ClaimQuest(int index, bool isTrue);
    // Every quest of that goal counts one up, never past its maxValue.
    void OnAchieveQuestGoal(QuestGoals goal);
    // The same for a goal by its number (0 COMPLETE_MISSION .. 3 COLLECT_DAILY_REWARDS), as a
    // script calls it; another number warns.
    void OnAchieveQuestGoalNumber(int goal) { OnAchieveQuestGoal(static_cast<QuestGoals>(goal)); }
    void ResetAllDailyQuests();
    // Entry `index` of `quests`, or null after a warning naming `who`.
    [[nodiscard]] const Quest* QuestAt(int index, std::string_view who) const;
};

// A bar that glides to its target: SetProgress(66) moves the slider towards 0.66.
class ProgressBar : public GameBehaviour {
    CB_BEHAVIOUR(ProgressBar)
public:
    // --- scene references ------------------------------------------------------------------------
    Ref<Slider> slider;    // range 0..1
    Ref<Image> filler;     // drawn by the slider's fill; not used here
    Ref<Text> progressText;  // optional
    bool showPercentage = false;

    // --- state -----------------------------------------------------------------------------------
    int _maxVal = 0;
    float _currentVal = 0;  // the slider's target, 0..1

    void Update() override;
    void SetProgress(int val);
    void SetMaxValue(int maxValue);
};

// What the list view hands a row.
struct UIBehaviourOptions {
    int index = 0;
    std::string itemId;
};

// The row base class of the list view.
class UIBehaviour : public GameBehaviour {
public:
    void Awake() override;
    virtual void SetData(const UIBehaviourOptions& options) { options_ = options; }
    [[nodiscard]] const std::string& GetItemId() const { return options_.itemId; }
    [[nodiscard]] const UIBehaviourOptions& options() const { return options_; }
    [[nodiscard]] const Rect& cachedRect() const { return rect_; }

protected:
    UIBehaviourOptions options_;
    Rect rect_{};  // the row's rectangle when it was created
};

// The list view: rows by option index, made from a template as children of the list, laid
// out top down.
class DataList : public GameBehaviour {
    CB_BEHAVIOUR(DataList)
public:
    float rowHeight = 150;  // reference-canvas units between row tops

    // Hides every row it holds.
    void Clear();
    // Shows one row per option in order, reusing the row of that index or making one from
    // `rowTemplate` (which must build an object with a UIBehaviour); the content height is
    // re-fitted one frame later.
    void SetData(const std::vector<UIBehaviourOptions>& options, const Prefab& rowTemplate);
    [[nodiscard]] UIBehaviour* RowAt(int index) const;
    [[nodiscard]] const std::map<int, Ref<UIBehaviour>>& rows() const { return rows_; }

private:
    Routine FitContent();
    std::vector<UIBehaviourOptions> options_;
    std::map<int, Ref<UIBehaviour>> rows_;
};

class QuestItem : public UIBehaviour {
    CB_BEHAVIOUR(QuestItem)
    CB_OPS(QuestItem, OnClickGoButton, OnClickClaimButton)
public:
    static constexpr Color kPlainColor{1, 1, 1, 1};

    // --- scene references ------------------------------------------------------------------------
    Ref<Image> BG;
    Color ClaimedColor{0.55f, 0.55f, 0.55f, 1};
    Ref<SceneObject> ClaimedLabel;
    Ref<SceneObject> GoButton;
    Ref<SceneObject> ClaimButton;
    Ref<Text> DescriptionText;
    Ref<Text> ProgressText;
    Ref<Text> RewardCountText;
    Ref<Image> RewardIcon;
    Ref<cb::ProgressBar> ProgressBar;

    // --- state -----------------------------------------------------------------------------------
    std::optional<Quest> _quest;  // a copy of the entry shown; empty when none

    void SetData(const UIBehaviourOptions& options) override;
    void OnClickGoButton();
    void OnClickClaimButton();
    [[nodiscard]] const Quest* GetQuest() const { return _quest ? &*_quest : nullptr; }
    void _Refresh();
};

class QuestWindow : public GameBehaviour {
    CB_BEHAVIOUR(QuestWindow)
    CB_OPS(QuestWindow, Init, Refresh, _LoadItemsList, Close)
public:
    static Ref<QuestWindow> instance;
    static constexpr float kRewardSeconds = 3.3f;  // scaled

    // --- scene references ------------------------------------------------------------------------
    Prefab QuestItemTemplate;  // builds one row (an object with a QuestItem)
    Ref<cb::DataList> DataList;
    Ref<SceneObject> RewardClaimingPanel;  // may carry an Animator with a state "clip"
    Ref<Image> RewardClaimingIcon;
    Ref<Text> RewardClaimingCount;

    void Awake() override;
    // Closing the window ends the reward display early; its panel goes with the window.
    void OnDisable() override;

    void Init() { _LoadItemsList(); }
    void Refresh() { _LoadItemsList(); }
    void _LoadItemsList();
    void GoQuest(QuestItem& item);
    void ClaimQuest(QuestItem& item);
    void Close();

private:
    Routine RewardDisplay(RewardItem reward);
};

// Plays the state "clip" of the object's animation state machine, when it has one.
void PlayResultClip(SceneObject* panel);

}  // namespace cb
