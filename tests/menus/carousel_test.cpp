// The priced carousel's rules (foundation/carousel.h), once over the four selection screens
// that share them: the prisoners, the tools, the model line-up and the characters. Each screen
// gets three entries priced 0, 100 and -5 (the last a damaged price), its controls, and starts
// on entry 0, which it owns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/carousel.h"
#include "foundation/pref_keys.h"
#include "menus/boy_selection.h"
#include "menus/character_selection.h"
#include "menus/selection_manager.h"
#include "menus/tool_selection_manager.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// The index is the entry number, so the tests step to entry 1 for a real purchase and to entry 2
// for a refusal.
const std::vector<int> kPrices = {0, 100, -5};

// What the test drives and reads of one screen.
struct Rig {
    // These calls hold raw pointers into the World that built the screen, so a rig must not be
    // used after that World is gone.
    std::function<void()> next, previous, buy, watch;  // `watch` empty: no watch-to-unlock
    std::function<void()> reopen;                       // a new visit of the screen
    std::function<int()> shown;
    std::string cashKey = keys::GameScore;
    Ref<SceneObject> buyControl, selectControl, lowCash;
    Ref<Text> price;
};

struct Screen {
    const char* name;
    std::function<Rig(World&)> open;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Screen;
// without it a parameter prints as raw bytes.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

// The controls every screen has, made inactive-first where the screen shows them.
struct Controls {
    Ref<SceneObject> buy, select, lowCash;
    Ref<Text> price, cash;
    explicit Controls(World& w) {
        buy = w.CreateObject("Buy");
        select = w.CreateObject("Select");
        lowCash = w.CreateObject("LowCash");
        lowCash->SetActive(false);
        price = w.CreateObject("Price")->AddComponent<Text>();
        cash = w.CreateObject("Cash")->AddComponent<Text>();
    }
    // The rig shares these objects with the screen, which is how a test sees the screen's own
    // changes. The cash text is left out because no shared test reads it.
    void Into(Rig& rig) const {
        rig.buyControl = buy;
        rig.selectControl = select;
        rig.lowCash = lowCash;
        rig.price = price;
    }
};

// A visit ends and begins on the same component, so its fields keep their values unless the screen
// resets them on activation.
void Reactivate(SceneObject* o) {
    o->SetActive(false);
    o->SetActive(true);
}

Rig OpenPrisoners(World& w) {
    Controls c(w);
    SceneObject* o = w.CreateObject("Prisoners");
    // Switched off before the component is added, so the screen's activation runs after the fields
    // below are filled and not on empty lists.
    o->SetActive(false);
    auto* s = o->AddComponent<SelectionManager>();
    s->totalDolls = 3;
    s->prices = kPrices;
    s->DollTexture = s->DollFaceTexture = {"a", "b", "c"};
    s->CashRequired = c.price;
    s->CarsBuy = c.buy;
    s->Selectbtn = c.select;
    s->LowCashText = c.lowCash;
    o->SetActive(true);
    Rig rig;
    c.Into(rig);
    rig.next = [s] { s->NextDoll(); };
    rig.previous = [s] { s->PreviousDoll(); };
    rig.buy = [s] { s->BuyDoll(); };
    rig.watch = [s] { s->WatchUnlock(); };
    rig.reopen = [o] { Reactivate(o); };
    rig.shown = [s] { return s->dollno; };
    return rig;
}

Rig OpenTools(World& w) {
    Controls c(w);
    SceneObject* o = w.CreateObject("Tools");
    o->SetActive(false);
    auto* s = o->AddComponent<ToolSelectionManager>();
    for (int i = 0; i < 3; ++i) s->toolModels.push_back(w.CreateObject("Tool" + std::to_string(i), o));
    s->prices = kPrices;
    s->priceText = c.price;
    s->cashText = c.cash;
    s->buyButton = c.buy;
    s->selectButton = c.select;
    s->lowCashText = c.lowCash;
    o->SetActive(true);
    Rig rig;
    c.Into(rig);
    rig.next = [s] { s->NextTool(); };
    rig.previous = [s] { s->PreviousTool(); };
    rig.buy = [s] { s->BuyTool(); };
    rig.watch = [s] { s->WatchUnlock(); };
    rig.reopen = [o] { Reactivate(o); };
    rig.shown = [s] { return s->toolIndex; };
    return rig;
}

Rig OpenLineUp(World& w) {
    Controls c(w);
    SceneObject* o = w.CreateObject("LineUp");
    o->SetActive(false);
    auto* s = o->AddComponent<BoySelection>();
    for (int i = 0; i < 3; ++i) s->BoyModel.push_back(w.CreateObject("Model" + std::to_string(i)));
    s->BoyPrice = kPrices;
    s->BuyPrice = c.price;
    // The Button goes on the same object the rig watches, so the screen toggling its button is
    // visible through buyControl.
    s->BuyButton = c.buy->AddComponent<Button>();
    s->ContinueButton = c.select->AddComponent<Button>();
    s->NotEnoughCoin = c.lowCash;
    o->SetActive(true);
    Rig rig;
    c.Into(rig);
    rig.next = [s] { s->NextCat(); };
    rig.previous = [s] { s->PreviousCat(); };
    rig.buy = [s] { s->BuyGranny(); };
    // No watch is assigned on this screen, which leaves the function empty and makes the watch
    // test skip.
    rig.reopen = [o] { Reactivate(o); };
    rig.shown = [s] { return s->currentBoyModelIndex; };
    return rig;
}

Rig OpenCharacters(World& w) {
    Controls c(w);
    SceneObject* o = w.CreateObject("Characters");
    o->SetActive(false);
    auto* s = o->AddComponent<CharacterSelection>();
    for (int i = 0; i < 3; ++i) {
        s->characters.push_back(w.CreateObject("Character" + std::to_string(i)));
        s->specs.push_back(w.CreateObject("Spec" + std::to_string(i)));
    }
    s->characterUnlockCosts = kPrices;
    s->unlockCostText = c.price;
    s->ShowCoins = c.cash;
    s->unlockButton = c.buy->AddComponent<Button>();
    s->SelectButton = c.select->AddComponent<Button>();
    s->NotMoney = c.lowCash;
    o->SetActive(true);
    w.Step();  // the screen sets itself up in its first frame
    Rig rig;
    c.Into(rig);
    // Without this the tests would fill and read GameScore while the screen charges TotalCash.
    rig.cashKey = keys::TotalCash;
    rig.next = [s] { s->NextCharacter(); };
    rig.previous = [s] { s->PreviousCharacter(); };
    rig.buy = [s] { s->UnlockCharacter(); };
    rig.reopen = [o] { Reactivate(o); };
    rig.shown = [s] { return s->selectedCharacterIndex; };
    return rig;
}

class Carousel : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override { rig = GetParam().open(world); }
    int Cash() { return world.prefs().GetInt(rig.cashKey, 0); }
    // Both controls are checked, so Offered and Available are not opposites: a screen showing
    // both, or neither, fails either one.
    bool Offered() { return rig.buyControl->activeSelf() && !rig.selectControl->activeSelf(); }
    bool Available() { return !rig.buyControl->activeSelf() && rig.selectControl->activeSelf(); }

