// The tool selection screen: one tool model at a time with its price, bought with cash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "menus/tool_selection_manager.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

class ToolSelectionTest : public ::testing::Test {
protected:
    // Stored cash and `with_particle` must be set before this call, since the screen reads its
    // state when the batch closes.
    void Open() {
        world.BeginBatch();
        screen_object = world.CreateObject("ToolSelection");
        screen = screen_object->AddComponent<ToolSelectionManager>();
        screen->Toolparent = world.CreateObject("Toolparent", screen_object);
        for (int i = 0; i < 4; ++i)
            screen->toolModels.push_back(
                world.CreateObject("Tool" + std::to_string(i), screen->Toolparent.get()));
        // Prices run parallel to toolModels by index; tool 0 costs nothing and is owned from the
        // start.
        screen->prices = {0, 400, 800, 1600};
        screen->cashText = world.CreateObject("cashText")->AddComponent<Text>();
        screen->priceText = world.CreateObject("priceText")->AddComponent<Text>();
        screen->buyButton = world.CreateObject("buyButton");
        screen->selectButton = world.CreateObject("selectButton");
        screen->lowCashText = world.CreateObject("lowCashText");
        // Hidden by hand, so that a later check finding it visible proves the screen showed it.
        screen->lowCashText->SetActive(false);
        if (with_particle) {
            screen->purchaseParticle = world.CreateObject("purchaseParticle");
            screen->purchaseParticle->SetActive(false);
        }
        world.EndBatch();
    }
    // Leaves the screen and enters it again. The same component is kept, so this shows what
    // activation resets and what it reads back from the stored preferences.
    void Reopen() {
        screen_object->SetActive(false);
        screen_object->SetActive(true);
    }
    int Cash() { return world.prefs().GetInt(keys::GameScore, 0); }
    // Returns the index of the visible model, or -1 if none is shown. A second visible model is
    // recorded as a failure here, so each caller also checks that models are shown one at a time.
    int ShownModel() {
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (screen->toolModels[i]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two models shown";
                shown = i;
            }
        return shown;
    }
    bool BuyShown() { return screen->buyButton->activeSelf(); }
    bool SelectShown() { return screen->selectButton->activeSelf(); }
    std::string Price() { return screen->priceText->text; }

    World world;
    // Read by Open; when false, purchaseParticle is left empty.
    bool with_particle = true;
    SceneObject* screen_object = nullptr;
    ToolSelectionManager* screen = nullptr;
};

TEST_F(ToolSelectionTest, ActivationShowsToolZeroOwnedAndTheCash) {
    world.prefs().SetInt(keys::GameScore, 950);
    // No step follows the opening: the checks below hold as soon as the batch has closed.
    Open();
    EXPECT_EQ(ToolSelectionManager::instance.get(), screen);
    EXPECT_EQ(screen->totalTools, 4);
    EXPECT_EQ(ShownModel(), 0);
    EXPECT_EQ(screen->toolIndex, 0);
    EXPECT_TRUE(SelectShown());
    EXPECT_FALSE(BuyShown());
    EXPECT_EQ(Price(), "0");
    EXPECT_EQ(screen->cashText->text, "950");
}

TEST_F(ToolSelectionTest, CarouselWrapsBothWays) {
    Open();
    // Stepping back from 0 must give the last index, 3, and not -1.
    screen->PreviousTool();
    EXPECT_EQ(screen->toolIndex, 3);
    EXPECT_EQ(ShownModel(), 3);
    EXPECT_EQ(Price(), "1600");
    EXPECT_TRUE(BuyShown());
    EXPECT_FALSE(SelectShown());
    // Stepping on from 3 returns to 0; the two further steps then reach tool 2.
    screen->NextTool();
    EXPECT_EQ(screen->toolIndex, 0);
    EXPECT_EQ(ShownModel(), 0);
    screen->NextTool();
    screen->NextTool();
    EXPECT_EQ(ShownModel(), 2);
    EXPECT_EQ(Price(), "800");
}

