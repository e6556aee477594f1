#include "platform/backends/settings.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/error.h"

namespace cb {

struct Settings::Document {
    nlohmann::json root = nlohmann::json::object();

    const nlohmann::json* Find(std::string_view key) const {
        auto it = root.find(key);
        return it == root.end() ? nullptr : &*it;
    }
};

namespace {

// Parses `text` as the settings object; anything else gives an empty object and a warning.
// `source` names the text in warnings. The byte offset is reported instead of the parser's
// message, which quotes the text around the error.
nlohmann::json ParseRoot(std::string_view text, const std::string& source, Log* log) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        Warn(log, source, " is not valid JSON (error at byte ", e.byte,
             "); using default settings.");
        return nlohmann::json::object();
    }
    if (!parsed.is_object()) {
        Warn(log, source, " does not hold a JSON object; using default settings.");
        return nlohmann::json::object();
    }
    return parsed;
}

}  // namespace

Settings::Settings() : doc_(std::make_shared<Document>()) {}

Settings::Settings(std::shared_ptr<const Document> doc, Log* log)
    : doc_(std::move(doc)), log_(log) {}

Settings Settings::Load(const std::string& path, Log* log) {
    const std::string source = "Settings file \"" + path + "\"";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Warn(log, source, " was not found; using default settings.");
        return Settings(std::make_shared<Document>(), log);
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in.is_open()) text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        Warn(log, source, " could not be read; using default settings.");
        return Settings(std::make_shared<Document>(), log);
    }
    auto doc = std::make_shared<Document>();
    doc->root = ParseRoot(text.str(), source, log);
    return Settings(std::move(doc), log);
}

Settings Settings::FromJsonText(std::string_view text, Log* log) {
    auto doc = std::make_shared<Document>();
    doc->root = ParseRoot(text, "Settings text", log);
    return Settings(std::move(doc), log);
}

bool Settings::Has(std::string_view key) const { return doc_->Find(key) != nullptr; }

void Settings::WarnWrongType(std::string_view key, std::string_view wanted) const {
    Warn(log_, "Setting \"", key, "\" is not ", wanted, "; using the default.");
}

std::string Settings::GetString(std::string_view key, std::string_view def) const {
    const nlohmann::json* v = doc_->Find(key);
    if (!v) return std::string(def);
    if (!v->is_string()) {
        WarnWrongType(key, "a string");
        return std::string(def);
    }
    return v->get<std::string>();
}

float Settings::GetFloat(std::string_view key, float def) const {
    const nlohmann::json* v = doc_->Find(key);
    if (!v) return def;
    if (v->is_number()) {
        const double d = v->get<double>();
        if (std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    }
    WarnWrongType(key, "a number");
    return def;
}

int Settings::GetInt(std::string_view key, int def) const {
    const nlohmann::json* v = doc_->Find(key);
    if (!v) return def;
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(kMax)) return static_cast<int>(u);
    } else if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i >= kMin && i <= kMax) return static_cast<int>(i);
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        if (d >= kMin && d <= kMax && std::trunc(d) == d) return static_cast<int>(d);
    }
    WarnWrongType(key, "an integer");
    return def;
}

bool Settings::GetBool(std::string_view key, bool def) const {
    const nlohmann::json* v = doc_->Find(key);
    if (!v) return def;
    if (!v->is_boolean()) {
        WarnWrongType(key, "true or false");
        return def;
    }
    return v->get<bool>();
}

std::string Settings::GetJson(std::string_view key, std::string_view def) const {
    const nlohmann::json* v = doc_->Find(key);
    if (!v) return std::string(def);
    return v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cb
