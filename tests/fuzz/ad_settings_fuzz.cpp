// The advertising settings ("ads_mediation", "ads_direct") on arbitrary bytes: the settings
// text is read, both networks are made from it, and every format is loaded, shown, watched,
// closed and clicked through. Whatever the settings say, the values in force stay in their
// ranges and the adverts report sound events: no negative or non-finite revenue, at most
// one reward per showing, no event for an advert that was destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "fuzz_support.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/settings.h"
#include "platform/core/log.h"

namespace {

constexpr cb::AdFormat kFormats[] = {cb::AdFormat::Banner, cb::AdFormat::MRec,
                                     cb::AdFormat::Interstitial, cb::AdFormat::Rewarded,
                                     cb::AdFormat::AppOpen};

void CheckConfig(const cb::AdNetworkConfig& c) {
    CB_FUZZ_CHECK(c.fillRate >= 0.f && c.fillRate <= 1.f);
    for (float v : {c.initLatency, c.loadLatency, c.showLatency, c.watchSeconds})
        CB_FUZZ_CHECK(v >= 0.f && std::isfinite(v));
    CB_FUZZ_CHECK(c.revenue >= 0 && std::isfinite(c.revenue));
}

struct Tally {
    std::map<int, int> rewards;  // per advert and showing
    std::map<int, bool> destroyed;
};

void Play(cb::SimulatedAdNetwork& net, uint8_t choices) {
    CheckConfig(net.config());
    Tally tally;
    auto listener = [&tally](const cb::AdEvent& e) {
        CB_FUZZ_CHECK(!tally.destroyed[e.ad]);
        if (e.kind == cb::AdEventKind::Paid) {
            CB_FUZZ_CHECK(e.revenue >= 0 && std::isfinite(e.revenue));
            CB_FUZZ_CHECK(e.valueMicros >= 0);
        }
        if (e.kind == cb::AdEventKind::RewardEarned) CB_FUZZ_CHECK(++tally.rewards[e.ad] <= 1);
        if (e.kind == cb::AdEventKind::Shown) tally.rewards[e.ad] = 0;
    };
    net.Initialize([] {});
    int ads[5];
    for (int i = 0; i < 5; ++i) ads[i] = net.Load("unit-" + std::to_string(i), kFormats[i], listener);
    double now = 0;
    for (int step = 0; step < 240; ++step) {
        now += step < 200 ? 0.05 : 1e6 * step;  // then far past any latency the settings give
        net.Update(now);
        const int ad = ads[step % 5];
        if (net.IsReady(ad) && !tally.destroyed[ad]) net.Show(ad);
        if (net.onScreen() != 0) {
            if (choices & 1) net.CloseOnScreen();
            if (choices & 2) net.ClickOnScreen();
        }
        if ((choices & 4) && step == 100) {
            net.Destroy(ads[2]);
            tally.destroyed[ads[2]] = true;
        }
        if (step % 50 == 49)  // load again what is no longer ready
            for (int i = 0; i < 5; ++i)
                if (!tally.destroyed[ads[i]] && !net.IsReady(ads[i]) && !net.IsVisible(ads[i]))
                    ads[i] = net.Load("unit-" + std::to_string(i), kFormats[i], listener);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks what the viewer does; the rest is the settings text.
    const uint8_t choices = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    cb::Log log;
    const cb::Settings settings = cb::Settings::FromJsonText(text, &log);
    cb::AdNetworks networks(settings, 7, &log);
    Play(networks.mediation(), choices);
    Play(networks.direct(), static_cast<uint8_t>(choices >> 3));
    return 0;
}
