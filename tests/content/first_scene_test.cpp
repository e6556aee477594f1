// The application's first scene as the content builds it: the consent screen of a first start
// played through its buttons into the splash and on to the main menu, the splash of a later
// start, one set of long-lived services however the run begins, and the offline panel.
#include "content/first_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "content/content.h"
#include "content/menu_scene.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "platform/backends/ad_network.h"
#include "services/ads_manager.h"
#include "services/firebase_manager.h"
#include "services/net_check.h"
#include "services/solar_engine_mmp.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


class FirstSceneTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterContent(world); }
    void Load(const char* scene) { ASSERT_TRUE(world.LoadSceneNow(scene)); }
    void Run(float seconds) { world.RunFor(seconds, kFrame); }
    bool Shown(std::string_view path) { return ShownAt(world, path); }
    void Click(std::string_view path) { ASSERT_TRUE(ClickAt(world, path)); }
    std::string ActiveScene() const {
        return world.activeScene() ? world.activeScene()->name() : std::string();
    }
    // Live objects of that name in every loaded scene, the long-lived ones included.
    int Count(std::string_view name) const {
        int n = 0;
        for (SceneObject* o : world.objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }
    void ExpectOneSetOfServices() {
        for (const char* name : {"AdsManager", "FirebaseManager", "SolarEngineMMP", "NetCheck"}) {
            EXPECT_EQ(Count(name), 1) << name;
            SceneObject* o = world.FindAny(name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->scene(), world.persistentScene()) << name << " survives scene loads";
        }
        ASSERT_NE(RemoteConfigurationSetting::instance.get(), nullptr);
        EXPECT_EQ(RemoteConfigurationSetting::instance->object()->name(), "AdsManager");
    }

    // The privacy link test expects this exact address to be opened.
    World world{WorldOptions{.settingsJson = R"({"privacy_policy_url": "https://example.org/privacy"})"}};
};

TEST_F(FirstSceneTest, AFirstStartAsksForConsentThenTheSplashLeadsToTheMainMenu) {
    Load(kFirstSceneName);
    world.Step(kFrame);
    ExpectOneSetOfServices();
    EXPECT_TRUE(Shown("ConsentCanvas/ConsentUntick"));
    EXPECT_FALSE(Shown("ConsentCanvas/ConsentTick"));
    EXPECT_FALSE(Shown("ConsentCanvas/UserSplash"));
    // Longer than the three seconds in which the splash gives way below, so a screen that moved on
    // by itself would be caught.
    Run(5);
    EXPECT_EQ(ActiveScene(), kFirstSceneName) << "the screen waits for the player";

    // Each state has its own TickBox, and Click requires a shown button, so the clicks must
    // alternate between the two parents.
    Click("ConsentCanvas/ConsentUntick/TickBox");
    EXPECT_TRUE(Shown("ConsentCanvas/ConsentTick"));
    Click("ConsentCanvas/ConsentTick/TickBox");
    EXPECT_TRUE(Shown("ConsentCanvas/ConsentUntick"));
    Click("ConsentCanvas/ConsentUntick/TickBox");
    Click("ConsentCanvas/ConsentTick/AgreeButton");
    // The default of 0 makes a missing key fail.
    EXPECT_EQ(world.prefs().GetInt(keys::ConsentAd, 0), 1);
    EXPECT_TRUE(Shown("ConsentCanvas/UserSplash"));
    EXPECT_FALSE(Shown("ConsentCanvas/ConsentTick"));

    Run(3);
    EXPECT_EQ(ActiveScene(), kMenuSceneName);
    ExpectOneSetOfServices();
}

// No advert shows over the consent question, a strip no more than a full-screen one: the
// banner that loads meanwhile waits, and shows once the question is answered.
TEST(FirstSceneAdverts, NoAdvertShowsOverTheConsentQuestionTheBannerWaitsForTheAnswer) {
    AdsManager::ResetStatics();
    RemoteConfigurationSetting::ResetStatics();
    World world{WorldOptions{.settingsPath = ShippedSettingsPath()}};  // the advert identifiers
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kFirstSceneName));
    ASSERT_TRUE(world.RunUntil(
        [&] { return world.log().Contains("Banner waits: the consent question is on screen"); }, 20.f));
    world.RunFor(5, kFrame);
    AdsManager* ads = AdsManager::instance.get();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(world.log().Contains("Banner waits: the consent question is on screen"));
    EXPECT_TRUE(ads->VisibleViews().empty()) << "an advert strip over the consent question";
    EXPECT_EQ(world.ads().mediation().onScreen(), 0);
    EXPECT_EQ(world.ads().direct().onScreen(), 0);

    ASSERT_TRUE(ClickAt(world, "ConsentCanvas/ConsentUntick/TickBox"));
    ASSERT_TRUE(ClickAt(world, "ConsentCanvas/ConsentTick/AgreeButton"));
    world.Step(kFrame);
    const std::vector<AdViewOnScreen> views = ads->VisibleViews();
    ASSERT_EQ(views.size(), 1u) << "the banner comes once the question is answered";
    EXPECT_STREQ(views[0].label, "Banner 1");
    AdsManager::ResetStatics();
    RemoteConfigurationSetting::ResetStatics();
}

