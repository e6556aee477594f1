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
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

constexpr float kFrame = 1.f / 60.f;
using Flag = bool ShowInterstitialAdsScipt::*;

// The one placement flag a panel's behaviour sets, by name ("" for none or several).
std::string PlacementOf(const ShowInterstitialAdsScipt& s) {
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
            if (!found.empty()) return "";
            found = name;
        }
    return found;
}

TEST(AdPlacementsContentTest, EachPanelCarriesItsPlacement) {
    struct Case {
        const char* scene;
        const char* panel;
        const char* placement;
        bool mediumRectangle;
    };
    const Case cases[] = {
        {kMenuSceneName, "MenuCanvas/MainMenupanel", "IsMainMenuOneAds", false},
        {kMenuSceneName, "MenuCanvas/Levelpanel", "IsMainMenuTwoAds", false},
        {kMenuSceneName, "MenuCanvas/Settingpanel", "IsGameOtherAds", false},
        {kMenuSceneName, "MenuCanvas/Exitpanel", "IsExitAds", true},
        {kDigSceneName, "GameCanvas/PausePanel", "IsPauesAds", true},
        {kHorrorGameSceneName, "GameCanvas/Pause_Panel", "IsPauesAds", false},
        {kHorrorGameSceneName, "GameCanvas/Fail_Panel", "IsLevelFailAds", false},
        {kHorrorGameSceneName, "GameCanvas/Complete_panel", "IsLevelCompleteAds", false},
        {kHorrorKitSceneName, "GameCanvas/pausePanel", "IsPauesAds", false},
        {kHorrorKitSceneName, "GameCanvas/gameOverPanel", "IsLevelFailAds", false},
        {kHorrorKitSceneName, "GameCanvas/gameWinPanel", "IsLevelCompleteAds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.panel);
        World world;
        RegisterContent(world);
        ASSERT_TRUE(world.LoadSceneNow(c.scene));
        SceneObject* panel = world.FindPath(c.panel);
        ASSERT_NE(panel, nullptr);
        auto* placement = panel->GetComponent<ShowInterstitialAdsScipt>();
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(PlacementOf(*placement), c.placement);
        auto* rectangle = panel->GetComponent<ShowMediumRectangle>();
        EXPECT_EQ(rectangle != nullptr, c.mediumRectangle);
        if (rectangle) {
            EXPECT_TRUE(rectangle->IsShowMedium);
        }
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
    EXPECT_TRUE(overlay->activeSelf());
    world.RunFor(0.2f, kFrame);
    EXPECT_TRUE(overlay->activeSelf());
    world.RunFor(0.3f, kFrame);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(world.FindPath("MenuCanvas/Modepanel")->activeSelf()) << "the chapters wait beneath";
}

}  // namespace
}  // namespace cb
