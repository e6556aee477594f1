// FirebaseManager and SolarEngineMMP against the stand-in services: nothing sent before the
// analytics service is ready, the exact events, parameter names, order and values of every
// revenue and click report, the ad-kind table, and refused reports caught and logged.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "services/firebase_manager.h"
#include "services/solar_engine_mmp.h"

namespace cb {
namespace {

using Json = nlohmann::ordered_json;

// The parameters of a sink's last record, in order, as "name=value" texts.
std::vector<std::string> LastParams(ReportSink& sink) {
    // An empty list means either that nothing was recorded or that the last event had no
    // parameters, so tests that expect an empty list also check the event count.
    std::vector<std::string> out;
    if (sink.recent().empty()) return out;
    // Json is the ordered variant, which keeps the keys as they were written. The plain type would
    // sort them, and the tests of parameter order would then prove nothing.
    const Json record = Json::parse(sink.recent().back());
    // Strings are taken without quotes and other values as their JSON text, so a double of 500
    // reads "ecpm=500.0" and a boolean reads "rendered=true".
    for (const auto& [name, value] : record["params"].items())
        out.push_back(name + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
    return out;
}
std::string LastEvent(ReportSink& sink) {
    if (sink.recent().empty()) return {};
    return Json::parse(sink.recent().back())["event"].get<std::string>();
}

// The analytics check runs on a thread of its own: frames of no game time until its answer
// has been delivered (within a real-time bound).
void Settle(World& world) {
    // The limit is in real time because the answer comes from another thread. When it runs out the
    // function simply returns, and the caller's check of the status reports the failure.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (world.reports().Busy() && std::chrono::steady_clock::now() < until) {
        // A step of zero seconds delivers the answer without moving game time, so waiting here
        // does not bring the three-second retry any closer.
        world.Step(0.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A test calls MakeWorld first, then Ready if it needs the analytics service to accept reports.
// The sinks are fetched through `world` on each call, so they belong to the current world even
// after MakeWorld has replaced it.
class ReportingManagersTest : public ::testing::Test {
protected:
    void MakeWorld(const std::string& settings =
                       R"({"ads_mediation": {"consent_geography": 2}, "solar_engine_app_key": "0123456789abcdef"})") {
        // The new World is complete before the assignment destroys the old one. Both component
        // pointers are then set again, so neither is left pointing into the old world when
        // MakeWorld is called in a loop.
        world = std::make_unique<World>(WorldOptions{.settingsJson = settings});
        firebase = world->CreateObject("FirebaseManager")->AddComponent<FirebaseManager>();
        solar = world->CreateObject("SolarEngineMMP")->AddComponent<SolarEngineMMP>();
    }
    void Ready() {
        world->Step();  // Start asks for the check
        Settle(*world);
        // A failed ASSERT leaves only this helper; the calling test goes on after the failure is
        // recorded.
        ASSERT_EQ(firebase->dependencyStatus, 0);
    }
    ReportSink& analytics() { return world->reports().analytics().sink(); }
    ReportSink& revenue() { return world->reports().revenue().sink(); }
    ReportSink& attribution() { return world->reports().attribution().sink(); }

    std::unique_ptr<World> world;
    FirebaseManager* firebase = nullptr;
    SolarEngineMMP* solar = nullptr;
};

TEST_F(ReportingManagersTest, LogEventBeforeInitialisationSendsNothing) {
    MakeWorld();
    // 7 is the status held until a check has answered; 0 is the one that lets events through.
    EXPECT_EQ(firebase->dependencyStatus, 7);
    firebase->LogEvent("early");
    Ready();
    firebase->LogEvent("late");
    // An event logged too early is dropped, not queued: it is still absent after the service has
    // become ready.
    EXPECT_EQ(analytics().Count("early"), 0);
    EXPECT_EQ(analytics().Count("late"), 1);
    EXPECT_TRUE(LastParams(analytics()).empty());
}

TEST_F(ReportingManagersTest, AFailedCheckIsRetriedEveryThreeSeconds) {
    // With two failures configured, the checks at the start and at about 3 s fail, and the one at
    // about 6 s succeeds.
    MakeWorld(R"({"analytics_check_failures": 2, "ads_mediation": {"consent_geography": 2}})");
    world->Step();
    Settle(*world);
    EXPECT_EQ(firebase->dependencyStatus, 7);
    // The pending retry is looked up by its text name, so the spelling here must match the one the
    // manager schedules.
    EXPECT_TRUE(firebase->IsInvoking("FireBaseInitilization"));
    world->RunFor(2.9f);
    EXPECT_FALSE(world->reports().Busy());  // not yet asked again
    world->RunFor(0.2f);
    Settle(*world);
    EXPECT_NE(firebase->dependencyStatus, 0);  // the second check fails too
    world->RunFor(3.1f);
    Settle(*world);
    EXPECT_EQ(firebase->dependencyStatus, 0);
    // Success must also end the retries, or the manager would go on asking every three seconds.
    EXPECT_FALSE(firebase->IsInvoking("FireBaseInitilization"));
}

TEST_F(ReportingManagersTest, AStatusOtherThanAvailableLeavesTheManagerSilent) {
    MakeWorld(R"({"analytics_dependency_status": 3, "ads_mediation": {"consent_geography": 2}})");
    world->Step();
    Settle(*world);
    EXPECT_EQ(firebase->dependencyStatus, 3);
    firebase->LogEvent("lost");
    firebase->FireBaseTrackMaxAdImpression({"AppLovin", "unit", "INTER", 0.002});
    EXPECT_EQ(analytics().Count("lost"), 0);
    EXPECT_EQ(analytics().Count("ad_impression"), 0);
    // The revenue attribution service is another service: it still hears of the revenue.
    EXPECT_EQ(revenue().Count("ad_revenue"), 1);
    // Unlike a failed check, a check that answers with another status is final: 3 is kept and no
    // retry is pending.
    EXPECT_FALSE(firebase->IsInvoking("FireBaseInitilization"));
}

TEST_F(ReportingManagersTest, AMediationImpressionReportsSixOrderedParametersAndTheRevenue) {
    MakeWorld();
    Ready();
    // The values are, in order, network, ad unit, format and revenue. The network name appears
    // twice in the analytics record, as ad_platform and as ad_source, while the revenue record has
    // it as monetization_network.
    firebase->FireBaseTrackMaxAdImpression({"AppLovin", "unit-1", "INTER", 0.0025});
    EXPECT_EQ(LastEvent(analytics()), "ad_impression");
    EXPECT_EQ(LastParams(analytics()),
              (std::vector<std::string>{"ad_platform=AppLovin", "ad_source=AppLovin",
                                        "ad_unit_name=unit-1", "ad_format=INTER", "currency=USD",
                                        "value=0.0025"}));
    EXPECT_EQ(LastParams(revenue()),
              (std::vector<std::string>{"monetization_network=AppLovin",
                                        "mediation_type=AppLovin", "revenue=0.0025",
                                        "currency=USD", "ad_unit=unit-1", "ad_type=INTER"}));
}

// One impression, three services: each record of it carries the impression's id (and the run's
// session), so the three files can be joined; the revenue stays the double it was paid as.
TEST_F(ReportingManagersTest, AnImpressionsRecordsInTheThreeSinksShareItsId) {
    MakeWorld(R"({"ads_mediation": {"consent_geography": 2}, "solar_engine_app_key": "0123456789abcdef",
                 "report_session_id": "run-1"})");
    Ready();
    auto last = [](ReportSink& sink) { return Json::parse(sink.recent().back()); };
    // The fifth value is the impression's id. Passing the same `info` to both managers is what
    // makes the three records agree.
    const MaxAdInfo info{"AppLovin", "unit-1", "INTER", 0.012, "mediation-7"};
    firebase->FireBaseTrackMaxAdImpression(info);
    solar->TrackMaxAdImpression("unit-1", info, "InterstitialAd");
    for (ReportSink* sink : {&analytics(), &revenue(), &attribution()}) {
        SCOPED_TRACE(sink->name());
        EXPECT_EQ(last(*sink)["impression"], "mediation-7");
        EXPECT_EQ(last(*sink)["session"], "run-1");
    }
    // Searches the raw text, since parsing would hide how the number was written. The comma after
    // 0.012 rules out extra digits, such as those that appear when a value has passed through a
    // float.
    EXPECT_NE(revenue().recent().back().find(R"("revenue":0.012,)"), std::string::npos)
        << revenue().recent().back();

    // Direct ad values are in millionths of the currency unit, so 12000 is the same 0.012 as
    // above.
    const AdValue value{12000, "USD", "direct-2"};
    const AdapterResponseInfo adapter{"GADMobileAds"};
    firebase->FireBaseTrackAdmobAdImpression(value, &adapter, "unit-2", "Interstitial");
    solar->TrackAdmobImpression(value, &adapter, "unit-2", "InterstitialAd");
    for (ReportSink* sink : {&analytics(), &revenue(), &attribution()}) {
        SCOPED_TRACE(sink->name());
        EXPECT_EQ(last(*sink)["impression"], "direct-2");
    }
    // A record of no impression has none.
    firebase->LogEvent("level_start");
    EXPECT_FALSE(last(analytics()).contains("impression"));
}

TEST_F(ReportingManagersTest, GoogleAdMobInAnyCaseSkipsAnalyticsButNotRevenueOrAttribution) {
    MakeWorld();
    Ready();
    // The whole name is compared without regard to case. Each of the three passes adds a record to
    // revenue and attribution but none to analytics, hence 3, 3 and 0.
    for (const char* name : {"Google AdMob", "google admob", "GOOGLE ADMOB"}) {
        const MaxAdInfo info{name, "unit", "BANNER", 0.001};
        firebase->FireBaseTrackMaxAdImpression(info);
        solar->TrackMaxAdImpression(info.adUnitId, info, "BannerAd");
    }
    EXPECT_EQ(analytics().Count("ad_impression"), 0);
    EXPECT_EQ(revenue().Count("ad_revenue"), 3);
    EXPECT_EQ(attribution().Count("ad_impression"), 3);
    // One extra letter makes it a different network, so analytics does get this one: the match is
    // on the full name, not on its beginning.
    firebase->FireBaseTrackMaxAdImpression({"Google AdMobX", "unit", "BANNER", 0.001});
    EXPECT_EQ(analytics().Count("ad_impression"), 1);
}

TEST_F(ReportingManagersTest, DirectImpressionsNameUnknownsAndFallBackToUsd) {
    MakeWorld();
    Ready();
    const AdapterResponseInfo nameless{};
    const AdapterResponseInfo named{std::string("Pangle")};
    struct Case {
        const AdapterResponseInfo* adapter;
        const char* unit;
        const char* label;
        const char* currency;
        std::vector<std::string> analyticsWant;
        const char* attributionCurrency;
    };
    // A null adapter and an adapter without a name both give "unknown" as the source. An empty
    // currency becomes USD for analytics, but attribution receives it unchanged, which is why the
    // first case expects an empty string there.
    const Case cases[] = {
        {nullptr, "unit-b", "Banner", "",
         {"ad_platform=AdMob", "ad_source=unknown", "ad_unit_name=unit-b", "ad_format=Banner",
          "currency=USD", "value=1.5"},
         ""},
        {&nameless, "", "", "EUR",
         {"ad_platform=AdMob", "ad_source=unknown", "ad_unit_name=unknown", "ad_format=unknown",
          "currency=EUR", "value=1.5"},
         "EUR"},
        {&named, "unit-i", "Interstitial", "JPY",
         {"ad_platform=AdMob", "ad_source=Pangle", "ad_unit_name=unit-i",
          "ad_format=Interstitial", "currency=JPY", "value=1.5"},
         "JPY"},
    };
    for (const Case& c : cases) {
        // 1,500,000 millionths is 1.5, the value expected in every record whatever the currency.
        const AdValue value{1500000, c.currency};
        firebase->FireBaseTrackAdmobAdImpression(value, c.adapter, c.unit, c.label);
        EXPECT_EQ(LastParams(analytics()), c.analyticsWant) << c.unit;
        // Revenue attribution always in dollars, whatever the code.
        const auto rev = LastParams(revenue());
        // The size is asserted first because the lines below index into the list, and reading past
        // its end would be undefined.
        ASSERT_EQ(rev.size(), 6u);
        EXPECT_EQ(rev[1], "mediation_type=AdMob");
        EXPECT_EQ(rev[2], "revenue=1.5");
        EXPECT_EQ(rev[3], "currency=USD");
        solar->TrackAdmobImpression(value, c.adapter, c.unit, "InterstitialAd");
        const auto att = LastParams(attribution());
        ASSERT_EQ(att.size(), 7u);
        EXPECT_EQ(att[5], std::string("currency=") + c.attributionCurrency);
    }
}

TEST_F(ReportingManagersTest, AttributionRecordsCarryTheirFieldsInOrder) {
    MakeWorld();
    Ready();
    // The ecpm is the revenue of one impression times a thousand: 0.5 becomes 500.0.
    solar->TrackMaxAdImpression("unit-m", {"AppLovin", "unit-m", "REWARDED", 0.5}, "RewardedAd");
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"ad_platform=AppLovin", "mediation_platform=Max",
                                        "ad_id=unit-m", "ad_type=1", "ecpm=500.0", "currency=USD",
                                        "rendered=true"}));
    // 2500 millionths is 0.0025, and times a thousand that gives an ecpm of 2.5. With no adapter,
    // attribution leaves ad_platform empty, where analytics would say "unknown", and marks the ad
    // as not rendered.
    solar->TrackAdmobImpression({2500, "USD"}, nullptr, "unit-d", "MRecBannerAd");
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"ad_platform=", "mediation_platform=AdMob",
                                        "ad_id=unit-d", "ad_type=10", "ecpm=2.5", "currency=USD",
                                        "rendered=false"}));
    // A click record has its own order, with ad_type before ad_id and the mediation platform last,
    // and it carries neither ecpm nor currency.
    solar->TrackMaxAdClick("unit-c", {"AppLovin", "unit-c", "APPOPEN", 0}, "AppOpen");
    EXPECT_EQ(LastEvent(attribution()), "ad_click");
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"ad_platform=AppLovin", "ad_type=2", "ad_id=unit-c",
                                        "mediation_platform=Max"}));
    const AdapterResponseInfo meta{std::string("Meta")};
    solar->TrackAdmobClick(&meta, "unit-x", "BannerAd");
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"ad_platform=Meta", "ad_type=5", "ad_id=unit-x",
                                        "mediation_platform=AdMob"}));
    // The log lines name the records but never the ad-unit identifiers.
    bool saw_click_line = false;
    for (const LogLine& l : world->log().Lines()) {
        // Every ad unit in this test begins with "unit-", so one search per line covers them all.
        EXPECT_EQ(l.text.find("unit-"), std::string::npos) << l.text;
        // Looking for the text at position 0 only makes this a test of how the line begins.
        // Finding it shows that the click was logged, so the search for identifiers had at least
        // that line to examine.
        saw_click_line |= l.level == LogLevel::Error &&
                          l.text.rfind(" Solar Engine MMP Admob Ad Click : ", 0) == 0;
    }
    EXPECT_TRUE(saw_click_line);
}

