/*
 * Requests, shows and accounts for adverts from two networks, a mediation network and a direct
 * one. Start begins both, and ReloadLoop then keeps the interstitial and rewarded slots filled;
 * the Show methods check their conditions, above all the consent question, put an advert up and
 * leave marks such as RewardedInterstitial and NotifyReward. Network events come back through
 * OnMaxEvent, OnDirectEvent, OnDirectViewEvent and OnAppOpenEvent, which clear those marks, pay
 * rewards and send reports. Handles are plain ints with 0 for none, and a full-screen advert
 * replaced while on screen lives on until its close.
 */
#include "services/ads_manager.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/ad_records.h"
#include "platform/backends/settings.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "services/ads_consent_first_controller.h"
#include "services/firebase_manager.h"
#include "services/solar_engine_mmp.h"

namespace cb {

// --- shared state --------------------------------------------------------------------------------

namespace {
// 0001-01-01T00:00:00Z in seconds since the Unix epoch: "never checked".
constexpr int64_t kMinDate = -62135596800;
constexpr int64_t kAppOpenSpacing = 10;  // seconds between two focus app-open adverts
}  // namespace

Ref<AdsManager> AdsManager::instance;
bool AdsManager::isMaxAdsInitialized = false;
bool AdsManager::isAdmobInitialized = false;
bool AdsManager::OppenApp_Not_Shown = false;
bool AdsManager::IsDisplayInterstitial = false;
RewardUserDelegate AdsManager::NotifyReward;
int64_t AdsManager::TimeForAppOpenAds = kMinDate;
bool AdsManager::firstOpen = true;
bool AdsManager::RewardVideoads = false;
bool AdsManager::RewardedInterstitial = false;

// Puts each static above back to its initial value. A new static has to be added here as well, or
// its value carries over from one run to the next in the same process.
void AdsManager::ResetStatics() {
    instance = nullptr;
    isMaxAdsInitialized = false;
    isAdmobInitialized = false;
    OppenApp_Not_Shown = false;
    IsDisplayInterstitial = false;
    NotifyReward = nullptr;
    TimeForAppOpenAds = kMinDate;
    firstOpen = true;
    RewardVideoads = false;
    RewardedInterstitial = false;
}

// --- identifiers ---------------------------------------------------------------------------------

namespace {

// Lower case only: sixteen characters such as 0123456789abcdef pass, while the same text with a
// capital A, or one character shorter, fails.
bool IsHex16(std::string_view s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool IsSdkKey(std::string_view s) {
    return s.size() == 86 && std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
           });
}

bool Digits(std::string_view s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ca-app-pub-" + 16 digits + `separator` + 10 digits.
bool IsAdMobId(std::string_view s, char separator) {
    // The length test comes first, 11 + 16 + 1 + 10 = 38 characters. It keeps s[16] and substr(17)
    // inside the text once the prefix is gone: 27 characters are left, with the separator at index
    // 16.
    constexpr std::string_view kPrefix = "ca-app-pub-";
    if (s.size() != kPrefix.size() + 16 + 1 + 10 || s.substr(0, kPrefix.size()) != kPrefix) return false;
    s.remove_prefix(kPrefix.size());
    return Digits(s.substr(0, 16), 16) && s[16] == separator && Digits(s.substr(17), 10);
}

using FormCheck = bool (*)(std::string_view);
bool IsAdMobUnit(std::string_view s) { return IsAdMobId(s, '/'); }
bool IsAdMobApp(std::string_view s) { return IsAdMobId(s, '~'); }

// Leaves the field either well formed or empty. A good value from the content wins over the
// settings; the settings are read only for an empty field, so a malformed content value is warned
// about and cleared rather than replaced. An identifier missing in both places passes in silence.
// The warning names the key and not the value.
void ReadId(const Settings& ids, std::string& field, const char* key, FormCheck form, Log* log) {
    if (!field.empty() && form(field)) return;
    if (field.empty()) field = ids.GetString(key, "");
    if (field.empty() || form(field)) return;
    Warn(log, "Settings: the advertising identifier \"", key,
         "\" is not of its form; adverts of that unit are not requested.");
    field.clear();
}

}  // namespace

// Runs each identifier through ReadId with the check for its kind. With no "ads_identifiers"
// object, ids stays empty, so values from the content are still checked and kept and the others
// stay empty. Awake calls this before Start makes the first request.
void ReadAdIdentifiers(const Settings& settings, MaxMediation& max, AdMobMediation& admob, Log* log) {
    Settings ids;
    if (!settings.Has("ads_identifiers")) {
        Warn(log, "Settings: no \"ads_identifiers\" object; adverts without an identifier in "
                  "the content are not requested.");
    } else {
        ids = Settings::FromJsonText(settings.GetObjectJson("ads_identifiers", "{}"), log);
    }
    ReadId(ids, max.MaxSdkKey, "MaxSdkKey", IsSdkKey, log);
    struct Unit {
        std::string MaxMediation::*field;
        const char* key;
    };
    static constexpr Unit kMax[] = {
        {&MaxMediation::ApplovinBannerId_1, "ApplovinBannerId_1"},
        {&MaxMediation::ApplovinBannerId_2, "ApplovinBannerId_2"},
        {&MaxMediation::ApplovinMRecId, "ApplovinMRecId"},
        {&MaxMediation::ApplovinInterstitialId, "ApplovinInterstitialId"},
        {&MaxMediation::ApplovinRewardedinterstitialId, "ApplovinRewardedinterstitialId"},
        {&MaxMediation::ApplovinRewarded, "ApplovinRewarded"},
        {&MaxMediation::ApplovinAppOpen, "ApplovinAppOpen"},
    };
    for (const Unit& u : kMax) ReadId(ids, max.*u.field, u.key, IsHex16, log);
    struct DirectUnit {
        std::string AdMobMediation::*field;
        const char* key;
    };
    static constexpr DirectUnit kDirect[] = {
        {&AdMobMediation::AdMobBannerId_1, "AdMobBannerId_1"},
        {&AdMobMediation::AdMobBannerId_2, "AdMobBannerId_2"},
        {&AdMobMediation::AdMobMRecId, "AdMobMRecId"},
        {&AdMobMediation::AdMobInterstitialId, "AdMobInterstitialId"},
        {&AdMobMediation::AdMobInterstitialId_Two, "AdMobInterstitialId_Two"},
        {&AdMobMediation::AdMobRewardedinterstitialId, "AdMobRewardedinterstitialId"},
        {&AdMobMediation::AdMobRewardedid, "AdMobRewardedid"},
        {&AdMobMediation::AdMobAppOpen, "AdMobAppOpen"},
        {&AdMobMediation::TestBannerID, "TestBannerID"},
        {&AdMobMediation::TestMediumRectangleID, "TestMediumRectangleID"},
        {&AdMobMediation::TestInterstitalID, "TestInterstitalID"},
        {&AdMobMediation::TestRewardedInterstitialID, "TestRewardedInterstitialID"},
        {&AdMobMediation::TestRewardedID, "TestRewardedID"},
        {&AdMobMediation::TestAppOpenID, "TestAppOpenID"},
    };
    for (const DirectUnit& u : kDirect) ReadId(ids, admob.*u.field, u.key, IsAdMobUnit, log);
    ReadId(ids, admob.TestAppId, "TestAppId", IsAdMobApp, log);
}

// --- helpers -------------------------------------------------------------------------------------

namespace {

// A reporting manager of this world, or null.
template <class M>
M* Live(World& world) {
    M* m = M::instance.get();
    return m && &m->world() == &world ? m : nullptr;
}

MaxAdInfo MaxInfoOf(const AdEvent& e) {
    return {e.network, e.unit, AdFormatName(e.format), e.revenue, e.impressionId};
}

AdapterResponseInfo AdapterOf(const AdEvent& e) {
    AdapterResponseInfo info;
    // An empty network name leaves adSourceName unset, which DirectRevenue and DirectClick turn
    // into a null adapter pointer for the reports.
    if (!e.network.empty()) info.adSourceName = e.network;
    return info;
}

// The mediation network's error codes by name.
std::string MaxErrorName(int code) {
    switch (code) {
        case 204: return "NoFill";
        case -1: return "Unspecified";
        case -23: return "FullscreenAdAlreadyShowing";
        case -24: return "FullscreenAdNotReady";
        case -1009: return "NoNetwork";
        default: return Concat("Code", code);
    }
}

// What a direct advert's response says of itself (never its ad unit).
std::string ResponseText(const AdEvent& e) {
    return Concat("{ \"adapter\": \"", e.network, "\", \"format\": \"", AdFormatName(e.format), "\" }");
}

AdViewOnScreen Place(AdViewPosition pos, const char* label, int width, int height) {
    // Fractions of the screen, x from left to right and y from top to bottom: position 8 gives (1,
    // 1), the bottom right corner, and 3 gives (.5, .5), the centre. The index must be 0 to 8;
    // PlaceMaxView checks the values it is handed.
    static constexpr float kX[] = {0.f, .5f, 1.f, .5f, 0.f, 1.f, 0.f, .5f, 1.f};
    static constexpr float kY[] = {0.f, 0.f, 0.f, .5f, .5f, .5f, 1.f, 1.f, 1.f};
    const int i = static_cast<int>(pos);
    return {label, false, kX[i], kY[i], width, height};
}

AdViewOnScreen Place(AdmobBannerPosition pos, const char* label) {
    // Each place as its name says: 2..7 standard banners, 8..13 adaptive ones across the screen.
    static constexpr float kX[] = {.5f, 1.f, 0.f, .5f, 1.f, 0.f, .5f, 0.f, 1.f, .5f, 0.f, 1.f};
    static constexpr float kY[] = {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    // Shifts the place to a table index: 9 gives k = 7, so an adaptive view at (0, 0) with width 0
    // and height 60. Values outside 2 to 13 would read outside the tables; the two banner loaders
    // reject them before storing a place.
    const int k = static_cast<int>(pos) - 2;
    const bool adaptive = k >= 6;
    return {label, true, kX[k], kY[k], adaptive ? 0 : 320, adaptive ? 60 : 50};
}

AdViewOnScreen Place(MRecAdsPosition pos) {
    // Bit 0 picks the right edge and bit 1 the bottom: 2 gives (0, 1), bottom left, and 3 gives
    // (1, 1), bottom right.
    const int i = static_cast<int>(pos);
    return {"MRec", true, (i & 1) ? 1.f : 0.f, (i & 2) ? 1.f : 0.f, 300, 250};
}

}  // namespace

SimulatedAdNetwork& AdsManager::Max() const { return gameObject().world().ads().mediation(); }
SimulatedAdNetwork& AdsManager::Direct() const { return gameObject().world().ads().direct(); }

// Read from the remote configuration at each call and not cached, so a change takes effect at the
// next test, even in the middle of a ReloadLoop pass.
bool AdsManager::IsAdsOff() { return !RemoteConfigurationSetting::IsShowAllAds; }

void AdsManager::RunPendingReward() {
    // Cleared before it runs: a reward that leads to another advert cannot run twice.
    RewardUserDelegate reward = std::move(NotifyReward);
    NotifyReward = nullptr;
    if (reward) reward();
}

// Gives up an advert whose handle is about to be overwritten. One that is on screen cannot go yet,
// since its close is still to come, so it is noted with its network (true for direct) and
// destroyed by ForgetIfRetired at that close. Callers zero their own handle afterwards.
void AdsManager::Retire(SimulatedAdNetwork& network, int ad) {
    if (ad == 0) return;
    if (network.onScreen() == ad)
        retired_.emplace_back(&network == &Direct(), ad);
    else
        network.Destroy(ad);
}

// Called for close events. An advert not in the list still belongs to its slot and stays. The
// network is part of the key, so equal handles from the two networks are not confused.
void AdsManager::ForgetIfRetired(bool direct, int ad) {
    auto it = std::find(retired_.begin(), retired_.end(), std::make_pair(direct, ad));
    if (it == retired_.end()) return;
    retired_.erase(it);
    (direct ? Direct() : Max()).Destroy(ad);
}

// --- start-up ------------------------------------------------------------------------------------

void AdsManager::Awake() {
    // A second manager in the same world, as when a scene holding one is loaded again, destroys
    // itself and leaves the first in charge. An instance from another world is simply replaced.
    if (AdsManager* live = instance.get(); live && live != this && &live->world() == &world()) {
        world().Destroy(object());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(object());
    ReadAdIdentifiers(world().settings(), Maxmediation, adMobMediation, &log());
    // Asked as each frame begins, so not one frame of play runs behind a rewarded advert.
    world().SetTimeHoldQuery([this] { return RewardedAdvertOnScreen(); });
}

void AdsManager::Start() {
    // A duplicate on its way out after Awake must not start the networks a second time. The
    // loading flags below are cleared before StartMediation starts the loop that reads them.
    if (instance.get() != this) return;
    world().SetTimeScale(1.f);
    firstOpen = true;
    RewardVideoads = false;
    OppenApp_Not_Shown = false;
    isInterstitialLoading = false;
    isRewardedInterstitialLoading = false;
    isRewardedVideoLoading = false;
    StartMediation();
    StartDirect();
}

void AdsManager::OnDisable() {
    if (instance.get() == this) instance = nullptr;
}

void AdsManager::OnDestroy() {
    if (instance.get() != this) return;
    instance = nullptr;
    world().SetTimeHoldQuery(nullptr);
}

void AdsManager::StartMediation() {
    // The user's consent and the test devices are the outside SDK's business: the simulated
    // network serves everyone alike.
    if (Maxmediation.MaxSdkKey.empty()) {
        Warn(log(), "AdsManager: no mediation SDK key; the mediation network is not started.");
    } else {
        // The callback holds a Ref and not a bare pointer: it may run after the manager is gone,
        // and then does nothing. The Load calls further down follow the same pattern.
        Ref<AdsManager> self(this);
        Max().Initialize([self] {
            if (AdsManager* me = self.get()) me->OnMaxInitialized();
        });
    }
    // Started even without an SDK key, because the loop serves the direct network's slots too.
    StartRoutine(ReloadLoop(), "ReloadLoop");
}

// OnMaxEvent drops events until these flags are up, so they are set before the banners are
// requested. They are set with adverts off as well, since rewarded adverts still load then;
// isMaxAdsInitialized stays false in that case and lets AdsLoadCallReCheck fetch the banners
// later.
void AdsManager::OnMaxInitialized() {
    max_handlers_ = true;
    if (Maxmediation.IsRewardVideoShow) max_rewarded_handlers_ = true;
    if (IsAdsOff()) return;
    LoadSmallBanner();
    LoadMediumBanner();
    isMaxAdsInitialized = true;
}

void AdsManager::StartDirect() {
    Ref<AdsManager> self(this);
    Direct().Initialize([self] {
        AdsManager* me = self.get();
        if (!me) return;
        for (const auto& [adapter, state] : me->Direct().config().adapters) {
            if (state == 0) me->log().Info(Concat("Adapter: ", adapter, " not ready."));
            if (state == 1) me->log().Info(Concat("Adapter: ", adapter, " is initialized."));
        }
    });
    // Leaving isAdmobInitialized false holds back the direct slots in ReloadLoop, rewarded ones
    // included, until AdsLoadCallReCheck finds adverts switched on.
    if (IsAdsOff()) return;
    isAdmobInitialized = true;
    if (adMobMediation.isAdMobAppOpenShowing) LoadAdmobOpenAd();
    if (adMobMediation.isAdMobBannerShowing1) LoadAdmobBannerads_1();
    if (adMobMediation.isAdMobBannerShowing2) LoadAdmobBannerads_2();
}

// Catches up on what start-up skipped while adverts were off. Each network's flag is raised with
// its first requests, so repeated calls request nothing more, and a network that started normally
// is left alone.
void AdsManager::AdsLoadCallReCheck() {
    if (IsAdsOff()) return;
    if (!isAdmobInitialized) {
        isAdmobInitialized = true;
        if (adMobMediation.isAdMobAppOpenShowing) LoadAdmobOpenAd();
        if (adMobMediation.isAdMobBannerShowing1) LoadAdmobBannerads_1();
        if (adMobMediation.isAdMobBannerShowing2) LoadAdmobBannerads_2();
    }
    if (!isMaxAdsInitialized) {
        LoadSmallBanner();
        LoadMediumBanner();
        isMaxAdsInitialized = true;
    }
}

// Walks the interstitial and rewarded slots over and over, requesting those that are empty, wanted
// and not already loading. A request is followed by one real second, so requests go out spaced and
// not in a burst, and the last test waits on either branch, so a pass cannot spin without
// yielding. With the slots full the loop wakes every two seconds; a pass that requests just the
// first interstitial takes 1 + 2 = 3. Real seconds keep it going while game time is held.
Routine AdsManager::ReloadLoop() {
    for (;;) {
        const AdMobMediation& d = adMobMediation;
        if (!IsAdsOff() && !isAdmobInterstitialLoading && d.isAdMobInterstitialShowing &&
            isAdmobInitialized && !CanShow(AdmobinterstitialAd)) {
            // Raised here and lowered by OnDirectEvent on a failed load, a failed show or a close,
            // but not on a successful load: CanShow holds back the request then. A slot without an
            // identifier gets no event, so its flag stays up and the loop asks for it once.
            isAdmobInterstitialLoading = true;
            LoadAdmobInterstitialAds();
            co_await WaitRealSeconds{1.f};
        }
        if (!IsAdsOff() && !isAdmobInterstitialLoading_Two && d.isAdMobInterstitialShowing_Two &&
            isAdmobInitialized && !CanShow(AdmobinterstitialAd_Two)) {
            isAdmobInterstitialLoading_Two = true;
            LoadAdmobInterstitialAds_Two();
            co_await WaitRealSeconds{1.f};
        }
        if (!IsAdsOff() && !IsInterstitialAdReady() && !isInterstitialLoading) {
            LoadInterstitial();
            co_await WaitRealSeconds{1.f};
        }
        // The rewarded kinds load while adverts are off too.
        if (!IsRewardedInterstitialAdReady() && !RewardedInterstitial && !isRewardedInterstitialLoading) {
            LoadRewardedInterstitial();
            co_await WaitRealSeconds{1.f};
        }
        // RewardVideoads goes up at the show and comes down with the reward or a failed show, so
        // no replacement is requested in between. RewardedInterstitial plays the same part in the
        // test above.
        if (!IsRewardedAdReady() && !RewardVideoads && Maxmediation.IsRewardVideoShow &&
            !isRewardedVideoLoading) {
            LoadRewardedVideo();
            co_await WaitRealSeconds{1.f};
        }
        if (!isAdmobRewardedInterstitialLoading && d.isAdMobRewardedinterstitialShowing &&
            isAdmobInitialized && !CanShow(AdmorewardedInterstitialAd)) {
            isAdmobRewardedInterstitialLoading = true;
            LoadAdmobRewardedInterstitialAd();
            co_await WaitRealSeconds{1.f};
        }
        if (!isAdmobRewardedVideoLoading && d.isAdMobRewardedShowing && isAdmobInitialized &&
            !CanShow(AdmobRewardedAd)) {
            isAdmobRewardedVideoLoading = true;
            LoadAdmobRewardedAd();
            co_await WaitRealSeconds{1.f};
        } else {
            co_await WaitRealSeconds{2.f};
        }
    }
}

// --- mediation requests --------------------------------------------------------------------------

namespace {
struct MaxUnitInfo {
    std::string MaxMediation::*id;
    AdFormat format;
};
// Indexed by MaxUnit, so the rows must stand in its order. The three views come first, and
// VisibleViews counts on that.
constexpr MaxUnitInfo kMaxUnits[] = {
    {&MaxMediation::ApplovinBannerId_1, AdFormat::Banner},
    {&MaxMediation::ApplovinBannerId_2, AdFormat::Banner},
    {&MaxMediation::ApplovinMRecId, AdFormat::MRec},
    {&MaxMediation::ApplovinInterstitialId, AdFormat::Interstitial},
    // The rewarded interstitial is an interstitial-format unit: it pays on close.
    {&MaxMediation::ApplovinRewardedinterstitialId, AdFormat::Interstitial},
    {&MaxMediation::ApplovinRewarded, AdFormat::Rewarded},
    {&MaxMediation::ApplovinAppOpen, AdFormat::AppOpen},
};
}  // namespace

// Empties the slot before it loads, so the old handle cannot be shown once it is given up. The
// unit travels in the callback, so events of a retired advert still reach the right handlers.
// There is no pending stage as in RequestDirect: the slot holds the new handle at once, and
// MaxReady tells whether it has loaded.
void AdsManager::RequestMax(MaxUnit unit) {
    const auto u = static_cast<size_t>(unit);
    Retire(Max(), max_ads_[u]);
    max_ads_[u] = 0;
    Ref<AdsManager> self(this);
    max_ads_[u] = Max().Load(Maxmediation.*kMaxUnits[u].id, kMaxUnits[u].format,
                             [self, unit](const AdEvent& e) {
                                 if (AdsManager* me = self.get()) me->OnMaxEvent(unit, e.ad, e);
                             });
}

bool AdsManager::MaxReady(MaxUnit unit) const { return Max().IsReady(max_ads_[static_cast<size_t>(unit)]); }
bool AdsManager::ShowMax(MaxUnit unit) { return Max().Show(max_ads_[static_cast<size_t>(unit)]); }

bool AdsManager::IsInterstitialAdReady() const { return MaxReady(MaxUnit::Interstitial); }
bool AdsManager::IsRewardedInterstitialAdReady() const { return MaxReady(MaxUnit::RewardedInterstitial); }
bool AdsManager::IsRewardedAdReady() const { return MaxReady(MaxUnit::Rewarded); }

void AdsManager::LoadInterstitial() {
    if (IsAdsOff() || IsInterstitialAdReady() || IsDisplayInterstitial) return;
    isInterstitialLoading = true;
    RequestMax(MaxUnit::Interstitial);
}

void AdsManager::LoadRewardedInterstitial() {
    if (IsRewardedInterstitialAdReady()) return;
    isRewardedInterstitialLoading = true;
    RequestMax(MaxUnit::RewardedInterstitial);
}

// Tests nothing itself: a call retires whatever the slot holds, so its callers ask only when no
// rewarded advert is ready.
void AdsManager::LoadRewardedVideo() {
    isRewardedVideoLoading = true;
    RequestMax(MaxUnit::Rewarded);
}

void AdsManager::LoadAppOpen() {
    if (IsAdsOff()) return;
    // Raised with the request, since OnMaxEvent ignores app-open events until then and the reload
    // after a close would be lost.
    max_app_open_handlers_ = true;
    RequestMax(MaxUnit::AppOpen);
}

// --- full-screen adverts -------------------------------------------------------------------------

void AdsManager::ShowPanel(bool on) {
    if (SceneObject* panel = AdsLoading.get()) panel->SetActive(on);
}

std::shared_ptr<void> AdsManager::HoldGameTime() {
    // The panel comes before a rewarded advert: game time waits with it, as it waits behind
    // the advert itself. Held until the routine that showed the panel ends: an outer routine
    // may hide the panel while an inner one still waits to show its advert.
    World* w = &world();
    // Copying the pointer into the release keeps the counter alive even if the manager goes first.
    // With an outer and an inner routine the count runs 1, 2, 1, 0: time is held at the first step
    // and freed only at the last.
    std::shared_ptr<int> count = time_holds_;
    if ((*count)++ == 0) w->HoldTime(true);
    // A shared_ptr made from null with a deleter still runs that deleter when its last copy goes,
    // which is what ends the hold; no object is owned.
    return {nullptr, [w, count](void*) {
                if (--*count == 0) w->HoldTime(false);
            }};
}

// The player chose to watch for a reward in the middle of play: the play waits for him (the
// keeper does not walk up, the police countdown stands). Other full-screen adverts come
// between screens and leave the game's time to its own rules.
bool AdsManager::RewardedAdvertOnScreen() {
    // The format alone settles a rewarded video. For an interstitial both marks are needed,
    // because ShowInterstitial raises RewardedInterstitial without storing a callback when it
    // falls back, and such an advert leaves time running.
    if (Max().onScreen() != 0) {
        if (Max().onScreenFormat() == AdFormat::Rewarded) return true;
        // An interstitial shown for a reward (a rewarded interstitial, or the stand-in).
        if (RewardedInterstitial && NotifyReward) return true;
    }
    // The direct side is judged by its stored callbacks: DirectRewardedWithPanel fills one before
    // the show and the RewardEarned event empties it. A direct interstitial stores none and so
    // holds nothing by itself.
    if (Direct().onScreen() != 0)
        for (const RewardUserDelegate& hook : direct_reward_)
            if (hook) return true;
    return false;
}

void AdsManager::GiveBackTime() {
    // The game stood still behind the advert: it goes on at the scale it had before. After an
    // advert that held nothing the game's own scale stands (a pause or caught panel under an
    // interstitial stays paused), not 1 whatever it was.
    if (world().timeHeld()) world().SetTimeScale(world().timeScaleBeforeHold());
}

// Tries the interstitial and falls back on the rewarded interstitial; with neither ready nothing
// is shown and the loop goes on loading. The consent question is asked before the panel routine
// starts, because that routine does not ask it again.
void AdsManager::ShowInterstitial() {
    if (WaitsForConsent("Interstitial")) return;
    if (IsShowLoading) {
        StartRoutine(InterstitialWithPanel(), "InterstitialWithPanel");
        return;
    }
    if (IsAdsOff()) return;
    if (IsInterstitialAdReady()) {
        ShowMax(MaxUnit::Interstitial);
        IsDisplayInterstitial = true;
    } else if (IsRewardedInterstitialAdReady()) {
        RewardedInterstitial = true;
        ShowMax(MaxUnit::RewardedInterstitial);
    }
}

// Shows the panel two seconds before the advert and takes it down one second after, three in all.
// With no advert ready the last second and the hide still run, which changes nothing if the panel
// is down already.
Routine AdsManager::InterstitialWithPanel() {
    if (IsAdsOff()) co_return;
    if (IsInterstitialAdReady()) {
        ShowPanel(true);
        co_await WaitRealSeconds{2.f};
        ShowMax(MaxUnit::Interstitial);
        IsDisplayInterstitial = true;
    } else if (IsRewardedInterstitialAdReady()) {
        ShowPanel(true);
        co_await WaitRealSeconds{2.f};
        RewardedInterstitial = true;
        ShowMax(MaxUnit::RewardedInterstitial);
    }
    co_await WaitRealSeconds{1.f};
    ShowPanel(false);
    co_await NextFrame{};
}

// Stores the callback before the show, so the reward event finds it. With no video ready a
// rewarded interstitial or a plain one stands in, and a video is requested for next time. If no
// advert can show, the callback is dropped and never runs.
void AdsManager::ShowRewardedVideo(RewardUserDelegate callback) {
    if (WaitsForConsent("Rewarded")) return;
    if (IsShowLoading) {
        StartRoutine(RewardedVideoWithPanel(std::move(callback)), "RewardedVideoWithPanel");
        return;
    }
    if (IsRewardedAdReady()) {
        NotifyReward = std::move(callback);
        RewardVideoads = true;
        ShowMax(MaxUnit::Rewarded);
    } else {
        ShowRewardedInterstitial(std::move(callback));
        LoadRewardedVideo();
    }
}

Routine AdsManager::RewardedVideoWithPanel(RewardUserDelegate callback) {
    std::shared_ptr<void> hold;  // game time, from the panel's showing to the end
    if (IsRewardedAdReady()) {
        ShowPanel(true);
        hold = HoldGameTime();
        co_await WaitRealSeconds{2.f};
        RewardVideoads = true;
        NotifyReward = std::move(callback);
        ShowMax(MaxUnit::Rewarded);
    } else if (IsInterstitialAdReady()) {
        ShowRewardedInterstitial(std::move(callback));
        LoadRewardedVideo();
    }
    co_await WaitRealSeconds{1.f};
    ShowPanel(false);
    co_await NextFrame{};
}

// Also the fallback of the rewarded video path. A rewarded interstitial is tried first, then a
// plain one; either way the callback ends in NotifyReward, and it is the close of the advert that
// pays it, not a separate reward event.
void AdsManager::ShowRewardedInterstitial(RewardUserDelegate callback) {
    if (WaitsForConsent("Rewarded interstitial")) return;
    if (IsShowLoading) {
        StartRoutine(RewardedInterstitialWithPanel(std::move(callback)), "RewardedInterstitialWithPanel");
        return;
    }
    if (IsRewardedInterstitialAdReady()) {
        NotifyReward = std::move(callback);
        RewardedInterstitial = true;
        ShowMax(MaxUnit::RewardedInterstitial);
    } else if (IsInterstitialAdReady()) {
        ShowMax(MaxUnit::Interstitial);
        NotifyReward = std::move(callback);
        IsDisplayInterstitial = true;
        RewardedInterstitial = true;
    }
}

Routine AdsManager::RewardedInterstitialWithPanel(RewardUserDelegate callback) {
    std::shared_ptr<void> hold;  // game time, from the panel's showing to the end
    if (IsRewardedInterstitialAdReady()) {
        ShowPanel(true);
        hold = HoldGameTime();
        co_await WaitRealSeconds{2.f};
        RewardedInterstitial = true;
        NotifyReward = std::move(callback);
        ShowMax(MaxUnit::RewardedInterstitial);
    } else if (IsInterstitialAdReady()) {
        ShowPanel(true);
        hold = HoldGameTime();
        co_await WaitRealSeconds{2.f};
        // Marks and callback go in before the show, so the time query and the event handlers
        // already see a rewarded showing when the advert comes up.
        RewardedInterstitial = true;
        NotifyReward = std::move(callback);
        IsDisplayInterstitial = true;
        ShowMax(MaxUnit::Interstitial);
    }
    co_await WaitRealSeconds{1.f};
    ShowPanel(false);
    co_await NextFrame{};
}

// True tells the caller to stop. A full-screen advert refused here is dropped and not queued; only
// views are remembered, through HoldView.
bool AdsManager::WaitsForConsent(const char* what) {
    if (!ConsentQuestionOpen(world())) return false;
    log().Info(Concat(what, " waits: the consent question is on screen"));
    return true;
}

// Reached by name from the consent screen. If nothing is loaded this call only loads:
// OnAppOpenLoadedEvent shows nothing, so the new advert is for a later call.
void AdsManager::ShowAppOpen() {
    if (IsAdsOff()) return;
    if (WaitsForConsent(" AppOpen Ad")) return;
    if (MaxReady(MaxUnit::AppOpen))
        ShowMax(MaxUnit::AppOpen);
    else
        LoadAppOpen();
}

// --- direct full-screen adverts ------------------------------------------------------------------

namespace {
struct DirectSlotInfo {
    const char* kind;  // in the diagnostic texts
    AdFormat format;
    std::string AdMobMediation::*unit;
    std::string AdMobMediation::*testUnit;
    bool AdMobMediation::*enabled;
    const char* analyticsLabel;
    const char* attributionLabel;
};
// Indexed by DirectSlot, so the row order must match it. Both interstitials share one test unit
// and the same report labels, so only the unit tells them apart in the reports.
constexpr DirectSlotInfo kDirectSlots[] = {
    {"Interstitial 1", AdFormat::Interstitial, &AdMobMediation::AdMobInterstitialId,
     &AdMobMediation::TestInterstitalID, &AdMobMediation::isAdMobInterstitialShowing,
     "Interstitial", "InterstitialAd"},
    {"Interstitial 2", AdFormat::Interstitial, &AdMobMediation::AdMobInterstitialId_Two,
     &AdMobMediation::TestInterstitalID, &AdMobMediation::isAdMobInterstitialShowing_Two,
     "Interstitial", "InterstitialAd"},
    // The direct rewarded interstitial earns its reward like a rewarded advert.
    {"Rewarded interstitial", AdFormat::Rewarded, &AdMobMediation::AdMobRewardedinterstitialId,
     &AdMobMediation::TestRewardedInterstitialID,
     &AdMobMediation::isAdMobRewardedinterstitialShowing, "RewardedInterstitial",
     "RewardedInterstitialAd"},
    {"Rewarded", AdFormat::Rewarded, &AdMobMediation::AdMobRewardedid,
     &AdMobMediation::TestRewardedID, &AdMobMediation::isAdMobRewardedShowing, "Rewarded",
     "RewardedAd"},
};
}  // namespace

int& AdsManager::SlotField(DirectSlot slot) {
    switch (slot) {
        case DirectSlot::Interstitial1: return AdmobinterstitialAd;
        case DirectSlot::Interstitial2: return AdmobinterstitialAd_Two;
        case DirectSlot::RewardedInterstitial: return AdmorewardedInterstitialAd;
        default: return AdmobRewardedAd;
    }
}

bool& AdsManager::SlotLoading(DirectSlot slot) {
    switch (slot) {
        case DirectSlot::Interstitial1: return isAdmobInterstitialLoading;
        case DirectSlot::Interstitial2: return isAdmobInterstitialLoading_Two;
        case DirectSlot::RewardedInterstitial: return isAdmobRewardedInterstitialLoading;
        default: return isAdmobRewardedVideoLoading;
    }
}

// 0 marks an empty slot and is not passed on to the network.
bool AdsManager::CanShow(int ad) const { return ad != 0 && Direct().IsReady(ad); }

// Keeps two handles per slot: the loaded advert in the field and the request under way in
// direct_pending_. OnDirectEvent moves a handle from the second to the first when it loads. Both
// are given up here, so a late load from an older request no longer matches and cannot fill the
// slot.
void AdsManager::RequestDirect(DirectSlot slot) {
    const auto s = static_cast<size_t>(slot);
    const DirectSlotInfo& info = kDirectSlots[s];
    int& field = SlotField(slot);
    Retire(Direct(), field);
    field = 0;
    Retire(Direct(), direct_pending_[s]);
    direct_pending_[s] = 0;
    const std::string& unit =
        adMobMediation.isAdAdmobTestAds ? adMobMediation.*info.testUnit : adMobMediation.*info.unit;
    if (unit.empty()) return;
    Ref<AdsManager> self(this);
    direct_pending_[s] = Direct().Load(unit, info.format, [self, slot](const AdEvent& e) {
        if (AdsManager* me = self.get()) me->OnDirectEvent(slot, e.ad, e);
    });
}

void AdsManager::LoadAdmobInterstitialAds() { RequestDirect(DirectSlot::Interstitial1); }
void AdsManager::LoadAdmobInterstitialAds_Two() { RequestDirect(DirectSlot::Interstitial2); }
void AdsManager::LoadAdmobRewardedInterstitialAd() { RequestDirect(DirectSlot::RewardedInterstitial); }
void AdsManager::LoadAdmobRewardedAd() { RequestDirect(DirectSlot::Rewarded); }

void AdsManager::ShowAdMobInterstitialAd() {
    if (IsAdsOff() || !adMobMediation.isAdMobInterstitialShowing) return;
    if (WaitsForConsent("Interstitial 1")) return;
    StartRoutine(DirectInterstitialWithPanel(), "DirectInterstitialWithPanel");
}

Routine AdsManager::DirectInterstitialWithPanel() {
    // The first interstitial is preferred and the second is tried only if that one cannot show;
    // the break keeps the two from following each other.
    for (DirectSlot slot : {DirectSlot::Interstitial1, DirectSlot::Interstitial2}) {
        if (!CanShow(SlotField(slot))) continue;
        ShowPanel(true);
        co_await WaitRealSeconds{2.f};
        Direct().Show(SlotField(slot));
        break;
    }
    co_await WaitRealSeconds{1.f};
    ShowPanel(false);
    co_await NextFrame{};
}

void AdsManager::ShowAdmobRewardedAd(RewardUserDelegate callback) {
    ShowDirectRewarded(DirectSlot::Rewarded, std::move(callback));
}

void AdsManager::ShowAdmobRewardedInterstitialAd(RewardUserDelegate callback) {
    ShowDirectRewarded(DirectSlot::RewardedInterstitial, std::move(callback));
}

void AdsManager::ShowDirectRewarded(DirectSlot slot, RewardUserDelegate callback) {
    // Only the slot's own switch is tested, not IsAdsOff, so a rewarded advert already loaded can
    // still be shown while adverts are off.
    if (!(adMobMediation.*kDirectSlots[static_cast<size_t>(slot)].enabled)) return;
    if (WaitsForConsent(kDirectSlots[static_cast<size_t>(slot)].kind)) return;
    StartRoutine(DirectRewardedWithPanel(slot, std::move(callback)), "DirectRewardedWithPanel");
}

Routine AdsManager::DirectRewardedWithPanel(DirectSlot slot, RewardUserDelegate callback) {
    std::shared_ptr<void> hold;  // game time, from the panel's showing to the end
    if (CanShow(SlotField(slot))) {
        ShowPanel(true);
        hold = HoldGameTime();
        co_await WaitRealSeconds{2.f};
        // In place before the show, because RewardedAdvertOnScreen and the RewardEarned event both
        // read it. If the slot cannot show, the callback is dropped with the routine and nothing
        // is paid.
        direct_reward_[static_cast<size_t>(slot)] = std::move(callback);
        Direct().Show(SlotField(slot));
    }
    co_await WaitRealSeconds{1.f};
    ShowPanel(false);
    co_await NextFrame{};
}

// The field is emptied at once, but an advert on screen lives on until it closes, by way of
// Retire. The three methods below do the same for their own adverts.
void AdsManager::DestroyInterstitialAd() {
    Retire(Direct(), AdmobinterstitialAd);
    AdmobinterstitialAd = 0;
}
void AdsManager::DestroyRewardedInterstitialAd() {
    Retire(Direct(), AdmorewardedInterstitialAd);
    AdmorewardedInterstitialAd = 0;
}
void AdsManager::DestroyAdmobRewardedAd() {
    Retire(Direct(), AdmobRewardedAd);
    AdmobRewardedAd = 0;
}
void AdsManager::DestroyAppOpenAd() {
    Retire(Direct(), appOpenAd);
    appOpenAd = 0;
}

// --- app-open adverts ----------------------------------------------------------------------------

void AdsManager::LoadAdmobOpenAd() {
    DestroyAppOpenAd();
    Retire(Direct(), app_open_pending_);
    app_open_pending_ = 0;
    const std::string& unit =
        adMobMediation.isAdAdmobTestAds ? adMobMediation.TestAppOpenID : adMobMediation.AdMobAppOpen;
    if (unit.empty()) return;
    Ref<AdsManager> self(this);
    app_open_pending_ = Direct().Load(unit, AdFormat::AppOpen, [self](const AdEvent& e) {
        if (AdsManager* me = self.get()) me->OnAppOpenEvent(e.ad, e);
    });
}

bool AdsManager::IsAppOpenAdAvailable() const {
    // An advert that has loaded but reached its expiry counts as missing: at 100 against an expiry
    // of 100 it is already too old, and ShowAdmobAppOpenAd replaces it.
    return CanShow(appOpenAd) && gameObject().world().device().LocalNow() < appOpenExpireTime;
}

void AdsManager::ShowAdmobAppOpenAd() {
    if (IsAdsOff() || !adMobMediation.isAdMobAppOpenShowing) return;
    // Kept loaded: the consent screen asks for an app-open advert once it is answered.
    if (WaitsForConsent(" AppOpen Ad")) return;
    log().Info(" AppOpen Ad ShowCall");
    // With none available this only starts a load. OnAppOpenEvent shows an advert by itself only
    // while firstOpen is up, so later on a fresh one waits for the next call.
    if (IsAppOpenAdAvailable()) {
        log().Info(" Admob AppOpen Ad:WillDisplay");
        Direct().Show(appOpenAd);
    } else {
        log().Info(" Admob AppOpen Ad: No Ad Loaded");
        LoadAdmobOpenAd();
    }
}

// The order of the tests matters. Until the first app-open advert has loaded, firstOpen keeps
// focus changes from doing anything, as that load shows the advert itself. Then a raised
// OppenApp_Not_Shown is used up by one return of focus, so coming back from an advert or a click
// does not bring another. The spacing is tested last, so a skipped return does not restart it.
void AdsManager::OnApplicationFocus(bool focus) {
    if (!focus || instance.get() != this) return;
    if (firstOpen) return;
    if (OppenApp_Not_Shown) {
        OppenApp_Not_Shown = false;
        return;
    }
    if (isDealayCompleteForAppOpenAds() && adMobMediation.isAdMobAppOpenShowing) ShowAdmobAppOpenAd();
}

// Passing the test also stamps the time, so each success starts a new interval. With a last time
// of 100, a call at 110 compares 100 > 100 and fails, and one at 111 passes.
bool AdsManager::isDealayCompleteForAppOpenAds() {
    // Written as now - spacing > last, so "never" (the minimum date) cannot overflow.
    if (world().device().UtcNow() - kAppOpenSpacing > TimeForAppOpenAds) {
        setTime1ForAds();
        return true;
    }
    return false;
}

void AdsManager::setTime1ForAds() { TimeForAppOpenAds = world().device().UtcNow(); }

// --- banners and MRecs ---------------------------------------------------------------------------

void AdsManager::LoadSmallBanner() {
    if (IsAdsOff()) return;
    // Adaptive banners ("adaptive_banner" = "true") 300 wide.
    if (Maxmediation.isShowBanner) {
        max_places_[0] = Maxmediation._BannerPosition;
        RequestMax(MaxUnit::Banner1);
    }
    if (Maxmediation.isShowBanner2) {
        max_places_[1] = Maxmediation._BannerPosition2;
        RequestMax(MaxUnit::Banner2);
    }
}

void AdsManager::ShowSmallBanner() {
    if (IsAdsOff()) return;
    if (HoldView(HeldView::MaxBanners, "Banner")) return;
    if (Maxmediation.isShowBanner) ShowMax(MaxUnit::Banner1);
    if (Maxmediation.isShowBanner2) ShowMax(MaxUnit::Banner2);
}

void AdsManager::HideSmallBanner() {
    // Without this, a banner asked for and then hidden while the question was open would appear
    // once it is answered.
    held_views_ &= ~HeldView::MaxBanners;
    Max().Hide(max_ads_[static_cast<size_t>(MaxUnit::Banner1)]);
    Max().Hide(max_ads_[static_cast<size_t>(MaxUnit::Banner2)]);
}

bool AdsManager::HoldView(unsigned view, const char* what) {
    if (!WaitsForConsent(what)) return false;
    held_views_ |= view;
    return true;
}

void AdsManager::Update() {
    // The views asked for while the consent question was up show once it is answered.
    if (held_views_ == 0 || ConsentQuestionOpen(world())) return;
    const unsigned held = held_views_;
    // Cleared before the calls, which may set a bit again through HoldView; clearing afterwards
    // would lose it. Each method also tests its own switches again, so a view turned off meanwhile
    // stays down.
    held_views_ = 0;
    if (held & HeldView::MaxBanners) ShowSmallBanner();
    if (held & HeldView::MaxMRec) ShowMediumBanner();
    if (held & HeldView::DirectBanner1) ShowAdmobBanner_1();
    if (held & HeldView::DirectBanner2) ShowAdmobBanner_2();
    if (held & HeldView::DirectMRec) ShowAdmobMRecAd();
}

void AdsManager::LoadMediumBanner() {
    if (IsAdsOff()) return;
    max_places_[2] = Maxmediation._MRecPosition;
    RequestMax(MaxUnit::MRec);
}

void AdsManager::ShowMediumBanner() {
    // isMRecShowing stands for a loaded view, not a visible one: it goes up on a load and down on
    // a failed one. A call before the load is ignored and not held for later.
    if (IsAdsOff() || !isMRecShowing) return;
    if (HoldView(HeldView::MaxMRec, "MRec")) return;
    ShowMax(MaxUnit::MRec);
}

void AdsManager::HideMediumBanner() {
    held_views_ &= ~HeldView::MaxMRec;
    Max().Hide(max_ads_[static_cast<size_t>(MaxUnit::MRec)]);
}

// Moves a mediation view by hiding it, storing the place and asking for it again, so a view that
// was hidden is asked to show as well. The range is checked before anything changes, because the
// place later indexes the tables in Place.
void AdsManager::PlaceMaxView(MaxUnit unit, int pos) {
    CB_FAIL_COND_MSG(pos < 0 || pos > static_cast<int>(AdViewPosition::BottomRight), log(),
                     "AdsManager: no view position ", pos, " (0 to 8); the view stays where it is.");
    const auto u = static_cast<size_t>(unit);
    Max().Hide(max_ads_[u]);
    max_places_[u] = static_cast<AdViewPosition>(pos);
    // The rectangle goes through its own method for the load and consent tests. Banners skip the
    // consent hold here; VisibleViews still leaves them out while the question is open.
    if (unit == MaxUnit::MRec)
        ShowMediumBanner();
    else if (!IsAdsOff())
        ShowMax(unit);
}

void AdsManager::ResetBannerPos(int pos) { PlaceMaxView(MaxUnit::Banner1, pos); }
void AdsManager::ResetBanner2Pos(int pos) { PlaceMaxView(MaxUnit::Banner2, pos); }
void AdsManager::ResetMediumBannerPos(int pos) { PlaceMaxView(MaxUnit::MRec, pos); }

void AdsManager::RequestDirectView(DirectView view) {
    int& field = view == DirectView::Banner1   ? AdmobbannerView1
                 : view == DirectView::Banner2 ? AdmobbannerView2
                                               : AdmobbannerViewMediumRectangle;
    const AdMobMediation& d = adMobMediation;
    const std::string& unit = view == DirectView::MRec
                                  ? (d.isAdAdmobTestAds ? d.TestMediumRectangleID : d.AdMobMRecId)
                              : d.isAdAdmobTestAds ? d.TestBannerID
                              : view == DirectView::Banner1 ? d.AdMobBannerId_1
                                                            : d.AdMobBannerId_2;
    Retire(Direct(), field);
    field = 0;
    if (unit.empty()) return;
    Ref<AdsManager> self(this);
    // The handle is stored as soon as Load returns it, so a non-zero field means requested, not
    // loaded; the show methods then do not request the view again.
    field = Direct().Load(unit, view == DirectView::MRec ? AdFormat::MRec : AdFormat::Banner,
                          [self, view](const AdEvent& e) {
                              if (AdsManager* me = self.get()) me->OnDirectViewEvent(view, e.ad, e);
                          });
    // A view starts hidden and comes up only through a show method.
    Direct().Hide(field);
}

void AdsManager::LoadAdmobBannerads_1() {
    if (IsAdsOff() || !adMobMediation.isAdMobBannerShowing1) return;
    const auto pos = adMobMediation.AdmobBanner_1_AdsPosition;
    const int p = static_cast<int>(pos);
    // The range of places that Place can look up; outside it no banner is requested. The log line
    // below is written either way.
    if (p >= 2 && p <= 13) {
        direct_banner_places_[0] = pos;
        RequestDirectView(DirectView::Banner1);
    }
    log().Info(Concat("Show Banner Ads Position  ", object()->name()));
}

void AdsManager::LoadAdmobBannerads_2() {
    if (IsAdsOff() || !adMobMediation.isAdMobBannerShowing2) return;
    const auto pos = adMobMediation.AdmobBanner_2_AdsPosition;
    const int p = static_cast<int>(pos);
    if (p < 2 || p > 13) return;
    direct_banner_places_[1] = pos;
    RequestDirectView(DirectView::Banner2);
}

void AdsManager::ShowAdmobBanner_1() {
    if (IsAdsOff() || !adMobMediation.isAdMobBannerShowing1) return;
    if (HoldView(HeldView::DirectBanner1, "Banner view")) return;
    // Without a handle this only requests the banner. Its Loaded event calls back here a second
    // later, and then the handle is there to show.
    if (AdmobbannerView1)
        Direct().Show(AdmobbannerView1);
    else
        LoadAdmobBannerads_1();
}

void AdsManager::ShowAdmobBanner_2() {
    if (IsAdsOff() || !adMobMediation.isAdMobBannerShowing2) return;
    if (HoldView(HeldView::DirectBanner2, "Banner_2 view")) return;
    if (AdmobbannerView2)
        Direct().Show(AdmobbannerView2);
    else
        LoadAdmobBannerads_2();
}

void AdsManager::HideAdmobBannerAd() {
    held_views_ &= ~(HeldView::DirectBanner1 | HeldView::DirectBanner2);
    Direct().Hide(AdmobbannerView1);
    Direct().Hide(AdmobbannerView2);
}

void AdsManager::DestroyBanner() {
    // Destroyed directly: Retire is for full-screen adverts, which have a close to wait for. The
    // zeroed handles make the next show request fresh banners.
    Direct().Destroy(AdmobbannerView1);
    Direct().Destroy(AdmobbannerView2);
    AdmobbannerView1 = 0;
    AdmobbannerView2 = 0;
}

void AdsManager::LoadAdmobMRecAd() {
    if (IsAdsOff() || !adMobMediation.isAdMobMRecShowing) return;
    direct_mrec_place_ = adMobMediation.AdmobMRecPosition;
    RequestDirectView(DirectView::MRec);
}

void AdsManager::ShowAdmobMRecAd() {
    if (IsAdsOff() || !adMobMediation.isAdMobMRecShowing) return;
    if (HoldView(HeldView::DirectMRec, "Medium Rectangle")) return;
    // Loading does not lead to a show here as it does for the banners: the Loaded event is only
    // logged, and a further call shows the rectangle.
    if (AdmobbannerViewMediumRectangle) {
        Direct().Show(AdmobbannerViewMediumRectangle);
        log().Info("Show AdMob Medium Rectangle Ads");
    } else {
        LoadAdmobMRecAd();
        log().Info("Load Medium Rectangle");
    }
}

void AdsManager::HideAdmobMRecAd() {
    held_views_ &= ~HeldView::DirectMRec;
    Direct().Hide(AdmobbannerViewMediumRectangle);
}

void AdsManager::DestroyMediumRectangleAd() {
    if (!adMobMediation.isAdMobMRecShowing) return;
    Direct().Destroy(AdmobbannerViewMediumRectangle);
    AdmobbannerViewMediumRectangle = 0;
}

std::vector<AdViewOnScreen> AdsManager::VisibleViews() const {
    std::vector<AdViewOnScreen> out;
    // A view shown before the question came back (a later start, consent withdrawn) waits too.
    if (ConsentQuestionOpen(gameObject().world())) return out;
    static constexpr const char* kMaxLabels[] = {"Banner 1", "Banner 2", "MRec"};
    auto add = [&out](AdViewOnScreen view, int ad) {
        view.ad = ad;
        out.push_back(view);
    };
    // The first three units are the views, and unit, place and label share the index: 2 is the
    // rectangle, 300 by 250, while 0 and 1 are banners, 300 by 50.
    for (size_t i = 0; i < 3; ++i) {
        if (!Max().IsVisible(max_ads_[i])) continue;
        add(Place(max_places_[i], kMaxLabels[i], 300, i == 2 ? 250 : 50), max_ads_[i]);
    }
    if (Direct().IsVisible(AdmobbannerView1)) add(Place(direct_banner_places_[0], "Banner 1"), AdmobbannerView1);
    if (Direct().IsVisible(AdmobbannerView2)) add(Place(direct_banner_places_[1], "Banner 2"), AdmobbannerView2);
    if (Direct().IsVisible(AdmobbannerViewMediumRectangle))
        add(Place(direct_mrec_place_), AdmobbannerViewMediumRectangle);
    return out;
}

// --- reports -------------------------------------------------------------------------------------

void AdsManager::MaxRevenue(const std::string& adUnitId, const MaxAdInfo& adInfo, const char* label) {
    if (FirebaseManager* fb = Live<FirebaseManager>(world())) fb->FireBaseTrackMaxAdImpression(adInfo);
    if (SolarEngineMMP* se = Live<SolarEngineMMP>(world())) se->TrackMaxAdImpression(adUnitId, adInfo, label);
}

void AdsManager::MaxClick(const std::string& adUnitId, const MaxAdInfo& adInfo, const char* label) {
    if (SolarEngineMMP* se = Live<SolarEngineMMP>(world())) se->TrackMaxAdClick(adUnitId, adInfo, label);
}

void AdsManager::DirectRevenue(const AdEvent& e, const std::string& unit, const char* analyticsLabel,
                               const char* attributionLabel) {
    const AdValue value{e.valueMicros, e.currency, e.impressionId};
    const AdapterResponseInfo adapter = AdapterOf(e);
    // Points to a local, so it is good for these calls only; null stands for a response without a
    // network name. The two services take different labels for the same advert, hence the two
    // label parameters.
    const AdapterResponseInfo* info = adapter.adSourceName ? &adapter : nullptr;
    if (FirebaseManager* fb = Live<FirebaseManager>(world()))
        fb->FireBaseTrackAdmobAdImpression(value, info, unit, analyticsLabel);
    if (SolarEngineMMP* se = Live<SolarEngineMMP>(world()))
        se->TrackAdmobImpression(value, info, unit, attributionLabel);
}

void AdsManager::DirectClick(const AdEvent& e, const std::string& unit, const char* attributionLabel) {
    const AdapterResponseInfo adapter = AdapterOf(e);
    if (SolarEngineMMP* se = Live<SolarEngineMMP>(world()))
        se->TrackAdmobClick(adapter.adSourceName ? &adapter : nullptr, unit, attributionLabel);
}

// --- mediation network events --------------------------------------------------------------------

void AdsManager::OnMaxEvent(MaxUnit unit, int ad, const AdEvent& e) {
    using WithInfo = void (AdsManager::*)(const std::string&, const MaxAdInfo&);
    using WithError = void (AdsManager::*)(const std::string&, int);
    // Which handler hears which event of which kind of unit; an event without a row is not
    // listened to. The second banner is heard as the first, the rewarded interstitial as the
    // interstitial.
    struct Route {
        MaxUnit unit;
        AdEventKind kind;
        WithInfo info = nullptr;
        WithError error = nullptr;
    };
    using U = MaxUnit;
    using K = AdEventKind;
    using M = AdsManager;
    // The close of a rewarded interstitial, for example, is looked up as an interstitial's and
    // lands in OnInterstitialDismissedEvent, which pays by the marks. The unit string passed on is
    // still the advert's own, and that is how the failure handlers tell the two apart.
    static constexpr Route kRoutes[] = {
        {U::Banner1, K::Loaded, &M::OnBannerAdLoadedEvent},
        {U::Banner1, K::LoadFailed, nullptr, &M::OnBannerAdFailedEvent},
        {U::Banner1, K::Clicked, &M::OnBannerAdClickedEvent},
        {U::Banner1, K::Paid, &M::OnBannerAdRevenuePaidEvent},
        {U::MRec, K::Loaded, &M::OnMRecAdLoadedEvent},
        {U::MRec, K::LoadFailed, nullptr, &M::OnMRecAdFailedEvent},
        {U::MRec, K::Clicked, &M::OnMRecAdClickedEvent},
        {U::MRec, K::Paid, &M::OnMRecAdRevenuePaidEvent},
        {U::Interstitial, K::Loaded, &M::OnInterstitialLoadedEvent},
        {U::Interstitial, K::LoadFailed, nullptr, &M::OnInterstitialFailedEvent},
        {U::Interstitial, K::ShowFailed, nullptr, &M::InterstitialFailedToDisplayEvent},
        {U::Interstitial, K::Shown, &M::OnInterstitialDisplayed},
        {U::Interstitial, K::Closed, &M::OnInterstitialDismissedEvent},
        {U::Interstitial, K::Clicked, &M::OnInterstitialAdClickedEvent},
        {U::Interstitial, K::Paid, &M::OnInterstitialRevenuePaidEvent},
        {U::Rewarded, K::Loaded, &M::OnRewardedAdLoadedEvent},
        {U::Rewarded, K::LoadFailed, nullptr, &M::OnRewardedAdFailedEvent},
        {U::Rewarded, K::ShowFailed, nullptr, &M::OnRewardedAdFailedToDisplayEvent},
        {U::Rewarded, K::Closed, &M::OnRewardedAdDismissedEvent},
        {U::Rewarded, K::RewardEarned, &M::OnRewardedAdReceivedRewardEvent},
        {U::Rewarded, K::Clicked, &M::OnRewardedAdClickedEvent},
        {U::Rewarded, K::Paid, &M::OnRewardedAdRevenuePaidEvent},
        {U::AppOpen, K::Loaded, &M::OnAppOpenLoadedEvent},
        {U::AppOpen, K::Closed, &M::OnAppOpenDismissedEvent},
        {U::AppOpen, K::Clicked, &M::OnAppOpenClickedEvent},
        {U::AppOpen, K::Paid, &M::OnAppOpenRevenuePaidEvent},
    };
    const bool registered = unit == U::Rewarded  ? max_rewarded_handlers_
                            : unit == U::AppOpen ? max_app_open_handlers_
                                                 : max_handlers_;
    const U heard_as = unit == U::Banner2                ? U::Banner1
                       : unit == U::RewardedInterstitial ? U::Interstitial
                                                         : unit;
    if (registered) {
        for (const Route& r : kRoutes) {
            if (r.unit != heard_as || r.kind != e.kind) continue;
            if (r.error)
                (this->*r.error)(e.unit, e.errorCode);
            else
                (this->*r.info)(e.unit, MaxInfoOf(e));
            break;
        }
    }
    // Outside the registered test and after the handler, so a retired advert is destroyed even
    // when no handler listens, and not before its close has been dealt with.
    if (e.kind == K::Closed) ForgetIfRetired(false, ad);
}

void AdsManager::OnBannerAdLoadedEvent(const std::string&, const MaxAdInfo&) {
    if (Maxmediation.isShowBanner || Maxmediation.isShowBanner2) ShowSmallBanner();
}

void AdsManager::OnBannerAdFailedEvent(const std::string&, int errorCode) {
    DebugLog(Concat("Banner1 ad failed to load with error code: ", MaxErrorName(errorCode)));
    // LoadSmallBanner requests each banner that is switched on, so the failure of one replaces the
    // other too.
    Invoke("LoadSmallBanner", 2.f);
}

void AdsManager::OnBannerAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    // A click can take the player out of the game; the mark keeps the return of focus from
    // bringing an app-open advert. Other handlers below raise it to the same effect.
    OppenApp_Not_Shown = true;
    MaxClick(adUnitId, adInfo, "BannerAd");
}

void AdsManager::OnBannerAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxRevenue(adUnitId, adInfo, "BannerAd");
}

void AdsManager::OnMRecAdLoadedEvent(const std::string&, const MaxAdInfo&) { isMRecShowing = true; }

void AdsManager::OnMRecAdFailedEvent(const std::string&, int errorCode) {
    DebugLog(Concat("MRec ad failed to load with error code: ", MaxErrorName(errorCode)));
    isMRecShowing = false;
    Invoke("LoadMediumBanner", 2.f);
}

void AdsManager::OnMRecAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    OppenApp_Not_Shown = true;
    MaxClick(adUnitId, adInfo, "MRecBannerAd");
}

