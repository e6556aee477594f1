#include "platform/backends/remote_config_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "platform/device/files.h"

namespace cb {
namespace {

// A configuration of a few dozen switches is a few kilobytes; anything near this is not one.
constexpr size_t kMaxBodyBytes = size_t{1} << 20;
// How often a waiting transfer looks at the stop flag, which bounds how long the destructor
// waits for a transfer it aborts.
constexpr int kStopCheckMs = 20;
constexpr long kDefaultTimeoutMs = 2000;
constexpr long kMaxRedirects = 3;

enum class ParseStatus { kObject, kNotJson, kNotObject };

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
            value.data = v.get<double>();
        } else if (v.is_string()) {
            value.data = v.get<std::string>();
        }
        out.Set(key, std::move(value));
    }
    return ParseStatus::kObject;
}

// Only scheme, host, port and path: the user part and the query may carry credentials or
// tokens, and log lines end up in bug reports.
std::string LoggableUrl(const std::string& url) {
    std::string out = "(an address that cannot be parsed)";
    CURLU* u = curl_url();
    if (!u) return out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        auto part = [u](CURLUPart which) {
            char* text = nullptr;
            std::string s;
            if (curl_url_get(u, which, &text, 0) == CURLUE_OK && text) s = text;
            curl_free(text);
            return s;
        };
        out = part(CURLUPART_SCHEME) + "://" + part(CURLUPART_HOST);
        if (std::string port = part(CURLUPART_PORT); !port.empty()) out += ":" + port;
        out += part(CURLUPART_PATH);
    }
    curl_url_cleanup(u);
    return out;
}

CURLcode GlobalInit() {
    static std::once_flag once;
    static CURLcode code = CURLE_FAILED_INIT;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return code;
}

struct BodySink {
    std::string body;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    if (bytes > kMaxBodyBytes - sink->body.size()) {
        sink->overflow = true;
        return 0;  // makes curl stop with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

struct HttpResult {
    std::string body;
    std::string failure;  // empty: HTTP 200 and `body` is the whole body
    RemoteConfigFailure kind = RemoteConfigFailure::None;
};

RemoteConfigFailure KindOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return RemoteConfigFailure::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return RemoteConfigFailure::Timeout;
        case CURLE_URL_MALFORMAT:
            return RemoteConfigFailure::NoAddress;
        default:
            return RemoteConfigFailure::Transfer;
    }
}

// One GET through a private multi handle, so the wait can be cut short by `stop`.
HttpResult HttpGet(const std::string& url, long timeoutMs, const std::atomic<bool>& stop) {
    HttpResult result;
    CURL* easy = curl_easy_init();
    CURLM* multi = easy ? curl_multi_init() : nullptr;
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        result.failure = "curl could not start a transfer";
        result.kind = RemoteConfigFailure::Unavailable;
        return result;
    }
    BodySink sink;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // signals are not thread-safe
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "cellbreak");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK) {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        result.failure = "the address is not usable";
        result.kind = RemoteConfigFailure::NoAddress;
        return result;
    }
    curl_multi_add_handle(multi, easy);

    bool finished = false;
    CURLcode code = CURLE_GOT_NOTHING;
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) code = msg->data.result;
            }
            finished = true;
            break;
        }
        if (stop.load()) break;
        if (curl_multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr) != CURLM_OK) break;
    }

    if (!finished) {
        result.failure = stop.load() ? "the transfer was abandoned" : "curl transfer error";
        result.kind =
            stop.load() ? RemoteConfigFailure::Unavailable : RemoteConfigFailure::Transfer;
    } else if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        result.failure = "the body is larger than 1 MiB";
        result.kind = RemoteConfigFailure::TooLarge;
    } else if (code != CURLE_OK) {
        // curl's own error buffer can quote the address; the code's text cannot.
        result.failure = curl_easy_strerror(code);
        result.kind = KindOf(code);
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 200) {
            result.body = std::move(sink.body);
        } else {
            result.failure = "HTTP status " + std::to_string(status);
            result.kind = RemoteConfigFailure::Status;
        }
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return result;
}

enum class ReadStatus { kOk, kMissing, kUnreadable, kTooLarge };

// The cache is read only as a regular file of its own: a link in its place is not followed.
ReadStatus ReadSmallFile(const std::string& path, std::string& out, std::string& why) {
    if (ReadWholeFile(path, kMaxBodyBytes, out, why)) return ReadStatus::kOk;
    if (why == "not found") return ReadStatus::kMissing;
    if (why.starts_with("is larger")) return ReadStatus::kTooLarge;
    return ReadStatus::kUnreadable;
}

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
    response.requestOrigin = origin;
    return response;
}

