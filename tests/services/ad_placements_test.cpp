// The advert placements against a stand-in advertising manager: the placement decision for
// every flag against the remote switches, the countdown overlay's bar, text and single
// request, and the medium rectangle paired with its panel.
#include "services/ad_placements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"
#include "support/ads_manager_double.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

using testing_support::AdsManagerDouble;
using Remote = RemoteConfigurationSetting;
using Calls = std::vector<std::string>;


// The remote switches are static and outlive the world, so they are reset on both sides of a test;
// otherwise a switch changed here would carry over into whatever runs next in the process.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Remote::ResetStatics();
        ads = world.CreateObject("AdsManager")->AddComponent<AdsManagerDouble>();
    }
    void TearDown() override { Remote::ResetStatics(); }

    World world;
    AdsManagerDouble* ads = nullptr;
};

// --- ShowInterstitialAdsScipt --------------------------------------------------------------------

struct Flags {
    // Everything starts off, so a table row names just the placements its panel has.
    bool one = false, two = false, exit = false, pause = false, fail = false, complete = false,
         other = false;
};
// The placements start on and the two AdMob choices off, so an empty `{}` in a row means that
// every placement is allowed and the menus go through mediation.
struct Switches {
    bool one = true, admobOne = false, two = true, admobTwo = false, exit = true, pause = true,
         fail = true, complete = true, other = true;
};

