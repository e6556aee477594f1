/*
 * Runs a remote configuration client against scripted local HTTP servers and checks which source
 * answered: server, cache file or bundled defaults. A fixture gives each test its own folder, log
 * and record of deliveries. Most tests build options, fetch once through a new client, poll until
 * it is idle, then inspect the response, the warnings and the cache file. A handler that notes its
 * thread and whether a poll was running shows that results arrive only from Poll on the calling
 * thread. The last two tests need no server and check typed reads on parsed text.
 */
#include "platform/backends/remote_config_client.h"

#include "support/canned_http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testsupport::CannedHttpServer;
using testsupport::Http;
using testsupport::RefusingPort;

// Each source holds a different policemin (90 from the server, 45 cached, 120 bundled), so one
// read of that key tells which source a response came from. Keep the three values distinct.
constexpr const char* kServerBody =
    R"({"policemin": 90, "IsOtherAds": false, "IsShowAllAds": true, "GamePlayAdTime": 30.5})";
constexpr const char* kCachedBody = R"({"policemin": 45, "IsOtherAds": true})";
constexpr const char* kDefaultsJson = R"({"policemin": 120, "IsShowAllAds": true})";

// A response together with the circumstances of its handler call, copied at that moment so they
// can be checked after the client is gone.
struct Delivered {
    RemoteConfigResponse response;
    std::thread::id thread;
    bool insidePoll = false;
};

