// AdsManager against the two simulated networks: every kind kept loaded, the show operations
// and their fallbacks, the reward callback (once, only when earned), adverts off, banner
// places, the app-open rule on returning to the application, the event handlers' flags,
// retries and reports with their labels, and bad identifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "services/ads_manager.h"
#include "services/firebase_manager.h"
#include "services/solar_engine_mmp.h"

namespace cb {
namespace {

using Json = nlohmann::ordered_json;

// A JSON fragment, the key and its object without outer braces, so TestSettings can splice it into
// a larger object and a test can pass another fragment in its place. Several tests compare reports
// and logs with these literal values, such as the ending 2000000005 for the second direct
// interstitial, so changing a value here means changing the expectations too.
const char* const kIdentifiers = R"("ads_identifiers": {
    "MaxSdkKey": "CellbreakTestMediationSdkKey_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU",
    "ApplovinBannerId_1": "00000000000000b1", "ApplovinBannerId_2": "00000000000000b2",
    "ApplovinMRecId": "00000000000000c1", "ApplovinInterstitialId": "00000000000000d1",
    "ApplovinRewardedinterstitialId": "00000000000000e1", "ApplovinRewarded": "00000000000000f1",
    "ApplovinAppOpen": "00000000000000a1",
    "AdMobBannerId_1": "ca-app-pub-1111222233334444/2000000001",
    "AdMobBannerId_2": "ca-app-pub-1111222233334444/2000000002",
    "AdMobMRecId": "ca-app-pub-1111222233334444/2000000003",
    "AdMobInterstitialId": "ca-app-pub-1111222233334444/2000000004",
    "AdMobInterstitialId_Two": "ca-app-pub-1111222233334444/2000000005",
    "AdMobRewardedinterstitialId": "ca-app-pub-1111222233334444/2000000006",
    "AdMobRewardedid": "ca-app-pub-1111222233334444/2000000007",
    "AdMobAppOpen": "ca-app-pub-1111222233334444/2000000008",
    "TestAppId": "ca-app-pub-3940256099942544~3347511713",
    "TestBannerID": "ca-app-pub-3940256099942544/6300978111",
    "TestMediumRectangleID": "ca-app-pub-3940256099942544/6300978111",
    "TestInterstitalID": "ca-app-pub-3940256099942544/1033173712",
    "TestRewardedInterstitialID": "ca-app-pub-3940256099942544/5354046379",
    "TestRewardedID": "ca-app-pub-3940256099942544/5224354917",
    "TestAppOpenID": "ca-app-pub-3940256099942544/9257395921"
  })";

// Short latencies, so a test runs a few seconds of game time.
std::string TestSettings(const std::string& identifiers = kIdentifiers) {
    // Both networks get the same timing. An advert is ready 0.1 s + 0.2 s after initialisation
    // begins, and once shown it lasts 0.1 s + 2 s = 2.1 s. That is why a test that runs 1 s after
    // a mediation show finds the advert still on screen, and one that runs 3 s finds it closed.
    const std::string network = R"("fill_rate": 1.0, "init_latency_s": 0.1, "load_latency_s": 0.2,
        "show_latency_s": 0.1, "watch_seconds": 2, "viewer": "watch", "currency": "USD")";
    // The identifiers come straight after the brace and the rest begins with a comma, so the
    // fragment passed in must be non-empty and carry no trailing comma. The two revenues differ,
    // 0.012 and 0.008, so a payment can be traced to its network. The adapter states cover one
    // that is ready (1), one that is not (0) and one value outside those two (7).
    return "{" + identifiers + R"(, "solar_engine_app_key": "0123456789abcdef",
        "ads_mediation": {"network_name": "AppLovin", "revenue": 0.012, "consent_geography": 2, )" +
           network + R"(},
        "ads_direct": {"network_name": "Google AdMob", "revenue": 0.008,
            "adapters": {"GADMobileAds": 1, "Vungle": 0, "Odd": 7}, )" + network + "}}";
}

// The identifiers without some of them: those adverts are never requested.
std::string IdentifiersWithout(std::initializer_list<const char*> keys) {
    // The fragment needs braces to parse as a document, and the result is cut back to a fragment
    // because TestSettings adds its own braces. Erasing a key that does not exist does nothing and
    // raises no error, so a misspelt key would leave the identifier in place and the advert would
    // still load.
    Json ids = Json::parse(std::string("{") + kIdentifiers + "}");
    for (const char* k : keys) ids["ads_identifiers"].erase(k);
    return "\"ads_identifiers\": " + ids["ads_identifiers"].dump();
}

// The options of one scene, written at the call as designated initialisers. Those must follow the
// order of declaration here, so moving a field breaks the calls that name it beside another. The
// defaults give adverts on, no banner and no app-open advert, which keeps the screen empty until a
// test asks for something.
struct AdsSetup {
    bool appOpen = false;       // the direct app-open advert (shows at once when it loads)
    bool showLoading = false;   // the loading panel before full-screen adverts
    bool adsOn = true;          // the remote IsShowAllAds
    bool banner = false;        // mediation banner 1, at the bottom
    bool holder = false;        // the remote-configuration holder beside the manager
    std::string settings = TestSettings();
    std::function<void(AdsManager&)> configure;  // before the manager's hooks run
};

// Owns one simulated world per test. Make builds the scene, Run lets time pass, and the helpers
// read back what the networks, the report sinks and the log saw. The `ads` and `panel` pointers
// belong to the world and are valid only until it is reset or Make is called again.
class AdsManagerTest : public ::testing::Test {
protected:
    // The manager and the remote configuration keep state in statics, which outlive a world.
    // Without a reset, marks such as firstOpen or RewardVideoads would carry over from one test to
    // the next. Tests that loop over cases call TearDown and SetUp themselves for the same reason.
    void SetUp() override {
        AdsManager::ResetStatics();
        RemoteConfigurationSetting::ResetStatics();
    }
    void TearDown() override {
        // The world goes first, while the statics still hold their values, so whatever its objects
        // change in them while being destroyed is wiped by the resets that follow.
        world.reset();
        AdsManager::ResetStatics();
        RemoteConfigurationSetting::ResetStatics();
    }