// The table pins a chain in which the first placement that is both flagged and switched on makes
// the request and ends the search. With menu one flagged but switched off, an exit flag still gets
// its turn; with both on, only the menu advert is asked for. One activation therefore yields at
// most one request.
TEST_F(PlacementTest, EachPanelAsksOnlyWhenItsPlacementAndTheRemoteSwitchAreOn) {
    struct Case {
        const char* name;
        Flags panel;
        Switches remote;
        Calls expected;
    };
    // Each menu reads its own AdMob switch: menu two with `admobOne` set still calls
    // ShowInterstitial, and so does the exit placement reached after menu one is switched off.
    const Case cases[] = {
        {"menu one, mediation", {.one = true}, {}, {"ShowInterstitial"}},
        {"menu one, direct", {.one = true}, {.admobOne = true}, {"ShowAdMobInterstitialAd"}},
        {"menu one switched off falls through to nothing", {.one = true}, {.one = false}, {}},
        {"menu one off falls through to the exit placement",
         {.one = true, .exit = true}, {.one = false, .admobOne = true}, {"ShowInterstitial"}},
        {"menu one on and exit: only the menu advert",
         {.one = true, .exit = true}, {.admobOne = true}, {"ShowAdMobInterstitialAd"}},
        {"menu two, direct", {.two = true}, {.admobTwo = true}, {"ShowAdMobInterstitialAd"}},
        {"menu two, mediation", {.two = true}, {.admobOne = true}, {"ShowInterstitial"}},
        {"menu two off", {.two = true}, {.two = false}, {}},
        {"exit", {.exit = true}, {}, {"ShowInterstitial"}},
        {"exit off", {.exit = true}, {.exit = false}, {}},
        {"pause", {.pause = true}, {}, {"ShowInterstitial"}},
        {"pause off", {.pause = true}, {.pause = false}, {}},
        {"failure", {.fail = true}, {}, {"ShowInterstitial"}},
        {"failure off", {.fail = true}, {.fail = false}, {}},
        {"completion", {.complete = true}, {}, {"ShowInterstitial"}},
        {"completion off", {.complete = true}, {.complete = false}, {}},
        {"other", {.other = true}, {}, {"ShowInterstitial"}},
        {"other off", {.other = true}, {.other = false}, {}},
        {"pause and failure: one advert", {.pause = true, .fail = true}, {}, {"ShowInterstitial"}},
        {"no placement", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remote::MainMenuAds_One = c.remote.one;
        Remote::IsShowAdMobMenuAds_One = c.remote.admobOne;
        Remote::MainMenuAds_Two = c.remote.two;
        Remote::IsShowAdMobMenuAds_Two = c.remote.admobTwo;
        Remote::IsExitAds = c.remote.exit;
        Remote::IsPauesAds = c.remote.pause;
        Remote::IsFailAds = c.remote.fail;
        Remote::IsCompleteAds = c.remote.complete;
        Remote::IsOtherAds = c.remote.other;
        // All rows share one manager, so its record has to start empty for each.
        ads->calls.clear();
        SceneObject* panel = world.CreateObject(c.name);
        // Kept inactive while the component is added and its flags are set, so that the first
        // activation already sees the row's flags.
        panel->SetActive(false);
        auto* placement = panel->AddComponent<ShowInterstitialAdsScipt>();
        placement->IsMainMenuOneAds = c.panel.one;
        placement->IsMainMenuTwoAds = c.panel.two;
        placement->IsExitAds = c.panel.exit;
        placement->IsPauesAds = c.panel.pause;
        placement->IsLevelFailAds = c.panel.fail;
        placement->IsLevelCompleteAds = c.panel.complete;
        placement->IsGameOtherAds = c.panel.other;
        // The request is made during the activation itself; no world step comes between this and
        // the check.
        panel->SetActive(true);
        EXPECT_EQ(ads->calls, c.expected);
        // Each showing of the panel asks again.
        panel->SetActive(false);
        panel->SetActive(true);
        // A row expects one call or none, so after two showings the total is 2 or 0.
        EXPECT_EQ(ads->calls.size(), 2 * c.expected.size());
    }
}

// Built without the fixture, so the world has no advertising manager. The component joins an
// active panel before its flag is set, hence the switch off and on to trigger a request with the
// flag in place. The whole log must stay empty, not just free of warnings.
TEST(PlacementWithoutManagerTest, NoManagerNoRequestAndNoComplaint) {
    World world;
    SceneObject* panel = world.CreateObject("PausePanel");
    auto* placement = panel->AddComponent<ShowInterstitialAdsScipt>();
    placement->IsPauesAds = true;
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_TRUE(world.log().Lines().empty());
}

// --- InterstitialMatching -------------------------------------------------------------------------

class CountdownTest : public PlacementTest {
protected:
    // Wires everything up while the overlay is inactive, so the countdown begins only when a test
    // activates it. Tests call this themselves, after SetUp has made `ads`.
    void Make() {
        overlay = world.CreateObject("InterstitialMatching");
        overlay->SetActive(false);
        bar = world.CreateObject("SliderBar", overlay)->AddComponent<Slider>();
        text = world.CreateObject("loadingTxt", overlay)->AddComponent<Text>();
        countdown = overlay->AddComponent<InterstitialMatching>();
        countdown->SliderBar = bar;
        countdown->loadingTxt = text;
        // What the overlay showed when the advert was asked for.
        ads->onCall = [this](const std::string&) { textAtRequest = text->text; };
    }
    SceneObject* overlay = nullptr;
    Slider* bar = nullptr;
    Text* text = nullptr;
    InterstitialMatching* countdown = nullptr;
    // Captured during the request because the finished countdown sets the text back to "0", which
    // would hide the last percentage from a later check.
    std::string textAtRequest;
};

// The bar gains 0.25 in 0.1 s, which is 2.5 a second, so it is full after 0.4 s.
TEST_F(CountdownTest, FillsInAboutFourTenthsWithWholePercentagesThenAsksOnceAndHides) {
    Make();
    // Starts with game time frozen, so the check below proves that activation itself puts the
    // scale back to 1.
    world.SetTimeScale(0);
    overlay->SetActive(true);
    EXPECT_EQ(world.timeScale(), 1.f);
    EXPECT_EQ(InterstitialMatching::ins.get(), countdown);
    world.Step(0.1f);  // 0.25 of the bar
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    EXPECT_EQ(text->text, "<size=150>25%</size>");
    world.Step(0.05f);  // 0.375: cut to 37, not rounded up
    EXPECT_EQ(text->text, "<size=150>37%</size>");
    EXPECT_TRUE(ads->calls.empty());
    // The limit of 30 frames ends the loop even if the overlay never hides, and the next check
    // then reports it.
    for (int i = 0; i < 30 && overlay->activeSelf(); ++i) world.Step(kFrame);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(ads->calls, Calls{"ShowInterstitial"});
    EXPECT_EQ(textAtRequest, "<size=150>100%</size>");
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(bar->value(), 0.f);
    EXPECT_EQ(countdown->Loading_Time, InterstitialMatching::kDefaultSpeed);
    // The countdown can only finish on a frame, so the end may miss 0.4 s slightly; two frames are
    // allowed for that.
    EXPECT_NEAR(world.time().time, 0.4f, 2 * kFrame);
    // Running on shows that the hidden overlay does not ask a second time.
    world.RunFor(2);
    EXPECT_EQ(ads->calls.size(), 1u);
}

TEST_F(CountdownTest, ASecondActivationCountsDownAgainFromEmpty) {
    Make();
    overlay->SetActive(true);
    world.RunFor(1);
    ASSERT_EQ(ads->calls.size(), 1u);
    // Set while the overlay is hidden. At 5 the bar gains 0.05 in 0.1 s, so it needs about 2 s to
    // fill, and the 3 s run below is enough.
    countdown->Loading_Time = 5;  // slower this time; the finished countdown sets it back
    overlay->SetActive(true);
    world.Step(0.1f);
    EXPECT_FLOAT_EQ(bar->value(), 0.05f);
    world.RunFor(3);
    EXPECT_EQ(ads->calls.size(), 2u);
    EXPECT_EQ(countdown->Loading_Time, InterstitialMatching::kDefaultSpeed);
}

TEST_F(CountdownTest, OfflineItHidesAtOnceWithoutAnAdvert) {
    Make();
    world.device().SetInternetReachable(false);
    overlay->SetActive(true);
    // Checked without a step: the overlay has to switch itself off inside the SetActive call.
    EXPECT_FALSE(overlay->activeSelf());
    world.RunFor(1);
    EXPECT_TRUE(ads->calls.empty());
}

// The overlay is already active when the component is added, so the countdown starts without a
// separate activation. With the manager, the bar and the text all absent, it must still finish,
// and 0.5 s covers the usual 0.4 s.
TEST(CountdownWithoutManagerTest, StillCountsDownAndHides) {
    World world;
    SceneObject* overlay = world.CreateObject("InterstitialMatching");
    overlay->AddComponent<InterstitialMatching>();  // no bar, no text either
    world.RunFor(0.5f);
    EXPECT_FALSE(overlay->activeSelf());
}

// --- ShowMediumRectangle ----------------------------------------------------------------------------

TEST_F(PlacementTest, TheMediumRectangleShowsWithItsPanelAndAlwaysHidesWithIt) {
    // The flag governs only the show call. Hiding is requested either way, so a panel that never
    // showed the rectangle still sends HideMediumBanner when it closes.
    for (const bool shows : {true, false}) {
        SCOPED_TRACE(shows ? "IsShowMedium" : "not IsShowMedium");
        ads->calls.clear();
        SceneObject* panel = world.CreateObject("ExitPanel");
        panel->SetActive(false);
        // Added to an inactive panel, so no call is recorded before the flag is set.
        panel->AddComponent<ShowMediumRectangle>()->IsShowMedium = shows;
        panel->SetActive(true);
        panel->SetActive(false);
        const Calls expected = shows ? Calls{"ShowMediumBanner", "HideMediumBanner"}
                                     : Calls{"HideMediumBanner"};
        // Compares whole lists, so the order counts too: show first, then hide.
        EXPECT_EQ(ads->calls, expected);
    }
}

}  // namespace
}  // namespace cb
