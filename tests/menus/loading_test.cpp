// The two loading screens. Each test registers a loading scene built in code and target
// scenes whose asynchronous loads take a chosen time (an instant one, a slow one), then drives
// the clock by hand and watches the bar, the text and which scene is active.
#include "menus/loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "menus/horror_loading.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// Stands in for the advertising manager (found by type name).
class FakeAdsManager : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
public:
    FakeAdsManager() {
        RegisterOp("ShowAppOpen", std::function<void()>([this] { ++app_opens; }));
        RegisterOp("HideMediumBanner", std::function<void()>([this] { ++banner_hides; }));
    }
    int app_opens = 0;
    int banner_hides = 0;
};

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene(
            "Instant", [](World& w, Scene&) { w.CreateObject("InstantRoot"); }, 0.f);
        world.RegisterScene(
            "Slow", [](World& w, Scene&) { w.CreateObject("SlowRoot"); }, 20.f);
    }

    // A loading scene whose bar object is built by `build` (fields set before any hook).
    void LoadScreen(const std::function<void(World&)>& build) {
        world.RegisterScene("LoadScreen", [build](World& w, Scene&) { build(w); });
        ASSERT_TRUE(world.LoadSceneNow("LoadScreen"));
    }

    void SceneModeScreen(const std::string& target) {
        LoadScreen([this, target](World& w) {
            SceneObject* o = w.CreateObject("Loading");
            bar = o->AddComponent<Loading>();
            bar->isScene = true;
            bar->GameScene = target;
            bar->SliderBar = w.CreateObject("SliderBar", o)->AddComponent<Image>();
            bar->loadingText = w.CreateObject("loadingText", o)->AddComponent<Text>();
        });
    }

    void HorrorScreen(const std::string& target, bool appopen = false, bool intrer = false,
                      bool with_ads = false) {
        LoadScreen([=, this](World& w) {
            if (with_ads) ads = w.CreateObject("AdsManager")->AddComponent<FakeAdsManager>();
            SceneObject* o = w.CreateObject("HorrorLoading");
            horror = o->AddComponent<Horror_Loading>();
            horror->MyScene = target;
            horror->appopen = appopen;
            horror->intrer = intrer;
            horror->loadingSlider = w.CreateObject("loadingSlider", o)->AddComponent<Slider>();
            horror->loadingText = w.CreateObject("loadingText", o)->AddComponent<Text>();
        });
    }

    const std::string& ActiveScene() { return world.activeScene()->name(); }

    World world;
    Loading* bar = nullptr;
    Horror_Loading* horror = nullptr;
    FakeAdsManager* ads = nullptr;
};

// --- panel mode ------------------------------------------------------------------------------

TEST_F(LoadingTest, PanelModeFillsForAboutEightPointThreeSecondsThenHidesItself) {
    SceneObject* overlay = nullptr;
    world.BeginBatch();
    overlay = world.CreateObject("Loading");
    overlay->SetActive(false);
    bar = overlay->AddComponent<Loading>();
    bar->isScene = false;
    bar->SliderBar = world.CreateObject("SliderBar", overlay)->AddComponent<Image>();
    bar->loadingText = world.CreateObject("loadingText", overlay)->AddComponent<Text>();
    world.EndBatch();

    world.SetTimeScale(0);  // a paused game does not freeze the overlay
    overlay->SetActive(true);
    EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
    EXPECT_FLOAT_EQ(bar->SliderBar->fillAmount(), 0.f);

    world.RunFor(4.2f);
    EXPECT_NEAR(bar->fill(), 0.5f, 0.01f);
    EXPECT_EQ(bar->loadingText->text,
              "<size=40>" + std::to_string(std::lround(bar->fill() * 100)) + "%</size>");

    world.RunFor(4.0f);  // 8.2 s
    EXPECT_TRUE(overlay->activeSelf());
    world.RunFor(0.2f);  // 8.4 s
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FLOAT_EQ(bar->SliderBar->fillAmount(), 0.f);
    EXPECT_EQ(bar->loadingText->text, "<size=40>100%</size>");

    // Shown again, it starts from an empty bar and runs the full time once more.
    overlay->SetActive(true);
    world.RunFor(8.2f);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_GT(bar->fill(), 0.95f);
    world.RunFor(0.2f);
    EXPECT_FALSE(overlay->activeSelf());
}

TEST_F(LoadingTest, LoadingTimeScalesTheBar) {
    world.BeginBatch();
    SceneObject* overlay = world.CreateObject("Loading");
    overlay->SetActive(false);
    bar = overlay->AddComponent<Loading>();
    bar->isScene = false;
    bar->Loading_Time = 5.f;  // 0.5 per second: 2 s
    world.EndBatch();
    overlay->SetActive(true);
    world.RunFor(1.95f);
    EXPECT_TRUE(overlay->activeSelf());
    world.RunFor(0.1f);
    EXPECT_FALSE(overlay->activeSelf());
}

// --- scene mode ------------------------------------------------------------------------------

