/*
 * Turns each report into one JSON line, keeps it in memory and appends it to a size-bounded file.
 * Append validates first, then updates the counters and recent lists, and only then touches the
 * file, which is opened by the first record that needs it. Errors in Open, Rotate or the write end
 * in Fail, after which only the in-memory side goes on. A null file_ after Open or Rotate tells
 * Append that they failed.
 */
#include "platform/backends/report_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/error.h"
#include "platform/device/files.h"

namespace cb {

// The text is in UTC whatever the machine's time zone: 90061 gives "1970-01-02T01:01:01Z".
std::string FormatUtcTimestamp(int64_t utc_seconds) {
    const std::time_t t = static_cast<std::time_t>(utc_seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

ReportSink::ReportSink(ReportSinkOptions options, Log* log, std::function<int64_t()> utc_now)
    : options_(std::move(options)), log_(log), utc_now_(std::move(utc_now)) {
    if (options_.maxBytes <= 0) options_.maxBytes = 1 << 20;
    if (options_.keptFiles < 1) options_.keptFiles = 1;
    if (!utc_now_)
        utc_now_ = [] {
            using namespace std::chrono;
            return static_cast<int64_t>(
                duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
        };
}

ReportSink::~ReportSink() {
    if (file_) std::fclose(file_);
}

void ReportSink::Fail(const std::string& reason) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    failed_ = true;
    Warn(log_, "The ", options_.name, " report file \"", options_.path,
         "\" cannot be written (", reason, "); its reports are dropped.");
}

bool ReportSink::Open() {
    std::string why;
    const int fd = OpenAppendNoFollow(options_.path, why);
    if (fd >= 0) file_ = ::fdopen(fd, "ab");
    if (!file_) {
        if (fd >= 0) {
            // errno is read before close, which may overwrite it. After a successful fdopen the
            // stream owns the descriptor, so only this path closes it directly.
            why = std::strerror(errno);
            ::close(fd);
        }
        Fail(why);
        return false;
    }
    struct stat st{};
    // A file left by an earlier run counts towards the size bound from its present length.
    size_ = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    return true;
}

void ReportSink::Rotate() {
    std::fclose(file_);
    // Cleared so that Fail does not close the stream a second time if a rename goes wrong.
    file_ = nullptr;
    std::error_code ec;
    // The oldest kept copy is replaced by the one before it, and so on down to ".1".
    for (int n = options_.keptFiles - 1; n >= 1 && !ec; --n) {
        // With keptFiles 3, ".2" moves to ".3", then ".1" to ".2", and below the loop the current
        // file becomes ".1". Counting upwards would overwrite copies not yet moved.
        const std::string older = options_.path + "." + std::to_string(n);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(older, ec)))
            std::filesystem::rename(older, options_.path + "." + std::to_string(n + 1), ec);
        if (ec == std::errc::no_such_file_or_directory) ec.clear();
    }
    if (!ec) std::filesystem::rename(options_.path, options_.path + ".1", ec);
    if (ec) {
        Fail("it cannot be rotated: " + ec.message());
        return;
    }
    Open();
}

void ReportSink::Append(std::string_view event, const ReportParams& params,
                        std::string_view impression) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // Values are checked before seq_ and the counters change, so a refused report leaves no gap in
    // the numbering. A repeated name keeps its first place and takes the last value.
    for (const ReportParam& p : params) {
        if (const double* d = std::get_if<double>(&p.value); d && !std::isfinite(*d))
            Refuse(Concat("the parameter \"", p.name, "\" of \"", event,
                          "\" is not a finite number"));
        std::visit([&](const auto& v) { fields[p.name] = v; }, p.value);
    }
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["time"] = FormatUtcTimestamp(utc_now_());
    record["session"] = options_.session;
    record["seq"] = ++seq_;
    record["event"] = std::string(event);
    if (!impression.empty()) record["impression"] = std::string(impression);
    record["params"] = std::move(fields);
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    if (auto it = counts_.find(event); it != counts_.end())
        ++it->second;
    else
        counts_.emplace(std::string(event), 1);
    recent_.push_back(line);
    if (recent_.size() > kRecentLines) recent_.pop_front();
    recent_records_.push_back({taken_++, std::string(event), params});
    if (recent_records_.size() > kRecentLines) recent_records_.pop_front();

    if (options_.path.empty() || failed_) return;
    if (!file_ && !Open()) return;
    line += '\n';
    const auto bytes = static_cast<int64_t>(line.size());
    // With a bound of 1000 and 900 bytes written, a line of 100 still fits and one of 101 rotates.
    // An empty file takes a line of any length.
    if (size_ > 0 && size_ + bytes > options_.maxBytes) {
        Rotate();
        if (!file_) return;
    }
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        Fail(std::strerror(errno));
        return;
    }
    size_ += bytes;
}

void ReportSink::Refuse(const std::string& reason) {
    Warn(log_, "The ", options_.name, " service refused a report: ", reason, ".");
    throw ReportError(reason);
}

int ReportSink::Count(std::string_view event) const {
    auto it = counts_.find(event);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace cb
