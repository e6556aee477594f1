// The advert placements as the content hangs them: each named panel carries its placement
// (and the medium rectangle where it has one), and Play on the main menu runs the countdown
// overlay, which hides itself after 0.4 s.
#include "content/ad_placements_content.h"

#include <gtest/gtest.h>

#include <string>

#include "content/content.h"
#include "content/dig_scene.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "dig/game_manager.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "services/ads_manager.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

using Flag = bool ShowInterstitialAdsScipt::*;

// The one placement flag a panel's behaviour sets, by name ("" for none or several).
std::string PlacementOf(const ShowInterstitialAdsScipt& s) {
    // Pointers to members let one loop test each flag and still report it by name, so a failed
    // comparison prints the placement found instead of a bare false. A flag left out of this table
    // would be invisible to the tests.
    const std::pair<const char*, Flag> flags[] = {
        {"IsMainMenuOneAds", &ShowInterstitialAdsScipt::IsMainMenuOneAds},
        {"IsMainMenuTwoAds", &ShowInterstitialAdsScipt::IsMainMenuTwoAds},
        {"IsExitAds", &ShowInterstitialAdsScipt::IsExitAds},
        {"IsPauesAds", &ShowInterstitialAdsScipt::IsPauesAds},
        {"IsLevelFailAds", &ShowInterstitialAdsScipt::IsLevelFailAds},
        {"IsLevelCompleteAds", &ShowInterstitialAdsScipt::IsLevelCompleteAds},
        {"IsGameOtherAds", &ShowInterstitialAdsScipt::IsGameOtherAds},
    };
    std::string found;
    for (const auto& [name, flag] : flags)
        if (s.*flag) {
            // A second set flag discards the first: with IsExitAds and IsPauesAds both on, found
            // holds "IsExitAds" when the later one is met, and the result is "". That matches no
            // row's name, so an ambiguous panel fails.
            if (!found.empty()) return "";
            found = name;
        }
    return found;
}