TEST(SolarEngineFormatTest, TheAdKindTableIgnoresLetterCase) {
    const std::pair<const char*, int> cases[] = {
        {"BannerAd", 5},   {"bannerad", 5},       {"MRecBannerAd", 10},
        {"InterstitialAd", 3}, {"RewardedInterstitialAd", 3}, {"RewardedAd", 1},
        {"rewardedad", 1}, {"REWARDEDAD", 1},      {"AppOpen", 2},
        {"Banner", 0},     {"", 0},                {"Rewarded", 0},
    };
    // Only the full names count: "Banner" and "Rewarded" give 0 like any unknown or empty text.
    // Both interstitial kinds share 3, while "MRecBannerAd" has its own number, 10, and not the
    // banner's 5.
    for (const auto& [format, kind] : cases)
        EXPECT_EQ(SolarEngineMMP::GetAdTypeFromFormat(format), kind) << format;
}

TEST_F(ReportingManagersTest, ARevenueOfNaNIsCaughtAndNamedInTheLog) {
    MakeWorld();
    Ready();
    const MaxAdInfo bad{"AppLovin", "unit", "INTER", std::nan("")};
    firebase->FireBaseTrackMaxAdImpression(bad);
    // NaN times a thousand is still NaN, so attribution refuses the record over "ecpm", while
    // analytics, which gets the plain revenue, refuses it over "value".
    solar->TrackMaxAdImpression("unit", bad, "InterstitialAd");
    // A refused report leaves no record at all in any of the three sinks, not one with the bad
    // value missing.
    EXPECT_EQ(analytics().Count("ad_impression"), 0);
    EXPECT_EQ(revenue().Count("ad_revenue"), 0);
    EXPECT_EQ(attribution().Count("ad_impression"), 0);
    // This line comes from the manager, which catches the refusal and puts its own prefix before
    // the service's reason. The exception must not reach the caller, or the test would end at the
    // report calls above.
    EXPECT_TRUE(world->log().Contains(
        LogLevel::Error,
        "Solar Engine MMP: Error converting Max Ad Impression : the parameter \"ecpm\" of "
        "\"ad_impression\" is not a finite number"));
    // The services say what they refused.
    EXPECT_TRUE(world->log().Contains(
        LogLevel::Warning,
        "The analytics service refused a report: the parameter \"value\" of \"ad_impression\" "
        "is not a finite number."));
}