TEST_F(ToolSelectionTest, CashEqualToThePriceBuysTheTool) {
    // Exactly the price of tool 2, so the comparison with the price must be inclusive: 800 - 800
    // leaves 0.
    world.prefs().SetInt(keys::GameScore, 800);
    Open();
    screen->ShowTool(2);
    screen->BuyTool();
    EXPECT_EQ(Cash(), 0);
    EXPECT_EQ(screen->cashText->text, "0");
    // Ownership is stored as 1 under the tool's own key.
    EXPECT_EQ(world.prefs().GetInt(keys::Tool(2), 0), 1);
    EXPECT_TRUE(screen->purchaseParticle->activeSelf());
    EXPECT_TRUE(SelectShown());
    EXPECT_FALSE(BuyShown());
    EXPECT_EQ(Price(), "0");  // an owned tool shows no price
    EXPECT_FALSE(screen->lowCashText->activeSelf());

    // Owned now: a second purchase takes nothing.
    world.prefs().SetInt(keys::GameScore, 5000);
    screen->BuyTool();
    EXPECT_EQ(Cash(), 5000);
}

TEST_F(ToolSelectionTest, ShortCashShowsTheWarningAndStoresNothing) {
    with_particle = false;  // an absent particle is skipped
    // One short of the 400 that tool 1 costs.
    world.prefs().SetInt(keys::GameScore, 399);
    Open();
    screen->NextTool();
    screen->BuyTool();
    EXPECT_TRUE(screen->lowCashText->activeSelf());
    EXPECT_EQ(Cash(), 399);
    // Tests for the key itself, because a read with a default of 0 could not tell a stored 0 from
    // nothing stored.
    EXPECT_FALSE(world.prefs().HasKey(keys::Tool(1)));
    EXPECT_TRUE(BuyShown());
    // The warning stays until the content hides it.
    screen->NextTool();
    EXPECT_TRUE(screen->lowCashText->activeSelf());
}

TEST_F(ToolSelectionTest, TemporaryUnlockEndsWhenTheScreenIsShownAgain) {
    Open();
    screen->ShowTool(3);
    // Unlocks the tool being shown, here 3. The price reads 0 as for an owned tool, yet no
    // ownership key is written.
    screen->WatchUnlock();
    EXPECT_TRUE(screen->IsToolUnlocked(3));
    EXPECT_TRUE(SelectShown());
    EXPECT_EQ(Price(), "0");
    EXPECT_FALSE(world.prefs().HasKey(keys::Tool(3)));

    // A temporarily unlocked tool can be chosen, and the choice is stored like any other.
    screen->SelectTool();
    EXPECT_EQ(world.prefs().GetInt(keys::SelectedTool, -1), 3);
    EXPECT_TRUE(world.log().Contains("Tool Selected: 3"));

    // Temporary unlocks live in the component and are dropped on activation, so tool 3 has its buy
    // button and price back.
    Reopen();
    EXPECT_FALSE(screen->IsToolUnlocked(3));
    screen->ShowTool(3);
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(Price(), "1600");
}

TEST_F(ToolSelectionTest, BoughtToolsStayUnlockedAcrossVisits) {
    world.prefs().SetInt(keys::GameScore, 400);
    Open();
    screen->ShowTool(1);
    // The temporary unlock comes first to show that it does not get in the way of a real purchase
    // after the screen is reopened.
    screen->WatchUnlock();
    Reopen();
    screen->ShowTool(1);
    screen->BuyTool();
    // This second visit is the real check: the temporary unlocks are gone by now, so the answer
    // has to come from the stored purchase.
    Reopen();
    EXPECT_TRUE(screen->IsToolUnlocked(1));
    screen->ShowTool(1);
    EXPECT_TRUE(SelectShown());
}

TEST_F(ToolSelectionTest, SelectStoresTheShownToolWithoutAnOwnershipCheck) {
    // Only the select control's visibility follows ownership; the choice is stored as shown.
    world.prefs().SetInt(keys::SelectedTool, 0);
    Open();
    screen->ShowTool(2);
    EXPECT_FALSE(screen->selectButton->activeSelf());
    screen->SelectTool();
    EXPECT_EQ(world.prefs().GetInt(keys::SelectedTool, -1), 2);
    EXPECT_TRUE(world.log().Contains("Tool Selected: 2"));
}

TEST_F(ToolSelectionTest, AScreenWithoutModelsDoesNothing) {
    // Neither models, prices nor labels are filled in. Wrapping an index by a count of zero would
    // divide by zero, so the carousel has to return before it gets that far.
    world.BeginBatch();
    auto* empty = world.CreateObject("Empty")->AddComponent<ToolSelectionManager>();
    world.EndBatch();
    empty->NextTool();
    empty->PreviousTool();
    empty->ShowTool(0);
    // The index must stay in place although three calls asked for a tool; the request for tool 0
    // is answered with a warning.
    EXPECT_EQ(empty->toolIndex, 0);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "ToolSelectionManager: no tool 0"));
}

}  // namespace
}  // namespace cb
