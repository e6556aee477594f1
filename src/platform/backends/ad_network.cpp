/*
 * Models advertising networks on a queue of timed events: each request schedules a closure with
 * After, and Update runs the ones that have come due, which change an advert's state and call its
 * listener through Emit. A full-screen advert goes from Load through StartLoad to ready, then
 * through Show to Finish or CloseOnScreen, while banner and MRec views are only made visible or
 * hidden and pay through PayViewOnceSeen. Closures hold an advert's id and mostly its generation,
 * never a pointer, and look the advert up again when they run. AdNetworks makes the two networks
 * on first use and drives both from one Update.
 */
#include "platform/backends/ad_network.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/backends/settings.h"
#include "platform/core/error.h"

namespace cb {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::MRec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APPOPEN";
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new format is not handled here.
    return "";
}

const char* AdEventName(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::Loaded: return "loaded";
        case AdEventKind::LoadFailed: return "failed to load";
        case AdEventKind::Shown: return "shown";
        case AdEventKind::ShowFailed: return "failed to show";
        case AdEventKind::Closed: return "closed";
        case AdEventKind::Clicked: return "clicked";
        case AdEventKind::Paid: return "paid";
        case AdEventKind::RewardEarned: return "reward earned";
    }
    return "";
}

namespace {

// The networks the simulation can stand in for as the serving network.
constexpr const char* kServingNetworks[] = {
    "AppLovin", "Google AdMob", "Meta Audience Network", "Unity Ads", "Pangle", "Mintegral",
    "ironSource", "Vungle",
};

// The largest revenue per impression whose value in micro-units fits the reports' 64 bits.
constexpr double kMaxRevenue = 9e12;

// Splits the two life cycles: banner and MRec views never take on_screen_, every other format
// does.
bool IsFullScreen(AdFormat f) { return f != AdFormat::Banner && f != AdFormat::MRec; }

// A non-negative number of the object, else its default (with a warning for a bad one).
float NonNegative(const Settings& s, std::string_view key, std::string_view field, float def,
                  Log* log) {
    const float v = s.GetFloat(field, def);
    if (v < 0.f) {
        Warn(log, "Settings: \"", key, "\" has a negative \"", field, "\"; the default is used.");
        return def;
    }
    return v;
}

}  // namespace

