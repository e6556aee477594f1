// The tool shops of the dig scene's shop panel. The twin shops run over one table of their
// differences, on a small shop panel built in code: the game manager holding the panel, the
// panel's tabs and money screen (MyShop), the digging hand with a shovel and three drill
// models, and three items with buy buttons (a price label inside), select buttons and costs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dig/digging_management.h"
#include "dig/drill_shop.h"
#include "dig/game_manager.h"
#include "dig/my_shop.h"
#include "dig/shovel_shop.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Prices by item index. They all differ, so a label or a charge taken from the wrong item shows
// up.
const std::vector<int> kCosts = {500, 1200, 3000};

// One row holds all that differs between the two shops. The tests reach the shop only through
// ToolShop and this row, so a rule checked here holds for both.
struct Twin {
    const char* name;
    std::function<ToolShop*(SceneObject*)> add;
    // Ownership has one key per item, built from its index, while the selection is a single key
    // that stores the chosen index.
    std::string (*unlock_key)(int);
    const char* selection_key;
    int tooltype;  // the tab that leads to this list
    // True when item 0 is owned from the start without being paid for.
    bool first_free;
};

// Each lambda adds the concrete shop and hands it back as the shared base type. A further row
// would run the whole suite once more.
const Twin kTwins[] = {
    {"DrillShop", [](SceneObject* o) -> ToolShop* { return o->AddComponent<DrillShop>(); },
     &keys::UnlockedDrill, keys::SelectToolDrill, keys::kToolTypeDrill, false},
    {"ShovelShop", [](SceneObject* o) -> ToolShop* { return o->AddComponent<ShovelShop>(); },
     &keys::UnlockedShovel, keys::SelectToolShovel, keys::kToolTypeShovel, true},
};

class ToolShopTest : public ::testing::TestWithParam<Twin> {
protected:
    const Twin& twin() const { return GetParam(); }

    // Creates the object switched off, so a drill model that is active later must have been
    // switched on by the code under test.
    SceneObject* Hidden(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = world.CreateObject(name, parent);
        o->SetActive(false);
        return o;
    }

    // Builds the panel and starts the shop (its start hook runs before the first frame).
    void Open() {
        // Call this after any stored ownership or selection is set, because the shop reads the
        // store when it starts. Cash can be set later, since it is looked up at the time of
        // buying.
        world.BeginBatch();
        gm = world.CreateObject("GameManager")->AddComponent<GameManager>();

        SceneObject* hand = world.CreateObject("Hand");
        digging = hand->AddComponent<DiggingManagement>();
        SceneObject* shovel = world.CreateObject("Shovel", hand);
        shovel_spec = shovel->AddComponent<ToolsProperties>();
        SceneObject* drill = world.CreateObject("Drill", hand);
        drill_spec = drill->AddComponent<ToolsProperties>();
        SceneObject* models = world.CreateObject("Models", drill);
        for (int i = 0; i < 3; ++i)
            drill_models.push_back(Hidden("DrillModel" + std::to_string(i), models));
        digging->Toolls = {shovel, drill};

        SceneObject* panel = world.CreateObject("Shoppanel");
        gm->Shoppanel = panel;
        panel->AddComponent<AudioSource>()->playOnAwake = false;
        my_shop = panel->AddComponent<MyShop>();
        // The tests tell sounds apart by these names: "tab" is heard on selecting an item, "money"
        // on a purchase and also when cash is short.
        my_shop->myclip = {AudioClip("open", 1), AudioClip("tab", 1), AudioClip("money", 1)};
        for (int i = 0; i < 3; ++i) {
            my_shop->ShopScreens.push_back(world.CreateObject("Screen" + std::to_string(i), panel));
            SceneObject* tab = world.CreateObject("Tab" + std::to_string(i), panel);
            tab->AddComponent<Image>();
            my_shop->TopScreens.push_back(tab->AddComponent<Button>());
        }

        // The shop's lists are filled after it is added but before the batch ends, so its start
        // finds the buttons to connect and the texts to fill.
        shop = twin().add(world.CreateObject("List", panel));
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            SceneObject* buy = world.CreateObject("Buy" + n, panel);
            // The shop gets no list of these labels; the fixture keeps them to check the price
            // shown inside each buy button.
            buy_labels.push_back(world.CreateObject("Label", buy)->AddComponent<Text>());
            shop->buyButtons.push_back(buy->AddComponent<Button>());
            shop->selectButtons.push_back(
                world.CreateObject("Select" + n, panel)->AddComponent<Button>());
            shop->costTexts.push_back(world.CreateObject("Cost" + n, panel)->AddComponent<Text>());
        }
        shop->objectCosts = kCosts;
        world.EndBatch();
        world.Step();
        // Drops whatever was played while opening, so each test sees only the sounds it causes.
        world.audio().ClearPlayed();
    }

    // A missing key reads as 0 here, just like a stored 0. Tests that must know whether anything
    // was written ask HasKey instead.
    int Cash() { return world.prefs().GetInt(keys::GameScore, 0); }
    int Stored(int item) { return world.prefs().GetInt(twin().unlock_key(item), 0); }
    bool BuyShown(int i) { return shop->buyButtons[i]->object()->activeSelf(); }
    bool SelectShown(int i) { return shop->selectButtons[i]->object()->activeSelf(); }
    std::string CostText(int i) { return shop->costTexts[i]->text; }

    World world;
    GameManager* gm = nullptr;
    DiggingManagement* digging = nullptr;
    ToolsProperties* shovel_spec = nullptr;
    ToolsProperties* drill_spec = nullptr;
    std::vector<SceneObject*> drill_models;
    MyShop* my_shop = nullptr;
    ToolShop* shop = nullptr;
    std::vector<Text*> buy_labels;
};

