#pragma once
// The remote-configuration service: one HTTP GET (libcurl) of a flat JSON object of switches and
// numbers, with the last good body kept in a cache file and bundled defaults behind that.
//
// Threading: the client is driven from the main loop. `Fetch` runs the transfer on its own
// thread; every completion (and every log line) is queued and delivered by `Poll`, so handlers
// always run inside a frame on the main thread, never on a transfer thread.
//
// Outcome of a fetch: HTTP 200 with a JSON object -> cached, origin 2. Anything else (no
// address, connection refused, timeout, another status, a body that is not a JSON object, a
// body over 1 MiB) -> a warning, then the cache if it holds an object (origin 1), else the
// bundled defaults (origin 0; no keys if those are malformed too).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/log.h"

namespace cb {

// One value of a response. JSON numbers are kept as double. Null, arrays and nested objects are
// kept as monostate: the key is present but no typed read accepts it.
struct RemoteConfigValue {
    std::variant<std::monostate, bool, double, std::string> data;
};

// Why a fetch fell back to the cache or the defaults. The warning line says it in words (with
// libcurl's own text for transport errors, which varies between libcurl versions); code that
// must tell the cases apart reads this.
enum class RemoteConfigFailure : uint8_t {
    None,         // the server's answer was used
    NoAddress,    // no server address, or one that cannot be used
    Unreachable,  // nobody took the connection (refused, host not found)
    Timeout,      // no whole answer before the timeout
    Transfer,     // the answer broke off or is not HTTP(S) (also a redirect elsewhere)
    Status,       // an HTTP status other than 200
    NotJson,      // the body is not valid JSON
    NotObject,    // valid JSON, but not an object
    TooLarge,     // the body is over 1 MiB
    Unavailable,  // no transfer could start (curl missing, no thread, abandoned)
};

// One completed fetch. Transient: copy what you need inside the handler.
class RemoteConfigResponse {
public:
    enum Origin : int { kDefaults = 0, kCached = 1, kServer = 2 };

    int requestOrigin = kDefaults;
    RemoteConfigFailure failure = RemoteConfigFailure::None;  // None when origin is kServer

    // A JSON number as float; missing, another type or outside float's range -> `fallback`.
    [[nodiscard]] float GetFloat(std::string_view key, float fallback) const;
    // true/false only: a number or a string is the wrong type -> `fallback`.
    [[nodiscard]] bool GetBool(std::string_view key, bool fallback) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view fallback) const;
    [[nodiscard]] bool Has(std::string_view key) const;
    [[nodiscard]] size_t KeyCount() const { return values_.size(); }

    // Builds a response from JSON object text (how the client makes them; also lets game tests
    // hand a behaviour a response without a server). Text that is not a JSON object gives a
    // response with no keys.
    static RemoteConfigResponse FromJsonText(int origin, std::string_view text);
    void Set(std::string key, RemoteConfigValue value) {
        values_[std::move(key)] = std::move(value);
    }

private:
    const RemoteConfigValue* Find(std::string_view key) const;

    std::map<std::string, RemoteConfigValue, std::less<>> values_;
};

struct RemoteConfigOptions {
    std::string url;                  // http or https; empty: no server, every fetch fails at once
    std::string cacheFile;            // last good server body; empty: no cache
    bool cacheReadOnly = false;       // read the cache, never write it (a run that saves nothing)
    std::string bundledDefaultsJson;  // JSON object text served as origin 0
    long timeoutMs = 2000;            // whole transfer, connect included; <= 0 means 2000
};

class RemoteConfigClient {
public:
    // `log` may be null; when set it must outlive the client.
    RemoteConfigClient(RemoteConfigOptions opts, Log* log);
    // Aborts any transfer in flight (within a few tens of milliseconds) and joins its thread.
    // Completions still queued are dropped.
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    // Initialises the service layer (curl, once per process). `done` is called from a later
    // Poll; it reports failure only when curl cannot be initialised, and fetches still work
    // then (they fail over to the cache and the defaults).
    void Initialize(std::function<void(bool ok, const std::string& error)> done);
    // Called from Poll with each completed fetch. Completions with no handler set are dropped.
    void SetFetchHandler(std::function<void(const RemoteConfigResponse&)> handler);
    // Starts one GET on a transfer thread; several may be in flight.
    void Fetch();
    // Delivers the completions queued so far, in order, on the calling thread. Completions
    // queued by the handlers themselves wait for the next Poll.
    void Poll();
    // A transfer is in flight or a completion waits for Poll.
    [[nodiscard]] bool Busy() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace cb
