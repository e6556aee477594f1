// The phone and the in-game shop panel on a small dig scene built in code: a game manager with
// its shop panel, the digging hand with a shovel and a drill (three drill models), the shop's
// three screens and tabs, and the phone with four screens. The scene is registered under the
// dig scene's name so a chapter restart can be watched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/mobile_management.h"
#include "dig/my_shop.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// Build makes the whole scene in code and leaves pointers to its parts in the fixture; the tests
// then call the shop and the phone directly and watch screens, colours, clips and preferences.
// Tool choices travel through the preferences: a tab or screen stores the tool type, a pick stores
// the model, and a reward makes the digging hand equip what is stored. Load must come first, as
// the pointers are null until Build has run. Delayed effects are checked by running the world to
// just before and just after the moment they are due.
constexpr const char kDigScene[] = "GamePlayPrionDig";
// White marks the selected tab and grey the others. ExpectShopShows compares them exactly, so they
// must equal the colours the shop sets.
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

// The tests compare currentState() with "Open" and "Close", so these names must match the states
// the phone plays.
std::shared_ptr<const AnimatorController> PhoneController(Log& log) {
    AnimatorControllerDef def;
    def.AddState("Idle", 1, true);
    def.AddState("Open", 0.5f);
    def.AddState("Close", 0.5f);
    return AnimatorController::Create(std::move(def), &log);
}

class PhoneShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static values outlive a World, so they are reset before and after each test to keep one
        // test's configuration out of the next.
        RemoteConfigurationSetting::ResetStatics();
        world.RegisterScene(kDigScene, [this](World& w, Scene&) {
            // Counting the builds is how the chapter tests tell a real scene restart from a change
            // within the same scene.
            ++dig_loads;
            Build(w);
        });
    }
    void TearDown() override { RemoteConfigurationSetting::ResetStatics(); }

    void Load() { ASSERT_TRUE(world.LoadSceneNow(kDigScene)); }

    SceneObject* Hidden(World& w, const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = w.CreateObject(name, parent);
        o->SetActive(false);
        return o;
    }

    void Build(World& w) {
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        gm->LoadingPanel = Hidden(w, "LoadingPanel");

        // The digging hand: the shovel, and the drill whose first child holds the models.
        SceneObject* hand = w.CreateObject("Hand");
        digging = hand->AddComponent<DiggingManagement>();
        SceneObject* shovel = w.CreateObject("Shovel", hand);
        shovel_spec = shovel->AddComponent<ToolsProperties>();
        SceneObject* drill = w.CreateObject("Drill", hand);
        drill_spec = drill->AddComponent<ToolsProperties>();
        SceneObject* models = w.CreateObject("Models", drill);
        // The chapter test builds the scene a second time; without the clear, drill_models[0] to
        // [2] would keep pointing at objects of the scene that was replaced.
        drill_models.clear();
        for (int i = 0; i < 3; ++i)
            drill_models.push_back(Hidden(w, "Drill" + std::to_string(i), models));
        // The order matters: the shovel is entry 0 and the drill entry 1.
        digging->Toolls = {shovel, drill};
        digging->Toolparent = w.CreateObject("Toolparent");
        digging->Bombstart = Hidden(w, "Bombstart");

        // The shop panel: three screens under three tabs, and its own audio source.
        SceneObject* panel = Hidden(w, "Shoppanel");
        gm->Shoppanel = panel;
        shop_sound = panel->AddComponent<AudioSource>();
        // Several tests compare the complete list of played clips, so the source must not add a
        // sound of its own.
        shop_sound->playOnAwake = false;
        shop = panel->AddComponent<MyShop>();
        // Each clip has its own name, so a test can tell which of the three was played: entry 0
        // for opening, 1 for a tab, 2 for the money screen.
        shop->myclip = {AudioClip("open", 1), AudioClip("tab", 1), AudioClip("money", 1)};
        for (int i = 0; i < 3; ++i) {
            shop->ShopScreens.push_back(w.CreateObject("Screen" + std::to_string(i), panel));
            SceneObject* tab = w.CreateObject("Tab" + std::to_string(i), panel);
            // TabColor reads the colour through the button's image(), so each tab needs an Image
            // beside its Button.
            tab->AddComponent<Image>();
            shop->TopScreens.push_back(tab->AddComponent<Button>());
        }

        // The phone, opened by showing it.
        SceneObject* phone_object = Hidden(w, "Phone");
        phone_sound = phone_object->AddComponent<AudioSource>();
        phone_sound->playOnAwake = false;
        phone_sound->clip = AudioClip("phone_close", 1);
        phone_anim = phone_object->AddComponent<Animator>(PhoneController(w.log()));
        phone = phone_object->AddComponent<MobileManagement>();
        phone->Mobile = phone_anim;
        // The phone numbers its screens differently from the shop: shovels and drills are screens
        // 2 and 3 here, but tabs 0 and 1 in the shop.
        for (int i = 0; i < 4; ++i)
            phone->Screens.push_back(
                w.CreateObject("PhoneScreen" + std::to_string(i), phone_object));
    }

    void OpenShop() {
        gm->Shoppanel->SetActive(true);
        world.Step();
    }
    void OpenPhone() {
        phone->gameObject().SetActive(true);
        world.Step();
    }
    // The fallback -1 means that no tool type is stored, which the cases below use as their
    // starting point.
    int Tooltype() { return world.prefs().GetInt(keys::Tooltype, -1); }
    Color TabColor(int i) { return shop->TopScreens[i]->image()->color; }

    // Screen `shown` (or none, -1) is the only one visible and the only white tab.
    void ExpectShopShows(int shown) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Shown(shop->ShopScreens[i]), i == shown);
            EXPECT_EQ(TabColor(i), i == shown ? kWhite : kGrey);
        }
    }

    World world;
    int dig_loads = 0;
    GameManager* gm = nullptr;
    DiggingManagement* digging = nullptr;
    ToolsProperties* shovel_spec = nullptr;
    ToolsProperties* drill_spec = nullptr;
    std::vector<SceneObject*> drill_models;
    MyShop* shop = nullptr;
    AudioSource* shop_sound = nullptr;
    MobileManagement* phone = nullptr;
    Animator* phone_anim = nullptr;
    AudioSource* phone_sound = nullptr;
};

