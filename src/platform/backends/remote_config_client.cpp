/*
 * Fetches a JSON object of settings and delivers it to a handler, falling back to a cache file and
 * then to bundled defaults. Fetch starts a transfer; its callback parses the body, updates the
 * cache or picks the fallback, and queues a Completion under a mutex. Poll takes the queue on the
 * main thread, writes the log lines and calls the handlers. Problems found before a transfer
 * starts go through the same queue, so a caller sees one path for all outcomes. The options and
 * defaults are set in the constructor and then read without a lock.
 */
#include "platform/backends/remote_config_client.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/backends/http_transport.h"
#include "platform/core/error.h"
#include "platform/device/files.h"

namespace cb {
namespace {

// The same limit as for a download, so a body that was accepted and cached can be read back.
constexpr size_t kMaxBodyBytes = kHttpMaxBodyBytes;
constexpr long kDefaultTimeoutMs = 2000;

enum class ParseStatus { kObject, kNotJson, kNotObject };

// Adds the keys to `out` only if the whole text parses as an object; otherwise `out` is left as it
// was. For {"a": 1, "b": null}, "a" holds the double 1.0 and "b" is present without a usable
// value.
ParseStatus ParseObject(std::string_view text, RemoteConfigResponse& out) {
    const nlohmann::json doc =
        nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return ParseStatus::kNotJson;
    if (!doc.is_object()) return ParseStatus::kNotObject;
    for (const auto& [key, v] : doc.items()) {
        RemoteConfigValue value;
        if (v.is_boolean()) {
            value.data = v.get<bool>();
        } else if (v.is_number()) {
            // Integers become doubles too, so whole numbers beyond 2^53 may lose their last
            // digits.
            value.data = v.get<double>();
        } else if (v.is_string()) {
            value.data = v.get<std::string>();
        }
        out.Set(key, std::move(value));
    }
    return ParseStatus::kObject;
}

enum class ReadStatus { kOk, kMissing, kUnreadable, kTooLarge };

// The cache is read only as a regular file of its own: a link in its place is not followed.
ReadStatus ReadSmallFile(const std::string& path, std::string& out, std::string& why) {
    // The status is read from the wording of `why`. If ReadWholeFile's "not found" text changed, a
    // cache that does not exist yet would be logged as unusable.
    if (ReadWholeFile(path, kMaxBodyBytes, out, why)) return ReadStatus::kOk;
    if (why == "not found") return ReadStatus::kMissing;
    if (why.starts_with("is larger")) return ReadStatus::kTooLarge;
    return ReadStatus::kUnreadable;
}

// One queued event for Poll. `ok`, `error` and `initDone` matter for kInitialized, `response` for
// kFetched.
struct Completion {
    enum class Kind { kInitialized, kFetched };
    Kind kind = Kind::kFetched;
    bool ok = true;
    std::string error;
    std::function<void(bool, const std::string&)> initDone;
    RemoteConfigResponse response;
    std::vector<std::string> warnings;  // logged by Poll: the log belongs to the main thread
    std::vector<std::string> notes;     // info lines, the same way
};

}  // namespace

// ---- RemoteConfigResponse ----------------------------------------------------------------

const RemoteConfigValue* RemoteConfigResponse::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

float RemoteConfigResponse::GetFloat(std::string_view key, float fallback) const {
    const RemoteConfigValue* v = Find(key);
    const double* d = v ? std::get_if<double>(&v->data) : nullptr;
    // Written as a negated <= so that NaN also gives the fallback. A value such as 1e39 is a valid
    // double but exceeds float's range of about 3.4e38, and casting it would be undefined.
    if (!d || !(std::fabs(*d) <= std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(*d);
}

bool RemoteConfigResponse::GetBool(std::string_view key, bool fallback) const {
    const RemoteConfigValue* v = Find(key);
    const bool* b = v ? std::get_if<bool>(&v->data) : nullptr;
    return b ? *b : fallback;
}

std::string RemoteConfigResponse::GetString(std::string_view key, std::string_view fallback) const {
    const RemoteConfigValue* v = Find(key);
    const std::string* s = v ? std::get_if<std::string>(&v->data) : nullptr;
    return s ? *s : std::string(fallback);
}

bool RemoteConfigResponse::Has(std::string_view key) const { return Find(key) != nullptr; }

RemoteConfigResponse RemoteConfigResponse::FromJsonText(int origin, std::string_view text) {
    RemoteConfigResponse response;
    if (ParseObject(text, response) != ParseStatus::kObject) response = RemoteConfigResponse();
    // Set last, because the reset above would wipe it.
    response.requestOrigin = origin;
    return response;
}

// ---- RemoteConfigClient ------------------------------------------------------------------

struct RemoteConfigClient::State {
    // Fixed after construction; transfer threads read them without a lock.
    RemoteConfigOptions opts;
    std::string loggableUrl;
    RemoteConfigResponse defaults;

    // Main thread only.
    Log* log = nullptr;
    std::function<void(const RemoteConfigResponse&)> handler;
    // Destroyed first (the client's destructor): its transfers call back into this state.
    std::unique_ptr<HttpTransport> transport = std::make_unique<HttpTransport>();

    mutable std::mutex mutex;
    std::vector<Completion> queue;  // guarded
    // Transfers started whose completion is not yet queued; Busy reads it together with the queue.
    int inFlight = 0;               // guarded

    // For completions that belong to no running transfer: `inFlight` stays as it is, unlike in
    // TransferDone.
    void Push(Completion c) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(c));
    }

    // A failed fetch: the cache if it holds an object, else the bundled defaults.
    Completion FailOver(RemoteConfigFailure kind, std::string warning) const {
        // Runs on a transfer thread or the main thread, so it reads only the fixed fields and
        // leaves its log lines in the completion. `kind` is kept even when the cache serves, so
        // the handler can still tell why the server's answer was not used.
        Completion c;
        c.warnings.push_back(std::move(warning));
        if (!opts.cacheFile.empty()) {
            std::string body;
            std::string why;
            const ReadStatus read = ReadSmallFile(opts.cacheFile, body, why);
            if (read == ReadStatus::kOk) {
                RemoteConfigResponse cached;
                if (ParseObject(body, cached) == ParseStatus::kObject) {
                    cached.requestOrigin = RemoteConfigResponse::kCached;
                    cached.failure = kind;
                    c.response = std::move(cached);
                    return c;
                }
            }
            // A missing file is normal before the first good fetch and gets no warning. A file
            // that was read but holds no JSON object is reported without a reason in brackets.
            if (read != ReadStatus::kMissing) {
                c.warnings.push_back(Concat("Remote configuration cache \"", opts.cacheFile,
                                            "\" is not usable",
                                            read == ReadStatus::kOk ? std::string() : " (" + why + ")",
                                            "; using bundled defaults."));
            }
        }
        c.response = defaults;
        c.response.failure = kind;
        return c;
    }

    Completion FinishFetch(const HttpResult& http) const {
        const std::string failed =
            Concat("Remote configuration fetch from ", loggableUrl, " failed: ");
        if (!http.failure.empty()) return FailOver(http.kind, Concat(failed, http.failure, "."));
        RemoteConfigResponse fresh;
        switch (ParseObject(http.body, fresh)) {
            case ParseStatus::kNotJson:
                return FailOver(RemoteConfigFailure::NotJson,
                                failed + "the body is not valid JSON.");
            case ParseStatus::kNotObject:
                return FailOver(RemoteConfigFailure::NotObject,
                                failed + "the body is not a JSON object.");
            case ParseStatus::kObject:
                break;
        }
        Completion c;
        fresh.requestOrigin = RemoteConfigResponse::kServer;
        c.response = std::move(fresh);
        // Reached only after the body parsed as an object, so a bad answer never replaces the last
        // good one. The raw body is stored, and a failed write costs a warning while the fresh
        // values are still delivered.
        if (!opts.cacheFile.empty() && !opts.cacheReadOnly) {
            std::string error;
            if (!WriteFileAtomically(opts.cacheFile, http.body, error)) {
                c.warnings.push_back(Concat("Remote configuration cache \"", opts.cacheFile,
                                            "\" could not be written: ", error, "."));
            }
        }
        return c;
    }

    // Called once per started transfer, on its thread or from the main loop.
    void TransferDone(const HttpResult& http) {
        // Parsing and file access happen before the lock is taken, so Poll and Busy do not wait
        // for the disk.
        Completion c = FinishFetch(http);
        std::lock_guard lock(mutex);
        // Queued and counted down under one lock, so Busy cannot see a moment with neither a
        // transfer nor its completion.
        queue.push_back(std::move(c));
        --inFlight;
    }
};

RemoteConfigClient::RemoteConfigClient(RemoteConfigOptions opts, Log* log)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.opts = std::move(opts);
    s.log = log;
    if (s.opts.timeoutMs <= 0) s.opts.timeoutMs = kDefaultTimeoutMs;
    s.loggableUrl = HttpLoggableUrl(s.opts.url);
    s.defaults.requestOrigin = RemoteConfigResponse::kDefaults;
    // Empty text is allowed and gives no keys and no warning.
    if (!s.opts.bundledDefaultsJson.empty() &&
        ParseObject(s.opts.bundledDefaultsJson, s.defaults) != ParseStatus::kObject) {
        s.defaults = RemoteConfigResponse();
        if (log)
            log->Warning(
                "Bundled remote configuration defaults are not a JSON object; they hold no keys.");
    }
}

