/*
 * Checks how settings are read from JSON text and from files: a typed getter returns either the
 * stored value or the caller's default, and a Log collects the complaints. The tests build a
 * Settings, read keys from it and compare both the results and the number of warnings. The file
 * tests share a fixture with a temporary folder, into which cases are written one after another
 * under a single file name. Later tests lay a given file over a fallback Settings and load the
 * real settings file from the source tree.
 */
#include "platform/backends/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace cb {
namespace {

namespace fs = std::filesystem;

// Adds 0 or 1 per line, so lines of other levels in the same log do not disturb the totals.
int WarningCount(const Log& log) {
    int n = 0;
    for (const LogLine& l : log.Lines()) n += l.level == LogLevel::Warning;
    return n;
}

// The numbers sit at the edges of the types: 5000000000 is above the 32-bit int limit of
// 2147483647, and 1e40 is above the float limit of about 3.4e38 but fits a double, so the text
// still parses.
constexpr const char* kDoc = R"({
    "name": "cellbreak", "empty": "", "count": 42, "neg": -3, "whole": 7.0, "frac": 2.5,
    "big": 5000000000, "huge": 1e40, "on": true, "off": false, "nothing": null,
    "list": [1, 2], "obj": {"a": 1}
})";

using Expected = std::variant<std::string, float, int, bool>;

// `want` must hold the same alternative as `def`: variant equality compares the alternative before
// the value, so an int 42 and a float 42.0f would differ.
struct ReadCase {
    const char* key;
    Expected def;  // the read is chosen by the default's type
    Expected want;
    bool warns;
};

// A missing key gives the default silently, while a present value that does not fit gives the
// default and one warning. A null counts as present but unfit, and an empty string is a real
// value.
TEST(SettingsTest, TypedReadsGiveTheValueOrTheDefault) {
    // The literal's type picks the getter, so 9 and 1.5f are not interchangeable. Numbers convert
    // only without loss of meaning: "whole" (7.0) reads as the int 7, but "frac" (2.5) falls back
    // to 9 with a warning.
    const ReadCase cases[] = {
        {"name", std::string("d"), std::string("cellbreak"), false},
        {"empty", std::string("d"), std::string(""), false},
        {"count", std::string("d"), std::string("d"), true},
        {"missing", std::string("d"), std::string("d"), false},
        {"count", 1.5f, 42.0f, false},
        {"frac", 1.5f, 2.5f, false},
        {"neg", 1.5f, -3.0f, false},
        {"huge", 1.5f, 1.5f, true},
        {"name", 1.5f, 1.5f, true},
        {"on", 1.5f, 1.5f, true},
        {"missing", 1.5f, 1.5f, false},
        {"count", 9, 42, false},
        {"neg", 9, -3, false},
        {"whole", 9, 7, false},
        {"frac", 9, 9, true},
        {"big", 9, 9, true},
        {"name", 9, 9, true},
        {"nothing", 9, 9, true},
        {"missing", 9, 9, false},
        {"on", false, true, false},
        {"off", true, false, false},
        {"count", true, true, true},
        {"name", false, false, true},
        {"list", false, false, true},
        {"missing", true, true, false},
    };
    for (const ReadCase& c : cases) {
        Log log;
        const Settings s = Settings::FromJsonText(kDoc, &log);
        // The log is new for each case and parsing must leave it without warnings, so a warning
        // counted further down can only come from the read.
        ASSERT_EQ(WarningCount(log), 0);
        SCOPED_TRACE(std::string(c.key) + " as type #" + std::to_string(c.def.index()));
        Expected got;
        // The variant holds one alternative, so just one of these four lines runs.
        if (const auto* d = std::get_if<std::string>(&c.def)) got = s.GetString(c.key, *d);
        if (const auto* d = std::get_if<float>(&c.def)) got = s.GetFloat(c.key, *d);
        if (const auto* d = std::get_if<int>(&c.def)) got = s.GetInt(c.key, *d);
        if (const auto* d = std::get_if<bool>(&c.def)) got = s.GetBool(c.key, *d);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(WarningCount(log), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_NE(log.Lines().back().text.find(c.key), std::string::npos);
        }
    }
}