TEST_F(ReportingManagersTest, AttributionInitialisationFollowsTheConsentRegion) {
    struct Case {
        const char* settings;
        const char* line;  // error-level line, or null for none
        bool eu;
        bool initialised;
    };
    // Region 1 counts as EU, while 0 and 2 do not; all three initialise the service. With region
    // 5, or with no region set, it stays uninitialised, and in the last case that happens although
    // the key is there.
    const Case cases[] = {
        {R"({"ads_mediation": {"consent_geography": 1}, "solar_engine_app_key": "0123456789abcdef"})",
         "This is an EU User ---- Show Consent Form", true, true},
        {R"({"ads_mediation": {"consent_geography": 0}, "solar_engine_app_key": "0123456789abcdef"})",
         "This is not an EU User  ---- Hide Consent Form", false, true},
        {R"({"ads_mediation": {"consent_geography": 2}, "solar_engine_app_key": "0123456789abcdef"})",
         "This is not an EU User  ---- Hide Consent Form", false, true},
        {R"({"ads_mediation": {"consent_geography": 5}})", nullptr, false, false},
        {R"({"solar_engine_app_key": "0123456789abcdef"})", nullptr, false, false},
    };
    for (const Case& c : cases) {
        MakeWorld(c.settings);
        world->RunFor(0.1f);
        // Fetched anew in each pass, because MakeWorld has just destroyed the world that owned the
        // previous service.
        AttributionService& service = world->reports().attribution();
        EXPECT_EQ(service.initialized(), c.initialised) << c.settings;
        EXPECT_EQ(service.euRegion(), c.eu) << c.settings;
        if (c.line) {
            EXPECT_TRUE(world->log().Contains(LogLevel::Error, c.line)) << c.settings;
        }
        if (c.initialised) {
            EXPECT_TRUE(world->log().Contains(LogLevel::Info, "SEHandler: onInitCallback code: 0"));
            // The success line is logged at error level like the region line, so a search at Info
            // level would not find it.
            EXPECT_TRUE(world->log().Contains(LogLevel::Error, "SEHandler: Initialization success"));
        }
    }
}

