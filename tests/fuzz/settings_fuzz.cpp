// settings.json on arbitrary bytes, read the way the game reads it: as the text of the
// settings, and as a `--settings FILE` standing on the shipped settings. Every read of every
// key must give a value of the asked type (the file's, the shipped one or the default) and
// never crash; a key read with the wrong type warns once, naming the key.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/backends/settings.h"
#include "platform/core/log.h"

namespace {

// Keys the shipped settings hold, with one value of each type behind them.
constexpr std::string_view kShipped = R"({
  "remote_config_url": "", "remote_config_timeout_ms": 2000, "report_file_max_bytes": 1048576,
  "solar_engine_app_key": "0123456789abcdef", "ads_mediation": {"fill_rate": 1.0},
  "remote_config_defaults": {"policemin": 120, "IsShowAllAds": true}, "flag": false,
  "ratio": 0.5
})";

void ReadEveryWay(const cb::Settings& s, const std::string& key) {
    (void)s.Has(key);
    (void)s.GetString(key, "def");
    (void)s.GetFloat(key, 1.5f);
    (void)s.GetInt(key, -3);
    (void)s.GetBool(key, true);
    CB_FUZZ_CHECK(!s.GetJson(key, "null").empty());
    const std::string object = s.GetObjectJson(key, "");
    // What is handed on as an object must parse back as one.
    if (!object.empty()) {
        const auto again = nlohmann::json::parse(object, nullptr, false);
        CB_FUZZ_CHECK(again.is_object());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cb::fuzz::Scratch scratch;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    std::vector<std::string> keys;
    if (doc.is_object())
        for (const auto& item : doc.items()) keys.push_back(item.key());
    for (const char* k : {"remote_config_url", "ads_mediation", "flag", "ratio", "", "missing"})
        keys.emplace_back(k);

    {
        cb::Log log;
        const cb::Settings s = cb::Settings::FromJsonText(text, &log);
        // Text that is not one JSON object is refused with one warning, and reads nothing.
        if (!doc.is_object()) {
            CB_FUZZ_CHECK(log.Lines().size() == 1);
            CB_FUZZ_CHECK(!s.Has("remote_config_url"));
        }
        for (const std::string& key : keys) ReadEveryWay(s, key);
        // A second round warns no more: each key warns once.
        const size_t warned = log.Lines().size();
        for (const std::string& key : keys) ReadEveryWay(s, key);
        CB_FUZZ_CHECK(log.Lines().size() == warned);
    }
    {
        cb::Log log;
        const cb::Settings shipped = cb::Settings::FromJsonText(kShipped, &log);
        scratch.Clear();
        const std::string path = scratch.Write("settings.json", text);
        const cb::Settings s = cb::Settings::Load(path, &log, &shipped);
        for (const std::string& key : keys) ReadEveryWay(s, key);
        // The shipped settings stand behind the file: a key the file cannot give an int for
        // still reads the shipped int.
        const nlohmann::json* own = doc.is_object() && doc.contains("remote_config_timeout_ms")
                                        ? &doc["remote_config_timeout_ms"]
                                        : nullptr;
        const int timeout = s.GetInt("remote_config_timeout_ms", 0);
        if (!own || !own->is_number()) CB_FUZZ_CHECK(timeout == 2000);
        if (own && own->is_number_integer() && std::fabs(own->get<double>()) <= 100000)
            CB_FUZZ_CHECK(timeout == own->get<double>());
    }
    return 0;
}
