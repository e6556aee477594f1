// The rewards hub as built by the content: the invariants its behaviours rely on (a row per
// day in day order, quests numbered by position with positive maxima covering every goal, a
// label and a peg per wheel slot, the three named sounds), and the way in from the main menu
// and back.
#include "content/rewards_scene.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "content/content.h"
#include "content/menu_scene.h"
#include "menus/daily_rewards.h"
#include "menus/quests.h"
#include "menus/sound_controller.h"
#include "menus/spin_wheel.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

using namespace rewards_catalogue;

// Registers the content in a fresh World, loads a scene by name, and reads what was built through
// Main::instance and the other managers' instances, or by object path. Load must come first, as
// those instances are expected to be set once the scene stands. Buttons are pressed through their
// own component, so the scene's wiring is tested along with its objects.
class RewardsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock makes the run independent of the day it happens on; it is set before any
        // scene loads. The number is 20811 days of 86400 s plus 9 h of 3600 s, counted in UTC.
        world.device().SetWallClock(1798102800, 0);  // 2026-12-24 09:00:00
        RegisterContent(world);
    }
    // A failed ASSERT leaves this helper but not the test that called it, so tests still guard the
    // pointers they dereference after loading.
    void Load(const char* scene) {
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step();
    }
    // The path must name an object with a Button, which is dereferenced without a check. A click
    // the button does not accept fails here, with the path in the message.
    void Click(std::string_view path) {
        SceneObject* o = world.FindPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
        world.Step();
        world.Step();  // the requested load happens at the end of a frame
    }
    World world;
};

TEST_F(RewardsContentTest, TheHubHasItsWindowsDaysQuestsAndWheel) {
    Load(kRewardsSceneName);
    Main* hub = Main::instance.get();
    ASSERT_NE(hub, nullptr);
    // Guarded with ASSERT because the windows are dereferenced below; a null one would crash the
    // run instead of failing the test.
    ASSERT_TRUE(hub->DailyRewardsWindow && hub->QuestWindow && hub->SpinWheelWindow);
    ASSERT_TRUE(hub->MainMenu && hub->rewardTimerText);

    const DailyRewardsWindow& daily = *hub->DailyRewardsWindow;
    // Both sizes are asserted before the loop, which indexes the rewards and their rows with the
    // same k.
    ASSERT_EQ(daily.rewards.size(), static_cast<size_t>(kDayCount));
    ASSERT_EQ(daily.rewardItemComponents.size(), daily.rewards.size());
    for (int k = 0; k < kDayCount; ++k) {
        // Days count from one and positions from zero: the entry at 0 is day 1.
        EXPECT_EQ(daily.rewards[static_cast<size_t>(k)].day, k + 1);
        EXPECT_EQ(daily.rewards[static_cast<size_t>(k)].count, kDayCounts[k]);
        const DailyRewardItem* row = daily.rewardItemComponents[static_cast<size_t>(k)].get();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->Icon && row->CountText && row->DayPanel && row->GreenPanel && row->Glow &&
                    row->TickMark);
    }
    EXPECT_TRUE(daily.ClaimButton && daily.ResultPanel && daily.ResultCount);

    const QuestManager* quests = QuestManager::instance.get();
    ASSERT_NE(quests, nullptr);
    // The set drops repeated goals, so its size counts distinct ones. Several quests may share a
    // goal, but a goal without a quest leaves the set too small.
    std::set<QuestGoals> goals;
    for (size_t i = 0; i < quests->quests.size(); ++i) {
        // The quest window's rows are keyed by this index, as the next test checks, so a quest
        // moved in the list must be renumbered.
        EXPECT_EQ(quests->quests[i].index, static_cast<int>(i));
        EXPECT_GT(quests->quests[i].maxValue, 0);
        goals.insert(quests->quests[i].goal);
    }
    EXPECT_EQ(quests->quests.size(), static_cast<size_t>(kQuestCount));
    EXPECT_EQ(goals.size(), static_cast<size_t>(kQuestGoalCount));
    EXPECT_EQ(quests->quests[0].goal, QuestGoals::COLLECT_DAILY_REWARDS);
    EXPECT_EQ(quests->quests[0].maxValue, kDailyQuestMaximum);
    EXPECT_TRUE(hub->QuestWindow->QuestItemTemplate && hub->QuestWindow->DataList);

    const SpinWheelController& spin = *hub->SpinWheelWindow;
    ASSERT_EQ(spin.rewards.size(), static_cast<size_t>(kPrizeCount));
    ASSERT_EQ(spin.rewardItemComponents.size(), spin.rewards.size());
    ASSERT_TRUE(spin.Wheel && spin.SpinWheelArrowCollider && spin.ResultPanel);
    // One peg per wheel slot: adding a prize means adding its peg too.
    EXPECT_EQ(spin.SpinWheelArrowCollider->pegs.size(), spin.rewards.size());
    EXPECT_FALSE(spin.SpinWheelArrowCollider->enabled());
    EXPECT_FLOAT_EQ(spin.Curve.Evaluate(1), 1.f);
    ASSERT_NE(spin.SpinWheelArrowCollider->gameObject().GetComponent<Needle>(), nullptr);

    // Scripts find the result labels by the fields that hold them.
    const QuestWindow& questWindow = *hub->QuestWindow;
    // Icons and counts differ in type, so the table holds them as Component. Two names occur in
    // both the daily and the wheel window, hence the lookup through each window's fields and not
    // by name across the scene.
    const struct {
        const Component* label;
        const char* name;
    } named[] = {{daily.ResultIcon.get(), "ResultIcon"},
                 {daily.ResultCount.get(), "ResultCount"},
                 {questWindow.RewardClaimingIcon.get(), "RewardClaimingIcon"},
                 {questWindow.RewardClaimingCount.get(), "RewardClaimingCount"},
                 {spin.ResultIcon.get(), "ResultIcon"},
                 {spin.ResultCount.get(), "ResultCount"}};
    for (const auto& n : named) {
        ASSERT_NE(n.label, nullptr) << n.name;
        EXPECT_EQ(n.label->object()->name(), n.name);
    }

    const SoundController* sound = SoundController::instance.get();
    ASSERT_NE(sound, nullptr);
    // Sounds are looked up by plain strings, so a renamed sound would not show up at compile time.
    for (const char* name : {"collection", "spin_win", "spin_tuk"})
        EXPECT_NE(sound->GetSoundByName(name), nullptr) << name;
}