    // Declared before rig so that it is destroyed after it, as the rig refers to objects inside.
    World world;
    Rig rig;
};

TEST_P(Carousel, WrapsBothWaysAndOffersWhatIsNotOwned) {
    EXPECT_EQ(rig.shown(), 0);
    EXPECT_TRUE(Available()) << "entry 0 is owned";
    // With three entries the steps go 0, 2, 0, 1, crossing the wrap once in each direction.
    rig.previous();
    EXPECT_EQ(rig.shown(), 2) << "previous from the first wraps to the last";
    rig.next();
    EXPECT_EQ(rig.shown(), 0) << "next from the last wraps to the first";
    rig.next();
    EXPECT_EQ(rig.shown(), 1);
    EXPECT_TRUE(Offered());
    EXPECT_EQ(rig.price->text, "100");
}

TEST_P(Carousel, BuysForExactlyThePriceAndNotForLess) {
    rig.next();
    // One below the price of 100, then exactly 100 further down, which pins the rule as cash at
    // least equal to the price.
    world.prefs().SetInt(rig.cashKey, 99);
    rig.buy();
    EXPECT_EQ(Cash(), 99) << "short cash paid nothing";
    EXPECT_TRUE(rig.lowCash->activeSelf()) << "short cash shows the notice";
    EXPECT_TRUE(Offered());
    world.prefs().SetInt(rig.cashKey, 100);
    rig.buy();
    EXPECT_EQ(Cash(), 0);
    EXPECT_TRUE(Available()) << "bought: select instead of buy";
    rig.buy();
    EXPECT_EQ(Cash(), 0) << "an owned entry is not sold again";
    // The entry a new visit opens on is not assumed; the loop steps on until entry 1 is shown.
    rig.reopen();
    while (rig.shown() != 1) rig.next();
    EXPECT_TRUE(Available()) << "a purchase lasts beyond the visit";
}

TEST_P(Carousel, ADamagedNegativePriceIsRefused) {
    rig.previous();
    ASSERT_EQ(rig.shown(), 2);
    // A plain funds check would pass, as 50 is more than -5, and taking the price away would give
    // 55. The price itself has to be refused.
    world.prefs().SetInt(rig.cashKey, 50);
    rig.buy();
    EXPECT_EQ(Cash(), 50) << "a negative price would have added cash";
    EXPECT_TRUE(Offered());
    // This refusal is not a shortage of cash, so the notice stays hidden.
    EXPECT_FALSE(rig.lowCash->activeSelf());
}

TEST_P(Carousel, WatchToUnlockLastsOneVisit) {
    if (!rig.watch) GTEST_SKIP() << GetParam().name << " has no watch-to-unlock";
    // Entry 1 costs 100 and no cash was stored, so the unlock cannot have come from a purchase.
    rig.next();
    rig.watch();
    EXPECT_TRUE(Available());
    EXPECT_EQ(Cash(), 0);
    rig.reopen();
    while (rig.shown() != 1) rig.next();
    EXPECT_TRUE(Offered()) << "the unlock ended with the visit";
}

// Four tests over four screens give 16 cases; the watch test skips itself on LineUp and
// Characters.
INSTANTIATE_TEST_SUITE_P(SelectionScreens, Carousel,
                         ::testing::Values(Screen{"Prisoners", OpenPrisoners},
                                           Screen{"Tools", OpenTools},
                                           Screen{"LineUp", OpenLineUp},
                                           Screen{"Characters", OpenCharacters}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             // googletest accepts letters, digits and underscores in these names
                             // and needs them unique, so a new Screen name must follow that.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cb
