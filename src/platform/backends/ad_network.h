#pragma once
// A simulated advertising network: the in-process stand-in for an outside advertising SDK.
// The game's advertising manager speaks to two of them, the mediation network and the direct
// network (World::ads()); both run on this one model.
//
//   int ad = network.Load(unit, AdFormat::Rewarded, listener);   // Loaded or LoadFailed later
//   if (network.IsReady(ad)) network.Show(ad);                   // Shown, Paid, ..., Closed
//
// Every event reaches its listener inside a frame on the main loop (Update, called by the
// World), after the latencies of the settings, in real seconds, so adverts load and play while
// the game is paused. What happens is fixed by the settings and a seeded generator: the fill
// rate decides each load, the viewer what the player does with a full-screen advert (watch it
// to the end and earn a reward, close it early, or click it and then watch it). Fill rate and
// viewer can be changed at run time (scripts, the desktop overlay).
//
// Ad-unit identifiers and SDK keys are settings of the build: no warning or log line of the
// network ever shows one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace cb {

class Settings;

enum class AdFormat { Banner, MRec, Interstitial, Rewarded, AppOpen };
// What the player does with a full-screen advert on screen.
enum class AdViewer { Watch, Close, Click };
enum class AdEventKind { Loaded, LoadFailed, Shown, ShowFailed, Closed, Clicked, Paid, RewardEarned };

[[nodiscard]] const char* AdFormatName(AdFormat format);  // "BANNER", "MREC", "INTER", ...
[[nodiscard]] const char* AdEventName(AdEventKind kind);  // "loaded", "failed to load", ...

// One event of one advert. Transient: copy what you keep.
struct AdEvent {
    AdEventKind kind = AdEventKind::Loaded;
    int ad = 0;            // the advert's id, as Load returned it
    AdFormat format = AdFormat::Interstitial;
    std::string unit;      // its ad-unit identifier
    std::string network;   // the serving network's name (the ad source)
    int errorCode = 0;     // LoadFailed, ShowFailed
    std::string errorText;
    double revenue = 0;      // Paid: in `currency` per impression
    int64_t valueMicros = 0; // Paid: the same in micro-units
    std::string currency;    // Paid: may be empty when the settings say so
    std::string impressionId;  // Paid: "<network label>-<n>", unique to the impression in the run
    int rewardAmount = 0;    // RewardEarned
    std::string rewardType;
};

struct AdNetworkConfig {
    std::string label = "mediation";       // names the network in warnings
    std::string servingNetwork = "AppLovin";  // reported as the ad source of every advert
    bool serves = true;           // false: an unknown serving network; every load fails
    float fillRate = 1.f;         // share of loads that fill [0, 1]
    float initLatency = 0.2f;     // real seconds until initialisation completes [>= 0]
    float loadLatency = 0.5f;     // real seconds from a load to its result [>= 0]
    float showLatency = 0.1f;     // real seconds from a show to Shown [>= 0]
    float watchSeconds = 5.f;     // how long a watched full-screen advert plays [>= 0]
    int noFillErrorCode = 204;    // the code of a load that found no advert
    double revenue = 0.01;        // per impression, in `currency` [>= 0, finite]
    std::string currency = "USD"; // may be empty (a network that does not say)
    AdViewer viewer = AdViewer::Watch;
    int consentGeography = 2;     // 0 unknown, 1 the EU consent region, 2 other
    int rewardAmount = 1;
    std::string rewardType = "coins";
    // Adapter name -> state (0 not ready, 1 initialised), reported at initialisation.
    std::map<std::string, int> adapters;
};

// The settings object `key` ("ads_mediation", "ads_direct") read over `defaults`. A missing
// object, a negative rate, latency or revenue, a revenue that is not a number, an unknown
// viewer or serving network: a warning naming the key (never a value that is an identifier),
// and the network serves no adverts (missing object, unknown network, negative fill rate) or
// the value keeps its default.
[[nodiscard]] AdNetworkConfig ReadAdNetworkConfig(const Settings& settings, std::string_view key,
                                                  AdNetworkConfig defaults, Log* log);

class SimulatedAdNetwork {
public:
    using Listener = std::function<void(const AdEvent&)>;

    SimulatedAdNetwork(AdNetworkConfig config, uint64_t seed, Log* log);

    // Starts the network; `done` runs once initialisation completes (after initLatency).
    void Initialize(std::function<void()> done);
    [[nodiscard]] bool initialized() const { return initialized_; }