void AdsManager::OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxRevenue(adUnitId, adInfo, "MRecBannerAd");
}

void AdsManager::OnInterstitialLoadedEvent(const std::string&, const MaxAdInfo&) {
    // Hears both interstitial units and asks the slots which one is ready rather than comparing
    // identifiers; the flag of a slot still loading stays up.
    if (IsInterstitialAdReady()) isInterstitialLoading = false;
    if (IsRewardedInterstitialAdReady()) isRewardedInterstitialLoading = false;
}

void AdsManager::OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode) {
    // A failed load leaves no ready slot to ask about, so the identifier decides whose flag comes
    // down, and ReloadLoop can try that unit again.
    if (adUnitId == Maxmediation.ApplovinInterstitialId) isInterstitialLoading = false;
    if (adUnitId == Maxmediation.ApplovinRewardedinterstitialId) isRewardedInterstitialLoading = false;
    DebugLog(Concat("Interstitial failed to load with error code: ", MaxErrorName(errorCode)));
}

void AdsManager::InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode) {
    DebugLog(Concat("Interstitial failed to display with error code: ", MaxErrorName(errorCode)));
    // The advert never came on screen, so no close will clear its mark: without this the
    // interstitial unit would never be requested again for the rest of the run. Refused
    // because an interstitial is on screen, the marks are that one's: its close clears them
    // and pays the reward a stand-in owes.
    if (Max().onScreen() != 0 && Max().onScreenFormat() == AdFormat::Interstitial) return;
    if (adUnitId == Maxmediation.ApplovinInterstitialId) IsDisplayInterstitial = false;
    RewardedInterstitial = false;
}