INSTANTIATE_TEST_SUITE_P(Twins, ToolShopTest, ::testing::ValuesIn(kTwins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ToolShopTest, EmptyStoreOwnsOnlyTheFreeShovel) {
    Open();
    EXPECT_EQ(shop->TypeName(), twin().name);
    // -1 means that nothing is selected; even the free shovel is owned but not chosen.
    EXPECT_EQ(shop->selectedObjectIndex, -1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool owned = twin().first_free && i == 0;
        EXPECT_EQ(shop->isUnlocked[i], owned);
        EXPECT_EQ(Stored(i), owned ? 1 : 0);
        EXPECT_EQ(SelectShown(i), owned);
        EXPECT_EQ(BuyShown(i), !owned);
        EXPECT_EQ(CostText(i), owned ? "Unlocked" : std::to_string(kCosts[i]));
        // An owned item's buy button is hidden, so its label is not checked.
        if (!owned) {
            EXPECT_EQ(buy_labels[i]->text, std::to_string(kCosts[i]));
        }
    }
    // The free shovel's key is made durable at once.
    if (twin().first_free) {
        EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    }
}

TEST_P(ToolShopTest, StartReadsOwnershipAndTheSelectionFromTheStore) {
    // Only item 2 is stored as owned, so item 1 staying locked shows that each item is read from
    // its own key.
    world.prefs().SetInt(twin().unlock_key(2), 1);
    world.prefs().SetInt(twin().selection_key, 2);
    Open();
    EXPECT_TRUE(shop->isUnlocked[2]);
    EXPECT_FALSE(shop->isUnlocked[1]);
    EXPECT_EQ(shop->selectedObjectIndex, 2);
    EXPECT_EQ(CostText(2), "Unlocked");
    EXPECT_FALSE(BuyShown(2));
    EXPECT_TRUE(SelectShown(2));
}

TEST_P(ToolShopTest, CashEqualToTheCostBuysTheItemAndLeavesZero) {
    Open();
    // This is the boundary of the price check: 1200 in cash against a cost of 1200 leaves 0.
    world.prefs().SetInt(keys::GameScore, kCosts[1]);
    // The shop connected its own buttons when it started.
    ASSERT_TRUE(shop->buyButtons[1]->Click());
    EXPECT_EQ(Cash(), 0);
    EXPECT_TRUE(shop->isUnlocked[1]);
    EXPECT_EQ(Stored(1), 1);
    world.Step();  // the store flushes at the end of the frame
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    EXPECT_FALSE(BuyShown(1));
    EXPECT_TRUE(SelectShown(1));
    EXPECT_EQ(CostText(1), "Unlocked");
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"money"});
    EXPECT_TRUE(my_shop->ShopScreens[0]->activeSelf());  // no money screen
}

