#pragma once
// The three outside reporting services, as stand-ins that speak what the game's reporting
// managers call and write what they are told to a sink each (report_sink.h):
//
//   analytics    named events with typed, ordered parameters ("analytics.jsonl")
//   revenue      ad-revenue attribution: one record per paid advert ("ad_revenue.jsonl")
//   attribution  attribution and measurement: advert impressions, clicks, custom events
//                ("attribution.jsonl")
//
// The analytics service checks its platform dependencies on a thread of its own, as the real
// one does; the result waits in a queue and `Poll` (called by the World each frame) delivers
// it on the main thread. Everything else runs on the main thread.
//
// Settings read (all optional): "report_file_max_bytes" (rotation bound of each file),
// "report_files_kept" (rotated files kept of each, default 5), "report_session_id" (the id on
// every record of the run; default: a random one each run),
// "analytics_dependency_status" (the status a check reports; 0 available, default 0),
// "analytics_check_failures" (how many checks fail before one completes; default 0).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backends/report_sink.h"
#include "platform/core/log.h"

namespace cb {

class Settings;

// The analytics service.
class AnalyticsService {
public:
    struct DependencyResult {
        bool checkFailed = false;  // the check itself did not complete
        int status = 7;            // 0 available; anything else not ready
    };

    AnalyticsService(ReportSinkOptions sink, Log* log, std::function<int64_t()> utc_now);
    // Joins a check still running; its result is dropped.
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // What the next checks report (settings, tests): `failures` checks fail, then each
    // completes with `status`.
    void SetDependencyOutcome(int status, int failures);
    // Checks (and would repair) the dependencies on a thread; `done` runs in the next Poll.
    void CheckAndFixDependencies(std::function<void(const DependencyResult&)> done);
    // Collection is off until switched on; events logged while off are refused.
    void SetCollectionEnabled(bool on);
    // The service's default application instance; events are refused until it exists.
    void CreateDefaultApp();
    [[nodiscard]] bool ready() const { return collecting_ && app_; }
    // One event. Refused (a warning and ReportError) when the service is not ready or a value
    // is not finite.
    // `impression` joins the records of one advert impression across the services.
    void LogEvent(std::string_view name, const ReportParams& params = {},
                  std::string_view impression = {});

    // Delivers a completed check on the calling (main) thread.
    void Poll();
    // A check is running or its result waits for Poll.
    [[nodiscard]] bool Busy() const;

    [[nodiscard]] ReportSink& sink() { return sink_; }

private:
    struct Check;
    ReportSink sink_;
    std::unique_ptr<Check> check_;
    int status_ = 0;
    int failures_ = 0;
    bool collecting_ = false;
    bool app_ = false;
};

// The ad-revenue attribution service.
struct AdRevenueRecord {
    std::string monetizationNetwork;
    std::string mediationType;  // "AppLovin" for the mediation network, "AdMob" for the direct
    double revenue = 0;         // in `currency`
    std::string currency;       // ISO code, never empty
    ReportParams additional;    // ordered extra parameters
    std::string impressionId;   // the impression's id in every service (may be empty)
};
class AdRevenueService {
public:
    AdRevenueService(ReportSinkOptions sink, Log* log, std::function<int64_t()> utc_now);
    // Refuses (a warning and ReportError) an empty currency or a revenue that is not finite.
    void ReportAdRevenue(const AdRevenueRecord& record);
    [[nodiscard]] ReportSink& sink() { return sink_; }

private:
    ReportSink sink_;
};

// The attribution and measurement service.
struct AttributionImpression {
    std::string adPlatform;
    std::string mediationPlatform;
    std::optional<std::string> adNetworkAppId;
    std::string adId;
    int adType = 0;
    double ecpm = 0;
    std::string currency;  // may be empty
    bool rendered = false;
    ReportParams customProperties;
    std::string impressionId;  // the impression's id in every service; not in the text form
};
struct AttributionClick {
    std::string adPlatform;
    int adType = 0;
    std::string adId;
    std::string mediationPlatform;
    ReportParams customProperties;
};
struct AttributionConfig {
    bool debugMode = false;
    bool logEnabled = false;
    bool euRegion = false;
};
// The record's text form for log lines. The ad id is an ad-unit identifier, a setting of the
// build that is never logged: it shows as "(hidden)".
[[nodiscard]] std::string ToText(const AttributionImpression& record);
[[nodiscard]] std::string ToText(const AttributionClick& record);

class AttributionService {
public:
    AttributionService(ReportSinkOptions sink, Log* log, std::function<int64_t()> utc_now);

    void PreInit(std::string_view app_key);
    // Initialises with the application key. `done` runs in a later Poll with code 0 when the
    // key has the service's form (16 lower-case hexadecimal characters), else 1.
    void Init(std::string_view app_key, const AttributionConfig& config,
              std::function<void(int code)> done);
    void SetEuRegion(bool eu) { eu_region_ = eu; }
    [[nodiscard]] bool initialized() const { return initialized_; }
    [[nodiscard]] bool euRegion() const { return eu_region_; }

    // Each refuses (a warning and ReportError) a record before Init has been called, or one
    // with an eCPM that is not finite.
    void TrackAdImpression(const AttributionImpression& record);
    void TrackAdClick(const AttributionClick& record);
    void Track(std::string_view event, const ReportParams& properties);

    void Poll();
    [[nodiscard]] ReportSink& sink() { return sink_; }

private:
    void RequireInit(std::string_view what);
    ReportSink sink_;
    bool pre_initialized_ = false;
    bool initialized_ = false;
    bool eu_region_ = false;
    std::function<void(int)> pending_done_;
    int pending_code_ = 0;
};

// The three services of one World. `data_path` maps a file name into the data folder (empty
// when nothing is written).
class ReportingServices {
public:
    ReportingServices(const Settings& settings, Log* log,
                      const std::function<std::string(std::string_view)>& data_path,
                      std::function<int64_t()> utc_now);

    [[nodiscard]] AnalyticsService& analytics() { return analytics_; }
    [[nodiscard]] AdRevenueService& revenue() { return revenue_; }
    [[nodiscard]] AttributionService& attribution() { return attribution_; }
    // A sink by the name scripts use ("analytics", "revenue", "attribution"); null otherwise.
    [[nodiscard]] ReportSink* SinkNamed(std::string_view name);

    void Poll();
    [[nodiscard]] bool Busy() const { return analytics_.Busy(); }
    // The run's id on every record.
    [[nodiscard]] const std::string& session() const { return session_; }

private:
    std::string session_;
    AnalyticsService analytics_;
    AdRevenueService revenue_;
    AttributionService attribution_;
};

}  // namespace cb