    // Builds the scene but lets no time pass, so a test can still change fill rates or the viewer
    // before the first request is answered.
    void Make(AdsSetup setup = {}) {
        world = std::make_unique<World>(WorldOptions{.settingsJson = setup.settings});
        // A fixed start for the wall clock. The app-open tests move it on by hand, and their
        // intervals depend on nothing else moving it.
        world->device().SetWallClock(1'800'000'000);
        // Set before the manager exists, because its start-up already decides by this flag which
        // kinds to request.
        RemoteConfigurationSetting::IsShowAllAds = setup.adsOn;
        // Inside the batch the hooks of new components wait. The fields set below are therefore in
        // place when the manager starts; without the batch it would start with its defaults.
        world->BeginBatch();
        world->CreateObject("FirebaseManager")->AddComponent<FirebaseManager>();
        world->CreateObject("SolarEngineMMP")->AddComponent<SolarEngineMMP>();
        SceneObject* host = world->CreateObject("AdsManager");
        ads = host->AddComponent<AdsManager>();
        MaxMediation& max = ads->Maxmediation;
        max.isShowBanner = setup.banner;
        max._BannerPosition = AdViewPosition::BottomCenter;
        max.IsRewardVideoShow = true;
        AdMobMediation& d = ads->adMobMediation;
        // The four direct kinds are on in each test unless its configure hook says otherwise. The
        // direct app-open advert stays optional because its first one shows as soon as it loads
        // and would take the direct network's screen.
        d.isAdMobInterstitialShowing = true;
        d.isAdMobInterstitialShowing_Two = true;
        d.isAdMobRewardedinterstitialShowing = true;
        d.isAdMobRewardedShowing = true;
        d.isAdMobAppOpenShowing = setup.appOpen;
        ads->IsShowLoading = setup.showLoading;
        panel = world->CreateObject("AdsLoading", host);
        // Starts hidden, so a panel found active later was put up by the manager.
        panel->SetActive(false);
        ads->AdsLoading = panel;
        // Runs after the defaults above, so a test can override them, and before EndBatch, so the
        // manager sees the result when it starts.
        if (setup.configure) setup.configure(*ads);
        if (setup.holder) host->AddComponent<RemoteConfigurationSetting>();
        world->EndBatch();
    }
    // Frames of real time. The analytics check answers from a thread of its own: the first
    // run waits for it (frames of no game time, within a real-time bound), so every advert's
    // revenue finds the analytics service ready.
    void Run(float seconds) {
        // The condition is checked on each call, so later runs wait again only if the reports are
        // busy. At least two frames pass even when nothing is pending. When the five seconds are
        // up the run goes on without failing here; a missing report then shows in the test's own
        // expectations.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (world->time().frameCount < 2 || world->reports().Busy()) {
            if (std::chrono::steady_clock::now() > until) break;
            world->Step(0.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        world->RunFor(seconds);
    }
    SimulatedAdNetwork& max() { return world->ads().mediation(); }
    SimulatedAdNetwork& direct() { return world->ads().direct(); }
    ReportSink& sink(const char* name) { return *world->reports().SinkNamed(name); }
    // The value of one parameter of every record of `event` in a sink, in order.
    std::vector<std::string> Values(const char* sinkName, const char* event, const char* param) {
        // Numbers are turned into their JSON text, so an ad_type of 1 is compared as "1" whether
        // the sink wrote a number or a string. The record is const and a lookup does not add
        // missing keys, so the parameter must be present in each record of the event.
        std::vector<std::string> out;
        for (const std::string& line : sink(sinkName).recent()) {
            const Json r = Json::parse(line);
            if (r["event"] != event) continue;
            const Json& v = r["params"][param];
            out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
        }
        return out;
    }
    // Matches any part of a line, so a test can look for the telling words of a warning without
    // knowing what surrounds them.
    bool Logged(const std::string& text) const {
        for (const LogLine& l : world->log().Lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<World> world;
    AdsManager* ads = nullptr;
    SceneObject* panel = nullptr;
};

// --- start-up and loading ------------------------------------------------------------------------

TEST_F(AdsManagerTest, KeepsEveryKindLoadedOnBothNetworks) {
    Make({.banner = true});
    // A single load needs only about 0.3 s; the rest of the 8 s leaves room for the manager's
    // repeating reload loop to reach the other kinds.
    Run(8.f);
    EXPECT_EQ(AdsManager::instance.get(), ads);
    EXPECT_TRUE(ads->IsInterstitialAdReady());
    EXPECT_TRUE(ads->IsRewardedInterstitialAdReady());
    EXPECT_TRUE(ads->IsRewardedAdReady());
    EXPECT_TRUE(ads->IsMediumBannerReady());
    for (int ad : {ads->AdmobinterstitialAd, ads->AdmobinterstitialAd_Two,
                   ads->AdmorewardedInterstitialAd, ads->AdmobRewardedAd})
        EXPECT_TRUE(direct().IsReady(ad)) << ad;
    EXPECT_TRUE(AdsManager::isMaxAdsInitialized);
    EXPECT_TRUE(AdsManager::isAdmobInitialized);
    // The mediation banner shows itself once loaded, where the content put it.
    const std::vector<AdViewOnScreen> views = ads->VisibleViews();
    // Only one view is visible although the medium rectangle is loaded too: the banner shows
    // itself, while the rectangle waits for ShowMediumBanner.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_STREQ(views[0].label, "Banner 1");
    EXPECT_FALSE(views[0].direct);
    // Anchors run from 0 to 1, with 0 at the top or left and 1 at the bottom or right, so
    // BottomCenter gives a Y of 1.
    EXPECT_EQ(views[0].anchorY, 1.f);
    EXPECT_TRUE(world->log().Contains("Adapter: GADMobileAds is initialized."));
    EXPECT_TRUE(world->log().Contains("Adapter: Vungle not ready."));
    // State 7 is neither of the two known values, so the adapter gets no line at all, not even
    // "not ready".
    EXPECT_FALSE(Logged("Adapter: Odd"));
}

TEST_F(AdsManagerTest, LoadsWhilePausedAndASecondManagerGoes) {
    Make();
    // One frame lets Start run and set the time scale to 1. Pausing before that would be undone,
    // and the test would no longer prove that loading goes on while paused.
    world->Step();
    world->SetTimeScale(0.f);
    SceneObject* copy = world->CreateObject("AdsManager copy");
    copy->AddComponent<AdsManager>();
    const Ref<SceneObject> second(copy);  // the object is freed once destroyed: ask the handle
    Run(8.f);
    EXPECT_EQ(second.get(), nullptr);
    // The duplicate takes its whole object with it, not just the component, and the first manager
    // stays the instance.
    EXPECT_EQ(world->FindAny("AdsManager copy"), nullptr);
    EXPECT_EQ(AdsManager::instance.get(), ads);
    // Start set the time scale to 1; pause again and the reload loop still runs on real time.
    EXPECT_EQ(world->timeScale(), 0.f);
    EXPECT_TRUE(ads->IsInterstitialAdReady());
    EXPECT_TRUE(ads->IsRewardedAdReady());
}

TEST_F(AdsManagerTest, AdvertsOffLeavesOnlyTheRewardedKinds) {
    // The direct banner and rectangle are switched on as well, so their absence below is due to
    // the remote flag and not to their own switches.
    Make({.appOpen = true, .adsOn = false, .banner = true, .configure = [](AdsManager& a) {
              a.adMobMediation.isAdMobBannerShowing1 = true;
              a.adMobMediation.isAdMobMRecShowing = true;
          }});
    Run(8.f);
    EXPECT_TRUE(ads->VisibleViews().empty());
    EXPECT_FALSE(ads->IsInterstitialAdReady());
    EXPECT_FALSE(ads->IsMediumBannerReady());
    EXPECT_EQ(ads->AdmobinterstitialAd, 0);
    EXPECT_EQ(ads->AdmobinterstitialAd_Two, 0);
    EXPECT_EQ(ads->AdmobbannerView1, 0);
    EXPECT_EQ(ads->appOpenAd, 0);
    // With adverts off the direct network is not even initialised, while the mediation network
    // still serves its two rewarded kinds.
    EXPECT_FALSE(AdsManager::isAdmobInitialized);
    EXPECT_TRUE(ads->IsRewardedAdReady());
    EXPECT_TRUE(ads->IsRewardedInterstitialAdReady());
    // Asking outright must not get round the flag either: these calls may neither show an advert
    // nor leave a view behind.
    ads->ShowInterstitial();
    ads->ShowAppOpen();
    ads->ShowMediumBanner();
    ads->ShowAdmobMRecAd();
    ads->ShowAdmobBanner_1();
    Run(0.5f);
    EXPECT_EQ(max().onScreen(), 0);
    EXPECT_TRUE(ads->VisibleViews().empty());
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    Run(3.f);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsManagerTest, ALateRemoteResponseStartsWhatItAllows) {
    Make({.appOpen = true, .adsOn = false, .banner = true});
    Run(3.f);
    EXPECT_EQ(ads->appOpenAd, 0);
    // Stands for the server's answer arriving after start-up. Changing the flag alone starts
    // nothing; the recheck on the next line is what makes the manager act on it, and both
    // initialised marks are up before any time passes.
    RemoteConfigurationSetting::IsShowAllAds = true;
    ads->AdsLoadCallReCheck();
    EXPECT_TRUE(AdsManager::isAdmobInitialized);
    EXPECT_TRUE(AdsManager::isMaxAdsInitialized);
    // Initialising, loading and opening take 0.1 + 0.2 + 0.1 = 0.4 s and the advert plays for 2 s,
    // so after 1 s it must be on screen.
    Run(1.f);
    // The first direct app-open advert of the run shows as soon as it loads.
    EXPECT_FALSE(AdsManager::firstOpen);
    EXPECT_EQ(direct().onScreen(), ads->appOpenAd);
    EXPECT_EQ(ads->VisibleViews().size(), 1u);
}

TEST_F(AdsManagerTest, TheRemoteResponseAsksForTheRecheck) {
    // No server: the bundled defaults answer, and they switch the adverts on.
    Json settings = Json::parse(TestSettings());
    settings["remote_config_defaults"] = {{"IsShowAllAds", true}};
    // The holder is the component that receives the remote response. Adverts start switched off,
    // so whatever runs at the end can only come from the response switching them on and calling
    // for the recheck.
    Make({.appOpen = true, .adsOn = false, .banner = true, .holder = true, .settings = settings.dump()});
    Run(3.f);
    EXPECT_TRUE(world->log().Contains("Using default configuration values."));
    EXPECT_TRUE(RemoteConfigurationSetting::IsShowAllAds);
    EXPECT_TRUE(AdsManager::isAdmobInitialized);
    EXPECT_TRUE(AdsManager::isMaxAdsInitialized);
    EXPECT_FALSE(AdsManager::firstOpen);  // the app-open advert was asked for, and shown
    EXPECT_EQ(ads->VisibleViews().size(), 1u);
}

// Offline the banner shown shows nothing (the no-internet strip takes the bottom instead) and
// new adverts fail to load; with the connection back the banner is there again.
TEST_F(AdsManagerTest, OfflineTheBannerGoesAndNothingNewLoads) {
    Make({.banner = true});
    Run(8.f);
    ASSERT_EQ(ads->VisibleViews().size(), 1u);
    world->device().SetInternetReachable(false);
    Run(0.1f);
    EXPECT_TRUE(ads->VisibleViews().empty());
    // What was loaded before still plays; what is asked for now does not come.
    ads->ShowInterstitial();
    Run(3.f);
    EXPECT_FALSE(ads->IsInterstitialAdReady());
    // Another 6 s gives the reload loop time to try again, so this checks that repeated requests
    // fail too and not just the first.
    Run(6.f);
    EXPECT_FALSE(ads->IsInterstitialAdReady()) << "an advert loaded offline";
    world->device().SetInternetReachable(true);
    // The banner is back within 0.1 s, less than the 0.2 s a load takes, so it is the one already
    // loaded shown again and not a new one.
    Run(0.1f);
    EXPECT_EQ(ads->VisibleViews().size(), 1u);
    Run(6.f);
    EXPECT_TRUE(ads->IsInterstitialAdReady());
}

// --- rewarded adverts ----------------------------------------------------------------------------

TEST_F(AdsManagerTest, ARewardedAdvertWatchedToTheEndRewardsOnce) {
    Make();
    Run(8.f);
    world->SetTimeScale(0.f);  // a pause panel under the advert
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    // The mark goes up at the call itself, before the advert opens, and comes down once the reward
    // has been given.
    EXPECT_TRUE(AdsManager::RewardVideoads);
    Run(3.f);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(AdsManager::RewardVideoads);
    EXPECT_FALSE(AdsManager::NotifyReward);
    EXPECT_TRUE(AdsManager::OppenApp_Not_Shown);
    EXPECT_EQ(world->timeScale(), 0.f) << "the paused game stays paused after the advert";
    // Long enough for the next rewarded advert to load; neither that nor the closing of the last
    // one may run the callback again.
    Run(8.f);
    EXPECT_EQ(rewards, 1);
    // Its revenue went to all three services with the rewarded labels.
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_format").back(), "REWARDED");
    EXPECT_EQ(Values("revenue", "ad_revenue", "ad_unit").back(), "00000000000000f1");
    EXPECT_EQ(Values("attribution", "ad_impression", "ad_type").back(), "1");
}

// Game time stands still behind a full-screen advert and its loading panel, whatever the
// advert's handlers and the reward set meanwhile; afterwards the game goes on at the scale it
// had before (the handlers' "back to 1" gives back that scale).
TEST_F(AdsManagerTest, AFullScreenAdvertHoldsGameTimeAndGivesBackTheScaleItFound) {
    struct Case {
        const char* name;
        bool loadingPanel;
        bool interstitialOnly;  // the plain interstitial stands in (pays on close)
        float scale;
    };
    const Case cases[] = {
        {"rewarded, running", false, false, 1.f},
        {"rewarded with its loading panel, slowed", true, false, 0.5f},
        {"stand-in interstitial, running", false, true, 1.f},
        {"stand-in interstitial with its loading panel, paused", true, true, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AdsSetup setup{.showLoading = c.loadingPanel};
        if (c.interstitialOnly)
            setup.settings =
                TestSettings(IdentifiersWithout({"ApplovinRewarded", "ApplovinRewardedinterstitialId"}));
        Make(setup);
        Run(8.f);
        world->SetTimeScale(c.scale);
        int rewards = 0;
        // No case uses -1, so a callback that never ran cannot pass for one that saw the right
        // scale, even in the paused case.
        float scale_at_reward = -1;
        // Compared for exact equality later: while time is held the game clock must not move by
        // even one frame.
        const double game_time = world->time().time;
        ads->ShowRewardedVideo([&] {
            ++rewards;
            scale_at_reward = world->timeScale();
            world->SetTimeScale(1.f);  // a grant that sets the time running cannot end the hold
        });
        // Up to the close: the loading panel (2 s), then the advert (0.1 s + 2 s).
        for (int frame = 0; frame < 400 && rewards == 0; ++frame) world->Step(1.f / 60.f);
        ASSERT_EQ(rewards, 1);
        // The callback reads the game's own scale, not a zero left by the hold, so game code that
        // saves and restores the scale inside a reward works as usual.
        EXPECT_EQ(scale_at_reward, c.scale) << "the reward sees the game's scale given back";
        EXPECT_EQ(world->time().time, game_time) << "game time ran behind the advert";
        // The hold outlasts the callback, even though the callback has just set the scale to 1.
        EXPECT_TRUE(world->timeHeld());
        Run(1.5f);  // the panel goes 1 s after the show
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FALSE(world->timeHeld());
        EXPECT_EQ(world->timeScale(), 1.f) << "the grant's own change counts after the hold";
        EXPECT_GT(world->time().time, game_time);
    }
}

// The game's own scale, untouched by the grant, is the one it goes on at.
TEST_F(AdsManagerTest, AnAdvertOverAPausedGameLeavesItPaused) {
    Make();
    Run(8.f);
    ASSERT_TRUE(ads->IsInterstitialAdReady());
    world->SetTimeScale(0.f);  // the pause panel asks for its interstitial
    ads->ShowInterstitial();
    // After 1 s the advert is still playing; the 3 s that follow take it past its 2.1 s.
    Run(1.f);
    EXPECT_NE(max().onScreen(), 0);
    Run(3.f);
    EXPECT_EQ(max().onScreen(), 0);
    EXPECT_EQ(world->timeScale(), 0.f);
    // Unpausing must be enough to move the clock again. If the advert's hold had not been
    // released, game time would stay still here even at scale 1.
    world->SetTimeScale(1.f);
    const double before = world->time().time;
    Run(1.f);
    EXPECT_GT(world->time().time, before);
}

TEST_F(AdsManagerTest, ARewardedAdvertClosedEarlyLeavesTheCallbackPending) {
    Make();
    Run(8.f);
    // The viewer now closes adverts before the end, so the network never reports the reward as
    // earned.
    max().SetViewer(AdViewer::Close);
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    Run(3.f);
    EXPECT_EQ(max().onScreen(), 0);
    EXPECT_EQ(rewards, 0);
    // Closing does not clear either mark; only an earned reward does, as the test of the advert
    // watched to its end shows.
    EXPECT_TRUE(AdsManager::NotifyReward);
    EXPECT_TRUE(AdsManager::RewardVideoads);
}

TEST_F(AdsManagerTest, AnInterstitialStandsInForTheRewardedAdvertAndPaysOnClose) {
    // No rewarded units on the mediation network: only the plain interstitial loads.
    Make({.settings = TestSettings(IdentifiersWithout({"ApplovinRewarded", "ApplovinRewardedinterstitialId"}))});
    Run(8.f);
    ASSERT_TRUE(ads->IsInterstitialAdReady());
    ASSERT_FALSE(ads->IsRewardedAdReady());
    world->SetTimeScale(0.f);
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    // Both marks are set at the call. They tell the interstitial's close handler that this close
    // has a reward to pay, and they are cleared once it has.
    EXPECT_TRUE(AdsManager::RewardedInterstitial);
    EXPECT_TRUE(AdsManager::IsDisplayInterstitial);
    Run(1.f);
    EXPECT_EQ(rewards, 0);  // on screen, not closed yet
    Run(2.f);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(world->timeScale(), 0.f) << "the paused game stays paused after the advert";
    EXPECT_FALSE(AdsManager::RewardedInterstitial);
    EXPECT_FALSE(AdsManager::IsDisplayInterstitial);
    EXPECT_EQ(Values("attribution", "ad_impression", "ad_type").back(), "3");
}

TEST_F(AdsManagerTest, AnInterstitialClosedEarlyStillPaysTheReward) {
    Make({.settings = TestSettings(IdentifiersWithout({"ApplovinRewarded"}))});
    Run(8.f);
    max().SetViewer(AdViewer::Close);
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });  // the rewarded interstitial stands in
    Run(3.f);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsManagerTest, AnAdvertThatFailsToShowLeavesNoMarkThatBlocksItsKind) {
    Make();
    Run(8.f);
    ads->ShowInterstitial();  // on screen now: the mediation network shows one at a time
    Run(0.5f);
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    EXPECT_TRUE(AdsManager::RewardVideoads);
    // The refusal arrives within the 0.1 s show latency, while the interstitial is still playing.
    Run(0.1f);
    // Never on screen, so no reward will come to clear the mark that holds back its reload.
    EXPECT_FALSE(AdsManager::RewardVideoads);
    Run(3.f);
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(ads->IsRewardedAdReady());
    // A second request proves the kind is usable again. The total of one reward also shows that
    // the callback of the refused show was dropped and not paid along with this one.
    ads->ShowRewardedVideo([&] { ++rewards; });
    Run(3.f);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsManagerTest, AnInterstitialRefusedWhileAStandInPlaysLeavesItsRewardToThatClose) {
    Make({.settings = TestSettings(IdentifiersWithout({"ApplovinRewarded"}))});
    Run(8.f);
    // An interstitial must be ready, or the call below would fail for want of an advert and not
    // because the screen is taken.
    ASSERT_TRUE(ads->IsInterstitialAdReady());
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });  // the rewarded interstitial stands in
    Run(0.5f);
    ASSERT_NE(max().onScreen(), 0);
    ads->ShowInterstitial();  // a screen asks meanwhile: refused, one at a time
    Run(0.1f);
    EXPECT_TRUE(AdsManager::RewardedInterstitial) << "the stand-in still pays when it closes";
    Run(3.f);
    EXPECT_EQ(max().onScreen(), 0);
    // Exactly one: the refused interstitial neither pays the waiting reward early nor cancels it.
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(AdsManager::RewardedInterstitial);
    EXPECT_FALSE(AdsManager::IsDisplayInterstitial);
}

TEST_F(AdsManagerTest, NothingReadyShowsNothingAndAsksAgain) {
    Make();
    // Set before the first run, so no request has been answered yet and no advert can be left over
    // from a better fill rate.
    max().SetFillRate(0.f);
    direct().SetFillRate(0.f);
    Run(5.f);
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    // With nothing to show, the call turns into a request for a new advert. The caller's callback
    // is not run, and the mark that a rewarded advert is under way does not stay up.
    EXPECT_TRUE(ads->isRewardedVideoLoading);
    Run(5.f);
    EXPECT_EQ(max().onScreen(), 0);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(AdsManager::RewardVideoads);
}

TEST_F(AdsManagerTest, TheLoadingPanelShowsBeforeTheAdvertAndThenHides) {
    Make({.showLoading = true});
    Run(8.f);
    world->SetTimeScale(0.f);  // real seconds: the panel's wait goes on while paused
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(max().onScreen(), 0);
    // The panel waits 2 s before the show, so 1.9 s is still inside the wait and 2.1 s in total is
    // past it.
    Run(1.9f);
    EXPECT_EQ(max().onScreen(), 0);
    Run(0.2f);
    EXPECT_NE(max().onScreen(), 0);
    // About 3.1 s after the call, the panel is gone while the advert, which needs 2 s more after
    // opening, is still playing.
    Run(1.f);
    EXPECT_FALSE(panel->activeSelf());
    Run(3.f);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsManagerTest, DirectRewardedAdvertsRunTheirCallbackOnce) {
    Make();
    Run(8.f);
    int rewarded = 0, rewardedInterstitial = 0;
    // The two direct adverts are shown one after the other, each given 6 s to open, play and
    // close, because a second one asked for meanwhile would find the screen taken.
    ads->ShowAdmobRewardedAd([&] { ++rewarded; });
    Run(6.f);
    ads->ShowAdmobRewardedInterstitialAd([&] { ++rewardedInterstitial; });
    Run(6.f);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(rewardedInterstitial, 1);
    // The whole lists are compared, so an extra or repeated impression fails as well as a wrong
    // label. The direct network's labels are in mixed case, whereas the mediation's rewarded label
    // is "REWARDED".
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_format"),
              (std::vector<std::string>{"Rewarded", "RewardedInterstitial"}));
    EXPECT_EQ(Values("attribution", "ad_impression", "ad_type"), (std::vector<std::string>{"1", "3"}));
    // The next ones were asked for once these closed.
    Run(4.f);
    // The fields are read afresh because a newly loaded advert gets a new id; an id kept from
    // before the show would name the spent one.
    EXPECT_TRUE(direct().IsReady(ads->AdmobRewardedAd));
    EXPECT_TRUE(direct().IsReady(ads->AdmorewardedInterstitialAd));
}

