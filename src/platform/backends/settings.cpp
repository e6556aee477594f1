/*
 * Reads typed values from a JSON object, with an optional second document behind the first. Load
 * and FromJsonText parse text into a Document, which Settings objects hold by shared pointer. The
 * getters go through Read, which tries the main document, then the fallback, then the caller's
 * default, and lets a converter accept or turn down each value. Bad JSON or a wrong type therefore
 * ends in a warning and a usable value, not in an exception.
 */
#include "platform/backends/settings.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/error.h"
#include "platform/device/files.h"

namespace cb {

namespace {
constexpr size_t kMaxSettingsBytes = size_t{1} << 20;  // as a remote configuration's body
}  // namespace

struct Settings::Document {
    nlohmann::json root = nlohmann::json::object();
    std::string source = "Settings";  // names the document in warnings
    // Shared ownership keeps this alive even if the Settings given to Load as the fallback is
    // destroyed first.
    std::shared_ptr<const Document> fallback;
    // Mutable because documents are held as const while reading is what triggers a warning. The
    // set belongs to the document, so Settings objects sharing it report a key once between them.
    mutable std::set<std::string, std::less<>> warned;  // keys already reported

    // A key whose value is JSON null is found too: the result then points at a null value and is
    // not itself a null pointer.
    const nlohmann::json* Find(std::string_view key) const {
        auto it = root.find(key);
        return it == root.end() ? nullptr : &*it;
    }
};

namespace {

// Parses `text` as the settings object; false (and a warning) for anything else. `source`
// names the text in warnings; `instead` says what is used in its place. The byte offset is
// reported instead of the parser's message, which quotes the text around the error.
bool ParseRoot(std::string_view text, const std::string& source, const char* instead, Log* log,
               nlohmann::json& out) {
    // out is assigned only on success, so the caller's document keeps its empty object after a
    // failure.
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        Warn(log, source + " is not valid JSON (error at byte " + std::to_string(e.byte) + "); " +
                      instead + ".");
        return false;
    } catch (const nlohmann::json::exception&) {
        // The parser refuses a number too large for a double (1e400) with another exception.
        Warn(log, source + " is not valid JSON (a number out of range); " + instead + ".");
        return false;
    }
    if (!parsed.is_object()) {
        Warn(log, source + " does not hold a JSON object; " + instead + ".");
        return false;
    }
    out = std::move(parsed);
    return true;
}

std::optional<std::string> AsString(const nlohmann::json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

std::optional<float> AsFloat(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined; 1e39 is turned down here.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<double> AsDouble(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<int> AsInt(const nlohmann::json& v) {
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    // Tested first because is_number_integer is true for unsigned values as well. 3000000000 lands
    // here and is turned down as too large.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(kMax)) return static_cast<int>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= kMin && i <= kMax) return static_cast<int>(i);
    } else if (v.is_number_float()) {
        // A number written with a fraction or exponent is stored as a double: 5.0 and 1e3 are
        // accepted as 5 and 1000, while 5.5 is not.
        const double d = v.get<double>();
        if (d >= kMin && d <= kMax && std::trunc(d) == d) return static_cast<int>(d);
    }
    return std::nullopt;
}

std::optional<bool> AsBool(const nlohmann::json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

// Members come out sorted by key, as nlohmann::json stores them, and not in the order of the
// source text.
std::string Compact(const nlohmann::json& v) {
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> AsObjectJson(const nlohmann::json& v) {
    if (!v.is_object()) return std::nullopt;
    return Compact(v);
}

}  // namespace

Settings::Settings() : doc_(std::make_shared<Document>()) {}

Settings::Settings(std::shared_ptr<const Document> doc, Log* log)
    : doc_(std::move(doc)), log_(log) {}

Settings Settings::Load(const std::string& path, Log* log, const Settings* fallback) {
    const std::string source = "Settings file \"" + path + "\"";
    const char* instead = fallback ? "using the shipped settings" : "using default settings";
    auto in_place = [&] {
        // Sharing the fallback's document means that later warnings about a key name the
        // fallback's source, not this path.
        return Settings(fallback ? fallback->doc_ : std::make_shared<Document>(), log);
    };
    // The cap keeps a huge file (or a device in its place) from being read whole into memory.
    std::string text;
    std::string why;
    if (!ReadWholeFile(path, kMaxSettingsBytes, text, why, Links::Follow)) {
        if (why == "not found")
            Warn(log, source + " was not found; " + instead + ".");
        else if (why == "is a folder")
            Warn(log, source + " is a folder, not a file; " + instead + ".");
        else
            Warn(log, source + " could not be read (" + why + "); " + instead + ".");
        return in_place();
    }
    auto doc = std::make_shared<Document>();
    if (!ParseRoot(text, source, instead, log, doc->root)) return in_place();
    doc->source = source;
    if (fallback) doc->fallback = fallback->doc_;
    return Settings(std::move(doc), log);
}

Settings Settings::FromJsonText(std::string_view text, Log* log) {
    auto doc = std::make_shared<Document>();
    // The result can be ignored: on failure root is still the empty object, so the getters give
    // their defaults.
    ParseRoot(text, "Settings text", "using default settings", log, doc->root);
    doc->source = "Settings text";
    return Settings(std::move(doc), log);
}

// Tells only that the key exists, whatever its type; a typed getter may still return its default.
bool Settings::Has(std::string_view key) const {
    return doc_->Find(key) != nullptr || (doc_->fallback && doc_->fallback->Find(key));
}

void Settings::WarnWrongType(std::string_view key, std::string_view wanted,
                             bool from_fallback) const {
    // The log is tested first, so without one the key is not marked and another Settings with a
    // log can still report it.
    if (!log_ || !doc_->warned.emplace(key).second) return;
    Warn(log_, doc_->source, ": \"", key, "\" is not ", wanted,
         from_fallback ? "; using the shipped value." : "; using the default.");
}

// Where a key holds the text "8" here and 4 in the fallback, GetInt returns 4 and warns that the
// shipped value is used; with no fallback entry it returns def and says so. The fallback is
// converted before the warning because the wording depends on it. A key absent from the main
// document gives no warning.
template <class T, class Convert>
T Settings::Read(std::string_view key, T def, std::string_view wanted, Convert convert) const {
    const nlohmann::json* v = doc_->Find(key);
    if (v) {
        if (std::optional<T> got = convert(*v)) return *std::move(got);
    }
    const nlohmann::json* shipped = doc_->fallback ? doc_->fallback->Find(key) : nullptr;
    std::optional<T> got = shipped ? convert(*shipped) : std::nullopt;
    if (v) WarnWrongType(key, wanted, got.has_value());
    return got ? *std::move(got) : def;
}

std::string Settings::GetString(std::string_view key, std::string_view def) const {
    return Read(key, std::string(def), "a string", AsString);
}

// Any JSON number. A value outside float's range counts as the wrong type.
float Settings::GetFloat(std::string_view key, float def) const {
    return Read(key, def, "a number", AsFloat);
}

double Settings::GetDouble(std::string_view key, double def) const {
    return Read(key, def, "a number", AsDouble);
}

int Settings::GetInt(std::string_view key, int def) const {
    return Read(key, def, "an integer", AsInt);
}

bool Settings::GetBool(std::string_view key, bool def) const {
    return Read(key, def, "true or false", AsBool);
}

// Takes a value of any JSON type, null included, so a string comes back with its quotes.
std::string Settings::GetJson(std::string_view key, std::string_view def) const {
    return Read(key, std::string(def), "JSON",
                [](const nlohmann::json& v) { return std::optional<std::string>(Compact(v)); });
}

// def is returned as given, without a check that it holds an object.
std::string Settings::GetObjectJson(std::string_view key, std::string_view def) const {
    return Read(key, std::string(def), "a JSON object", AsObjectJson);
}

}  // namespace cb
