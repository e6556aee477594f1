// The quest store and window: progress clamped at the maximum, rows built from the template,
// the progress text and bar, the go and claim controls, the claimed look and the reward panel.
#include "menus/quests.h"

#include <gtest/gtest.h>

#include "rewards_hub_fixture.h"

namespace cb::test {
namespace {

// The base fixture supplies the world, the hub, the quest store and the quest window. Each test
// calls Build first, then adjusts the quests, and opens the window last so that the rows are made
// from the adjusted data.
class QuestsTest : public RewardsHubTest {
protected:
    void OpenQuests() {
        hub->OnClickQuestButton();
        world.Step();  // the list fits its rows a frame later
    }
    // Finds a row by its quest's index, which is not necessarily its position in the list. Call it
    // again after a refresh instead of relying on an older reference.
    QuestItem& QuestRow(int index) {
        auto* row = dynamic_cast<QuestItem*>(questWindow->DataList->RowAt(index));
        EXPECT_NE(row, nullptr);
        return *row;
    }
    int Children() {
        // Counts the objects under the list and not its records, so rows left behind or made twice
        // would show up.
        return static_cast<int>(questWindow->DataList->gameObject().children().size());
    }
};

TEST_F(QuestsTest, FiveDailyClaimsAdvanceAQuestOfMaximumThreeToThree) {
    Build();
    // Four days on from the start makes days 1 to 5 claimable together.
    AdvanceClock(4 * kSecondsPerDay);
    hub->OnClickDailyRewardsButton();
    for (int i = 0; i < 5; ++i) daily->OnClickClaimButton();
    // Proves that all five claims really happened; otherwise a value of 3 could come from three
    // claims and say nothing about the clamp.
    for (int day = 1; day <= 5; ++day) ASSERT_TRUE(daily->IsDailyRewardClaimed(day)) << day;
    EXPECT_EQ(quests->GetQuestValue(0), 3);
    EXPECT_EQ(quests->GetQuestValue(1), 0);  // other goals are not counted
}

TEST_F(QuestsTest, TheTestControlsReportTheirGoals) {
    Build();
    hub->OnClickFinishMission();
    hub->OnClickKillEnemy();
    // Two kills reach 2, below that quest's maximum, while two upgrades below stop at 1, so
    // counting and clamping are both covered.
    hub->OnClickKillEnemy();
    hub->OnClickUpgradeHero();
    hub->OnClickUpgradeHero();
    EXPECT_EQ(quests->GetQuestValue(0), 0);
    EXPECT_EQ(quests->GetQuestValue(1), 1);
    EXPECT_EQ(quests->GetQuestValue(2), 2);
    EXPECT_EQ(quests->GetQuestValue(3), 1);  // maximum 1

    // Gives the reset a claimed flag to clear as well as progress values.
    quests->ClaimQuest(3, true);
    hub->OnClickResetQuest();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quests->GetQuestValue(i), 0) << i;
        EXPECT_FALSE(quests->IsQuestClaimed(i)) << i;
    }
}