void AdsManager::OnInterstitialDisplayed(const std::string&, const MaxAdInfo&) {}

void AdsManager::OnInterstitialDismissedEvent(const std::string&, const MaxAdInfo&) {
    // The scale first, so a grant that sets one of its own keeps it.
    GiveBackTime();
    // Both marks are needed: an interstitial not shown for a reward must not pay one. The test
    // comes before the marks are cleared, and clearing them lets ReloadLoop fill the slots again.
    if (RewardedInterstitial && NotifyReward) RunPendingReward();
    RewardedInterstitial = false;
    OppenApp_Not_Shown = true;
    IsDisplayInterstitial = false;
}

void AdsManager::OnInterstitialAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxClick(adUnitId, adInfo, "InterstitialAd");
    OppenApp_Not_Shown = true;
}

void AdsManager::OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxRevenue(adUnitId, adInfo, "InterstitialAd");
}

void AdsManager::OnRewardedAdLoadedEvent(const std::string&, const MaxAdInfo&) { isRewardedVideoLoading = false; }

void AdsManager::OnRewardedAdFailedEvent(const std::string&, int errorCode) {
    isRewardedVideoLoading = false;
    DebugLog(Concat("Rewarded ad failed to load with error code: ", MaxErrorName(errorCode)));
}

void AdsManager::OnRewardedAdFailedToDisplayEvent(const std::string&, int errorCode) {
    DebugLog(Concat("Rewarded ad failed to display with error code: ", MaxErrorName(errorCode)));
    // Never on screen, so no reward will clear the mark that holds back the next load.
    RewardVideoads = false;
}

