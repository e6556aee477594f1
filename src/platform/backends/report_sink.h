#pragma once
// A reporting sink: where the stand-ins for the outside reporting services (analytics,
// ad-revenue attribution, attribution and measurement) put what they are told. One JSON line
// per record, appended to the sink's own file in the data folder and flushed as it is written:
//
//   {"time":"2026-12-24T09:38:42Z","session":"9f2c...","seq":12,"event":"ad_impression",
//    "impression":"mediation-3","params":{"ad_platform":"AdMob",...}}
//
// "session" names the run (the same in every sink of it), "seq" counts the sink's records from
// 1, so no two records of a run are the same line, however close in time; "impression" (only on
// an advert's impression records) is the same in each sink that reports that impression.
// Parameters keep their order and their type (text, whole number, number, switch). The file is
// opened owner-only (0600) and never through a link in its place. It is rotated at a size
// bound: the full file becomes "<file>.1", an older "<file>.1" becomes "<file>.2" and so on, up
// to `keptFiles` old files (the oldest beyond them is dropped), and a new file starts.
//
// Failure policy: a record with a number that is not finite is refused: a warning, and a
// ReportError that the reporting managers catch (JSON has no NaN, and a revenue of NaN is a
// fault upstream). A
// file that cannot be opened or written gives one warning naming the file, and that sink's
// records are dropped from then on: the game plays on. Main thread only.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/log.h"

namespace cb {

using ReportValue = std::variant<std::string, int64_t, double, bool>;
struct ReportParam {
    std::string name;
    ReportValue value;
};
using ReportParams = std::vector<ReportParam>;

// A report the service refuses (a value it cannot take, a call before initialisation).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReportSinkOptions {
    std::string name;  // "analytics", "revenue", "attribution": how warnings and scripts name it
    std::string path;  // the file; empty: nothing is written (records are still counted)
    int64_t maxBytes = 1 << 20;  // rotate before a line would take the file past this [> 0]
    int keptFiles = 5;           // rotated files kept beside the current one [>= 1]
    std::string session;         // the run's id, on every record
};

class ReportSink {
public:
    // `log` may be null; when set it must outlive the sink. `utc_now` gives the time stamped on
    // each record (seconds since the Unix epoch); empty: the system clock.
    ReportSink(ReportSinkOptions options, Log* log, std::function<int64_t()> utc_now = {});
    ~ReportSink();
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    // Appends one record; `impression` joins the records of one advert impression across the
    // sinks (empty: none). Refuses it (below), writing nothing, when a number is not finite.
    void Append(std::string_view event, const ReportParams& params,
                std::string_view impression = {});
    // A report the service will not take: one warning ("The analytics service refused a
    // report: ..."), then ReportError with `reason` for the caller to catch.
    [[noreturn]] void Refuse(const std::string& reason);

    // Records of that event name taken since the sink was made (written, or dropped because
    // the file failed: the game made them either way).
    [[nodiscard]] int Count(std::string_view event) const;
    // Every event name taken so far with its count.
    [[nodiscard]] const std::map<std::string, int, std::less<>>& counts() const { return counts_; }
    // The last records taken, oldest first, as their JSON lines (at most kRecentLines).
    [[nodiscard]] const std::deque<std::string>& recent() const { return recent_; }
    // The same records as they were given, each with its number (from 0, in the order taken).
    struct Record {
        int64_t number = 0;
        std::string event;
        ReportParams params;
    };
    [[nodiscard]] const std::deque<Record>& recentRecords() const { return recent_records_; }
    // Records taken since the sink was made, of every event.
    [[nodiscard]] int64_t taken() const { return taken_; }
    [[nodiscard]] const std::string& name() const { return options_.name; }
    [[nodiscard]] const std::string& path() const { return options_.path; }
    // The file failed; records are being dropped.
    [[nodiscard]] bool failed() const { return failed_; }

    static constexpr size_t kRecentLines = 256;

private:
    bool Open();
    void Rotate();
    void Fail(const std::string& reason);

    ReportSinkOptions options_;
    Log* log_ = nullptr;
    std::function<int64_t()> utc_now_;
    std::FILE* file_ = nullptr;
    int64_t size_ = 0;  // bytes in the current file
    int64_t seq_ = 0;   // records taken so far
    bool failed_ = false;
    std::map<std::string, int, std::less<>> counts_;
    std::deque<std::string> recent_;
    std::deque<Record> recent_records_;
    int64_t taken_ = 0;
};

// "2026-12-24T09:38:42Z" for a time in seconds since the Unix epoch.
[[nodiscard]] std::string FormatUtcTimestamp(int64_t utc_seconds);

}  // namespace cb