TEST_F(QuestsTest, ScriptsReportAGoalByItsNumber) {
    Build();
    // Goal numbers are not quest indexes: goal 3 advances quest 0 and goal 1 advances quest 2.
    EXPECT_TRUE(quests->CallOp("OnAchieveQuestGoal", 3));
    EXPECT_TRUE(quests->CallOp("OnAchieveQuestGoal", 1));
    EXPECT_EQ(quests->GetQuestValue(0), 1);  // COLLECT_DAILY_REWARDS
    EXPECT_EQ(quests->GetQuestValue(2), 1);  // DESTROY_ENEMY
    // An unknown number warns and leaves all four values as they were, which the loop below
    // confirms.
    quests->CallOp("OnAchieveQuestGoal", 7);
    EXPECT_TRUE(WarnedAbout("QuestManager: no quest goal 7"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(quests->GetQuestValue(i), i == 0 || i == 2 ? 1 : 0) << i;
}

TEST_F(QuestsTest, ARowOfTwoOfThreeShowsItsProgressAndTheGoControl) {
    Build();
    quests->SetQuestValue(1, 2);
    OpenQuests();
    ASSERT_EQ(Children(), 4);
    QuestItem& row = QuestRow(1);
    EXPECT_EQ(row.DescriptionText->text, "Finish 3 missions");
    EXPECT_EQ(row.ProgressText->text, "2/3");
    // Two of three becomes 0.66, cut to whole percent and not rounded to 0.67.
    EXPECT_FLOAT_EQ(row.ProgressBar->_currentVal, 0.66f);
    EXPECT_TRUE(Active(row.GoButton));
    EXPECT_FALSE(Active(row.ClaimButton));
    EXPECT_FALSE(Active(row.ClaimedLabel));
    EXPECT_EQ(row.BG->color, QuestItem::kPlainColor);
    EXPECT_EQ(row.RewardCountText->text, "10");

    // The bar glides to its target.
    Slider& bar = *row.ProgressBar->slider;
    // _currentVal holds the target at once, while the slider lags behind and arrives within the
    // next second.
    EXPECT_LT(bar.value(), 0.66f);
    world.RunFor(1.f);
    EXPECT_NEAR(bar.value(), 0.66f, 0.001f);
}

TEST_F(QuestsTest, ClaimingAFinishedQuestShowsTheClaimedLookAndTheRewardForThreePointThreeSeconds) {
    Build();
    // Three missions reach the maximum of 3, which is what swaps the go control for the claim
    // control.
    for (int i = 0; i < 3; ++i) hub->OnClickFinishMission();
    OpenQuests();
    EXPECT_FALSE(Active(QuestRow(1).GoButton));
    EXPECT_TRUE(Active(QuestRow(1).ClaimButton));
    EXPECT_EQ(QuestRow(1).ProgressText->text, "3/3");

    QuestRow(1).OnClickClaimButton();
    EXPECT_TRUE(quests->IsQuestClaimed(1));
    QuestItem& row = QuestRow(1);  // the same row, refreshed
    EXPECT_TRUE(Active(row.ClaimedLabel));
    EXPECT_EQ(row.BG->color, row.ClaimedColor);
    EXPECT_FALSE(Active(row.ClaimButton));
    EXPECT_FALSE(Active(row.GoButton));
    EXPECT_FALSE(row.ProgressBar->gameObject().activeSelf());
    EXPECT_EQ(Children(), 4);  // rows are reused, not made again
    EXPECT_TRUE(Active(questWindow->RewardClaimingPanel));
    EXPECT_EQ(questWindow->RewardClaimingCount->text, "x10");
    // Read after the claim, so the comparison below covers the time the panel is up and its
    // closing.
    const int cash = Cash();

    // 3.2 seconds and then 0.2 more bracket the 3.3 seconds the panel stays up.
    world.RunFor(3.2f);
    EXPECT_TRUE(Active(questWindow->RewardClaimingPanel));
    world.RunFor(0.2f);
    EXPECT_FALSE(Active(questWindow->RewardClaimingPanel));
    EXPECT_TRUE(Logged("Reward claimed. You can do your own logic here!"));
    EXPECT_EQ(Cash(), cash);  // the quest reward is display only

    // Further goal events change nothing visible.
    hub->OnClickFinishMission();
    questWindow->Refresh();
    EXPECT_TRUE(Active(QuestRow(1).ClaimedLabel));
    // The fourth mission would make 4, but the value stays at the maximum of 3.
    EXPECT_EQ(quests->GetQuestValue(1), 3);
}

TEST_F(QuestsTest, AClaimedQuestHidesTheOneControlOfARowWithoutAClaimControl) {
    Build();
    // Replaced before the window opens, because the rows are made from the template at that point.
    // This row has a go control and leaves the claim control, label, texts and bar unset, so
    // filling it also has to cope with those missing.
    questWindow->QuestItemTemplate = Prefab{"QuestItem", [](World& w) {
        SceneObject* o = w.CreateObject("QuestItem");
        auto* item = o->AddComponent<QuestItem>();
        item->GoButton = w.CreateObject("GoButton", o);
        return o;
    }};
    for (int i = 0; i < 3; ++i) hub->OnClickFinishMission();
    quests->ClaimQuest(1, true);
    OpenQuests();
    EXPECT_FALSE(Active(QuestRow(1).GoButton));
    EXPECT_TRUE(Active(QuestRow(0).GoButton));  // unclaimed: left as the template made it
}

TEST_F(QuestsTest, GoQuestOnlyLogs) {
    Build();
    OpenQuests();
    // Counted after opening, so the difference of two lines below belongs to the go control alone.
    const size_t lines = world.log().Lines().size();
    QuestRow(2).OnClickGoButton();
    EXPECT_TRUE(Logged("DESTROY_ENEMY"));
    EXPECT_TRUE(Logged("You can add your own logic here!"));
    EXPECT_EQ(world.log().Lines().size(), lines + 2);
    EXPECT_EQ(quests->GetQuestValue(2), 0);
    EXPECT_FALSE(quests->IsQuestClaimed(2));
    EXPECT_FALSE(Active(questWindow->RewardClaimingPanel));
}

TEST_F(QuestsTest, AnUnfinishedQuestCannotBeClaimed) {
    Build();
    OpenQuests();
    // Calls the window directly, past the hidden claim control, so the refusal has to come from
    // the claim itself and not from the look of the row.
    questWindow->ClaimQuest(QuestRow(0));
    EXPECT_FALSE(quests->IsQuestClaimed(0));
    EXPECT_FALSE(Active(questWindow->RewardClaimingPanel));
    EXPECT_TRUE(WarnedAbout("quest 0 cannot be claimed now"));
}

TEST_F(QuestsTest, AQuestIndexOutOfRangeWarnsAndShowsNothing) {
    Build();
    // The third quest keeps its place in the list but now claims index 9, and a list of four has
    // indexes 0 to 3.
    quests->quests[2].index = 9;
    OpenQuests();
    EXPECT_TRUE(WarnedAbout("QuestItem: no quest 9 in a list of 4"));
    // The row is still made and is found under 9, the index its quest carries. It is cast here by
    // hand so that a missing row stops the test.
    auto* row = dynamic_cast<QuestItem*>(questWindow->DataList->RowAt(9));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetQuest(), nullptr);
    row->OnClickClaimButton();  // nothing to claim
    EXPECT_FALSE(Active(questWindow->RewardClaimingPanel));
}

TEST_F(QuestsTest, AQuestWithoutAPositiveMaximumShowsAnEmptyBar) {
    Build();
    // With a maximum of 0 the share of progress would be a division by zero; the bar has to show 0
    // instead.
    quests->quests[3].maxValue = 0;
    OpenQuests();
    EXPECT_FLOAT_EQ(QuestRow(3).ProgressBar->_currentVal, 0.f);
    EXPECT_EQ(QuestRow(3).ProgressText->text, "0/0");
}

TEST(ProgressBarTest, ShowsItsValueWithOrWithoutPercent) {
    World world;
    SceneObject* o = world.CreateObject("Bar");
    auto* bar = o->AddComponent<ProgressBar>();
    bar->slider = o->AddComponent<Slider>();
    bar->progressText = world.CreateObject("Text", o)->AddComponent<Text>();
    bar->SetProgress(40);
    EXPECT_EQ(bar->progressText->text, "40");
    bar->showPercentage = true;
    bar->SetProgress(66);
    EXPECT_EQ(bar->progressText->text, "66%");
    // A new maximum reaches the slider and also sets the progress back to 0, so a value has to be
    // set after the maximum.
    bar->SetMaxValue(3);
    EXPECT_FLOAT_EQ(bar->slider->maxValue(), 3.f);
    EXPECT_FLOAT_EQ(bar->_currentVal, 0.f);
}

}  // namespace
}  // namespace cb::test