    // Asks for an advert of `format` for `unit`. Returns its id (> 0), or 0 for an empty
    // unit (nothing is asked). Before initialisation loads wait for it.
    int Load(std::string unit, AdFormat format, Listener listener);
    // Loaded, not yet shown, not destroyed.
    [[nodiscard]] bool IsReady(int ad) const;
    // Full-screen: plays the advert when it is ready (false, and ShowFailed, otherwise).
    // Banner and MRec: makes the view visible (its first showing pays).
    bool Show(int ad);
    // Banner and MRec: hides the view.
    void Hide(int ad);
    [[nodiscard]] bool IsVisible(int ad) const;
    // Forgets the advert; no further events.
    void Destroy(int ad);

    // --- the player in front of the screen ------------------------------------------------------
    // The full-screen advert playing now (0 for none), and its format.
    [[nodiscard]] int onScreen() const { return on_screen_; }
    [[nodiscard]] AdFormat onScreenFormat() const;
    // Closes the advert on screen now (a reward only if it was earned already).
    void CloseOnScreen();
    // Clicks the advert on screen.
    void ClickOnScreen();
    // Clicks a banner or MRec view; only a visible one that has loaded hears it.
    void ClickView(int ad);

    // --- run-time changes ---------------------------------------------------------------------
    void SetFillRate(float rate);
    void SetViewer(AdViewer viewer) { config_.viewer = viewer; }
    [[nodiscard]] const AdNetworkConfig& config() const { return config_; }

    // Whether the device reaches the network (the World's reachability, each frame). Offline a
    // load that comes due fails with kNoConnectionErrorCode, and banner and MRec views show
    // nothing (IsVisible is false) until the device is back; an advert loaded before still
    // plays.
    void SetOnline(bool online);
    [[nodiscard]] bool online() const { return online_; }
    static constexpr int kNoConnectionErrorCode = -1009;

    // Delivers the events due at `real_now` (seconds on the World's unscaled clock), in order.
    void Update(double real_now);
    // Events wait for a later Update.
    [[nodiscard]] bool Busy() const { return !queue_.empty(); }

private:
    struct Ad {
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        Listener listener;
        bool loading = false;
        bool ready = false;     // loaded, not yet shown
        bool playing = false;   // on screen (full-screen formats)
        bool visible = false;   // banner views
        bool paid = false;      // the current load has paid
        bool rewarded = false;  // the reward of this showing was earned
        bool waitsForInit = false;
        int generation = 0;     // bumped by each load and showing: stale events are dropped
    };
    struct Due {
        double at;
        uint64_t order;
        std::function<void()> run;
    };

    void After(double seconds, std::function<void()> run);
    void Emit(int ad, AdEvent event);
    AdEvent EventFor(int ad, AdEventKind kind) const;
    AdEvent PaidEventFor(int ad);  // with the impression's revenue and a new impression id
    void StartLoad(int ad);
    void PayViewOnceSeen(int ad);
    void Finish(int ad, int generation);
    Ad* Find(int ad);
    const Ad* Find(int ad) const;

    AdNetworkConfig config_;
    Random random_;
    Log* log_ = nullptr;
    double now_ = 0;
    uint64_t next_order_ = 0;
    bool initializing_ = false;
    bool initialized_ = false;
    int next_ad_ = 1;
    int next_impression_ = 1;
    int on_screen_ = 0;
    bool online_ = true;
    std::map<int, Ad> ads_;
    std::vector<Due> queue_;  // a heap on (at, order)
};

// The two networks of one World: the mediation network from the settings object
// "ads_mediation", the direct network from "ads_direct". Each is made, and its settings read
// (and warned about), when the game first reaches it, so a world that shows no adverts says
// nothing about their settings.
class AdNetworks {
public:
    // `settings` and `log` must outlive the networks.
    AdNetworks(const Settings& settings, uint64_t seed, Log* log);
    ~AdNetworks();
    [[nodiscard]] SimulatedAdNetwork& mediation();
    [[nodiscard]] SimulatedAdNetwork& direct();
    // Both networks, for what applies to each alike (scripts, the desktop overlay).
    template <class Fn>
    void ForEach(Fn&& fn) {
        fn(mediation());
        fn(direct());
    }
    // `online`: the device's reachability, handed to each network first.
    void Update(double real_now, bool online = true);
    // A full-screen advert of either network is on screen (a network not made yet has none).
    [[nodiscard]] bool FullScreenOnScreen() const;

private:
    const Settings& settings_;
    uint64_t seed_;
    Log* log_;
    std::unique_ptr<SimulatedAdNetwork> mediation_;
    std::unique_ptr<SimulatedAdNetwork> direct_;
};

}  // namespace cb