// `c` arrives holding the defaults, and each read passes the current field as its fallback, so a
// setting that is absent changes nothing. An unknown serving network does not end the reading: the
// remaining fields are still filled in, though every load will fail.
AdNetworkConfig ReadAdNetworkConfig(const Settings& settings, std::string_view key,
                                    AdNetworkConfig c, Log* log) {
    if (!settings.Has(key)) {
        Warn(log, "Settings: no \"", key, "\" object; the ", c.label,
             " advertising network serves no adverts.");
        c.serves = false;
        return c;
    }
    const std::string text = settings.GetObjectJson(key, "");
    if (text.empty()) {
        c.serves = false;  // the wrong type: the settings have warned
        return c;
    }
    // The nested object becomes a Settings of its own, so its fields are read by their plain
    // names.
    const Settings s = Settings::FromJsonText(text, log);
    c.servingNetwork = s.GetString("network_name", c.servingNetwork);
    if (std::none_of(std::begin(kServingNetworks), std::end(kServingNetworks),
                     [&](const char* n) { return c.servingNetwork == n; })) {
        Warn(log, "Settings: \"", key, "\" names an unknown network \"", c.servingNetwork,
             "\"; the ", c.label, " advertising network serves no adverts.");
        c.serves = false;
    }
    const float fill = s.GetFloat("fill_rate", c.fillRate);
    if (fill < 0.f || fill > 1.f) {
        Warn(log, "Settings: \"", key, "\" has a fill rate outside 0 to 1; the ", c.label,
             " advertising network fills no adverts.");
        // Unlike the latencies, a bad rate does not fall back to the default: 1.5 becomes 0, not
        // 1.
        c.fillRate = 0.f;
    } else {
        c.fillRate = fill;
    }
    c.initLatency = NonNegative(s, key, "init_latency_s", c.initLatency, log);
    c.loadLatency = NonNegative(s, key, "load_latency_s", c.loadLatency, log);
    c.showLatency = NonNegative(s, key, "show_latency_s", c.showLatency, log);
    c.watchSeconds = NonNegative(s, key, "watch_seconds", c.watchSeconds, log);
    c.noFillErrorCode = s.GetInt("no_fill_error_code", c.noFillErrorCode);
    // A double all the way: a float setting would report 0.012 as 0.012000000104308128.
    const double revenue = s.GetDouble("revenue", c.revenue);
    // Written as a negated comparison because NaN fails every comparison and would slip past
    // `revenue < 0`. Infinity needs the separate test.
    if (!(revenue >= 0.0) || !std::isfinite(revenue))
        Warn(log, "Settings: \"", key, "\" has a revenue below 0; the default is used.");
    else if (revenue > kMaxRevenue)
        Warn(log, "Settings: \"", key,
             "\" has a revenue too large to report in micro-units; the default is used.");
    else
        c.revenue = revenue;
    c.currency = s.GetString("currency", c.currency);
    // The empty fallback tells an absent setting, which keeps the default quietly, from an unknown
    // word, which keeps it with a warning.
    const std::string viewer = s.GetString("viewer", "");
    if (viewer == "watch")
        c.viewer = AdViewer::Watch;
    else if (viewer == "close")
        c.viewer = AdViewer::Close;
    else if (viewer == "click")
        c.viewer = AdViewer::Click;
    else if (!viewer.empty())
        Warn(log, "Settings: \"", key, "\" has an unknown viewer \"", viewer,
             "\" (watch, close or click); the viewer watches.");
    c.consentGeography = s.GetInt("consent_geography", c.consentGeography);
    c.rewardAmount = s.GetInt("reward_amount", c.rewardAmount);
    c.rewardType = s.GetString("reward_type", c.rewardType);
    // Exceptions are turned off for this parse, so malformed text gives a discarded value that is
    // not an object and is skipped. Entries whose state is not an integer are passed over without
    // a warning, and the rest are laid over the default adapters.
    const auto adapters = nlohmann::json::parse(s.GetObjectJson("adapters", "{}"), nullptr, false);
    if (adapters.is_object())
        for (const auto& [name, state] : adapters.items())
            if (state.is_number_integer()) c.adapters[name] = state.get<int>();
    return c;
}

SimulatedAdNetwork::SimulatedAdNetwork(AdNetworkConfig config, uint64_t seed, Log* log)
    : config_(std::move(config)), random_(seed), log_(log) {}

// The delay counts from now_, the time of the latest Update, and a negative one counts as 0. The
// standard heap keeps its largest element in front, so the comparison is reversed to bring the
// earliest event there. Ties go to the lower order: of two events due at 1.5 with orders 7 and 8,
// 7 runs first. Update must use the same comparison or the heap breaks.
void SimulatedAdNetwork::After(double seconds, std::function<void()> run) {
    queue_.push_back({now_ + std::max(0.0, seconds), next_order_++, std::move(run)});
    std::push_heap(queue_.begin(), queue_.end(), [](const Due& a, const Due& b) {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    });
}

void SimulatedAdNetwork::Update(double real_now) {
    // The clock never runs backwards; an earlier real_now leaves it where it was.
    now_ = std::max(now_, real_now);
    auto later = [](const Due& a, const Due& b) {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    };
    // Events scheduled by the listeners wait for the next frame, even with no latency.
    const uint64_t horizon = next_order_;
    // Stopping at the first new event skips no old one that is due. A new event is due at now_ or
    // later and has a higher order, so older due events come out of the heap before it.
    while (!queue_.empty() && queue_.front().at <= now_ && queue_.front().order < horizon) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        // The event is taken out of the queue before it runs, because running it may push new
        // events and move the vector's storage.
        Due due = std::move(queue_.back());
        queue_.pop_back();
        due.run();
    }
}

void SimulatedAdNetwork::Initialize(std::function<void()> done) {
    if (initialized_ || initializing_) {
        if (done) After(0, std::move(done));
        return;
    }
    initializing_ = true;
    After(config_.initLatency, [this, done = std::move(done)] {
        initialized_ = true;
        initializing_ = false;
        if (done) done();
        // `done` has already run, so loads it asked for have started, and drawn their outcome,
        // ahead of these. The map gives the waiting adverts by rising id, which is the order they
        // were requested in. StartLoad only queues and calls no listener, so the map cannot change
        // during the loop.
        for (auto& [id, ad] : ads_)
            if (ad.waitsForInit) {
                ad.waitsForInit = false;
                StartLoad(id);
            }
    });
}