TEST_F(LoadingTest, AnInstantSceneStillWaitsForTheFullBar) {
    SceneModeScreen("Instant");
    world.RunFor(8.2f);
    EXPECT_EQ(ActiveScene(), "LoadScreen");
    EXPECT_GT(bar->fill(), 0.97f);
    ASSERT_TRUE(world.RunUntil([&] { return ActiveScene() == "Instant"; }, 0.3f));
    EXPECT_NE(world.Find("InstantRoot"), nullptr);
}

TEST_F(LoadingTest, ASlowSceneHoldsTheBarAtFullUntilTheLoadReachesNinetyPercent) {
    SceneModeScreen("Slow");
    world.RunFor(9.f);
    EXPECT_FLOAT_EQ(bar->fill(), 1.f);
    EXPECT_EQ(bar->loadingText->text, "<size=40>100%</size>");
    world.RunFor(10.8f);  // 19.8 s: the load is not at 0.9 yet
    EXPECT_EQ(ActiveScene(), "LoadScreen");
    EXPECT_FLOAT_EQ(bar->SliderBar->fillAmount(), 1.f);
    ASSERT_TRUE(world.RunUntil([&] { return ActiveScene() == "Slow"; }, 0.4f));
}

TEST_F(LoadingTest, AnUnknownSceneIsReportedAndNothingLoads) {
    SceneModeScreen("NoSuchScene");
    world.RunFor(10.f);
    EXPECT_EQ(ActiveScene(), "LoadScreen");
    bool reported = false;
    for (const LogLine& line : world.log().Lines())
        reported |=
            line.level == LogLevel::Error && line.text.find("NoSuchScene") != std::string::npos;
    EXPECT_TRUE(reported);
}

// --- horror mode -----------------------------------------------------------------------------

TEST_F(LoadingTest, HorrorLoadingTakesAboutOnePointSevenSeconds) {
    HorrorScreen("Instant");
    world.RunFor(1.6f);
    EXPECT_EQ(ActiveScene(), "LoadScreen");
    EXPECT_GT(horror->loadingSlider->value(), 0.9f);
    ASSERT_TRUE(world.RunUntil([&] { return ActiveScene() == "Instant"; }, 0.2f));
}

TEST_F(LoadingTest, HorrorBarStandsStillWhilePausedAndLeavesTimeScaleAlone) {
    HorrorScreen("Instant");
    world.RunFor(0.5f);
    const float before = horror->progress();
    EXPECT_GT(before, 0.2f);
    EXPECT_EQ(horror->loadingText->text,
              "<size=45>" + std::to_string(std::lround(before * 100)) + "%</size>");

    world.SetTimeScale(0);
    world.RunFor(5.f);
    EXPECT_FLOAT_EQ(horror->progress(), before);
    EXPECT_FLOAT_EQ(world.timeScale(), 0.f);
    EXPECT_EQ(ActiveScene(), "LoadScreen");

    world.SetTimeScale(1);
    ASSERT_TRUE(world.RunUntil([&] { return ActiveScene() == "Instant"; }, 1.5f));
}

TEST_F(LoadingTest, HorrorReactivationOnlyResetsTheBar) {
    HorrorScreen("Instant");
    world.RunFor(1.f);
    horror->gameObject().SetActive(false);
    horror->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(horror->loadingSlider->value(), 0.f);
    // Its load started once, before its first frame, and does not start again.
    world.RunFor(3.f);
    EXPECT_EQ(ActiveScene(), "LoadScreen");
}

TEST_F(LoadingTest, HorrorAdvertCalls) {
    HorrorScreen("Slow", /*appopen=*/true, /*intrer=*/true, /*with_ads=*/true);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(horror->md.get(), ads);
    world.RunFor(0.05f);
    EXPECT_EQ(ads->app_opens, 0);
    world.RunFor(0.1f);
    EXPECT_EQ(ads->app_opens, 1);
    world.RunFor(0.2f);  // showad came and did nothing
    EXPECT_EQ(ads->app_opens, 1);

    horror->gameObject().SetActive(false);
    EXPECT_EQ(ads->banner_hides, 1);
}

TEST_F(LoadingTest, HorrorWithoutAdvertisingManagerSkipsTheCalls) {
    HorrorScreen("Instant", /*appopen=*/true);
    EXPECT_EQ(horror->md.get(), nullptr);
    world.RunFor(0.3f);
    EXPECT_FALSE(horror->IsInvoking("showapopen"));  // the call came and found nobody
    EXPECT_GT(horror->loadingSlider->value(), 0.f);   // and the load goes on
    // Leaving the screen (its banner call) finds nobody either.
    EXPECT_TRUE(world.RunUntil([&] { return ActiveScene() == "Instant"; }, 3.f));
}

TEST_F(LoadingTest, HorrorWithoutAppOpenAsksForNothing) {
    HorrorScreen("Slow", /*appopen=*/false, /*intrer=*/false, /*with_ads=*/true);
    world.RunFor(1.f);
    EXPECT_EQ(ads->app_opens, 0);
}

}  // namespace
}  // namespace cb
