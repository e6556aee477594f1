#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdio>

#include <memory>
#include <string>

#include "platform/backends/http_transport.h"

// The browser's transport: the page's fetch (emscripten_fetch), which calls back between two
// frames on the main thread. The page's origin rules apply: a server on another origin must
// allow it (CORS), and the browser follows redirects itself.

namespace cb {

namespace {

struct Transfer {
    std::function<void(HttpResult)> done;
    std::shared_ptr<bool> alive;  // false once the transport is gone: nobody to tell
    double started = 0;           // emscripten_get_now() milliseconds
    long timeoutMs = 0;
};

void Finish(emscripten_fetch_t* fetch, HttpResult result) {
    std::unique_ptr<Transfer> t(static_cast<Transfer*>(fetch->userData));
    emscripten_fetch_close(fetch);
    if (t && *t->alive && t->done) t->done(std::move(result));
}

void Succeeded(emscripten_fetch_t* fetch) {
    HttpResult r;
    if (fetch->status != 200) {
        r.failure = "HTTP status " + std::to_string(fetch->status);
        r.kind = RemoteConfigFailure::Status;
    } else if (fetch->numBytes > kHttpMaxBodyBytes) {
        r.failure = "the body is larger than 1 MiB";
        r.kind = RemoteConfigFailure::TooLarge;
    } else {
        r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    Finish(fetch, std::move(r));
}

void Failed(emscripten_fetch_t* fetch) {
    HttpResult r;
    if (fetch->status != 0) {
        r.failure = "HTTP status " + std::to_string(fetch->status);
        r.kind = RemoteConfigFailure::Status;
    } else if (const auto* t = static_cast<const Transfer*>(fetch->userData);
               t && t->timeoutMs > 0 && emscripten_get_now() - t->started >= t->timeoutMs - 1) {
        // The browser ends a request past its timeout as an error with no status.
        r.failure = "timed out";
        r.kind = RemoteConfigFailure::Timeout;
    } else {
        // The page learns no more than this of a refused connection, an unknown host or a
        // server that does not allow this page's origin.
        r.failure = "the browser could not reach the server";
        r.kind = RemoteConfigFailure::Unreachable;
    }
    Finish(fetch, std::move(r));
}

}  // namespace

std::string HttpLoggableUrl(const std::string& url) {
    // scheme://host[:port]/path: what follows '?' or '#' and a user part before '@' stay out.
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return "(an address that cannot be parsed)";
    std::string rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    if (authority.empty()) return "(an address that cannot be parsed)";
    return url.substr(0, scheme) + "://" + authority +
           (slash == std::string::npos ? std::string() : rest.substr(slash));
}

struct HttpTransport::State {
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

HttpTransport::HttpTransport() : state_(std::make_unique<State>()) {}

HttpTransport::~HttpTransport() { *state_->alive = false; }

std::string HttpTransport::Initialize() { return {}; }

bool HttpTransport::Start(const std::string& url, long timeoutMs,
                          std::function<void(HttpResult)> done) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        // Only the two schemes the desktop allows, checked before the browser sees the address.
        HttpResult r;
        r.failure = "the address is not usable";
        r.kind = RemoteConfigFailure::NoAddress;
        if (done) done(std::move(r));
        return true;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(timeoutMs > 0 ? timeoutMs : 0);
    attr.onsuccess = &Succeeded;
    attr.onerror = &Failed;
    attr.userData = new Transfer{std::move(done), state_->alive, emscripten_get_now(), timeoutMs};
    if (emscripten_fetch(&attr, url.c_str()) == nullptr) {
        delete static_cast<Transfer*>(attr.userData);
        return false;
    }
    return true;
}

void HttpTransport::Reap() {}

}  // namespace cb
