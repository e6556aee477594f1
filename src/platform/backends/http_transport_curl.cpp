/*
 * Runs every GET on a thread of its own and hands the outcome to the caller's callback on that
 * thread. Start launches the thread, and HttpGet drives the transfer in short steps, gathering the
 * body through WriteBody and turning errors into a text and a kind. Once the callback has
 * returned, the thread puts its id on a locked list, and Reap joins the threads named there. The
 * destructor raises a shared stop flag, which transfers check between steps, and joins whatever
 * threads are left.
 */
#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/backends/http_transport.h"

// The desktop's transport: libcurl, one thread a transfer.

namespace cb {
namespace {

// How often a waiting transfer looks at the stop flag, which bounds how long the destructor
// waits for a transfer it aborts.
constexpr int kStopCheckMs = 20;
// A longer chain of redirects ends in a curl error that KindOf reports as Transfer.
constexpr long kMaxRedirects = 3;

// The constructor, Initialize and Start all come through here. The first call does the setup and
// later ones get its stored code, so a failed setup is not tried again.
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
    // The subtraction cannot wrap, because the body never grows past the limit. With 1,048,000
    // bytes held, 576 more fit: a piece of 600 is refused whole, and `overflow` lets HttpGet tell
    // this from other write errors.
    if (bytes > kHttpMaxBodyBytes - sink->body.size()) {
        sink->overflow = true;
        return 0;  // makes curl stop with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}


// Codes not listed, such as a redirect to a scheme other than http or https, count as Transfer. An
// oversized body does not get here, because HttpGet tests for it first.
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
    // The total includes the connect phase, so the equal connect limit above adds no extra time.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Refuses a body whose declared length is over the limit; WriteBody covers answers that
    // declare none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpMaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "cellbreak");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    // curl parses the address when the transfer starts, so a malformed one passes here and comes
    // back as CURLE_URL_MALFORMAT, which KindOf also maps to NoAddress.
    if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK) {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        result.failure = "the address is not usable";
        result.kind = RemoteConfigFailure::NoAddress;
        return result;
    }
    curl_multi_add_handle(multi, easy);

    bool finished = false;
    // Stays in place if curl delivers no DONE message, so a transfer without a result counts as
    // failed.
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
        // Tested after the perform step, so a transfer that has just finished keeps its real
        // result even when `stop` is set.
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
        // After redirects this is the last answer's status. Anything but 200 fails, 204 included,
        // and its body is not passed on.
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 200) {
            result.body = std::move(sink.body);
        } else {
            result.failure = "HTTP status " + std::to_string(status);
            result.kind = RemoteConfigFailure::Status;
        }
    }
    // The easy handle has to leave the multi handle before either is cleaned up.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace

// Only scheme, host, port and path: the user part and the query may carry credentials or
// tokens, and log lines end up in bug reports.
std::string HttpLoggableUrl(const std::string& url) {
    std::string out = "(an address that cannot be parsed)";
    CURLU* u = curl_url();
    if (!u) return out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        auto part = [u](CURLUPart which) {
            char* text = nullptr;
            std::string s;
            // A part the address lacks gives an empty string. With flags of 0 curl adds no default
            // port, so a port appears only if the address spells it out.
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

struct HttpTransport::State {
    std::atomic<bool> stop{false};
    std::map<int, std::thread> threads;  // main thread only
    int nextId = 0;
    std::mutex mutex;
    std::vector<int> ended;  // guarded: threads that may be joined
};

HttpTransport::HttpTransport() : state_(std::make_unique<State>()) { GlobalInit(); }

HttpTransport::~HttpTransport() {
    // The flag must be up before the first join, or that join would wait for the whole transfer.
    // The threads hold a reference to State, so they must end before it is freed.
    state_->stop.store(true);
    for (auto& [id, thread] : state_->threads) thread.join();
}

std::string HttpTransport::Initialize() {
    if (const CURLcode code = GlobalInit(); code != CURLE_OK)
        return std::string("curl could not be initialised: ") + curl_easy_strerror(code);
    CURL* probe = curl_easy_init();
    if (probe == nullptr) return "curl could not create a transfer handle";
    curl_easy_cleanup(probe);
    return {};
}

bool HttpTransport::Start(const std::string& url, long timeoutMs,
                          std::function<void(HttpResult)> done) {
    if (GlobalInit() != CURLE_OK) return false;
    State& s = *state_;
    const int id = s.nextId++;
    try {
        // `done` runs before the id is listed, so a listed id means the callback has returned.
        s.threads.emplace(id, std::thread([&s, id, url, timeoutMs, done = std::move(done)] {
            done(HttpGet(url, timeoutMs, s.stop));
            std::lock_guard lock(s.mutex);
            s.ended.push_back(id);
        }));
    } catch (const std::system_error&) {
        // No thread exists and the map has no entry, so `done` will not run and the caller must
        // deal with the failure.
        return false;
    }
    return true;
}

void HttpTransport::Reap() {
    State& s = *state_;
    std::vector<int> ended;
    {
        // The lock covers just the swap; joining outside it lets other threads list their ids
        // meanwhile.
        std::lock_guard lock(s.mutex);
        ended.swap(s.ended);
    }
    for (int id : ended) {
        if (auto it = s.threads.find(id); it != s.threads.end()) {
            it->second.join();
            s.threads.erase(it);
        }
    }
}

}  // namespace cb