void AdsManager::OnRewardedAdDismissedEvent(const std::string&, const MaxAdInfo&) {}

// The reward is paid at this event and not at the close, unlike the interstitials. Time goes back
// first, so a scale set by the reward stands; lowering RewardVideoads then lets the loop request
// the next video.
void AdsManager::OnRewardedAdReceivedRewardEvent(const std::string&, const MaxAdInfo&) {
    GiveBackTime();
    RunPendingReward();
    RewardVideoads = false;
    OppenApp_Not_Shown = true;
}

void AdsManager::OnRewardedAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    OppenApp_Not_Shown = true;
    MaxClick(adUnitId, adInfo, "RewardedAd");
}

void AdsManager::OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxRevenue(adUnitId, adInfo, "RewardedAd");
}

void AdsManager::OnAppOpenLoadedEvent(const std::string&, const MaxAdInfo&) {}

void AdsManager::OnAppOpenDismissedEvent(const std::string&, const MaxAdInfo&) { LoadAppOpen(); }

void AdsManager::OnAppOpenClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxClick(adUnitId, adInfo, "AppOpen");
}

void AdsManager::OnAppOpenRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo) {
    MaxRevenue(adUnitId, adInfo, "AppOpen");
}

// --- direct network events -----------------------------------------------------------------------

