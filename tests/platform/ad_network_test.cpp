// The simulated advertising network: events after their latencies and in order, the viewer's
// three behaviours, fill rate and its determinism for a seed, banners, and bad settings.
#include "platform/backends/ad_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/settings.h"

namespace cb {
namespace {

// The unit passed to every load that is meant to be accepted; the last test of the file also
// searches the log for this text.
constexpr const char* kUnit = "0123456789abcdef";

// Each test gets its own log, clock and event list. A network is given the log's address and its
// listeners write into the fixture, so both must outlive it; networks local to a test body do,
// being destroyed first.
class AdNetworkTest : public ::testing::Test {
protected:
    // The four timings are overwritten after the caller's config arrives, so a test can vary fill,
    // viewer or money but not these. The waits in the tests are chosen around them: 0.5 s to load,
    // 0.1 s to show, 4 s to watch.
    SimulatedAdNetwork Make(AdNetworkConfig c = {}, uint64_t seed = 7) {
        c.initLatency = 0.f;
        c.loadLatency = 0.5f;
        c.showLatency = 0.1f;
        c.watchSeconds = 4.f;
        return SimulatedAdNetwork(c, seed, &log);
    }
    // Runs the network's clock forward in 1/60 s frames.
    void Run(SimulatedAdNetwork& n, double seconds) {
        // The small tolerance absorbs the rounding of repeated additions of 1/60. Without it a sum
        // that lands a hair under the end would run one more frame than asked, for example 31
        // instead of 30 for half a second.
        for (double end = now + seconds; now < end - 1e-9;) {
            now += 1.0 / 60.0;
            n.Update(now);
        }
    }
    // The listener captures the fixture, not an advert, so the events of several adverts land in
    // one list in the order they are delivered.
    SimulatedAdNetwork::Listener Record() {
        return [this](const AdEvent& e) { events.push_back(e); };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const AdEvent& e : events) out.push_back(AdEventName(e.kind));
        return out;
    }
    // Takes an advert to the loaded state: 0.6 s is enough for the zero initialisation latency and
    // the 0.5 s load. Clearing the list afterwards drops "loaded" and anything recorded earlier,
    // so a test then sees just what follows the show.
    int Ready(SimulatedAdNetwork& n, AdFormat format) {
        n.Initialize(nullptr);
        const int ad = n.Load(kUnit, format, Record());
        Run(n, 0.6);
        events.clear();
        return ad;
    }

