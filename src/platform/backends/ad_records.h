#pragma once
// What the two advertising networks hand the game with their events: the mediation network's
// advert information, the direct network's paid value and its loaded adapter's information.
// Plain values; copy what you keep.

#include <cstdint>
#include <optional>
#include <string>

namespace cb {

// The mediation network: one record per loaded, shown, paid or clicked advert.
struct MaxAdInfo {
    std::string networkName;   // the network that served it ("AppLovin", "Google AdMob", ...)
    std::string adUnitId;      // a setting of the build; never logged
    std::string adFormat;      // "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"
    double revenue = 0;        // US dollars for this one impression [>= 0]
    std::string impressionId;  // names this impression in every report of it (paid events)
};

// The direct network's paid event: an amount in micro-units of `currencyCode`.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;  // ISO code; the network may leave it empty
    std::string impressionId;  // names this impression in every report of it
};

// The adapter that served a direct advert.
struct AdapterResponseInfo {
    std::optional<std::string> adSourceName;  // absent when the network does not say
};

}  // namespace cb