// --- interstitials -------------------------------------------------------------------------------

TEST_F(AdsManagerTest, DirectInterstitialTwoStandsInAndReportsItsOwnUnit) {
    Make();
    Run(8.f);
    // Empties slot 1 so that the show call has to turn to slot 2.
    ads->DestroyInterstitialAd();
    ads->isAdmobInterstitialLoading = true;  // keep the reload loop from refilling slot 1
    // The id held by slot 2 before its show, kept to prove later that the slot was refilled with a
    // different advert.
    const int first = ads->AdmobinterstitialAd_Two;
    ads->ShowAdMobInterstitialAd();
    // The advert is still on screen 2.5 s after the call although it plays for only 2 s, so a
    // direct show does not open at once. The direct shows in these tests therefore get longer runs
    // than the mediation ones.
    Run(2.5f);
    EXPECT_EQ(direct().onScreen(), ads->AdmobinterstitialAd_Two);
    EXPECT_TRUE(AdsManager::OppenApp_Not_Shown);  // the full screen opened
    direct().ClickOnScreen();
    Run(3.f);
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_unit_name"),
              (std::vector<std::string>{"ca-app-pub-1111222233334444/2000000005"}));
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_format"), (std::vector<std::string>{"Interstitial"}));
    EXPECT_EQ(Values("attribution", "ad_click", "ad_type"), (std::vector<std::string>{"3"}));
    // Closed: the reload loop asks for the next one.
    Run(4.f);
    EXPECT_NE(ads->AdmobinterstitialAd_Two, first);
    EXPECT_TRUE(direct().IsReady(ads->AdmobinterstitialAd_Two));
}