// GoogleTest builds a new fixture for each test, so the log and deliveries start empty. Within one
// test they accumulate: FetchOnce clears the deliveries but not the log, so tests that loop and
// count warnings call log_.Clear() themselves.
class RemoteConfigClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep parallel runs from sharing a folder.
        dir_ = fs::temp_directory_path() /
               ("cb-remote-config-" + std::to_string(::getpid()) + "-" + info->name());
        // A crashed earlier run may have had the same process id; its leftover cache would change
        // which source answers.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Nested on purpose: the client makes the folders it needs.
        cacheFile_ = (dir_ / "data" / "cache" / "remote-config.json").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The default timeout of one second stays below the roughly two seconds that RunUntilIdle is
    // willing to poll. A longer timeout can leave the client busy when that loop gives up.
    RemoteConfigOptions Options(std::string url, long timeoutMs = 1000) const {
        RemoteConfigOptions o;
        o.url = std::move(url);
        o.cacheFile = cacheFile_;
        o.bundledDefaultsJson = kDefaultsJson;
        o.timeoutMs = timeoutMs;
        return o;
    }

    // Writes a cache as if an earlier run had left it. The parent folder has to be made here
    // because no client has run yet. The temporary stream closes at the end of its statement, so
    // the bytes are in the file before a client reads it.
    void SeedCache(const std::string& body) {
        fs::create_directories(fs::path(cacheFile_).parent_path());
        std::ofstream(cacheFile_, std::ios::binary) << body;
    }
    // Gives an empty string for a missing file as well as for an empty one, so tests that care
    // about absence check fs::exists instead.
    std::string ReadCache() const {
        std::ifstream in(cacheFile_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The handler captures the fixture, which outlives the clients because they are locals of a
    // test body or of FetchOnce.
    void Attach(RemoteConfigClient& client) {
        client.SetFetchHandler([this](const RemoteConfigResponse& r) {
            delivered_.push_back({r, std::this_thread::get_id(), insidePoll_});
        });
    }
    // The tests call Poll only through here; otherwise insidePoll_ would be false during a
    // legitimate delivery.
    void PollOnce(RemoteConfigClient& client) {
        insidePoll_ = true;
        client.Poll();
        insidePoll_ = false;
    }
    // Polls like the main loop until nothing is pending; bounded by the transfers' own timeouts.
    void RunUntilIdle(RemoteConfigClient& client) {
        // At most 2000 rounds with a sleep of at least 1 ms each, so a client that never becomes
        // idle fails the assertion below instead of hanging the test.
        for (int i = 0; i < 2000 && client.Busy(); ++i) {
            PollOnce(client);
            if (client.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more poll after the client is idle, so a duplicate delivery would show up in the
        // recorded count.
        PollOnce(client);
        // A fatal assertion leaves only this helper; the calling test continues with its own
        // checks.
        ASSERT_FALSE(client.Busy());
    }
    // One fetch through a fresh client; the single response it delivered.
    RemoteConfigResponse FetchOnce(RemoteConfigOptions options) {
        // Allows several fetches in one test, each checked for exactly one delivery.
        delivered_.clear();
        // A new client each time means that anything carried from one fetch to the next went
        // through the cache file, not through memory.
        RemoteConfigClient client(std::move(options), &log_);
        Attach(client);
        client.Fetch();
        RunUntilIdle(client);
        EXPECT_EQ(delivered_.size(), 1u);
        for (const Delivered& d : delivered_) {
            EXPECT_TRUE(d.insidePoll) << "handler ran outside Poll";
            EXPECT_EQ(d.thread, std::this_thread::get_id());
        }
        // If nothing was delivered the expectation above has already failed; the empty response
        // avoids calling front() on an empty vector.
        return delivered_.empty() ? RemoteConfigResponse{} : delivered_.front().response;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const LogLine& l : log_.Lines())
            if (l.level == LogLevel::Warning) out.push_back(l.text);
        return out;
    }

    fs::path dir_;
    std::string cacheFile_;
    Log log_;
    std::vector<Delivered> delivered_;
    bool insidePoll_ = false;
};

TEST_F(RemoteConfigClientTest, ServerObjectIsDeliveredAsServerOriginAndCached) {
    CannedHttpServer server(Http(200, kServerBody));
    const RemoteConfigResponse r = FetchOnce(Options(server.Url()));

    EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kServer);
    EXPECT_EQ(r.failure, RemoteConfigFailure::None);
    // The fallbacks in these reads differ from the expected values, so a missing key cannot pass
    // as a successful read.
    EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 90);
    EXPECT_FLOAT_EQ(r.GetFloat("GamePlayAdTime", 0), 30.5f);
    EXPECT_FALSE(r.GetBool("IsOtherAds", true));
    EXPECT_TRUE(r.GetBool("IsShowAllAds", false));
    EXPECT_FALSE(r.Has("IsExitAds"));  // the server's keys only, not merged with defaults
    EXPECT_TRUE(Warnings().empty());

    ASSERT_EQ(server.Requests().size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(server.Requests()[0].rfind("GET /remote-config.json HTTP/1.1\r\n", 0), 0u);

    EXPECT_EQ(ReadCache(), kServerBody);
    // Only the cache itself: the temporary file was renamed, not left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(cacheFile_).parent_path())) {
        EXPECT_EQ(entry.path().string(), cacheFile_);
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(RemoteConfigClientTest, GoodBodyThenFailureServesTheCachedBody) {
    {
        // The inner scope shuts the good server down before the failing one starts.
        CannedHttpServer good(Http(200, kServerBody));
        ASSERT_EQ(FetchOnce(Options(good.Url())).requestOrigin, RemoteConfigResponse::kServer);
    }
    // The body is a valid JSON object, so only the status can make this fetch fail.
    CannedHttpServer bad(Http(500, "{}"));
    const RemoteConfigResponse r = FetchOnce(Options(bad.Url()));
    EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kCached);
    EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 90);
    EXPECT_FALSE(r.GetBool("IsOtherAds", true));
    EXPECT_EQ(ReadCache(), kServerBody);  // a failure never touches the cache
}

struct FailureCase {
    const char* name;
    std::string response;  // raw bytes; empty: nobody listens
    RemoteConfigFailure kind;
    // Our own words for it in the warning; null where the warning quotes libcurl, whose texts
    // change between versions.
    const char* reason;
    // Makes the test start a server even though the response is empty, which separates silence
    // from a refused connection. It comes last with a default so that other rows can omit it.
    bool hang = false;
};