// ---- RemoteConfigClient ------------------------------------------------------------------

struct RemoteConfigClient::State {
    // Fixed after construction; transfer threads read them without a lock.
    RemoteConfigOptions opts;
    std::string loggableUrl;
    RemoteConfigResponse defaults;
    std::atomic<bool> stop{false};

    // Main thread only.
    Log* log = nullptr;
    std::function<void(const RemoteConfigResponse&)> handler;
    std::map<int, std::thread> threads;
    int nextThreadId = 0;

    mutable std::mutex mutex;
    std::vector<Completion> queue;  // guarded
    std::vector<int> ended;         // guarded: transfer threads that may be joined
    int inFlight = 0;               // guarded

    void Push(Completion c) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(c));
    }

    // A failed fetch: the cache if it holds an object, else the bundled defaults.
    Completion FailOver(RemoteConfigFailure kind, std::string warning) const {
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

    Completion RunFetch() const {
        const HttpResult http = HttpGet(opts.url, opts.timeoutMs, stop);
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
        if (!opts.cacheFile.empty()) {
            std::string error;
            if (!WriteFileAtomically(opts.cacheFile, http.body, error)) {
                c.warnings.push_back(Concat("Remote configuration cache \"", opts.cacheFile,
                                            "\" could not be written: ", error, "."));
            }
        }
        return c;
    }

    void TransferMain(int id) {
        Completion c = RunFetch();
        std::lock_guard lock(mutex);
        queue.push_back(std::move(c));
        ended.push_back(id);
        --inFlight;
    }
};

RemoteConfigClient::RemoteConfigClient(RemoteConfigOptions opts, Log* log)
    : state_(std::make_unique<State>()) {
    GlobalInit();
    State& s = *state_;
    s.opts = std::move(opts);
    s.log = log;
    if (s.opts.timeoutMs <= 0) s.opts.timeoutMs = kDefaultTimeoutMs;
    s.loggableUrl = LoggableUrl(s.opts.url);
    s.defaults.requestOrigin = RemoteConfigResponse::kDefaults;
    if (!s.opts.bundledDefaultsJson.empty() &&
        ParseObject(s.opts.bundledDefaultsJson, s.defaults) != ParseStatus::kObject) {
        s.defaults = RemoteConfigResponse();
        if (log)
            log->Warning(
                "Bundled remote configuration defaults are not a JSON object; they hold no keys.");
    }
}

RemoteConfigClient::~RemoteConfigClient() {
    state_->stop.store(true);
    for (auto& [id, thread] : state_->threads) thread.join();
}

void RemoteConfigClient::Initialize(std::function<void(bool ok, const std::string& error)> done) {
    Completion c;
    c.kind = Completion::Kind::kInitialized;
    c.initDone = std::move(done);
    if (const CURLcode code = GlobalInit(); code != CURLE_OK) {
        c.ok = false;
        c.error = std::string("curl could not be initialised: ") + curl_easy_strerror(code);
    } else if (CURL* probe = curl_easy_init(); probe == nullptr) {
        c.ok = false;
        c.error = "curl could not create a transfer handle";
    } else {
        curl_easy_cleanup(probe);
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
        c.warnings.erase(c.warnings.begin());
        c.notes.push_back(
            "Remote configuration: no server address is configured; using the cached or "
            "bundled values.");
        s.Push(std::move(c));
        return;
    }
    if (GlobalInit() != CURLE_OK) {
        s.Push(s.FailOver(RemoteConfigFailure::Unavailable,
                          "Remote configuration fetch failed: curl is not available."));
        return;
    }
    const int id = s.nextThreadId++;
    {
        std::lock_guard lock(s.mutex);
        ++s.inFlight;
    }
    try {
        s.threads.emplace(id, std::thread([&s, id] { s.TransferMain(id); }));
    } catch (const std::system_error&) {
        {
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
    std::vector<int> ended;
    {
        std::lock_guard lock(s.mutex);
        ready.swap(s.queue);
        ended.swap(s.ended);
    }
    for (int id : ended) {
        if (auto it = s.threads.find(id); it != s.threads.end()) {
            it->second.join();
            s.threads.erase(it);
        }
    }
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
            handler(c.response);
        }
    }
}

bool RemoteConfigClient::Busy() const {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight > 0 || !state_->queue.empty();
}

}  // namespace cb