    Log log;
    // Keeps counting when one test makes several networks, so a later network gets its first
    // Update at a time well past zero.
    double now = 0;
    std::vector<AdEvent> events;
};

TEST_F(AdNetworkTest, ALoadAnswersAfterItsLatencyOnTheMainLoop) {
    SimulatedAdNetwork n = Make();
    bool initialised = false;
    n.Initialize([&] { initialised = true; });
    const int ad = n.Load(kUnit, AdFormat::Interstitial, Record());  // waits for initialisation
    EXPECT_GT(ad, 0);
    EXPECT_FALSE(initialised);  // nothing runs inside the call
    // At 0.4 s the initialisation, with no latency, has been answered, while the load still has
    // 0.1 s to go. The next run takes the total to 0.6 s and past it.
    Run(n, 0.4);
    EXPECT_TRUE(initialised);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(n.IsReady(ad));
    Run(n, 0.2);
    ASSERT_EQ(Names(), (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(events[0].unit, kUnit);
    EXPECT_EQ(events[0].network, "AppLovin");
    EXPECT_TRUE(n.IsReady(ad));
    // An empty unit is refused at once with handle 0, which is why a real handle is checked to be
    // above 0.
    EXPECT_EQ(n.Load("", AdFormat::Interstitial, Record()), 0);
}

TEST_F(AdNetworkTest, TheViewerWatchesClosesEarlyOrClicks) {
    struct Case {
        AdViewer viewer;
        AdFormat format;
        std::vector<std::string> want;
    };
    // The reward depends on both columns: Rewarded pays it to a viewer who watches or clicks but
    // not to one who closes early, and the other two formats give none whatever the viewer does.
    // "paid" follows "shown" in each row, so revenue does not depend on watching to the end.
    const Case cases[] = {
        {AdViewer::Watch, AdFormat::Rewarded, {"shown", "paid", "reward earned", "closed"}},
        {AdViewer::Close, AdFormat::Rewarded, {"shown", "paid", "closed"}},
        {AdViewer::Click, AdFormat::Rewarded, {"shown", "paid", "clicked", "reward earned", "closed"}},
        {AdViewer::Watch, AdFormat::Interstitial, {"shown", "paid", "closed"}},
        {AdViewer::Click, AdFormat::AppOpen, {"shown", "paid", "clicked", "closed"}},
    };
    for (const Case& c : cases) {
        AdNetworkConfig config;
        config.viewer = c.viewer;
        config.revenue = 0.0125;
        config.currency = "EUR";
        // A new network for each case restarts its impression count, which the "mediation-1" check
        // below relies on.
        SimulatedAdNetwork n = Make(config);
        events.clear();
        const int ad = Ready(n, c.format);
        ASSERT_TRUE(n.Show(ad));
        EXPECT_EQ(n.onScreen(), ad);
        // Show uses the loaded advert up, so it stops being ready even while it is on screen.
        EXPECT_FALSE(n.IsReady(ad));
        // Covers the 0.1 s show latency and the 4 s watch, with room for the closing events.
        Run(n, 5.0);
        EXPECT_EQ(Names(), c.want) << AdFormatName(c.format);
        EXPECT_EQ(n.onScreen(), 0);
        for (const AdEvent& e : events)
            if (e.kind == AdEventKind::Paid) {
                EXPECT_DOUBLE_EQ(e.revenue, 0.0125);
                // Micros are millionths of the currency unit: 0.0125 * 1,000,000 = 12500.
                EXPECT_EQ(e.valueMicros, 12500);
                EXPECT_EQ(e.currency, "EUR");
                EXPECT_EQ(e.impressionId, "mediation-1") << "the network's first impression";
            }
    }
}

TEST_F(AdNetworkTest, ClosingByHandBeforeTheEndEarnsNoReward) {
    SimulatedAdNetwork n = Make();
    const int ad = Ready(n, AdFormat::Rewarded);
    n.Show(ad);
    // One second is after the 0.1 s show latency but well short of the 4 s watch, so the advert is
    // on screen and its reward not yet earned. The 5 s after the close would reveal a reward still
    // waiting in the queue.
    Run(n, 1.0);
    n.CloseOnScreen();
    Run(n, 5.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"shown", "paid", "closed"}));
    // Shown once: a second show needs a new load.
    EXPECT_FALSE(n.Show(ad));
    // The refusal is known from the return value at once, but its event is read only after the
    // clock has moved on.
    Run(n, 0.1);
    EXPECT_EQ(Names().back(), "failed to show");
}

TEST_F(AdNetworkTest, FillRateDecidesLoadsTheSameWayForTheSameSeed) {
    // Plays 40 loads on a fresh network and writes the answers as a string, L for loaded and F for
    // anything else, so that two runs compare in one step, order included.
    auto outcomes = [&](uint64_t seed, float fill) {
        AdNetworkConfig c;
        c.fillRate = fill;
        c.noFillErrorCode = 204;
        SimulatedAdNetwork n = Make(c, seed);
        n.Initialize(nullptr);
        events.clear();
        for (int i = 0; i < 40; ++i) n.Load(kUnit, AdFormat::Interstitial, Record());
        Run(n, 1.0);
        std::string out;
        for (const AdEvent& e : events) {
            out += e.kind == AdEventKind::Loaded ? 'L' : 'F';
            if (e.kind == AdEventKind::LoadFailed) {
                EXPECT_EQ(e.errorCode, 204);
            }
        }
        return out;
    };
    const std::string a = outcomes(11, 0.5f);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a, outcomes(11, 0.5f));
    // With both letters present, the equality above cannot be met by a network that gives one
    // fixed answer.
    EXPECT_NE(a.find('L'), std::string::npos);
    EXPECT_NE(a.find('F'), std::string::npos);
    // The ends of the range are exact: 0 fills none of the 40 loads and 1 fills all of them.
    EXPECT_EQ(outcomes(11, 0.f), std::string(40, 'F'));
    EXPECT_EQ(outcomes(11, 1.f), std::string(40, 'L'));
}

