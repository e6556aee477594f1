/*
 * Puts three reporting services in front of one sink each: a call is checked for readiness or a
 * required field, turned into an ordered parameter list and passed to ReportSink::Append. A
 * refusal leaves as the exception thrown by the sink's Refuse, so code after a check runs only
 * when the check passed. The answers to CheckAndFixDependencies and Init do not run inside the
 * call that asked for them; they wait for Poll. ReportingServices builds the three from the
 * settings and gives them one session id.
 */
#include "platform/backends/reporting.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <thread>

#include "platform/backends/settings.h"
#include "platform/core/error.h"

namespace cb {

// --- analytics -----------------------------------------------------------------------------------

// One dependency check: its thread, and its result once the thread has made it.
struct AnalyticsService::Check {
    // Must be joined before the Check is destroyed: the thread writes through a raw pointer to it,
    // and destroying a joinable std::thread ends the program.
    std::thread thread;
    std::mutex mutex;
    bool done = false;  // guarded
    // Poll reads this without the lock, which is sound only because it joins the thread first.
    DependencyResult result;
    std::function<void(const DependencyResult&)> handler;
};

AnalyticsService::AnalyticsService(ReportSinkOptions sink, Log* log,
                                   std::function<int64_t()> utc_now)
    : sink_(std::move(sink), log, std::move(utc_now)) {}

AnalyticsService::~AnalyticsService() {
    if (check_ && check_->thread.joinable()) check_->thread.join();
}

// Affects checks requested from now on; one already under way holds a copy of its outcome.
void AnalyticsService::SetDependencyOutcome(int status, int failures) {
    status_ = status;
    failures_ = failures < 0 ? 0 : failures;
}

void AnalyticsService::CheckAndFixDependencies(std::function<void(const DependencyResult&)> done) {
    // One check at a time, as the service allows: a second request while one runs waits for
    // it and is answered with the same result.
    if (check_) {
        if (done) {
            // Handlers are chained in the order of the requests: with A waiting and B added, Poll
            // calls A, then B. The earlier one may be empty, hence the test inside.
            auto first = std::move(check_->handler);
            check_->handler = [first, done](const DependencyResult& r) {
                if (first) first(r);
                done(r);
            };
        }
        return;
    }
    check_ = std::make_unique<Check>();
    check_->handler = std::move(done);
    DependencyResult result;
    // The outcome is settled on the calling thread, so the worker does not touch status_ or
    // failures_. With failures_ 2 and status_ 0, two checks report checkFailed with status 7 and
    // the third reports status 0.
    result.checkFailed = failures_ > 0;
    result.status = result.checkFailed ? 7 : status_;
    if (failures_ > 0) --failures_;
    Check* check = check_.get();
    try {
        check->thread = std::thread([check, result] {
            std::lock_guard lock(check->mutex);
            check->result = result;
            check->done = true;
        });
    } catch (const std::system_error&) {
        // A machine that runs no second thread (a browser page without workers): the check
        // is answered at the next Poll all the same.
        check->result = result;
        check->done = true;
    }
}

void AnalyticsService::Poll() {
    if (!check_) return;
    // The check's thread does next to nothing; waiting for it here answers every check in the
    // first Poll after the request, so the frame the answer lands in never hangs on how the
    // threads were scheduled (a replay of the same input gives the same game).
    if (check_->thread.joinable()) check_->thread.join();
    // Taken out of check_ before the handler runs, so Busy is already false there and the handler
    // can request a new check, which a later Poll answers.
    auto check = std::move(check_);
    if (check->handler) check->handler(check->result);
}

bool AnalyticsService::Busy() const { return check_ != nullptr; }

void AnalyticsService::SetCollectionEnabled(bool on) { collecting_ = on; }
void AnalyticsService::CreateDefaultApp() { app_ = true; }

void AnalyticsService::LogEvent(std::string_view name, const ReportParams& params,
                                std::string_view impression) {
    if (!ready())
        sink_.Refuse(Concat("the analytics service is not initialised; \"", name,
                            "\" is not sent"));
    sink_.Append(name, params, impression);
}

// --- ad revenue ----------------------------------------------------------------------------------

AdRevenueService::AdRevenueService(ReportSinkOptions sink, Log* log,
                                   std::function<int64_t()> utc_now)
    : sink_(std::move(sink), log, std::move(utc_now)) {}

// Only the currency is checked here; Append refuses a revenue that is not finite. The additional
// parameters follow the four fixed ones.
void AdRevenueService::ReportAdRevenue(const AdRevenueRecord& record) {
    if (record.currency.empty()) sink_.Refuse("an ad revenue record without a currency");
    ReportParams params = {{"monetization_network", record.monetizationNetwork},
                           {"mediation_type", record.mediationType},
                           {"revenue", record.revenue},
                           {"currency", record.currency}};
    params.insert(params.end(), record.additional.begin(), record.additional.end());
    sink_.Append("ad_revenue", params, record.impressionId);
}

// --- attribution ---------------------------------------------------------------------------------

namespace {

// Serves both the sink and the log text, so the two show the same fields. The order of the list is
// the order in the JSON line. hide_id is true for the log text and false for the record itself.
ReportParams ImpressionParams(const AttributionImpression& r, bool hide_id) {
    ReportParams p = {{"ad_platform", r.adPlatform}, {"mediation_platform", r.mediationPlatform}};
    // Left out altogether when unset, rather than written as null or as an empty text.
    if (r.adNetworkAppId) p.push_back({"ad_network_app_id", *r.adNetworkAppId});
    p.push_back({"ad_id", hide_id ? std::string("(hidden)") : r.adId});
    // Naming int64_t picks that alternative of ReportValue outright, so the type is written as a
    // whole number.
    p.push_back({"ad_type", int64_t{r.adType}});
    p.push_back({"ecpm", r.ecpm});
    p.push_back({"currency", r.currency});
    p.push_back({"rendered", r.rendered});
    p.insert(p.end(), r.customProperties.begin(), r.customProperties.end());
    return p;
}

ReportParams ClickParams(const AttributionClick& r, bool hide_id) {
    ReportParams p = {{"ad_platform", r.adPlatform},
                      {"ad_type", int64_t{r.adType}},
                      {"ad_id", hide_id ? std::string("(hidden)") : r.adId},
                      {"mediation_platform", r.mediationPlatform}};
    p.insert(p.end(), r.customProperties.begin(), r.customProperties.end());
    return p;
}

// Unlike Append, this does not refuse a number that is not finite: the library prints it as null.
// Bytes that are not valid UTF-8 are replaced, where a strict dump would throw while a log line is
// being made.
std::string ParamsText(const ReportParams& params) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const ReportParam& p : params) std::visit([&](const auto& v) { o[p.name] = v; }, p.value);
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool IsAppKey(std::string_view key) {
    if (key.size() != 16) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string ToText(const AttributionImpression& record) {
    return ParamsText(ImpressionParams(record, true));
}
std::string ToText(const AttributionClick& record) { return ParamsText(ClickParams(record, true)); }

AttributionService::AttributionService(ReportSinkOptions sink, Log* log,
                                       std::function<int64_t()> utc_now)
    : sink_(std::move(sink), log, std::move(utc_now)) {}

void AttributionService::PreInit(std::string_view) { pre_initialized_ = true; }

// The key decides only the code handed to done. initialized_ is set either way, so the Track
// functions can be used without waiting for Poll.
void AttributionService::Init(std::string_view app_key, const AttributionConfig& config,
                              std::function<void(int code)> done) {
    initialized_ = true;
    eu_region_ = config.euRegion;
    pending_code_ = IsAppKey(app_key) ? 0 : 1;
    pending_done_ = std::move(done);
}

void AttributionService::Poll() {
    if (!pending_done_) return;
    // Moved out and cleared before the call, so each handler runs once and may itself call Init.
    // The clearing matters because a moved-from std::function has no promised state, and the test
    // above relies on it being empty.
    auto done = std::move(pending_done_);
    pending_done_ = nullptr;
    done(pending_code_);
}

void AttributionService::RequireInit(std::string_view what) {
    if (!initialized_)
        sink_.Refuse(Concat("the attribution service is not initialised; the ", what,
                            " is not sent"));
}

void AttributionService::TrackAdImpression(const AttributionImpression& record) {
    RequireInit("impression");
    // The impression id travels beside the parameters, so it lands in the record's own
    // "impression" field and not under "params".
    sink_.Append("ad_impression", ImpressionParams(record, false), record.impressionId);
}

void AttributionService::TrackAdClick(const AttributionClick& record) {
    RequireInit("click");
    sink_.Append("ad_click", ClickParams(record, false));
}

void AttributionService::Track(std::string_view event, const ReportParams& properties) {
    RequireInit(Concat("event \"", event, "\""));
    sink_.Append(event, properties);
}

// --- the three of one world ----------------------------------------------------------------------

namespace {
constexpr int kDefaultKeptFiles = 5;

// maxBytes is passed on as read, since the sink's constructor replaces a bound of 0 or less with
// 1048576. keptFiles is corrected here because the sink would turn a bad count into 1, not the
// default. Without data_path the path stays empty and the sink keeps its records in memory only.
ReportSinkOptions SinkOptions(const Settings& settings,
                              const std::function<std::string(std::string_view)>& data_path,
                              const std::string& session, const char* name, const char* file) {
    ReportSinkOptions o;
    o.name = name;
    o.path = data_path ? data_path(file) : std::string();
    o.maxBytes = settings.GetInt("report_file_max_bytes", 1 << 20);
    o.keptFiles = settings.GetInt("report_files_kept", kDefaultKeptFiles);
    if (o.keptFiles < 1) o.keptFiles = kDefaultKeptFiles;
    o.session = session;
    return o;
}

// A new id for each run: 16 hexadecimal characters from the system's random source (the
// game's own generator is seeded and would give every run the same one).
std::string SessionId(const Settings& settings) {
    std::string fixed = settings.GetString("report_session_id", "");
    if (!fixed.empty()) return fixed;
    std::random_device source;
    // Two 32-bit draws fill the upper and lower halves; the text below is zero-padded, so its
    // length is 16 even for a small value.
    const uint64_t bits = (static_cast<uint64_t>(source()) << 32) ^ source();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}
}  // namespace

// session_ is declared before the services in the class and is therefore initialised first.
// SinkOptions reads it for each sink, so moving its declaration below them would pass on a string
// not yet constructed.
ReportingServices::ReportingServices(const Settings& settings, Log* log,
                                     const std::function<std::string(std::string_view)>& data_path,
                                     std::function<int64_t()> utc_now)
    : session_(SessionId(settings)),
      analytics_(SinkOptions(settings, data_path, session_, "analytics", "analytics.jsonl"), log,
                 utc_now),
      revenue_(SinkOptions(settings, data_path, session_, "revenue", "ad_revenue.jsonl"), log,
               utc_now),
      attribution_(SinkOptions(settings, data_path, session_, "attribution", "attribution.jsonl"),
                   log, utc_now) {
    // The sinks have already replaced a bad bound by now; this second read only warns, once for
    // the three of them.
    if (settings.GetInt("report_file_max_bytes", 1 << 20) <= 0)
        Warn(log, "Settings: \"report_file_max_bytes\" must be above 0; 1048576 is used.");
    if (settings.GetInt("report_files_kept", kDefaultKeptFiles) < 1)
        Warn(log, "Settings: \"report_files_kept\" must be 1 or more; ", kDefaultKeptFiles,
             " is used.");
    analytics_.SetDependencyOutcome(settings.GetInt("analytics_dependency_status", 0),
                                    settings.GetInt("analytics_check_failures", 0));
}

// The pointer leads to a member, so it must not be used after this object is gone. Names match
// exactly, case included.
ReportSink* ReportingServices::SinkNamed(std::string_view name) {
    if (name == "analytics") return &analytics_.sink();
    if (name == "revenue") return &revenue_.sink();
    if (name == "attribution") return &attribution_.sink();
    return nullptr;
}

void ReportingServices::Poll() {
    analytics_.Poll();
    attribution_.Poll();
}

}  // namespace cb
