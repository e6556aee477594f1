/*
 * Starts the attribution service according to the consent region and then feeds it ad impressions,
 * ad clicks and panel events. Awake picks the one live manager; Start supplies the key,
 * pre-initialises the service and calls Init only for a region it recognises. The tracking methods
 * each build a record from what the ad network reported, translate the ad format to a number
 * through GetAdTypeFromFormat, and hand the record over. They catch ReportError themselves, so a
 * reporting failure does not reach the ad code that called them.
 */
#include "services/solar_engine_mmp.h"

#include "platform/backends/ad_network.h"
#include "platform/backends/reporting.h"
#include "platform/backends/settings.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "services/ignore_case.h"

namespace cb {

Ref<SolarEngineMMP> SolarEngineMMP::instance;

namespace {
// Yields an empty string when there is no adapter info or it carries no source name, so callers
// may pass null.
std::string AdapterSource(const AdapterResponseInfo* adapterInfo) {
    return adapterInfo && adapterInfo->adSourceName ? *adapterInfo->adSourceName : std::string();
}
}  // namespace

// An empty result means the mediation configuration is not serving, which is different from a
// geography of 0. Callers must test the optional before reading it.
std::optional<int> MediationConsentGeography(World& world) {
    const AdNetworkConfig& config = world.ads().mediation().config();
    if (!config.serves) return std::nullopt;
    return config.consentGeography;
}

void SolarEngineMMP::Awake() {
    // The world comparison keeps a manager from another world from blocking this one; only a live
    // rival in the same world makes this copy destroy its object.
    if (SolarEngineMMP* live = instance.get(); live && live != this && &live->world() == &world()) {
        world().Destroy(object());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(object());
}

// The order matters: the key must be settled before PreInit and Init use it, and the region
// decides which Init call is made, if any.
void SolarEngineMMP::Start() {
    // A copy that lost in Awake stops here, so the service is not started a second time.
    if (instance.get() != this) return;
    // A key already set on the object wins; the settings are read only when it is empty.
    if (AppKey.empty()) AppKey = world().settings().GetString("solar_engine_app_key", "");
    AttributionService& service = world().reports().attribution();
    // Init's answer may come after this object is gone. The callback therefore holds a Ref and
    // does nothing once get() returns null.
    Ref<SolarEngineMMP> self(this);
    auto done = [self](int code) {
        if (SolarEngineMMP* me = self.get()) me->InitCallback(code);
    };
    service.PreInit(AppKey);
    const std::optional<int> region = MediationConsentGeography(world());
    // With no region known, the service has been pre-initialised but Init is not called, and
    // nothing here tries again later.
    if (!region) return;
    // Region 1 takes the EU branch, while 0 and 2 share the other one. Any other value falls
    // through both, so Init is not called.
    if (*region == 1) {
        service.Init(AppKey, AttributionConfig{true, true, true}, done);
        service.SetEuRegion(true);
        log().Game(LogLevel::Error, "This is an EU User ---- Show Consent Form");
    } else if (*region == 0 || *region == 2) {
        service.Init(AppKey, AttributionConfig{false, true, false}, done);
        log().Game(LogLevel::Error, "This is not an EU User  ---- Hide Consent Form");
    }
}

// Code 0 counts as success and every other code as failure. The result is only logged; no state
// changes, and the tracking methods do not consult it.
void SolarEngineMMP::InitCallback(int code) {
    log().Info(Concat("SEHandler: onInitCallback code: ", code));
    log().Game(LogLevel::Error, code == 0 ? "SEHandler: Initialization success" : "SEHandler: Initialization failed");
}

// Compares the whole name without regard to case and returns the first match: "rewardedad" gives
// 1, while "Rewarded" matches no entry and gives 0.
int SolarEngineMMP::GetAdTypeFromFormat(std::string_view format) {
    struct Kind {
        const char* format;
        int adType;
    };
    // Both interstitial kinds share type 3. A new format needs a row here, or it will be reported
    // as 0.
    static constexpr Kind kKinds[] = {
        {"BannerAd", 5},         {"MRecBannerAd", 10},          {"InterstitialAd", 3},
        {"RewardedInterstitialAd", 3}, {"RewardedAd", 1}, {"AppOpen", 2},
    };
    for (const Kind& k : kKinds)
        if (EqualsIgnoringCase(format, k.format)) return k.adType;
    return 0;
}

void SolarEngineMMP::TrackMaxAdImpression(std::string_view adUnitId, const MaxAdInfo& adInfo,
                                          std::string_view adType) {
    try {
        AttributionImpression record;
        record.adPlatform = adInfo.networkName;
        record.mediationPlatform = "Max";
        record.adId = std::string(adUnitId);
        record.adType = GetAdTypeFromFormat(adType);
        // Revenue is for one impression and the record wants it per thousand: 0.0025 becomes 2.5.
        record.ecpm = adInfo.revenue * 1000.0;
        record.currency = "USD";
        record.rendered = true;
        record.impressionId = adInfo.impressionId;
        world().reports().attribution().TrackAdImpression(record);
    } catch (const ReportError& e) {
        log().Game(LogLevel::Error, Concat("Solar Engine MMP: Error converting Max Ad Impression : ", e.what()));
    }
}

// Clicks carry no revenue, currency or impression id, so adInfo supplies only the network name.
void SolarEngineMMP::TrackMaxAdClick(std::string_view adUnitId, const MaxAdInfo& adInfo,
                                     std::string_view adType) {
    try {
        AttributionClick record;
        record.adPlatform = adInfo.networkName;
        record.adType = GetAdTypeFromFormat(adType);
        record.adId = std::string(adUnitId);
        record.mediationPlatform = "Max";
        world().reports().attribution().TrackAdClick(record);
        // Reached only if TrackAdClick did not throw, so this line in the log means the call
        // returned normally.
        log().Game(LogLevel::Error, " Solar Engine MMP Max Ad Click : " + ToText(record));
    } catch (const ReportError& e) {
        log().Game(LogLevel::Error, Concat("Solar Engine MMP: Error converting Max Ad Click : ", e.what()));
    }
}

void SolarEngineMMP::TrackAdmobImpression(const AdValue& adValue,
                                          const AdapterResponseInfo* adapterInfo,
                                          std::string_view adUnitId, std::string_view adType) {
    try {
        AttributionImpression record;
        record.adPlatform = AdapterSource(adapterInfo);
        record.mediationPlatform = "AdMob";
        record.adId = std::string(adUnitId);
        record.adType = GetAdTypeFromFormat(adType);
        // In single precision, as the service's own conversion does.
        record.ecpm = static_cast<double>(static_cast<float>(adValue.valueMicros) / 1000.f);
        // The currency is passed on as received, even when empty; no default is filled in.
        record.currency = adValue.currencyCode;
        record.rendered = false;
        record.impressionId = adValue.impressionId;
        world().reports().attribution().TrackAdImpression(record);
        log().Game(LogLevel::Error, " Solar Engine MMP Admob Ad impression : " + ToText(record));
    } catch (const ReportError& e) {
        log().Game(LogLevel::Error, Concat("Solar Engine MMP: Error converting Amob Ad Impression : ", e.what()));
    }
}

// With no AdValue to draw on, the record is built from the adapter info, unit id and format alone.
void SolarEngineMMP::TrackAdmobClick(const AdapterResponseInfo* adapterInfo,
                                     std::string_view adUnitId, std::string_view adType) {
    try {
        AttributionClick record;
        record.adPlatform = AdapterSource(adapterInfo);
        record.adType = GetAdTypeFromFormat(adType);
        record.adId = std::string(adUnitId);
        record.mediationPlatform = "AdMob";
        world().reports().attribution().TrackAdClick(record);
        log().Game(LogLevel::Error, " Solar Engine MMP Admob Ad Click : " + ToText(record));
    } catch (const ReportError& e) {
        log().Game(LogLevel::Error, Concat("Solar Engine MMP: Error converting Admob Ad Click: ", e.what()));
    }
}

// Opened and closed share one event name and differ only in the action parameter, so both can be
// counted per panel.
void SolarEngineMMP::PanelEvent(const std::string& panelName, const char* action) {
    try {
        world().reports().attribution().Track(
            "panel_interaction", {{"panel_name", panelName}, {"action", std::string(action)}});
    } catch (const ReportError&) {
        // The service has warned; a panel event is not worth more.
    }
}

void SolarEngineMMP::OnPanelOpened(const std::string& panelName) { PanelEvent(panelName, "opened"); }
void SolarEngineMMP::OnPanelClosed(const std::string& panelName) { PanelEvent(panelName, "closed"); }

}  // namespace cb