void AdsManager::OnDirectEvent(DirectSlot slot, int ad, const AdEvent& e) {
    // Carries a direct slot through its life: pending, loaded, shown, then free again. The loading
    // flag comes down at a failed load, a failed show and a close, and ReloadLoop requests the
    // next advert once CanShow is false as well.
    const auto s = static_cast<size_t>(slot);
    const DirectSlotInfo& info = kDirectSlots[s];
    const std::string& unit = adMobMediation.*info.unit;  // reports name the production unit
    switch (e.kind) {
        case AdEventKind::LoadFailed:
            DebugLog(Concat(info.kind, " ad failed to load an ad with error : ", e.errorText));
            SlotLoading(slot) = false;
            if (direct_pending_[s] == ad) direct_pending_[s] = 0;
            break;
        case AdEventKind::Loaded:
            DebugLog(Concat(info.kind, " ad loaded with response : ", ResponseText(e)));
            // Only the current request may fill the slot; an advert given up by RequestDirect is
            // passed over even if its load is reported.
            if (direct_pending_[s] == ad) {
                direct_pending_[s] = 0;
                SlotField(slot) = ad;
            }
            break;
        case AdEventKind::Paid:
            DebugLog(Concat(info.kind, " ad paid ", static_cast<long long>(e.valueMicros), " ", e.currency, "."));
            DirectRevenue(e, unit, info.analyticsLabel, info.attributionLabel);
            break;
        case AdEventKind::Clicked:
            OppenApp_Not_Shown = true;
            DirectClick(e, unit, info.attributionLabel);
            break;
        // Showing and closing both raise the mark, so the focus that returns when the advert ends
        // is not taken for the player coming back to the game.
        case AdEventKind::Shown: OppenApp_Not_Shown = true; break;
        case AdEventKind::Closed:
            OppenApp_Not_Shown = true;
            SlotLoading(slot) = false;
            break;
        case AdEventKind::ShowFailed:
            DebugLog(Concat(info.kind, " ad failed to open full screen content with error : ", e.errorText));
            SlotLoading(slot) = false;
            break;
        case AdEventKind::RewardEarned: {
            // Taken out and cleared before it runs, so the same callback cannot be paid twice and
            // one stored by the reward itself survives.
            RewardUserDelegate reward = std::move(direct_reward_[s]);
            direct_reward_[s] = nullptr;
            if (reward) reward();
            if (slot == DirectSlot::Rewarded)
                DebugLog(Concat("Rewarded ad granted a reward: ", e.rewardAmount, " ", e.rewardType));
            else
                DebugLog(Concat("Rewarded interstitial ad rewarded : ", e.rewardAmount));
            break;
        }
    }
    if (e.kind == AdEventKind::Closed) ForgetIfRetired(true, ad);
}