// Several rows differ in one detail to pin down the kind of failure. The same 15 bytes of cut-off
// JSON give Transfer when Content-Length promised 100, because the transfer itself is short, but
// NotJson when closing the connection marks the end, because the transfer is then complete and
// only parsing fails. A 500 with a good body still counts as Status, and so does a 204.
std::vector<FailureCase> FailureCases() {
    using F = RemoteConfigFailure;
    // Comes to 1,100,011 bytes, above the 1,048,576 of 1 MiB, and is well-formed JSON, so size is
    // the only ground for refusing it. It is sent both with and without an announced length.
    const std::string big = "{\"pad\": \"" + std::string(1100000, 'x') + "\"}";
    return {
        {"connection refused", "", F::Unreachable, nullptr},
        {"status 500", Http(500, kServerBody), F::Status, "HTTP status 500"},
        {"status 404", Http(404, ""), F::Status, "HTTP status 404"},
        {"status 204", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", F::Status,
         "HTTP status 204"},
        {"array body", Http(200, "[1,2]"), F::NotObject, "the body is not a JSON object"},
        {"string body", Http(200, "\"config\""), F::NotObject, "the body is not a JSON object"},
        {"not json", Http(200, "not json"), F::NotJson, "the body is not valid JSON"},
        {"empty body", Http(200, ""), F::NotJson, "the body is not valid JSON"},
        {"truncated body",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"policemin\": 9",
         F::Transfer, nullptr},
        {"json cut short, close-delimited", Http(200, "{\"policemin\": 9", false), F::NotJson,
         "the body is not valid JSON"},
        {"over 1 MiB, announced", Http(200, big), F::TooLarge, "the body is larger than 1 MiB"},
        {"over 1 MiB, close-delimited", Http(200, big, false), F::TooLarge,
         "the body is larger than 1 MiB"},
        {"redirect to a file",
         "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n"
         "Connection: close\r\n\r\n",
         F::Transfer, nullptr},
        {"no answer before the timeout", "", F::Timeout, nullptr, true},
        {"not http", "hello\r\n\r\n", F::Transfer, nullptr},
    };
}

// Runs each row twice, with and without a cache, so both steps of the fallback are checked for
// every kind of failure.
TEST_F(RemoteConfigClientTest, EveryFailureFallsBackToCacheThenBundledDefaults) {
    for (const FailureCase& c : FailureCases()) {
        for (const bool cached : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? ", with cache" : ", no cache"));
            // Removes the cache seeded by the previous round; otherwise the "no cache" round would
            // find it.
            fs::remove_all(dir_ / "data");
            if (cached) SeedCache(kCachedBody);
            log_.Clear();

            std::unique_ptr<CannedHttpServer> server;
            const RefusingPort refusing;
            // Nobody listens at this address; it stays in use only for the row with neither a
            // response nor a hang.
            std::string url = refusing.Url();
            if (!c.response.empty() || c.hang) {
                server = std::make_unique<CannedHttpServer>(c.response, 1, c.hang);
                url = server->Url();
            }
            // The silent server costs a full timeout in each of its two rounds, so that row uses
            // 100 ms.
            const RemoteConfigResponse r = FetchOnce(Options(url, c.hang ? 100 : 1000));

            const std::vector<std::string> warnings = Warnings();
            // Fatal, because the lines below index the first warning.
            ASSERT_EQ(warnings.size(), 1u);
            // Only the start is compared, since the port changes from server to server.
            EXPECT_EQ(warnings[0].rfind("Remote configuration fetch from http://127.0.0.1:", 0), 0u)
                << warnings[0];
            if (c.reason) {
                EXPECT_TRUE(warnings[0].ends_with(std::string(" failed: ") + c.reason + "."))
                    << warnings[0];
            }
            EXPECT_EQ(r.failure, c.kind);
            if (cached) {
                EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kCached);
                EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 45);
                EXPECT_TRUE(r.GetBool("IsOtherAds", false));
                EXPECT_EQ(ReadCache(), kCachedBody);
            } else {
                EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kDefaults);
                EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 120);
                EXPECT_TRUE(r.GetBool("IsShowAllAds", false));
                // Bundled defaults are served but not written to the cache, so they cannot later
                // pass for a cached server answer.
                EXPECT_FALSE(fs::exists(cacheFile_));
            }
        }
    }
}

TEST_F(RemoteConfigClientTest, UnusableCacheFallsBackToBundledDefaults) {
    // Covers text that is not JSON, JSON that is not an object, an empty file and a cut-off
    // object. Each round overwrites the file of the one before.
    for (const std::string body : {"not json", "[1,2]", "", "{\"policemin\": "}) {
        SCOPED_TRACE(body);
        SeedCache(body);
        log_.Clear();
        // An empty address goes straight to the fallback without a server, so the one warning
        // counted below can only concern the cache.
        const RemoteConfigResponse r = FetchOnce(Options(""));
        EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kDefaults);
        EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 120);
        EXPECT_EQ(Warnings().size(), 1u);  // the cache (no server is not a fault)
        EXPECT_EQ(ReadCache(), body);      // kept for a look, replaced by the next good body
    }
}