// Null for a destroyed advert and for 0, since ids start at 1. The map keeps its elements in place
// when others are added, so the pointer holds until this advert is destroyed.
SimulatedAdNetwork::Ad* SimulatedAdNetwork::Find(int ad) {
    auto it = ads_.find(ad);
    return it == ads_.end() ? nullptr : &it->second;
}
const SimulatedAdNetwork::Ad* SimulatedAdNetwork::Find(int ad) const {
    auto it = ads_.find(ad);
    return it == ads_.end() ? nullptr : &it->second;
}

AdEvent SimulatedAdNetwork::EventFor(int id, AdEventKind kind) const {
    AdEvent e;
    e.kind = kind;
    e.ad = id;
    // For an unknown id the format and unit keep their defaults; Emit then drops the event.
    if (const Ad* ad = Find(id)) {
        e.format = ad->format;
        e.unit = ad->unit;
    }
    e.network = config_.servingNetwork;
    return e;
}

// The listener runs inside this call and may destroy adverts, so an Ad pointer found before it
// must not be used afterwards. Look the advert up again by id.
void SimulatedAdNetwork::Emit(int id, AdEvent event) {
    Ad* ad = Find(id);
    if (!ad || !ad->listener) return;
    Listener listener = ad->listener;  // the listener may destroy the advert
    listener(event);
}

int SimulatedAdNetwork::Load(std::string unit, AdFormat format, Listener listener) {
    if (unit.empty()) return 0;
    const int id = next_ad_++;
    Ad& ad = ads_[id];
    ad.format = format;
    ad.unit = std::move(unit);
    ad.listener = std::move(listener);
    // Load does not start the network itself: the advert waits here until Initialize has been
    // called and has completed.
    if (!initialized_) {
        ad.waitsForInit = true;
        return id;
    }
    StartLoad(id);
    return id;
}

void SimulatedAdNetwork::StartLoad(int id) {
    Ad* ad = Find(id);
    if (!ad) return;
    ad->loading = true;
    ad->ready = false;
    ad->paid = false;
    // The generation ties queued work to one stage of the advert. Loading makes it 1, Show 2 and
    // CloseOnScreen 3, so a Finish planned with 2 does nothing once the advert has closed. The
    // fill test that follows draws a random number only for rates strictly between 0 and 1: at
    // 0.25 a drawn 0.1 fills and 0.6 does not.
    const int generation = ++ad->generation;
    // Decided now, so the outcome hangs on the order of the requests alone.
    const bool fills = config_.serves && config_.fillRate > 0.f &&
                       (config_.fillRate >= 1.f || random_.Value() < config_.fillRate);
    After(config_.loadLatency, [this, id, generation, fills] {
        Ad* a = Find(id);
        if (!a || a->generation != generation) return;
        a->loading = false;
        // Without a connection nothing reaches the network's servers: no advert comes.
        if (!online_) {
            AdEvent e = EventFor(id, AdEventKind::LoadFailed);
            e.errorCode = kNoConnectionErrorCode;
            e.errorText = "No internet connection.";
            Emit(id, e);
            return;
        }
        if (!fills) {
            AdEvent e = EventFor(id, AdEventKind::LoadFailed);
            e.errorCode = config_.noFillErrorCode;
            e.errorText = "No fill.";
            Emit(id, e);
            return;
        }
        // Set before the event goes out, so a listener can call Show straight from Loaded.
        a->ready = true;
        Emit(id, EventFor(id, AdEventKind::Loaded));
    });
}

// A full-screen advert loses its readiness at Show and never regains it; the next showing needs a
// new Load and id. A loaded view stays ready while it is shown and hidden.
bool SimulatedAdNetwork::IsReady(int ad) const {
    const Ad* a = Find(ad);
    return a && a->ready && !a->playing;
}

// A view's first showing pays, once it is seen: offline it waits for the connection.
void SimulatedAdNetwork::PayViewOnceSeen(int id) {
    Ad* ad = Find(id);
    if (!ad || !ad->visible || !ad->ready || ad->paid || !online_) return;
    // Marked before the delay, so a second Show within showLatency cannot queue a second payment.
    ad->paid = true;
    After(config_.showLatency, [this, id, generation = ad->generation] {
        Ad* a = Find(id);
        if (!a || a->generation != generation) return;
        Emit(id, PaidEventFor(id));
    });
}