void AdsManager::OnDirectViewEvent(DirectView view, int, const AdEvent& e) {
    const AdMobMediation& d = adMobMediation;
    if (view == DirectView::MRec) {
        switch (e.kind) {
            case AdEventKind::Loaded: log().Info("Banner view loaded an ad with response : " + ResponseText(e)); break;
            case AdEventKind::LoadFailed: log().Info("Banner view failed to load an ad with error : " + e.errorText); break;
            case AdEventKind::Paid:
                // A view pays once, at its first showing: that is its recorded impression.
                log().Info("Banner view recorded an impression.");
                log().Info(Concat("Banner view paid ", static_cast<long long>(e.valueMicros), " ", e.currency, "."));
                DirectRevenue(e, d.AdMobMRecId, "MediumRectangle", "MRecBannerAd");
                break;
            case AdEventKind::Clicked:
                OppenApp_Not_Shown = true;
                DirectClick(e, d.AdMobMRecId, "MRecBannerAd");
                break;
            case AdEventKind::Shown: log().Info("Banner view full screen content opened."); break;
            case AdEventKind::Closed: log().Info("Banner view full screen content closed."); break;
            default: break;
        }
        return;
    }
    const bool first = view == DirectView::Banner1;
    const char* name = first ? "Banner view" : "Banner_2 view";
    const std::string& unit = first ? d.AdMobBannerId_1 : d.AdMobBannerId_2;
    switch (e.kind) {
        case AdEventKind::Loaded:
            DebugLog(Concat(name, " loaded an ad with response : ", ResponseText(e)));
            // The show is made by name one second later, not at once. By then adverts may be off
            // or the consent question open, and the method tests both for itself.
            if (first ? d.isAdMobBannerShowing1 : d.isAdMobBannerShowing2)
                Invoke(first ? "ShowAdmobBanner_1" : "ShowAdmobBanner_2", 1.f);
            break;
        case AdEventKind::LoadFailed:
            DebugLog(Concat(name, " failed to load an ad with error : ", e.errorText));
            break;
        case AdEventKind::Paid:
            DebugLog(Concat(name, " paid ", static_cast<long long>(e.valueMicros), " ", e.currency, "."));
            DirectRevenue(e, unit, first ? "Banner" : "Banner2", "BannerAd");
            break;
        case AdEventKind::Clicked:
            OppenApp_Not_Shown = true;
            DirectClick(e, unit, "BannerAd");
            break;
        default: break;
    }
}

