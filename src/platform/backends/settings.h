#pragma once
// The game's settings: one flat JSON object shipped with the content as `settings.json`
// (replaceable with `--settings FILE`). Addresses, timeouts and the bundled remote-configuration
// defaults live here so a release build swaps them without a rebuild. Nothing secret belongs in
// this file, and no value is ever logged, only key names.
//
// Reads never fail. Settings may stand on fallback settings (a `--settings FILE` on the shipped
// ones): a key the file lacks, or holds with another type, is read from the fallback, else it
// gives the caller's default. A wrong type also warns, once per key, naming the file and the
// key, never the value. Settings are immutable once loaded; copies share one parsed document.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace cb {

class Settings {
public:
    // Empty settings: every read gives its default.
    Settings();

    // Reads and parses `path`. A missing or unreadable file, malformed JSON or a document that
    // is not an object logs a warning and gives the fallback settings (empty ones without).
    // `log` may be null; when set it must outlive the returned settings and every copy (type
    // warnings are logged on reads).
    static Settings Load(const std::string& path, Log* log, const Settings* fallback = nullptr);
    // The same from text already in memory (tests, embedded defaults).
    static Settings FromJsonText(std::string_view text, Log* log);

    [[nodiscard]] bool Has(std::string_view key) const;

    [[nodiscard]] std::string GetString(std::string_view key, std::string_view def) const;
    // Any JSON number. A value outside float's range counts as the wrong type.
    [[nodiscard]] float GetFloat(std::string_view key, float def) const;
    // Any JSON number, as the double it is written as (money: no float rounding).
    [[nodiscard]] double GetDouble(std::string_view key, double def) const;
    // A JSON integer, or a number with no fraction, within int's range.
    [[nodiscard]] int GetInt(std::string_view key, int def) const;
    [[nodiscard]] bool GetBool(std::string_view key, bool def) const;
    // The value of any type as compact JSON text. Missing key: `def`.
    [[nodiscard]] std::string GetJson(std::string_view key, std::string_view def) const;
    // A JSON object as compact text (how nested objects such as the bundled remote-configuration
    // defaults are handed on); another type counts as the wrong type.
    [[nodiscard]] std::string GetObjectJson(std::string_view key, std::string_view def) const;

private:
    struct Document;
    Settings(std::shared_ptr<const Document> doc, Log* log);
    template <class T, class Convert>
    T Read(std::string_view key, T def, std::string_view wanted, Convert convert) const;
    void WarnWrongType(std::string_view key, std::string_view wanted, bool from_fallback) const;

    std::shared_ptr<const Document> doc_;
    Log* log_ = nullptr;
};

}  // namespace cb