// --- the shop panel --------------------------------------------------------------------------

TEST_F(PhoneShopTest, OpeningTheShopStartsOnShovelsWithoutTouchingTheToolType) {
    // The stored type is the drill although the shop opens on the shovel screen, so opening that
    // wrote the shovel type would be caught.
    world.prefs().SetInt(keys::Tooltype, keys::kToolTypeDrill);
    Load();
    // Leave the shop on the money screen, then open it again.
    OpenShop();
    shop->MoneyScreen();
    gm->Shoppanel->SetActive(false);
    // Drops the sounds of the first visit, so the list checked below holds only what the second
    // opening played.
    world.audio().ClearPlayed();

    OpenShop();
    EXPECT_EQ(MyShop::ins.get(), shop);
    ExpectShopShows(0);
    EXPECT_EQ(Tooltype(), keys::kToolTypeDrill);
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"open"});
}

TEST_F(PhoneShopTest, OnlyTheShovelAndDrillTabsChooseTheToolType) {
    Load();
    OpenShop();
    struct Case {
        int tab;
        int tooltype_after;  // starting from no stored tool type (-1)
    };
    for (const Case c :
         {Case{0, keys::kToolTypeShovel}, Case{1, keys::kToolTypeDrill}, Case{2, -1}}) {
        SCOPED_TRACE(c.tab);
        // Without this, the type stored by the drill case would still be there in the money case
        // and hide whether that tab leaves it alone.
        world.prefs().DeleteKey(keys::Tooltype);
        world.audio().ClearPlayed();
        shop->SelectItemShop(c.tab);
        ExpectShopShows(c.tab);
        EXPECT_EQ(Tooltype(), c.tooltype_after);
        EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"tab"});
    }
}