// With no address, no cache and broken defaults, every source has failed. The handler still gets a
// response, marked as defaults but without keys, so each read returns the caller's fallback.
TEST_F(RemoteConfigClientTest, MalformedBundledDefaultsGiveDefaultOriginWithNoKeys) {
    RemoteConfigOptions o = Options("");
    o.bundledDefaultsJson = "{\"policemin\": 120,";
    const RemoteConfigResponse r = FetchOnce(o);
    EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kDefaults);
    EXPECT_EQ(r.KeyCount(), 0u);
    EXPECT_FLOAT_EQ(r.GetFloat("policemin", 0), 0);
}

// A wrong type affects only the read, not the response: the origin stays server, the key still
// counts as present, and the number 1 is not taken as true.
TEST_F(RemoteConfigClientTest, WrongTypeFromServerReadsAsFallback) {
    CannedHttpServer server(Http(200, R"({"policemin": "ninety", "IsShowAllAds": 1})"));
    const RemoteConfigResponse r = FetchOnce(Options(server.Url()));
    EXPECT_EQ(r.requestOrigin, RemoteConfigResponse::kServer);
    // The 7 appears in none of the bodies, so it can only be the fallback.
    EXPECT_FLOAT_EQ(r.GetFloat("policemin", 7), 7);
    EXPECT_FALSE(r.GetBool("IsShowAllAds", false));
    EXPECT_TRUE(r.Has("policemin"));
}

TEST_F(RemoteConfigClientTest, WarningNamesTheAddressWithoutCredentialsOrQuery) {
    CannedHttpServer server(Http(500, ""));
    const std::string url = server.Url();
    const std::string withSecrets =
        "http://player:hunter2@" + url.substr(7) + "?token=SECRET123#frag";
    FetchOnce(Options(withSecrets));
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Remote configuration fetch from " + url + " failed: HTTP status 500.");
}

TEST_F(RemoteConfigClientTest, NoAddressFailsAtOnceAndStillDeliversThroughPoll) {
    SeedCache(kCachedBody);
    RemoteConfigClient client(Options(""), &log_);
    Attach(client);
    client.Fetch();
    // The outcome is already known, yet the client stays busy until Poll hands it over, so the
    // handler does not run inside the caller's Fetch.
    EXPECT_TRUE(client.Busy());
    EXPECT_TRUE(delivered_.empty());
    PollOnce(client);
    EXPECT_FALSE(client.Busy());
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_TRUE(delivered_[0].insidePoll);
    EXPECT_EQ(delivered_[0].response.requestOrigin, RemoteConfigResponse::kCached);
    EXPECT_EQ(delivered_[0].response.failure, RemoteConfigFailure::NoAddress);
    // No server is how the game ships: an info line, not a warning.
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(log_.Contains(LogLevel::Info,
                              "Remote configuration: no server address is configured; using "
                              "the cached or bundled values."));
}

