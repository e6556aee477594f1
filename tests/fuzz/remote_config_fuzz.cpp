// The remote-configuration body on arbitrary bytes: as a response is made from it, and as the
// client falls back to it when it is the cached body or the bundled defaults. Every typed read
// of every key must return; a body that is one JSON object is used (each of its keys present),
// anything else gives no keys; a broken cache gives way to the defaults.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/backends/remote_config_client.h"
#include "platform/core/log.h"

namespace {

// The keys the game reads from the service.
constexpr const char* kGameKeys[] = {
    "policemin",        "IsShowAllAds",     "IsShowOppenAppAds",      "IsShowBannerAds",
    "IsShowMediumBannerAds", "IsShowInterstitialAds", "MainMenuAds_One", "MainMenuAds_Two",
    "IsShowAdMobMenuAds_One", "IsShowAdMobMenuAds_Two", "IsExitAds",   "IsPauesAds",
    "IsFailAds",        "IsCompleteAds",    "IsGamePlayAds",          "GamePlayAdTime",
    "IsOtherAds"};

void ReadEveryWay(const cb::RemoteConfigResponse& r, std::string_view key) {
    const float f = r.GetFloat(key, 2.5f);
    // A number outside float's range is refused, never turned into infinity.
    CB_FUZZ_CHECK(std::isfinite(f));
    (void)r.GetBool(key, true);
    (void)r.GetString(key, "x");
    (void)r.Has(key);
}

// Plays one fetch with no address: the client falls back to the cache, then the defaults.
cb::RemoteConfigResponse FetchWithoutServer(const std::string& cache, const std::string& defaults,
                                            cb::Log& log) {
    cb::RemoteConfigOptions options;
    options.cacheFile = cache;
    options.bundledDefaultsJson = defaults;
    cb::RemoteConfigClient client(options, &log);
    cb::RemoteConfigResponse got;
    bool done = false;
    client.SetFetchHandler([&](const cb::RemoteConfigResponse& r) {
        got = r;
        done = true;
    });
    client.Fetch();
    while (!done) {
        client.Poll();
        if (!done && !client.Busy()) cb::fuzz::Broken("a fetch ended without its completion");
    }
    CB_FUZZ_CHECK(got.failure == cb::RemoteConfigFailure::NoAddress);
    CB_FUZZ_CHECK(!log.Lines().empty());  // the failed fetch is reported
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cb::fuzz::Scratch scratch;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    const bool object = !doc.is_discarded() && doc.is_object();

    const cb::RemoteConfigResponse r = cb::RemoteConfigResponse::FromJsonText(2, text);
    CB_FUZZ_CHECK(r.requestOrigin == 2);
    CB_FUZZ_CHECK(r.KeyCount() == (object ? doc.size() : 0));
    if (object)
        for (const auto& item : doc.items()) {
            CB_FUZZ_CHECK(r.Has(item.key()));
            ReadEveryWay(r, item.key());
            if (item.value().is_boolean())
                CB_FUZZ_CHECK(r.GetBool(item.key(), !item.value().get<bool>()) ==
                              item.value().get<bool>());
            if (item.value().is_string())
                CB_FUZZ_CHECK(r.GetString(item.key(), "") == item.value().get<std::string>());
        }
    for (const char* key : kGameKeys) ReadEveryWay(r, key);

    // The body as the cached answer, behind it defaults that hold one key.
    scratch.Clear();
    const std::string cache = scratch.Write("remote_config_cache.json", text);
    cb::Log log;
    const cb::RemoteConfigResponse cached =
        FetchWithoutServer(cache, R"({"policemin": 90})", log);
    const bool warned = std::any_of(log.Lines().begin(), log.Lines().end(), [](const auto& l) {
        return l.level == cb::LogLevel::Warning;
    });
    CB_FUZZ_CHECK(warned == !object);  // a cache that cannot be used is reported
    if (object) {
        CB_FUZZ_CHECK(cached.requestOrigin == cb::RemoteConfigResponse::kCached);
        CB_FUZZ_CHECK(cached.KeyCount() == doc.size());
    } else {
        CB_FUZZ_CHECK(cached.requestOrigin == cb::RemoteConfigResponse::kDefaults);
        CB_FUZZ_CHECK(cached.GetFloat("policemin", 0.f) == 90.f);
    }
    // The body as the bundled defaults, with no cache.
    const cb::RemoteConfigResponse bundled = FetchWithoutServer("", text, log);
    CB_FUZZ_CHECK(bundled.requestOrigin == cb::RemoteConfigResponse::kDefaults);
    CB_FUZZ_CHECK(bundled.KeyCount() == (object ? doc.size() : 0));
    for (const char* key : kGameKeys) ReadEveryWay(bundled, key);
    return 0;
}