TEST_F(PhoneShopTest, MoneyScreenAndABadTabIndex) {
    Load();
    OpenShop();
    // Starts from the drill tab so that MoneyScreen has to change both the visible screen and the
    // white tab.
    shop->SelectItemShop(1);
    world.audio().ClearPlayed();
    shop->MoneyScreen();
    ExpectShopShows(2);
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"money"});

    // An index past the screens is refused with a warning and changes nothing.
    world.prefs().SetInt(keys::Tooltype, keys::kToolTypeDrill);
    world.audio().ClearPlayed();
    // With three screens the valid indices are 0 to 2, so 3 is the first past the end and -1 lies
    // just below the start. The money screen stays visible after both calls.
    shop->SelectItemShop(3);
    shop->SelectItemShop(-1);
    ExpectShopShows(2);
    EXPECT_EQ(Tooltype(), keys::kToolTypeDrill);
    EXPECT_TRUE(world.audio().played().empty());
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "MyShop: no shop screen 3"));
}

// --- the phone -------------------------------------------------------------------------------

TEST_F(PhoneShopTest, OpeningThePhoneShowsScreenZeroAndPlaysOpen) {
    Load();
    // Screens 0 and 2 are deliberately set the wrong way round, so opening has to show one and
    // hide the other.
    phone->Screens[2]->SetActive(true);
    phone->Screens[0]->SetActive(false);
    OpenPhone();
    EXPECT_EQ(MobileManagement::instance.get(), phone);
    EXPECT_EQ(phone_anim->currentState(), "Open");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(phone->Screens[i]), i == 0) << i;
}

TEST_F(PhoneShopTest, SelectItemShowsOneScreenAndScreensTwoAndThreeChooseTheToolType) {
    Load();
    OpenPhone();
    struct Case {
        int screen;
        int tooltype;  // after starting at -1 (unset)
    };
    // Screen 0 comes last because the check after the loop expects it still to be visible once the
    // missing screen 4 has been requested.
    for (const Case c : {Case{1, -1}, Case{2, keys::kToolTypeShovel}, Case{3, keys::kToolTypeDrill},
                         Case{0, -1}}) {
        SCOPED_TRACE(c.screen);
        world.prefs().DeleteKey(keys::Tooltype);
        phone->SelectItem(c.screen);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(phone->Screens[i]), i == c.screen) << i;
        EXPECT_EQ(Tooltype(), c.tooltype);
    }
    // A screen that does not exist changes nothing.
    phone->SelectItem(4);
    EXPECT_TRUE(Shown(phone->Screens[0]));
    EXPECT_EQ(Tooltype(), -1);
}

TEST_F(PhoneShopTest, ClosingPlaysCloseAndHidesThePhoneOneSecondLater) {
    Load();
    OpenPhone();
    phone->ClosePhone();
    EXPECT_EQ(phone_anim->currentState(), "Close");
    EXPECT_EQ(world.audio().CountPlayed("phone_close"), 1);
    // The two runs bracket the one-second delay: the phone is still visible at 0.95 s and hidden
    // by 1.05 s.
    world.RunFor(0.95f);
    EXPECT_TRUE(phone->gameObject().activeSelf());
    world.RunFor(0.1f);
    EXPECT_FALSE(phone->gameObject().activeSelf());
}

TEST_F(PhoneShopTest, ShovelAndDrillPicksAreStored) {
    Load();
    // The phone has not been opened here, so the picks must be stored without it being visible.
    phone->SelectShovel(2);
    phone->SelectDrill(1);
    EXPECT_EQ(world.prefs().GetInt(keys::SelectToolShovel, -1), 2);
    EXPECT_EQ(world.prefs().GetInt(keys::SelectToolDrill, -1), 1);
}