TEST_F(FirstSceneTest, ALaterStartShowsTheSplashAndMakesNoSecondSetOfServices) {
    // Stored before loading, so the scene already finds the consent when it is built.
    world.prefs().SetInt(keys::ConsentAd, 1);
    Load(kFirstSceneName);
    world.Step(kFrame);
    EXPECT_TRUE(Shown("ConsentCanvas/UserSplash"));
    EXPECT_FALSE(Shown("ConsentCanvas/ConsentUntick"));
    Run(3);
    EXPECT_EQ(ActiveScene(), kMenuSceneName);
    // Back to the first scene (the kit's way home does it): the services stay single.
    Load(kFirstSceneName);
    Run(1);
    ExpectOneSetOfServices();
}

TEST_F(FirstSceneTest, TheSplashWithdrawButtonAndPrivacyLinkWork) {
    Load(kFirstSceneName);
    world.Step(kFrame);
    Click("ConsentCanvas/ConsentUntick/PrivacyButton");
    ASSERT_EQ(world.device().openedURLs().size(), 1u);
    EXPECT_EQ(world.device().openedURLs()[0], "https://example.org/privacy");
    Click("ConsentCanvas/ConsentUntick/TickBox");
    Click("ConsentCanvas/ConsentTick/AgreeButton");
    // The button belongs to the splash, so it must be clicked before the splash leads to the menu;
    // the earlier clicks use one frame each.
    Click("ConsentCanvas/UserSplash/WithdrawButton");
    // Here the default is 1, so withdrawing must actually store 0 to pass.
    EXPECT_EQ(world.prefs().GetInt(keys::ConsentAd, 1), 0);
}

// The first scene is never loaded here, so the services cannot come from it.
TEST_F(FirstSceneTest, OpeningTheMainMenuDirectlyStillMakesTheServices) {
    Load(kMenuSceneName);
    world.Step(kFrame);
    ExpectOneSetOfServices();
}

TEST_F(FirstSceneTest, OfflineTheNoticeStripCoversNoButton) {
    world.device().SetInternetReachable(false);
    Load(kFirstSceneName);
    Run(3.2f);
    ASSERT_EQ(Count("NoInternetCanvas"), 1);
    SceneObject* strip = world.FindPath("NoInternetCanvas/NoInternetPanel");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->activeInHierarchy());
    // An image that is no raycast target lets presses through to the buttons beneath.
    EXPECT_FALSE(strip->GetComponent<Image>()->raycastTarget);
    // Play goes on beneath it: the consent screen's buttons still answer.
    Click("ConsentCanvas/ConsentUntick/TickBox");
    world.device().SetInternetReachable(true);
    Run(3.1f);
    // Counting objects demands that the canvas is gone, not merely hidden.
    EXPECT_EQ(Count("NoInternetCanvas"), 0);
}

}  // namespace
}  // namespace cb