void SimulatedAdNetwork::SetOnline(bool online) {
    // AdNetworks::Update passes the state on every call, so only a real change goes further. On
    // coming back, PayViewOnceSeen itself passes over views that are hidden, not loaded or already
    // paid.
    if (online == online_) return;
    online_ = online;
    if (!online) return;
    std::vector<int> views;
    for (const auto& [id, ad] : ads_)
        if (!IsFullScreen(ad.format)) views.push_back(id);
    for (int id : views) PayViewOnceSeen(id);
}

bool SimulatedAdNetwork::IsVisible(int ad) const {
    const Ad* a = Find(ad);
    // A view's advert is served live: offline it shows nothing until the device is back.
    return a && a->visible && online_;
}

// With nothing on screen this still answers Interstitial, so check onScreen() first.
AdFormat SimulatedAdNetwork::onScreenFormat() const {
    const Ad* a = Find(on_screen_);
    return a ? a->format : AdFormat::Interstitial;
}

// Each call uses up an impression number ("mediation-1", then "mediation-2"), so call it once per
// impression.
AdEvent SimulatedAdNetwork::PaidEventFor(int ad) {
    AdEvent paid = EventFor(ad, AdEventKind::Paid);
    paid.revenue = config_.revenue;
    // 0.01 becomes 10000. The limit on revenue, 9e12, gives 9e18, just under the largest 64-bit
    // signed value of about 9.22e18.
    paid.valueMicros = std::llround(config_.revenue * 1e6);
    paid.currency = config_.currency;
    paid.impressionId = config_.label + "-" + std::to_string(next_impression_++);
    return paid;
}

bool SimulatedAdNetwork::Show(int id) {
    Ad* ad = Find(id);
    // An unknown id gets no ShowFailed event, as there is no listener to tell.
    if (!ad) return false;
    if (!IsFullScreen(ad->format)) {
        ad->visible = true;
        PayViewOnceSeen(id);
        return true;
    }
    if (!ad->ready || ad->playing || on_screen_ != 0) {
        // The failure is queued rather than sent here, so the listener never runs inside the
        // caller's Show.
        After(0, [this, id] {
            AdEvent e = EventFor(id, AdEventKind::ShowFailed);
            e.errorCode = -1;
            e.errorText = on_screen_ != 0 ? "Another advert is on screen." : "No advert is ready.";
            Emit(id, e);
        });
        return false;
    }
    // The screen is taken at once, not when Shown is sent, so a second full-screen advert is
    // refused during showLatency too.
    ad->ready = false;
    ad->playing = true;
    ad->rewarded = false;
    on_screen_ = id;
    const int generation = ++ad->generation;
    After(config_.showLatency, [this, id, generation] {
        Ad* a = Find(id);
        if (!a || a->generation != generation) return;
        Emit(id, EventFor(id, AdEventKind::Shown));
        Emit(id, PaidEventFor(id));
        // The viewer is read as the advert appears, so a later SetViewer affects only showings
        // still to come. With 5 watch seconds, counted from this event, Watch finishes after 5,
        // Close closes after 2.5, and Click clicks after 1.25 and finishes after 5.
        switch (config_.viewer) {
            case AdViewer::Watch: After(config_.watchSeconds, [this, id, generation] { Finish(id, generation); }); break;
            case AdViewer::Close:
                After(config_.watchSeconds * 0.5, [this, id, generation] {
                    Ad* b = Find(id);
                    // CloseOnScreen closes whatever is on screen, so the generation check keeps
                    // this plan from closing a different advert shown since.
                    if (b && b->generation == generation) CloseOnScreen();
                });
                break;
            case AdViewer::Click:
                After(config_.watchSeconds * 0.25, [this, id, generation] {
                    Ad* b = Find(id);
                    // A click leaves the generation alone, so the Finish queued below stays valid.
                    if (b && b->generation == generation) ClickOnScreen();
                });
                After(config_.watchSeconds, [this, id, generation] { Finish(id, generation); });
                break;
        }
    });
    return true;
}