TEST_F(AdsManagerTest, TheMediationInterstitialFallsBackToTheRewardedInterstitial) {
    Make({.settings = TestSettings(IdentifiersWithout({"ApplovinInterstitialId"}))});
    Run(8.f);
    ads->ShowInterstitial();
    EXPECT_TRUE(AdsManager::RewardedInterstitial);
    Run(3.f);
    EXPECT_FALSE(AdsManager::RewardedInterstitial);
    EXPECT_TRUE(AdsManager::OppenApp_Not_Shown);
    EXPECT_EQ(Values("attribution", "ad_impression", "ad_type"), (std::vector<std::string>{"3"}));
}

// --- banners -------------------------------------------------------------------------------------

TEST_F(AdsManagerTest, DirectBannerPlaces) {
    // For a place that is requested, the expected anchors follow the same 0 to 1 scale, so
    // BottomLeft is X 0, Y 1. Fixed banners are 320 wide, adaptive ones report 0, and the two
    // smart places make no request, so their other columns are unused.
    struct Case {
        AdmobBannerPosition pos;
        bool requested;
        float anchorX, anchorY;
        int width;
    };
    const Case cases[] = {
        {AdmobBannerPosition::TopSmartBanner, false, 0, 0, 0},
        {AdmobBannerPosition::BottomSmartBanner, false, 0, 0, 0},
        {AdmobBannerPosition::TopCenter, true, .5f, 0, 320},
        {AdmobBannerPosition::BottomLeft, true, 0, 1, 320},
        {AdmobBannerPosition::AdaptiveBottom, true, .5f, 1, 0},
        {AdmobBannerPosition::AdaptiveTopRight, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pos));
        TearDown();
        SetUp();
        Make({.configure = [&](AdsManager& a) {
            // Keeps the mediation banner away, so the view counted below can only be the direct
            // one.
            a.Maxmediation.isShowBanner = false;
            a.adMobMediation.isAdMobBannerShowing1 = true;
            a.adMobMediation.AdmobBanner_1_AdsPosition = c.pos;
        }});
        Run(3.f);
        // Banner 1 names the manager's object whether or not it asked.
        EXPECT_TRUE(Logged("Show Banner Ads Position  AdsManager"));
        EXPECT_EQ(ads->AdmobbannerView1 != 0, c.requested);
        const std::vector<AdViewOnScreen> views = ads->VisibleViews();
        // Asserted, not just expected, because the lines below index the first view.
        ASSERT_EQ(views.size(), c.requested ? 1u : 0u);
        if (!c.requested) continue;
        EXPECT_TRUE(views[0].direct);
        EXPECT_EQ(views[0].anchorX, c.anchorX);
        EXPECT_EQ(views[0].anchorY, c.anchorY);
        EXPECT_EQ(views[0].width, c.width);
    }
}