TEST_F(AdNetworkTest, FillCanBeSwitchedAtRunTime) {
    SimulatedAdNetwork n = Make();
    n.Initialize(nullptr);
    Run(n, 0.1);
    // Both loads are still pending when the rate goes back to 1, yet the first one fails. The rate
    // in force when Load is called therefore decides the outcome, not the rate when the load comes
    // due.
    n.SetFillRate(0.f);
    n.Load(kUnit, AdFormat::Rewarded, Record());
    n.SetFillRate(1.f);
    n.Load(kUnit, AdFormat::Rewarded, Record());
    Run(n, 1.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"failed to load", "loaded"}));
}

TEST_F(AdNetworkTest, ABannerPaysOnItsFirstShowingAfterEachLoad) {
    SimulatedAdNetwork n = Make();
    const int ad = Ready(n, AdFormat::Banner);
    EXPECT_FALSE(n.IsVisible(ad));
    // Show, Hide and Show run without a frame between them and still give a single "paid". A
    // banner also reports no "shown" event, unlike the full-screen formats.
    n.Show(ad);
    n.Hide(ad);
    n.Show(ad);
    Run(n, 0.5);
    EXPECT_TRUE(n.IsVisible(ad));
    EXPECT_EQ(Names(), (std::vector<std::string>{"paid"}));
    EXPECT_EQ(n.onScreen(), 0);  // a banner never takes the screen
    n.Hide(ad);
    EXPECT_FALSE(n.IsVisible(ad));
    n.Destroy(ad);
    EXPECT_FALSE(n.Show(ad));
}

// Offline nothing reaches the network: a load that comes due fails with the no-connection
// code, a banner shows nothing (and pays nothing) until the device is back, and an advert
// loaded before still plays.
TEST_F(AdNetworkTest, OfflineLoadsFailAndViewsShowNothingUntilTheConnectionIsBack) {
    SimulatedAdNetwork n = Make();
    const int inter = Ready(n, AdFormat::Interstitial);
    const int banner = Ready(n, AdFormat::Banner);
    // Switched off only after both adverts are loaded, so the interstitial can still play and the
    // banner has something to show later.
    n.SetOnline(false);
    const int late = n.Load(kUnit, AdFormat::Rewarded, Record());
    n.Show(banner);
    Run(n, 0.6);
    ASSERT_EQ(Names(), (std::vector<std::string>{"failed to load"}));
    EXPECT_EQ(events[0].ad, late);
    EXPECT_EQ(events[0].errorCode, SimulatedAdNetwork::kNoConnectionErrorCode);
    EXPECT_FALSE(n.IsReady(late));
    EXPECT_FALSE(n.IsVisible(banner)) << "an offline banner drew an advert";
    events.clear();
    EXPECT_TRUE(n.Show(inter));
    Run(n, 0.2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"shown", "paid"}));
    // The close has to be reported inside this call: the list is cleared right after it, and the
    // next check expects nothing but the banner's "paid".
    n.CloseOnScreen();
    events.clear();
    n.SetOnline(true);
    Run(n, 0.2);
    EXPECT_TRUE(n.IsVisible(banner));
    EXPECT_EQ(Names(), (std::vector<std::string>{"paid"})) << "the banner pays once it is seen";
    // The banner has been paid for by now; dropping and regaining the connection without a new
    // load must not count as another first showing.
    n.SetOnline(false);
    n.SetOnline(true);
    Run(n, 0.2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"paid"})) << "and only once";
}