// The text is written out afresh rather than copied from the source: `{"a": 1}` comes back without
// its space. The null log shows that loading works without one.
TEST(SettingsTest, NestedValuesAreHandedOnAsJsonText) {
    const Settings s = Settings::FromJsonText(kDoc, nullptr);
    EXPECT_EQ(s.GetJson("obj", "{}"), R"({"a":1})");
    EXPECT_EQ(s.GetJson("list", ""), "[1,2]");
    EXPECT_EQ(s.GetJson("missing", "{}"), "{}");
    // Has() asks about the key, not the value, so a key holding null is present.
    EXPECT_TRUE(s.Has("nothing"));
    EXPECT_FALSE(s.Has("missing"));
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        dir_ = fs::temp_directory_path() /
               ("cb-settings-" + std::to_string(::getpid()) + "-" + info->name());
        // A reused process id could find an old folder here. Removing a path that does not exist
        // is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Each call replaces the previous file. The unnamed stream is destroyed at the end of its
    // statement, so the body is flushed and closed before the path is returned, and binary mode
    // keeps the bytes unchanged.
    std::string Write(const std::string& body) {
        const std::string path = (dir_ / "settings.json").string();
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    fs::path dir_;
};

TEST_F(SettingsFileTest, BadFilesGiveEmptySettingsAndOneWarning) {
    struct BadFile {
        const char* name;
        std::string body;  // written to a file unless `path` is set
        std::string path = {};
        std::string said = {};  // a part of the warning, when it matters
    };
    // The binary body gives its length because it starts with a zero byte, where a plain C string
    // would end. 1e400 is beyond a double's limit of about 1.8e308.
    const std::vector<BadFile> cases = {
        {"missing", "", (dir_ / "absent.json").string(), "was not found"},
        {"a folder", "", dir_.string(), "is a folder, not a file"},
        // Good JSON, but past the cap: never read whole into memory.
        {"over a MiB", R"({"count": 4, "pad": ")" + std::string(1 << 20, 'x') + "\"}", {},
         "is larger than 1048576 bytes"},
        {"empty", ""},
        {"not json", "remote_config_url = x"},
        {"cut short", R"({"count": 4)"},
        {"array", "[1, 2]"},
        {"string", "\"settings\""},
        {"null", "null"},
        {"binary", std::string("\x00\xff\xfe{", 4)},
        {"a number past a double", R"({"count": 1e400})"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        const std::string path = c.path.empty() ? Write(c.body) : c.path;
        const Settings s = Settings::Load(path, &log);
        EXPECT_EQ(WarningCount(log), 1);
        // The count check above does not stop the test, so an empty log must be ruled out before
        // back() is called.
        if (!c.said.empty() && !log.Lines().empty()) {
            EXPECT_NE(log.Lines().back().text.find(c.said), std::string::npos)
                << log.Lines().back().text;
        }
        // Some of the bodies do contain "count", so a partly accepted file would show up here.
        EXPECT_FALSE(s.Has("count"));
        EXPECT_EQ(s.GetInt("count", 5), 5);
        EXPECT_EQ(s.GetString("remote_config_url", "d"), "d");
    }
}

TEST_F(SettingsFileTest, GoodFileLoadsWithoutWarnings) {
    Log log;
    const Settings s = Settings::Load(Write(R"({"count": 4, "url": "http://a/b?c=d"})"), &log);
    EXPECT_EQ(WarningCount(log), 0);
    EXPECT_EQ(s.GetInt("count", 0), 4);
    EXPECT_EQ(s.GetString("url", ""), "http://a/b?c=d");
}

// A settings file on the shipped ones: what it cannot give comes from them, with one warning
// per key that names the file and the key and never the value.
TEST_F(SettingsFileTest, WhatAGivenFileCannotGiveComesFromTheShippedSettings) {
    Log shipped_log;
    // Passed by address to each Load below, so it is declared outside the loop and outlives the
    // settings that fall back on it.
    const Settings shipped = Settings::FromJsonText(
        R"({"url": "https://shipped", "timeout": 2000, "defaults": {"policemin": 120}})",
        &shipped_log);
    struct Case {
        const char* what;
        std::string body;
        std::string url;
        int timeout;
        std::string defaults;
        std::vector<std::string> warnings;  // substrings, one warning each
    };
    const std::string file = "Settings file \"" + (dir_ / "settings.json").string() + "\"";
    // The expected warnings stand in the order of the reads below: url, timeout, defaults.
    const std::vector<Case> cases = {
        {"overrides", R"({"url": "https://mine", "timeout": 5})", "https://mine", 5,
         R"({"policemin":120})", {}},
        {"lacks keys", R"({})", "https://shipped", 2000, R"({"policemin":120})", {}},
        {"malformed", R"({"url": )", "https://shipped", 2000, R"({"policemin":120})",
         {file + " is not valid JSON"}},
        {"not an object", "[1]", "https://shipped", 2000, R"({"policemin":120})",
         {"does not hold a JSON object; using the shipped settings."}},
        {"wrong types", R"({"url": 7, "timeout": "secret-value", "defaults": [1]})",
         "https://shipped", 2000, R"({"policemin":120})",
         {file + ": \"url\" is not a string; using the shipped value.",
          file + ": \"timeout\" is not an integer; using the shipped value.",
          file + ": \"defaults\" is not a JSON object; using the shipped value."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        const Settings s = Settings::Load(Write(c.body), &log, &shipped);
        for (int read = 0; read < 2; ++read) {  // read twice: each warning comes once
            EXPECT_EQ(s.GetString("url", "none"), c.url);
            EXPECT_EQ(s.GetInt("timeout", 0), c.timeout);
            EXPECT_EQ(s.GetObjectJson("defaults", "{}"), c.defaults);
        }
        // Fatal on a mismatch, because the loop indexes the log by the expected count. It also
        // relies on the warnings being the first lines logged.
        ASSERT_EQ(WarningCount(log), static_cast<int>(c.warnings.size()));
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_NE(log.Lines()[i].text.find(c.warnings[i]), std::string::npos)
                << log.Lines()[i].text;
            EXPECT_EQ(log.Lines()[i].text.find("secret-value"), std::string::npos);
        }
    }
    // Falling back must not write to the log the fallback was built with.
    EXPECT_EQ(WarningCount(shipped_log), 0);
}

// The shipped file: every value the game reads is present and of the right type. (That its
// bundled remote-configuration defaults play like the built-in ones is the holder's test.)
TEST(SettingsTest, ShippedSettingsHoldEveryKeyTheGameReads) {
    Log log;
    const Settings s = Settings::Load(CELLBREAK_SOURCE_DIR "/src/content/settings.json", &log);
    ASSERT_EQ(WarningCount(log), 0);
    // The default doubles as a marker: getting it back means the key is absent or has the wrong
    // type.
    for (const char* key :
         {"remote_config_url", "store_page_url", "developer_page_url", "privacy_policy_url"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(s.GetString(key, "<missing>"), "<missing>");
    }
    EXPECT_GT(s.GetInt("remote_config_timeout_ms", 0), 0);
    EXPECT_NE(s.GetObjectJson("remote_config_defaults", "<missing>"), "<missing>");
    EXPECT_EQ(WarningCount(log), 0);
}

}  // namespace
}  // namespace cb