TEST_F(AdsManagerTest, DirectBannerOneReportsItsUnitToBothManagers) {
    Make({.configure = [](AdsManager& a) {
        a.Maxmediation.isShowBanner = false;
        a.adMobMediation.isAdMobBannerShowing1 = true;
        a.adMobMediation.AdmobBanner_1_AdsPosition = AdmobBannerPosition::TopCenter;
        a.adMobMediation.isAdAdmobTestAds = true;  // reports still name the production unit
    }});
    Run(3.f);
    const std::string unit = "ca-app-pub-1111222233334444/2000000001";
    // One impression is traced through all three sinks, and each list must hold exactly one entry,
    // so a report sent twice would fail too.
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_unit_name"), (std::vector<std::string>{unit}));
    EXPECT_EQ(Values("analytics", "ad_impression", "ad_format"), (std::vector<std::string>{"Banner"}));
    EXPECT_EQ(Values("revenue", "ad_revenue", "ad_unit"), (std::vector<std::string>{unit}));
    EXPECT_EQ(Values("attribution", "ad_impression", "ad_type"), (std::vector<std::string>{"5"}));
}

TEST_F(AdsManagerTest, MediationViewsMoveAndAFailingBannerIsRecreated) {
    Make({.banner = true});
    Run(8.f);
    // The place is passed as a plain integer, so a value outside the enumeration can reach the
    // method, as the 9 below does. TopRight gives anchors X 1, Y 0, effective at once without a
    // frame.
    ads->ResetBannerPos(static_cast<int>(AdViewPosition::TopRight));
    ASSERT_EQ(ads->VisibleViews().size(), 1u);
    EXPECT_EQ(ads->VisibleViews()[0].anchorX, 1.f);
    EXPECT_EQ(ads->VisibleViews()[0].anchorY, 0.f);
    ads->ResetBannerPos(9);  // no such place: warned, left where it is
    EXPECT_TRUE(Logged("no view position 9"));
    EXPECT_EQ(ads->VisibleViews()[0].anchorX, 1.f);
    ads->ShowMediumBanner();
    // No time passes between the call and the check: the rectangle was already loaded and only
    // hidden.
    EXPECT_EQ(ads->VisibleViews().size(), 2u);
    ads->HideMediumBanner();
    ads->HideSmallBanner();
    EXPECT_TRUE(ads->VisibleViews().empty());

    // From here loads fail. Half a second covers the 0.2 s load latency, so both failures are in
    // and each handler has scheduled its retry by method name.
    max().SetFillRate(0.f);
    ads->LoadSmallBanner();
    ads->LoadMediumBanner();
    Run(0.5f);
    EXPECT_TRUE(ads->IsInvoking("LoadSmallBanner"));
    EXPECT_TRUE(ads->IsInvoking("LoadMediumBanner"));
    EXPECT_FALSE(ads->IsMediumBannerReady());
    max().SetFillRate(1.f);
    // Covers the retry delay and the new load. Only the banner appears by itself; the rectangle
    // becomes ready but stays hidden until shown, hence one view.
    Run(3.f);
    EXPECT_TRUE(ads->IsMediumBannerReady());
    EXPECT_EQ(ads->VisibleViews().size(), 1u);
}