// A watched advert ends: the reward (rewarded format), then the close.
void SimulatedAdNetwork::Finish(int id, int generation) {
    Ad* ad = Find(id);
    if (!ad || ad->generation != generation || !ad->playing) return;
    if (ad->format == AdFormat::Rewarded && !ad->rewarded) {
        ad->rewarded = true;
        AdEvent e = EventFor(id, AdEventKind::RewardEarned);
        e.rewardAmount = config_.rewardAmount;
        e.rewardType = config_.rewardType;
        Emit(id, e);
    }
    CloseOnScreen();
}

void SimulatedAdNetwork::CloseOnScreen() {
    const int id = on_screen_;
    Ad* ad = Find(id);
    // Freed before Closed is sent, so the listener can show the next advert at once. With nothing
    // on screen the lookup of 0 finds nothing and the call ends without an event.
    on_screen_ = 0;
    if (!ad) return;
    ad->playing = false;
    ++ad->generation;  // what the viewer still had planned for this showing is void
    Emit(id, EventFor(id, AdEventKind::Closed));
}

void SimulatedAdNetwork::ClickOnScreen() {
    if (on_screen_ == 0) return;
    Emit(on_screen_, EventFor(on_screen_, AdEventKind::Clicked));
}

void SimulatedAdNetwork::ClickView(int ad) {
    const Ad* a = Find(ad);
    if (!a || IsFullScreen(a->format) || !a->visible || !a->ready) return;
    Emit(ad, EventFor(ad, AdEventKind::Clicked));
}

void SimulatedAdNetwork::Hide(int ad) {
    // The advert stays loaded and keeps its paid mark, so showing it again does not pay twice.
    if (Ad* a = Find(ad)) a->visible = false;
}

void SimulatedAdNetwork::Destroy(int ad) {
    // Frees the screen without a Closed event. Closures still queued find no advert and do
    // nothing, and since ids are not reused they cannot touch a later one.
    if (on_screen_ == ad) on_screen_ = 0;
    ads_.erase(ad);
}

void SimulatedAdNetwork::SetFillRate(float rate) {
    // Affects only loads started from now on; those under way already have their outcome.
    config_.fillRate = std::clamp(rate, 0.f, 1.f);
}

namespace {
AdNetworkConfig MediationDefaults() {
    AdNetworkConfig c;
    c.label = "mediation";
    c.servingNetwork = "AppLovin";
    return c;
}
AdNetworkConfig DirectDefaults() {
    AdNetworkConfig c;
    c.label = "direct";
    c.servingNetwork = "Google AdMob";
    return c;
}
}  // namespace

AdNetworks::AdNetworks(const Settings& settings, uint64_t seed, Log* log)
    : settings_(settings), seed_(seed), log_(log) {}
AdNetworks::~AdNetworks() = default;

// Each network draws from its own generator, so one network's traffic never changes what the
// other fills.
SimulatedAdNetwork& AdNetworks::mediation() {
    // The offsets 1 and 2 keep the two seeds apart for one world seed: seed 0 gives 1 here and 2
    // for the direct network.
    if (!mediation_)
        mediation_ = std::make_unique<SimulatedAdNetwork>(
            ReadAdNetworkConfig(settings_, "ads_mediation", MediationDefaults(), log_),
            seed_ * 2654435761u + 1, log_);
    return *mediation_;
}

SimulatedAdNetwork& AdNetworks::direct() {
    if (!direct_)
        direct_ = std::make_unique<SimulatedAdNetwork>(
            ReadAdNetworkConfig(settings_, "ads_direct", DirectDefaults(), log_),
            seed_ * 2654435761u + 2, log_);
    return *direct_;
}

bool AdNetworks::FullScreenOnScreen() const {
    // Tests the pointers instead of calling mediation() and direct(), which would make the
    // networks and read their settings.
    return (mediation_ && mediation_->onScreen() != 0) || (direct_ && direct_->onScreen() != 0);
}

void AdNetworks::Update(double real_now, bool online) {
    if (mediation_) {
        // Set before the events run, so a load due in this very frame already sees the new
        // reachability.
        mediation_->SetOnline(online);
        mediation_->Update(real_now);
    }
    if (direct_) {
        direct_->SetOnline(online);
        direct_->Update(real_now);
    }
}

}  // namespace cb