TEST_F(RewardsContentTest, TheQuestWindowBuildsARowPerQuestFromItsTemplate) {
    Load(kRewardsSceneName);
    Click("RewardsCanvas/MainMenu/QuestButton");
    const DataList& list = *Main::instance->QuestWindow->DataList;
    ASSERT_EQ(list.rows().size(), static_cast<size_t>(kQuestCount));
    for (const auto& [index, row] : list.rows()) {
        // The list keeps its rows under a more general type; the cast also proves that the
        // template carried a QuestItem.
        auto* item = dynamic_cast<QuestItem*>(row.get());
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->GetQuest(), nullptr);
        EXPECT_EQ(item->GetQuest()->index, index);
        // A new world has no quest progress, so each row offers the way to its goal and no claim.
        EXPECT_TRUE(item->GoButton->activeSelf());
        EXPECT_FALSE(item->ClaimButton->activeSelf());
    }
    // The titles start at one x, left-aligned, clear of the reward icon.
    std::vector<float> starts;
    for (const auto& [index, row] : list.rows()) {
        auto* item = dynamic_cast<QuestItem*>(row.get());
        const Text& title = *item->DescriptionText;
        const Rect t = title.ScreenRect(), icon = item->RewardIcon->ScreenRect();
        EXPECT_EQ(title.alignment, TextAnchor::MiddleLeft) << index;
        // Wants at least 20 units between icon and title: an icon at 100 that is 80 wide needs the
        // title at 200 or further right.
        EXPECT_GE(t.x, icon.x + icon.width + 20) << index << ": touches its icon";
        // Measured from the row's own background, so the comparison does not depend on where the
        // row itself stands.
        starts.push_back(t.x - item->BG->ScreenRect().x);
    }
    for (float x : starts) EXPECT_FLOAT_EQ(x, starts.front());
}

// The test controls read as a part of the hub: a band of two captioned groups, each control
// under its group's caption and inside the band.
TEST_F(RewardsContentTest, TheTestControlsStandInCaptionedGroups) {
    Load(kRewardsSceneName);
    SceneObject* band = world.FindPath("RewardsCanvas/MainMenu/TestControls");
    ASSERT_NE(band, nullptr);
    const Rect area = band->GetComponent<Widget>()->ScreenRect();
    // Touching edges count as inside: in a band from 0 to 100, a control at 60 may be 40 high but
    // not 41.
    auto inside = [](const Rect& in, const Rect& r) {
        return r.x >= in.x && r.y >= in.y && r.x + r.width <= in.x + in.width &&
               r.y + r.height <= in.y + in.height;
    };
    struct Group {
        const char* caption;
        const char* name;
        std::vector<const char*> controls;
    };
    const Group groups[] = {
        {"Try the daily rewards", "DailyControls", {"NextButton", "ResetDailyRewards"}},
        {"Try the quests", "QuestControls", {"FinishMission", "KillEnemy", "UpgradeHero", "ResetQuest"}},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.caption);
        // Caption and controls are both looked up from the band, not the controls from the
        // caption; the grouping is one of position.
        SceneObject* label = band->FindChild(g.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetComponent<Text>()->text, g.caption);
        const Rect head = label->GetComponent<Widget>()->ScreenRect();
        EXPECT_TRUE(inside(area, head));
        for (const char* name : g.controls) {
            SCOPED_TRACE(name);
            SceneObject* control = band->FindChild(name);
            ASSERT_NE(control, nullptr);
            ASSERT_NE(control->GetComponent<Button>(), nullptr);
            const Rect r = control->GetComponent<Widget>()->ScreenRect();
            EXPECT_TRUE(inside(area, r));
            // The caption's rectangle sets the width of its group: a control may not stick out on
            // either side of it.
            EXPECT_GE(r.x, head.x);
            EXPECT_LE(r.x + r.width, head.x + head.width);
            // Screen y grows upwards, so the control's top edge, y plus height, must not pass the
            // caption's bottom edge.
            EXPECT_LE(r.y + r.height, head.y) << "under its caption, not on it";
        }
    }
}

// Goes through both loads in one world. The first scene name is asserted, since the back button's
// path exists in the hub; the second click would otherwise fail for a misleading reason.
TEST_F(RewardsContentTest, TheMainMenuLeadsToTheHubAndBack) {
    Load(kMenuSceneName);
    Click("MenuCanvas/RewardsButton");
    ASSERT_EQ(world.activeScene()->name(), kRewardsSceneName);
    Click("RewardsCanvas/MainMenu/BackButton");
    EXPECT_EQ(world.activeScene()->name(), kMenuSceneName);
}

}  // namespace
}  // namespace cb
