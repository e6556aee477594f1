#pragma once
// The remote configuration's transport: HTTP GETs whose outcome comes back through a callback.
// On the desktop libcurl runs each transfer on a thread of its own; in the browser the page's
// fetch runs it and the callback comes between two frames. Internal to the backends.

#include <functional>
#include <memory>
#include <string>

#include "platform/backends/remote_config_client.h"

namespace cb {

struct HttpResult {
    std::string body;
    std::string failure;  // empty: HTTP 200 and `body` is the whole body
    RemoteConfigFailure kind = RemoteConfigFailure::None;
};

// A configuration of a few dozen switches is a few kilobytes; anything near this is not one.
inline constexpr size_t kHttpMaxBodyBytes = size_t{1} << 20;

// Only scheme, host, port and path: the user part and the query may carry credentials or
// tokens, and log lines end up in bug reports.
std::string HttpLoggableUrl(const std::string& url);

class HttpTransport {
public:
    HttpTransport();
    // Abandons the transfers in flight (their callbacks are not called) and waits for any
    // thread they ran on.
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Once per process: empty when transfers can run, else why not.
    static std::string Initialize();
    // Starts one GET (redirects followed, at most kHttpMaxBodyBytes, `timeoutMs` in all).
    // `done` is called once, from a transfer thread or the main loop, unless the transport
    // is destroyed first. Returns false (and never calls `done`) when no transfer could start.
    bool Start(const std::string& url, long timeoutMs, std::function<void(HttpResult)> done);
    // Releases what finished transfers hold (the desktop's threads). Main thread.
    void Reap();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace cb