TEST_P(ToolShopTest, BuyingAnOwnedItemChangesNothing) {
    Open();
    world.prefs().SetInt(keys::GameScore, 10000);
    shop->UnlockItem(2);
    // 10000 - 3000 = 7000, and that sum must survive the second attempt, although it would cover
    // the price again.
    ASSERT_EQ(Cash(), 10000 - kCosts[2]);
    world.audio().ClearPlayed();

    shop->UnlockItem(2);
    EXPECT_EQ(Cash(), 10000 - kCosts[2]);
    // The free shovel is owned without a purchase, so trying to buy it must leave the cash alone
    // too.
    if (twin().first_free) {
        shop->UnlockItem(0);
        EXPECT_EQ(Cash(), 10000 - kCosts[2]);
    }
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_P(ToolShopTest, ShortCashOpensTheMoneyScreenAndStoresNothing) {
    Open();
    // One short of the price: 1199 against 1200.
    world.prefs().SetInt(keys::GameScore, kCosts[1] - 1);
    // Writes the cash out first, so a dirty count of 0 after the attempt proves that the refused
    // purchase changed no key.
    world.prefs().Flush();
    shop->UnlockItem(1);
    EXPECT_EQ(Cash(), kCosts[1] - 1);
    EXPECT_FALSE(shop->isUnlocked[1]);
    EXPECT_FALSE(world.prefs().HasKey(twin().unlock_key(1)));
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    EXPECT_TRUE(my_shop->ShopScreens[2]->activeSelf());
    EXPECT_FALSE(my_shop->ShopScreens[0]->activeSelf());
    // The same clip as for a successful purchase, so only the screens and the store tell the two
    // outcomes apart.
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"money"});
    EXPECT_TRUE(BuyShown(1));
}

TEST_P(ToolShopTest, SelectingALockedItemChangesNothing) {
    Open();
    // Item 1 is locked in both shops, while item 0 would be owned in the shovel shop.
    shop->SelectItem(1);
    EXPECT_EQ(shop->selectedObjectIndex, -1);
    EXPECT_FALSE(world.prefs().HasKey(twin().selection_key));
    EXPECT_TRUE(gm->Shoppanel->activeSelf());
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_P(ToolShopTest, SelectingStoresReequipsAndClosesTheShop) {
    Open();
    world.prefs().SetInt(keys::GameScore, kCosts[1]);
    // The order matters: the tool type has to be set before selecting, and the item bought, since
    // a locked one is refused. The sounds of both steps are cleared afterwards.
    my_shop->SelectItemShop(twin().tooltype);  // the tab sets the tool type
    shop->UnlockItem(1);
    world.audio().ClearPlayed();

    ASSERT_TRUE(shop->selectButtons[1]->Click());
    EXPECT_EQ(shop->selectedObjectIndex, 1);
    EXPECT_EQ(world.prefs().GetInt(twin().selection_key, -1), 1);
    world.Step();  // the store flushes at the end of the frame
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    EXPECT_FALSE(gm->Shoppanel->activeSelf());
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"tab"});
    // Only the drill has several models here, so the shovel branch can check no more than the
    // equipped tool's properties.
    if (twin().tooltype == keys::kToolTypeDrill) {
        EXPECT_EQ(digging->toolspec.get(), drill_spec);
        EXPECT_TRUE(drill_models[1]->activeSelf());
        EXPECT_FALSE(drill_models[0]->activeSelf());
    } else {
        EXPECT_EQ(digging->toolspec.get(), shovel_spec);
    }
}

TEST_P(ToolShopTest, SpendCurrencyTakesOnlyWhatIsThere) {
    Open();
    world.prefs().SetInt(keys::GameScore, 300);
    // One more than the cash is refused and leaves all 300 in place, while exactly 300 is
    // accepted.
    EXPECT_FALSE(shop->SpendCurrency(301));
    EXPECT_EQ(Cash(), 300);
    EXPECT_TRUE(shop->SpendCurrency(300));
    EXPECT_EQ(Cash(), 0);
    EXPECT_FALSE(shop->SpendCurrency(-50));  // a bad price never pays out
    EXPECT_EQ(Cash(), 0);
}

TEST_P(ToolShopTest, ItemIndicesOutsideTheListAreRefused) {
    Open();
    // Enough cash for any item, so the refusals below can come only from the index. Valid indices
    // are 0 to 2, and 3 is the first one past the end.
    world.prefs().SetInt(keys::GameScore, 10000);
    shop->UnlockItem(3);
    shop->UnlockItem(-1);
    shop->SelectItem(7);
    EXPECT_EQ(Cash(), 10000);
    EXPECT_TRUE(gm->Shoppanel->activeSelf());
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, std::string(twin().name) + ": no item 3"));
}

}  // namespace
}  // namespace cb