TEST_F(RemoteConfigClientTest, CompletionsWaitForPollOnTheMainThread) {
    CannedHttpServer server(Http(200, kServerBody));
    RemoteConfigClient client(Options(server.Url()), &log_);
    std::vector<std::pair<bool, std::thread::id>> inits;
    // Records whether initialization succeeded during a poll; the completion of Initialize follows
    // the same rule as fetch results.
    client.Initialize([&](bool ok, const std::string& error) {
        EXPECT_TRUE(error.empty());
        inits.push_back({ok && insidePoll_, std::this_thread::get_id()});
    });
    Attach(client);
    client.Fetch();
    // The transfer finishes on its own thread; nothing reaches the game until Poll.
    for (int i = 0; i < 200 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the transfer time to finish after the request was seen. On a slow machine it may still
    // be running, but the checks below hold either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(inits.empty());
    EXPECT_TRUE(delivered_.empty());
    EXPECT_TRUE(client.Busy());

    RunUntilIdle(client);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_TRUE(inits[0].first);
    EXPECT_EQ(inits[0].second, std::this_thread::get_id());
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_TRUE(delivered_[0].insidePoll);
    EXPECT_EQ(delivered_[0].thread, std::this_thread::get_id());
    EXPECT_EQ(delivered_[0].response.requestOrigin, RemoteConfigResponse::kServer);
}

TEST_F(RemoteConfigClientTest, OverlappingFetchesAreAllDelivered) {
    // The second argument is 2 to match the two fetches below.
    CannedHttpServer server(Http(200, kServerBody), 2);
    RemoteConfigClient client(Options(server.Url()), &log_);
    Attach(client);
    client.Fetch();
    // Started before any poll, so the first fetch is still pending. Neither replaces the other,
    // and both write the same body to the cache.
    client.Fetch();
    RunUntilIdle(client);
    ASSERT_EQ(delivered_.size(), 2u);
    for (const Delivered& d : delivered_)
        EXPECT_EQ(d.response.requestOrigin, RemoteConfigResponse::kServer);
    EXPECT_EQ(ReadCache(), kServerBody);
}

TEST_F(RemoteConfigClientTest, DestroyingTheClientAbandonsATransferInFlight) {
    CannedHttpServer server("", 1, /*hang=*/true);
    {
        // The ten-second timeout is far longer than the wait below, so the transfer is still open
        // when the scope destroys the client. The server is declared outside and outlives it.
        RemoteConfigClient client(Options(server.Url(), 10000), &log_);
        Attach(client);
        client.Fetch();
        // Waits for the request to arrive, so that the client is destroyed during a real transfer
        // and not before it connects.
        for (int i = 0; i < 200 && server.Requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(client.Busy());
    }
    EXPECT_TRUE(delivered_.empty());
    EXPECT_FALSE(fs::exists(cacheFile_));
}

// Typed reads, without a server.
struct ReadCase {
    // The two boolean columns are read together. Equal values mean the key held a real boolean, as
    // "no" gives false twice; false then true means both calls returned their fallback, as for
    // "num".
    const char* key;
    float floatFallback;
    float wantFloat;
    bool wantBoolWithFalse;  // GetBool(key, false)
    bool wantBoolWithTrue;   // GetBool(key, true)
};

TEST(RemoteConfigResponseTest, TypedReadsTakeTheFallbackForMissingOrWrongTypes) {
    // The value 1e300 is a valid JSON number but exceeds the float maximum of about 3.4e38, so
    // GetFloat must return the fallback and not infinity.
    const RemoteConfigResponse r = RemoteConfigResponse::FromJsonText(
        2, R"({"num": 90, "frac": 2.5, "neg": -3, "yes": true, "no": false, "str": "ninety",
              "strtrue": "true", "one": 1, "nul": null, "arr": [1], "obj": {"a": 1},
              "huge": 1e300})");
    EXPECT_EQ(r.requestOrigin, 2);
    // No key holds -1, so a float result of -1 always means the fallback. Booleans do not read as
    // numbers, nor do numbers or the string "true" read as booleans.
    const ReadCase cases[] = {
        {"num", -1, 90, false, true},     {"frac", -1, 2.5f, false, true},
        {"neg", -1, -3, false, true},     {"yes", -1, -1, true, true},
        {"no", -1, -1, false, false},     {"str", -1, -1, false, true},
        {"strtrue", -1, -1, false, true}, {"one", -1, 1, false, true},
        {"nul", -1, -1, false, true},     {"arr", -1, -1, false, true},
        {"obj", -1, -1, false, true},     {"huge", -1, -1, false, true},
        {"missing", -1, -1, false, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FLOAT_EQ(r.GetFloat(c.key, c.floatFallback), c.wantFloat);
        EXPECT_EQ(r.GetBool(c.key, false), c.wantBoolWithFalse);
        EXPECT_EQ(r.GetBool(c.key, true), c.wantBoolWithTrue);
    }
    // A key whose value is null is present, although typed reads treat it as unusable.
    EXPECT_TRUE(r.Has("nul"));
    EXPECT_FALSE(r.Has("missing"));
    EXPECT_EQ(r.GetString("str", "x"), "ninety");
    // Numbers are not converted to text.
    EXPECT_EQ(r.GetString("num", "x"), "x");
}

TEST(RemoteConfigResponseTest, TextThatIsNotAnObjectHasNoKeys) {
    // "3" and "null" are valid JSON but not objects. The cut-off object must not leave its first
    // key behind, so the count is zero there too.
    for (const char* text : {"", "[1,2]", "not json", "3", "{\"a\": 1", "null"}) {
        SCOPED_TRACE(text);
        const RemoteConfigResponse r = RemoteConfigResponse::FromJsonText(0, text);
        EXPECT_EQ(r.KeyCount(), 0u);
        // The origin passed in is kept even when the text is unusable.
        EXPECT_EQ(r.requestOrigin, 0);
    }
}

}  // namespace
}  // namespace cb