TEST_F(PhoneShopTest, RewardedDrillEquipsTheDrillOnlyFromTheDrillScreen) {
    Load();
    OpenPhone();
    // Picked on the shovel screen: the tool type stays the shovel.
    phone->SelectItem(2);
    phone->SelectDrill(2);
    // Screen 2 stored the shovel type, so although drill 2 is picked, the reward must equip the
    // shovel and leave the drill model hidden.
    phone->RewardDrill();
    EXPECT_EQ(digging->toolspec.get(), shovel_spec);
    EXPECT_FALSE(drill_models[2]->activeSelf());
    // Runs past the one-second closing delay. The phone has to be hidden before OpenPhone below
    // can open it anew.
    world.RunFor(1.1f);
    EXPECT_FALSE(phone->gameObject().activeSelf());

    // Picked on the drill screen: the drill model 2 is equipped.
    OpenPhone();
    phone->SelectItem(3);
    phone->SelectDrill(2);
    phone->RewardDrill();
    EXPECT_EQ(digging->toolspec.get(), drill_spec);
    EXPECT_TRUE(drill_models[2]->activeSelf());
    EXPECT_FALSE(drill_models[0]->activeSelf());
    EXPECT_EQ(phone_anim->currentState(), "Close");
}

TEST_F(PhoneShopTest, RewardedShovelReequipsTheShovelAndClosesThePhone) {
    // Starting with the drill equipped makes the change back to the shovel visible.
    world.prefs().SetInt(keys::Tooltype, keys::kToolTypeDrill);
    Load();
    EXPECT_EQ(digging->toolspec.get(), drill_spec);
    OpenPhone();
    // This screen stores the shovel type, which RewardShovel then equips in place of the drill.
    phone->SelectItem(2);
    phone->RewardShovel();
    EXPECT_EQ(digging->toolspec.get(), shovel_spec);
    world.RunFor(1.1f);
    EXPECT_FALSE(phone->gameObject().activeSelf());
}

TEST_F(PhoneShopTest, RewardModeRestartsTheDigSceneInTheChosenChapter) {
    Load();
    ASSERT_EQ(dig_loads, 1);
    EXPECT_FALSE(digging->Bombstart->activeSelf());  // chapter 0: no bombs
    OpenPhone();
    // The choice is only remembered by the phone at this point; the preference is written by
    // RewardMode.
    phone->SelectMode(2);
    EXPECT_FALSE(world.prefs().HasKey(keys::SelectMode));  // only the reward applies it
    phone->RewardMode();
    EXPECT_EQ(world.prefs().GetInt(keys::SelectMode, -1), 2);
    // Category is 1 while the restart is pending and is expected to be 0 once the new scene has
    // started. The fallback -1 keeps a missing key apart from that 0.
    EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 1);
    EXPECT_TRUE(gm->LoadingPanel->activeSelf());

    // The restart is due about two seconds after the reward: none has happened at 1.9 s, and
    // exactly one by 2.1 s.
    world.RunFor(1.9f);
    EXPECT_EQ(dig_loads, 1);
    world.RunFor(0.2f);
    ASSERT_EQ(dig_loads, 2);
    // The new scene is chapter 2, which waits for its bombs with the tools put away.
    EXPECT_EQ(world.prefs().GetInt(keys::SelectMode, -1), 2);
    EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 0);
    // Build has replaced digging by now, so this reads the new scene, while the same check before
    // the reward read the old one.
    EXPECT_TRUE(digging->Bombstart->activeSelf());
    EXPECT_FALSE(digging->Toolparent->activeSelf());
}

TEST_F(PhoneShopTest, RewardModeWithoutAGameManagerOnlyStoresTheChapter) {
    Load();
    world.Destroy(&gm->gameObject());
    // The frame lets the destruction finish before the instance is checked. The phone is a
    // separate object and stays usable, but gm must not be used from here on.
    world.Step();
    ASSERT_EQ(GameManager::instance.get(), nullptr);
    phone->SelectMode(3);
    phone->RewardMode();
    EXPECT_EQ(world.prefs().GetInt(keys::SelectMode, -1), 3);
    // Three seconds is longer than the two-second restart delay, so a restart scheduled by mistake
    // would have raised the count.
    world.RunFor(3);
    EXPECT_EQ(dig_loads, 1);
}

}  // namespace
}  // namespace cb