TEST_F(AdsManagerTest, AClickedViewIsReportedWithItsKindAndHoldsBackTheNextAppOpen) {
    // The setup puts a banner and a rectangle from each network on screen together, so a click
    // must be credited to the right one of four views.
    Make({.banner = true, .configure = [](AdsManager& a) {
              a.adMobMediation.isAdMobBannerShowing1 = true;
              a.adMobMediation.AdmobBanner_1_AdsPosition = AdmobBannerPosition::TopCenter;
              a.adMobMediation.isAdMobMRecShowing = true;
          }});
    Run(8.f);
    ads->ShowMediumBanner();
    ads->ShowAdmobMRecAd();  // none yet: asked for
    EXPECT_TRUE(world->log().Contains("Load Medium Rectangle"));
    Run(2.f);
    EXPECT_TRUE(Logged("Banner view loaded an ad with response : "));
    EXPECT_FALSE(Logged("Banner view recorded an impression.")) << "loaded, not yet seen";
    ads->ShowAdmobMRecAd();
    EXPECT_TRUE(world->log().Contains("Show AdMob Medium Rectangle Ads"));
    Run(0.5f);
    // Its first showing is its impression, which pays.
    EXPECT_TRUE(world->log().Contains("Banner view recorded an impression."));
    // The amount is logged in millionths: 0.008 × 1,000,000 = 8000.
    EXPECT_TRUE(world->log().Contains("Banner view paid 8000 USD."));
    // Both networks use the same labels, so a view is found by its label and its network together,
    // and the report must keep the two apart through the platform name.
    struct Case {
        const char* label;
        bool direct;
        const char* adType;
        const char* platform;
    };
    const Case cases[] = {
        {"Banner 1", false, "5", "Max"},
        {"Banner 1", true, "5", "AdMob"},
        {"MRec", false, "10", "Max"},
        {"MRec", true, "10", "AdMob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.direct ? " direct" : " mediation"));
        const std::vector<AdViewOnScreen> views = ads->VisibleViews();
        auto view = std::find_if(views.begin(), views.end(), [&](const AdViewOnScreen& v) {
            return std::string(v.label) == c.label && v.direct == c.direct;
        });
        ASSERT_NE(view, views.end());
        // Cleared before each click, so the mark seen afterwards was set by this click and not by
        // an earlier one.
        AdsManager::OppenApp_Not_Shown = false;
        (c.direct ? direct() : max()).ClickView(view->ad);
        EXPECT_TRUE(AdsManager::OppenApp_Not_Shown);
        EXPECT_EQ(Values("attribution", "ad_click", "ad_type").back(), c.adType);
        EXPECT_EQ(Values("attribution", "ad_click", "mediation_platform").back(), c.platform);
    }
    // A hidden view hears no click.
    const int clicks = sink("attribution").Count("ad_click");
    // The id has to be read before hiding, because a hidden view drops out of the list of visible
    // ones.
    const int banner = ads->VisibleViews()[0].ad;
    ads->HideSmallBanner();
    max().ClickView(banner);
    EXPECT_EQ(sink("attribution").Count("ad_click"), clicks);
}

// --- app-open adverts ----------------------------------------------------------------------------

class AppOpenTest : public AdsManagerTest {
protected:
    // The run's first app-open advert shows as it loads; it is watched and the next loads.
    void Start() {
        // Leaves the run with the first advert spent and a second one loaded. A failed assertion
        // in here ends only this function, and the calling test goes on to its own expectations.
        Make({.appOpen = true});
        // The advert opens after about 0.4 s and plays for 2 s, so it is on screen at 1 s. The 6 s
        // that follow cover its close and the load of the next.
        Run(1.f);
        ASSERT_FALSE(AdsManager::firstOpen);
        ASSERT_NE(direct().onScreen(), 0);
        Run(6.f);
        ASSERT_EQ(direct().onScreen(), 0);
        ASSERT_TRUE(ads->IsAppOpenAdAvailable());
    }
    // Leaves the application and returns to it within one frame, then looks at once: the advert
    // must be up before any time runs. Only the app-open advert counts, not another full screen
    // that happens to be there. Whatever is showing is closed, so the next call starts with a free
    // screen.
    bool ReturnShowsOne() {
        world->SetApplicationFocus(false);
        world->SetApplicationFocus(true);
        const bool shown = direct().onScreen() != 0 && direct().onScreen() == ads->appOpenAd;
        if (direct().onScreen() != 0) direct().CloseOnScreen();
        Run(2.f);  // the closed one is followed by a new one
        return shown;
    }
    // Moves the wall clock only. Running the world does not add to it, so the intervals in these
    // tests are exactly the seconds given here.
    void Later(int seconds) { world->device().AdvanceWallClock(seconds); }
};

TEST_F(AppOpenTest, AtMostOneEveryTenSeconds) {
    Start();
    EXPECT_TRUE(ReturnShowsOne());  // the first check of the run passes
    Later(5);
    EXPECT_FALSE(ReturnShowsOne());
    // The interval counts from the last advert shown, not from the last attempt: the refused
    // return after 5 s did not restart it, so 5 + 6 = 11 s passes.
    Later(6);  // 11 s after the last one
    EXPECT_TRUE(ReturnShowsOne());
    Later(10);  // exactly 10 s is not more than 10 s
    EXPECT_FALSE(ReturnShowsOne());
}

TEST_F(AppOpenTest, WhatSuppressesTheNextOne) {
    // Each case does one thing and says whether the next return to the application must stay
    // without an advert. The click handlers are called directly, with no view on screen, so only
    // the handler's own effect is tested.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool suppresses;
    };
    const Case cases[] = {
        {"mediation interstitial closed",
         [this] {
             ads->ShowInterstitial();
             Run(3.f);
         },
         true},
        {"mediation reward earned",
         [this] {
             ads->ShowRewardedVideo([] {});
             Run(3.f);
         },
         true},
        {"mediation banner clicked", [this] { ads->OnBannerAdClickedEvent("u", {}); }, true},
        {"direct interstitial watched",
         [this] {
             ads->ShowAdMobInterstitialAd();
             Run(6.f);
         },
         true},
        {"mediation app-open clicked", [this] { ads->OnAppOpenClickedEvent("u", {}); }, false},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Start();
        Later(11);
        // Clears what Start's own advert may have left in the mark, so only the action under test
        // can suppress the return.
        AdsManager::OppenApp_Not_Shown = false;
        c.act();
        // More than 10 s on the clock rules out the interval as the reason when a return shows
        // nothing.
        Later(11);
        EXPECT_EQ(ReturnShowsOne(), !c.suppresses);
        // A suppressed return re-arms the next one.
        Later(11);
        // The mark is used up by the one return it holds back; with the interval over again, the
        // next return must show an advert in either case.
        EXPECT_TRUE(ReturnShowsOne());
    }
}