TEST_F(ReportingManagersTest, AWrongAppKeyReportsAFailedInitialisation) {
    MakeWorld(R"({"ads_mediation": {"consent_geography": 2}, "solar_engine_app_key": "not-a-key"})");
    world->RunFor(0.1f);
    // The callback still arrives when initialisation fails: code 1 stands for failure and 0 for
    // success.
    EXPECT_TRUE(world->log().Contains(LogLevel::Info, "SEHandler: onInitCallback code: 1"));
    EXPECT_TRUE(world->log().Contains(LogLevel::Error, "SEHandler: Initialization failed"));
    // No line shows the key.
    for (const LogLine& l : world->log().Lines()) EXPECT_EQ(l.text.find("not-a-key"), std::string::npos);
}

TEST_F(ReportingManagersTest, PanelsReportTheirOpeningAndClosing) {
    MakeWorld();
    Ready();
    solar->OnPanelOpened("ShopPanel");
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"panel_name=ShopPanel", "action=opened"}));
    // Closing is called through its registered name with a string argument, which also checks that
    // the operation can be reached that way. Opening is called directly.
    solar->CallOp("OnPanelClosed", std::string("ShopPanel"));
    EXPECT_EQ(LastParams(attribution()),
              (std::vector<std::string>{"panel_name=ShopPanel", "action=closed"}));
    // Both reports use the same event name and differ only in "action", so the count is 2.
    EXPECT_EQ(attribution().Count("panel_interaction"), 2);
}

TEST_F(ReportingManagersTest, ALaterCopyDestroysItselfAndTheFirstSurvivesSceneLoads) {
    MakeWorld();
    world->RegisterScene("Next", [](World&, Scene&) {});
    auto* copy = world->CreateObject("FirebaseManager2")->AddComponent<FirebaseManager>();
    // The raw pointer `copy` would be left dangling once the copy is destroyed. A Ref reads as
    // null then, which makes the check after the Step possible.
    Ref<FirebaseManager> copyRef(copy);
    world->Step();
    EXPECT_EQ(copyRef.get(), nullptr);
    EXPECT_EQ(FirebaseManager::instance.get(), firebase);
    world->LoadSceneNow("Next");
    world->Step();
    EXPECT_EQ(FirebaseManager::instance.get(), firebase);
    // The attribution manager has no second copy here; this checks only that it, too, outlives the
    // scene load.
    EXPECT_EQ(SolarEngineMMP::instance.get(), solar);
}

}  // namespace
}  // namespace cb
