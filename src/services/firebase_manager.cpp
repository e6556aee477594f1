/*
 * Passes game events and ad impressions to the analytics service, and ad revenue to the revenue
 * service as well. Awake settles which copy is the live one, and Start lets only that copy begin
 * the dependency check. The check's answer lands in dependencyStatus, which gates the analytics
 * calls but not the revenue records. ReportError from the event and impression calls is swallowed
 * here, so callers in the game never see it.
 */
#include "services/firebase_manager.h"

#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "services/ignore_case.h"

namespace cb {

// Set by Awake and tested by Start and by later copies. It is a Ref, so get() has to be checked
// for null before use.
Ref<FirebaseManager> FirebaseManager::instance;

namespace {
// Gives analytics parameters a readable placeholder in place of empty text. The revenue records
// below do not use it and keep empty text empty.
std::string OrUnknown(std::string_view text) {
    return text.empty() ? std::string("unknown") : std::string(text);
}
}  // namespace

void FirebaseManager::Awake() {
    // A copy gives way only to another live manager in the same world. A reference left from a
    // different world does not count, and this object then takes over.
    if (FirebaseManager* live = instance.get(); live && live != this && &live->world() == &world()) {
        world().Destroy(object());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(object());
}

void FirebaseManager::Start() {
    if (instance.get() == this) FireBaseInitilization();
}

// The answer arrives through a callback that stores the status first, then either schedules
// another try or opens analytics.
void FirebaseManager::FireBaseInitilization() {
    // The service answers in a later frame; the manager may be gone by then.
    Ref<FirebaseManager> self(this);
    world().reports().analytics().CheckAndFixDependencies(
        [self](const AnalyticsService::DependencyResult& result) {
            FirebaseManager* me = self.get();
            if (!me) return;
            me->dependencyStatus = result.status;
            if (result.checkFailed) {
                // The retry finds this method by its name as text, so renaming the method means
                // changing this string and the CB_OPS entry too.
                me->Invoke("FireBaseInitilization", 3.f);
                return;
            }
            // Any other status without checkFailed schedules nothing, so the analytics gate stays
            // shut.
            if (result.status == 0) {
                AnalyticsService& analytics = me->world().reports().analytics();
                analytics.SetCollectionEnabled(true);
                analytics.CreateDefaultApp();
            }
        });
}

// Events sent before the status reaches 0 are dropped, not queued.
void FirebaseManager::LogEvent(const std::string& name) {
    if (dependencyStatus != 0) return;
    try {
        world().reports().analytics().LogEvent(name);
    } catch (const ReportError&) {
    }
}

// Both reports share one try block, so an analytics call that throws also skips the revenue record
// after it.
void FirebaseManager::FireBaseTrackMaxAdImpression(const MaxAdInfo& adInfo) {
    ReportingServices& reports = world().reports();
    try {
        // The direct network reports its own impressions; the mediation path would count
        // them twice.
        if (!EqualsIgnoringCase(adInfo.networkName, "Google AdMob") && dependencyStatus == 0)
            reports.analytics().LogEvent("ad_impression", {{"ad_platform", "AppLovin"},
                                                           {"ad_source", adInfo.networkName},
                                                           {"ad_unit_name", adInfo.adUnitId},
                                                           {"ad_format", adInfo.adFormat},
                                                           {"currency", "USD"},
                                                           {"value", adInfo.revenue}},
                                           adInfo.impressionId);
        AdRevenueRecord record;
        record.monetizationNetwork = adInfo.networkName;
        record.mediationType = "AppLovin";
        record.revenue = adInfo.revenue;
        record.currency = "USD";
        record.additional = {{"ad_unit", adInfo.adUnitId}, {"ad_type", adInfo.adFormat}};
        record.impressionId = adInfo.impressionId;
        reports.revenue().ReportAdRevenue(record);
    } catch (const ReportError&) {
    }
}

// Unlike the mediation path, this one sends the analytics event whatever the source name is,
// provided the status is 0.
void FirebaseManager::FireBaseTrackAdmobAdImpression(const AdValue& adValue,
                                                     const AdapterResponseInfo* adapterInfo,
                                                     std::string_view adUnitId,
                                                     std::string_view adFormat) {
    ReportingServices& reports = world().reports();
    try {
        // The paid value comes in millionths of a currency unit: 2500 micros become 0.0025.
        const double value = static_cast<double>(adValue.valueMicros) / 1000000.0;
        // A null adapterInfo, an unset source name and an empty one all end up as "unknown".
        const std::string source =
            adapterInfo && adapterInfo->adSourceName ? OrUnknown(*adapterInfo->adSourceName)
                                                     : std::string("unknown");
        if (dependencyStatus == 0)
            reports.analytics().LogEvent(
                "ad_impression",
                {{"ad_platform", "AdMob"},
                 {"ad_source", source},
                 {"ad_unit_name", OrUnknown(adUnitId)},
                 {"ad_format", OrUnknown(adFormat)},
                 {"currency", adValue.currencyCode.empty() ? std::string("USD")
                                                           : adValue.currencyCode},
                 {"value", value}},
                adValue.impressionId);
        AdRevenueRecord record;
        // Here a missing source stays an empty string, unlike the "unknown" used for analytics
        // above.
        record.monetizationNetwork =
            adapterInfo && adapterInfo->adSourceName ? *adapterInfo->adSourceName : std::string();
        record.mediationType = "AdMob";
        record.revenue = value;
        record.currency = "USD";
        record.additional = {{"ad_unit", std::string(adUnitId)}, {"ad_type", std::string(adFormat)}};
        record.impressionId = adValue.impressionId;
        reports.revenue().ReportAdRevenue(record);
    } catch (const ReportError&) {
    }
}

}  // namespace cb