TEST_F(AppOpenTest, AnAdvertOlderThanFourHoursIsReplaced) {
    Start();
    const int before = ads->appOpenAd;
    // 4 × 3600 + 1 = 14,401 s, one second past the limit. The advert is still loaded but no longer
    // counts as available.
    Later(4 * 3600 + 1);
    EXPECT_FALSE(ads->IsAppOpenAdAvailable());
    // The return finds only the stale advert, shows nothing and asks for a new one, which loads
    // during the 2 s that ReturnShowsOne runs at its end. The new id and the renewed availability
    // below come from that load.
    EXPECT_FALSE(ReturnShowsOne());
    EXPECT_TRUE(Logged(" Admob AppOpen Ad: No Ad Loaded"));
    EXPECT_NE(ads->appOpenAd, before);
    EXPECT_TRUE(ads->IsAppOpenAdAvailable());
    Later(11);
    EXPECT_TRUE(ReturnShowsOne());
}

TEST_F(AppOpenTest, NoneBeforeTheFirstAndAFailingRequestIsRetried) {
    // Start is not used here, since it asserts that the first advert shows, and here the first
    // request has to fail.
    Make({.appOpen = true});
    direct().SetFillRate(0.f);
    Run(1.f);
    EXPECT_TRUE(AdsManager::firstOpen);
    EXPECT_TRUE(ads->IsInvoking("LoadAdmobOpenAd"));
    Later(11);
    EXPECT_FALSE(ReturnShowsOne());
    // Before the first app-open advert of the run, a return does not even attempt a show, so the
    // log has no show call.
    EXPECT_FALSE(Logged(" AppOpen Ad ShowCall"));
    direct().SetFillRate(1.f);
    Run(2.f);
    EXPECT_FALSE(AdsManager::firstOpen);  // the retry loaded one, shown at once
}