void AdsManager::OnAppOpenEvent(int ad, const AdEvent& e) {
    const std::string& unit = adMobMediation.AdMobAppOpen;
    switch (e.kind) {
        case AdEventKind::LoadFailed:
            DebugLog(" Admob: AppOpen Ad : failed to load with error: " + e.errorText);
            if (app_open_pending_ == ad) app_open_pending_ = 0;
            // Tries again a second later, and after each further failure too, so a passing loss of
            // connection mends itself.
            Invoke("LoadAdmobOpenAd", 1.f);
            break;
        case AdEventKind::Loaded:
            // An advert from a request since replaced is passed over, so it neither becomes
            // current nor sets an expiry.
            if (app_open_pending_ != ad) break;
            app_open_pending_ = 0;
            appOpenAd = ad;
            appOpenExpireTime = world().device().LocalNow() + APPOPEN_TIMEOUT;
            // The first advert to load shows itself, once; after that OnApplicationFocus takes
            // over. If the consent question is open the advert stays loaded and only this
            // automatic show is used up.
            if (firstOpen) {
                firstOpen = false;
                ShowAdmobAppOpenAd();
            }
            break;
        // LoadAdmobOpenAd gives up the closed advert before it requests the next, so the old
        // handle does not stay in appOpenAd.
        case AdEventKind::Closed: Invoke("LoadAdmobOpenAd", 1.f); break;
        case AdEventKind::Clicked: DirectClick(e, unit, "AppOpen"); break;
        case AdEventKind::ShowFailed:
            DebugLog(" Admob: App open ad failed to show with error: " + e.errorText);
            break;
        case AdEventKind::Paid:
            DebugLog(Concat("App open ad received a paid event.", " (currency: ", e.currency,
                            ", value: ", static_cast<long long>(e.valueMicros)));
            DirectRevenue(e, unit, "AppOpen", "AppOpen");
            break;
        default: break;
    }
    if (e.kind == AdEventKind::Closed) ForgetIfRetired(true, ad);
}

}  // namespace cb