RemoteConfigClient::~RemoteConfigClient() {
    // Members are destroyed in reverse order, which would take the mutex and queue before the
    // transport. Resetting the transport first joins its threads while TransferDone can still use
    // both.
    state_->transport.reset();
}

void RemoteConfigClient::Initialize(std::function<void(bool ok, const std::string& error)> done) {
    Completion c;
    c.kind = Completion::Kind::kInitialized;
    c.initDone = std::move(done);
    // A failure here is just reported through `done`; Fetch makes its own check.
    if (std::string why = HttpTransport::Initialize(); !why.empty()) {
        c.ok = false;
        c.error = std::move(why);
    }
    state_->Push(std::move(c));
}

void RemoteConfigClient::SetFetchHandler(std::function<void(const RemoteConfigResponse&)> handler) {
    state_->handler = std::move(handler);
}

void RemoteConfigClient::Fetch() {
    State& s = *state_;
    if (s.opts.url.empty()) {
        // A build without a server (the shipped settings) is no fault: say so at info level.
        Completion c = s.FailOver(RemoteConfigFailure::NoAddress, "");
        // Drops the empty warning passed in just above. FailOver puts it first, so a warning about
        // an unusable cache behind it survives.
        c.warnings.erase(c.warnings.begin());
        c.notes.push_back(
            "Remote configuration: no server address is configured; using the cached or "
            "bundled values.");
        s.Push(std::move(c));
        return;
    }
    if (!HttpTransport::Initialize().empty()) {
        s.Push(s.FailOver(RemoteConfigFailure::Unavailable,
                          "Remote configuration fetch failed: curl is not available."));
        return;
    }
    {
        // Counted before Start, because the transfer may finish before Start returns. The lock
        // must be released by then, since TransferDone takes the same mutex.
        std::lock_guard lock(s.mutex);
        ++s.inFlight;
    }
    if (!s.transport->Start(s.opts.url, s.opts.timeoutMs,
                            [&s](HttpResult http) { s.TransferDone(http); })) {
        {
            // Start returned false, so TransferDone will not run and the count is taken back here.
            std::lock_guard lock(s.mutex);
            --s.inFlight;
        }
        s.Push(s.FailOver(RemoteConfigFailure::Unavailable,
                          "Remote configuration fetch failed: no thread for the transfer."));
    }
}

void RemoteConfigClient::Poll() {
    State& s = *state_;
    std::vector<Completion> ready;
    {
        // Taking the whole queue at once lets handlers call Fetch or Initialize without meeting a
        // held lock.
        std::lock_guard lock(s.mutex);
        ready.swap(s.queue);
    }
    s.transport->Reap();
    for (Completion& c : ready) {
        if (s.log) {
            for (const std::string& n : c.notes) s.log->Info(n);
            for (const std::string& w : c.warnings) s.log->Warning(w);
        }
        if (c.kind == Completion::Kind::kInitialized) {
            if (c.initDone) c.initDone(c.ok, c.error);
        } else if (s.handler) {
            // A copy: the handler may replace itself.
            auto handler = s.handler;
            // The handler is looked up again for each completion, so one that replaces itself
            // takes effect from the next completion in this same loop.
            handler(c.response);
        }
    }
}

// An Initialize call alone makes this true until Poll. Completions Poll has already taken no
// longer count, so a handler may see false while later ones are still to be delivered.
bool RemoteConfigClient::Busy() const {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight > 0 || !state_->queue.empty();
}

}  // namespace cb