TEST_F(AdNetworkTest, ADestroyedAdvertHearsNothingMore) {
    SimulatedAdNetwork n = Make();
    n.Initialize(nullptr);
    const int ad = n.Load(kUnit, AdFormat::Interstitial, Record());
    // Destroyed while its load is pending. The 1 s run goes past the 0.5 s latency, and Busy being
    // false shows that no work is left behind.
    n.Destroy(ad);
    Run(n, 1.0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(n.Busy());
}

TEST(AdNetworkSettingsTest, BadSettingsWarnAndServeNothingOrKeepTheDefault) {
    struct Case {
        const char* json;
        const char* warning;  // a piece of the one warning
        bool serves;
        float fill;
    };
    // Only a missing object or an unknown network stops serving. The other bad values are replaced
    // one by one: a fill rate of -0.5 becomes 0, while a bad latency, viewer or revenue leaves
    // serving on and the fill rate at 1.
    const Case cases[] = {
        {R"({})", "no \"ads_mediation\" object", false, 1.f},
        {R"({"ads_mediation": {"fill_rate": -0.5}})", "fill rate outside 0 to 1", true, 0.f},
        {R"({"ads_mediation": {"load_latency_s": -1}})", "negative \"load_latency_s\"", true, 1.f},
        {R"({"ads_mediation": {"network_name": "NoSuchAds"}})", "unknown network \"NoSuchAds\"", false, 1.f},
        {R"({"ads_mediation": {"viewer": "sleep"}})", "unknown viewer \"sleep\"", true, 1.f},
        {R"({"ads_mediation": {"revenue": -2}})", "revenue below 0", true, 1.f},
        {R"({"ads_mediation": {"revenue": 1e30}})", "revenue too large", true, 1.f},
    };
    for (const Case& c : cases) {
        Log log;
        // Parsing and reading share one log, so the count of one line below covers both steps.
        const Settings settings = Settings::FromJsonText(c.json, &log);
        const AdNetworkConfig config = ReadAdNetworkConfig(settings, "ads_mediation", {}, &log);
        EXPECT_EQ(config.serves, c.serves) << c.json;
        EXPECT_FLOAT_EQ(config.fillRate, c.fill) << c.json;
        EXPECT_GE(config.loadLatency, 0.f);
        EXPECT_GE(config.revenue, 0.0);
        EXPECT_LE(config.revenue, 1.0) << c.json;  // a refused revenue keeps the default
        ASSERT_EQ(log.Lines().size(), 1u) << c.json;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.Lines()[0].text.find(c.warning), std::string::npos) << log.Lines()[0].text;
    }
}

TEST(AdNetworkSettingsTest, TheShippedKindOfObjectIsReadWhole) {
    Log log;
    const Settings settings = Settings::FromJsonText(R"({"ads_direct": {
        "network_name": "Google AdMob", "fill_rate": 0.75, "init_latency_s": 0.1,
        "load_latency_s": 0.3, "show_latency_s": 0.05, "watch_seconds": 3, "no_fill_error_code": 3,
        "revenue": 0.02, "currency": "", "viewer": "close", "consent_geography": 1,
        "adapters": {"GADMobileAds": 1, "Pangle": 0}}})", &log);
    const AdNetworkConfig c = ReadAdNetworkConfig(settings, "ads_direct", {}, &log);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(c.serves);
    EXPECT_EQ(c.servingNetwork, "Google AdMob");
    // Compared exactly on purpose: 0.02 passed through a float would come back as about
    // 0.0199999996 and fail.
    EXPECT_EQ(c.revenue, 0.02) << "money is read as the double it is written as";
    EXPECT_FLOAT_EQ(c.fillRate, 0.75f);
    EXPECT_FLOAT_EQ(c.loadLatency, 0.3f);
    EXPECT_EQ(c.noFillErrorCode, 3);
    // An empty currency that is written out is kept as it is and gives no warning.
    EXPECT_EQ(c.currency, "");
    EXPECT_EQ(c.viewer, AdViewer::Close);
    EXPECT_EQ(c.consentGeography, 1);
    // An adapter listed with 0 stays in the map with that value instead of being dropped.
    EXPECT_EQ(c.adapters, (std::map<std::string, int>{{"GADMobileAds", 1}, {"Pangle", 0}}));
}

TEST_F(AdNetworkTest, AnUnknownServingNetworkFillsNothing) {
    AdNetworkConfig c;
    // The fill rate stays at its default, with which the other tests load successfully, so the
    // failure comes from this flag alone.
    c.serves = false;
    SimulatedAdNetwork n = Make(c);
    n.Initialize(nullptr);
    n.Load(kUnit, AdFormat::Rewarded, Record());
    Run(n, 1.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"failed to load"}));
    // The unit must not appear in any log line, even when its load fails.
    for (const LogLine& l : log.Lines()) EXPECT_EQ(l.text.find(kUnit), std::string::npos);
}

}  // namespace
}  // namespace cb