// --- bad input -----------------------------------------------------------------------------------

TEST_F(AdsManagerTest, MissingIdentifiersWarnAndShowNothing) {
    // The settings stay valid JSON but hold no identifiers object, so this exercises the missing
    // section and not a parse error.
    Make({.settings = TestSettings(R"("unrelated": 1)")});
    Run(5.f);
    EXPECT_TRUE(Logged("no \"ads_identifiers\" object"));
    EXPECT_TRUE(Logged("no mediation SDK key"));
    // With no identifiers, each show call must simply come to nothing: no advert on either network
    // and no reward given for free.
    int rewards = 0;
    ads->ShowRewardedVideo([&] { ++rewards; });
    ads->ShowInterstitial();
    ads->ShowAdMobInterstitialAd();
    Run(3.f);
    EXPECT_EQ(max().onScreen(), 0);
    EXPECT_EQ(direct().onScreen(), 0);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsManagerTest, ABrokenMediationNetworkShowsNothingAndTheDirectOnePlaysOn) {
    // Each case spoils one part of the mediation settings in its parsed form and names the warning
    // expected for it. The direct network's settings are untouched, so whatever still works must
    // come from there.
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
        const char* warning;
    };
    const Case cases[] = {
        {"no settings", [](Json& j) { j.erase("ads_mediation"); }, "no \"ads_mediation\" object"},
        {"unknown network", [](Json& j) { j["ads_mediation"]["network_name"] = "NoSuchAds"; },
         "unknown network \"NoSuchAds\""},
        {"negative fill rate", [](Json& j) { j["ads_mediation"]["fill_rate"] = -0.5; },
         "fill rate outside 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Json settings = Json::parse(TestSettings());
        c.spoil(settings);
        Make({.settings = settings.dump()});
        Run(8.f);
        EXPECT_TRUE(Logged(c.warning));
        int rewards = 0;
        ads->ShowRewardedVideo([&] { ++rewards; });
        ads->ShowInterstitial();
        Run(4.f);
        EXPECT_EQ(max().onScreen(), 0);
        EXPECT_EQ(rewards, 0);
        // The same counter is used on purpose. It was 0 after the mediation calls, so the 1 below
        // comes from the direct advert alone, and a late mediation reward would make it 2.
        ads->ShowAdmobRewardedAd([&] { ++rewards; });
        Run(6.f);
        EXPECT_EQ(rewards, 1);
    }
}

TEST_F(AdsManagerTest, AMalformedIdentifierIsWarnedAboutByItsKeyAlone) {
    std::string ids = kIdentifiers;
    const std::string good = "\"ApplovinRewarded\": \"00000000000000f1\"";
    // If the text searched for were no longer in the identifiers, the replacement would throw and
    // not quietly test the good value.
    ids.replace(ids.find(good), good.size(), "\"ApplovinRewarded\": \"SECRET-NOT-HEX-9\"");
    Make({.settings = TestSettings(ids)});
    Run(5.f);
    EXPECT_TRUE(Logged("\"ApplovinRewarded\" is not of its form"));
    EXPECT_FALSE(Logged("SECRET-NOT-HEX-9"));
    // One malformed identifier takes out only its own kind; the interstitial of the same network
    // still loads.
    EXPECT_FALSE(ads->IsRewardedAdReady());
    EXPECT_TRUE(ads->IsInterstitialAdReady());
    // Well-formed identifiers must not be logged either. The two prefixes cover the production
    // units of both networks, so a line quoting one of them in full fails here and is printed.
    for (const LogLine& l : world->log().Lines()) {
        EXPECT_EQ(l.text.find("ca-app-pub-1111"), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("00000000000000"), std::string::npos) << l.text;
    }
}

}  // namespace
}  // namespace cb