TEST(AdPlacementsContentTest, EachPanelCarriesItsPlacement) {
    struct Case {
        const char* scene;
        const char* panel;
        const char* placement;  // null: no interstitial placement
        bool mediumRectangle;
    };
    const Case cases[] = {
        {kMenuSceneName, "MenuCanvas/MainMenupanel", "IsMainMenuOneAds", false},
        {kMenuSceneName, "MenuCanvas/Levelpanel", "IsMainMenuTwoAds", false},
        {kMenuSceneName, "MenuCanvas/Settingpanel", "IsGameOtherAds", false},
        {kMenuSceneName, "MenuCanvas/Exitpanel", "IsExitAds", true},
        // The dig pause asks through the game manager (IsOtherAds); a placement would ask
        // again under another switch.
        {kDigSceneName, "GameCanvas/PausePanel", nullptr, true},
        {kHorrorGameSceneName, "GameCanvas/Pause_Panel", "IsPauesAds", false},
        {kHorrorGameSceneName, "GameCanvas/Fail_Panel", "IsLevelFailAds", false},
        {kHorrorGameSceneName, "GameCanvas/Complete_panel", "IsLevelCompleteAds", false},
        {kHorrorKitSceneName, "GameCanvas/pausePanel", "IsPauesAds", false},
        {kHorrorKitSceneName, "GameCanvas/gameOverPanel", "IsLevelFailAds", false},
        {kHorrorKitSceneName, "GameCanvas/gameWinPanel", "IsLevelCompleteAds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.panel);
        // A new world for each row keeps one scene's objects out of the next row's lookup.
        World world;
        RegisterContent(world);
        // A failed ASSERT leaves the whole test, so a scene or panel that is missing also ends the
        // rows after it; the EXPECT checks below let the loop go on.
        ASSERT_TRUE(world.LoadSceneNow(c.scene));
        SceneObject* panel = world.FindPath(c.panel);
        ASSERT_NE(panel, nullptr);
        auto* placement = panel->GetComponent<ShowInterstitialAdsScipt>();
        if (!c.placement) {
            // The component itself must be absent. Checking PlacementOf for "" would also accept a
            // behaviour with no flag set or with several.
            EXPECT_EQ(placement, nullptr);
        } else {
            ASSERT_NE(placement, nullptr);
            EXPECT_EQ(PlacementOf(*placement), c.placement);
        }
        auto* rectangle = panel->GetComponent<ShowMediumRectangle>();
        // Compared both ways, so a rectangle on a panel that should have none fails too.
        EXPECT_EQ(rectangle != nullptr, c.mediumRectangle);
        if (rectangle) {
            EXPECT_TRUE(rectangle->IsShowMedium);
        }
    }
}

TEST(AdPlacementsContentTest, TheDigPauseShowsAnInterstitialExactlyWhenIsOtherAdsIsOn) {
    struct Case {
        bool isOtherAds;
        bool isPauesAds;
        int requests;
    };
    // The first row shows that IsPauesAds alone asks for nothing, the last that both switches
    // together still make one request, not two.
    const Case cases[] = {{false, true, 0}, {true, false, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "IsOtherAds " << c.isOtherAds << ", IsPauesAds " << c.isPauesAds);
        World world{WorldOptions{.settingsPath = ShippedSettingsPath()}};
        RegisterContent(world);
        ASSERT_TRUE(world.LoadSceneNow(kMenuSceneName));
        // An advert must be ready before the pause, or the on-screen check could fail for want of
        // one whatever the switches say. The instance is tested first because the condition may
        // run before the manager exists.
        ASSERT_TRUE(world.RunUntil(
            [] { return AdsManager::instance && AdsManager::instance->IsInterstitialAdReady(); }, 20.f));
        ASSERT_TRUE(world.LoadSceneNow(kDigSceneName));
        world.Step(kFrame);
        // Set after both loads and the frame, so these are the values in force when the pause is
        // called.
        RemoteConfigurationSetting::IsOtherAds = c.isOtherAds;
        RemoteConfigurationSetting::IsPauesAds = c.isPauesAds;
        // Each request starts the manager's loading-panel routine.
        const int before = AdsManager::instance->RunningRoutineCount();
        GameManager::instance->Functions("PauseCall");
        // A difference, since other routines may already be running; no frame passes between the
        // two counts, so only the call itself can change them.
        EXPECT_EQ(AdsManager::instance->RunningRoutineCount() - before, c.requests);
        // Time for the loading panel to give way to the advert, and in the row without a request,
        // for a late one to betray itself.
        world.RunFor(3.f, kFrame);
        EXPECT_EQ(world.ads().mediation().onScreen() != 0, c.requests > 0);
        // Statics outlive the row's world, so without the resets the next row would start from
        // this one's state.
        RemoteConfigurationSetting::ResetStatics();
        AdsManager::ResetStatics();
    }
}

TEST(AdPlacementsContentTest, PlayRunsTheCountdownOverlayWhichHidesItself) {
    World world;
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kMenuSceneName));
    world.Step(kFrame);
    SceneObject* overlay = world.FindPath("AdCountdownCanvas/InterstitialMatching");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->activeSelf());
    Button* play = world.FindPath("MenuCanvas/MainMenupanel/Playbtn")->GetComponent<Button>();
    ASSERT_TRUE(play->Click());
    // No frame has run since the click, so the overlay must open within the click itself.
    EXPECT_TRUE(overlay->activeSelf());
    world.RunFor(0.2f, kFrame);
    EXPECT_TRUE(overlay->activeSelf());
    // The checks fall at 0.2 s and 0.5 s after the click, either side of the 0.4 s hide, with room
    // for rounding to whole frames.
    world.RunFor(0.3f, kFrame);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(world.FindPath("MenuCanvas/Modepanel")->activeSelf()) << "the chapters wait beneath";
}

}  // namespace
}  // namespace cb
