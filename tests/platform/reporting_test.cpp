// The reporting sinks and the three stand-in services: one JSON line per record with ordered,
// typed parameters and a time stamp, rotation at the size bound, refused records, a file that
// cannot be written, and the analytics dependency check delivered inside a frame.
#include "platform/backends/reporting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/world.h"
#include "platform/device/device.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder, a log and a fixed clock. Sinks are built inside the test
// bodies, so they are destroyed before the log whose address they hold and before TearDown deletes
// their files.
class ReportSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together make the path unique, so test processes
        // running side by side do not delete each other's files.
        dir = fs::temp_directory_path() /
              ("cb-reports-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; old lines would upset
        // the line counts.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights back first, since a folder without them could not be listed
        // or emptied. The error code overload keeps a failure here from throwing.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir);
    }
    // Returns the lines without their newlines. A file that is missing or cannot be opened gives
    // an empty vector, so callers check the size before they index.
    std::vector<std::string> Lines(const fs::path& file) const {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The fields go by position: sink name, file path, size bound in bytes, number of rotated
    // files kept, and the session id that shows up as "session" in each line.
    ReportSinkOptions Options(int64_t max_bytes = 1 << 20, int kept = 5) const {
        return {"analytics", (dir / "analytics.jsonl").string(), max_bytes, kept, "run-7"};
    }

    fs::path dir;
    Log log;
    // Seconds since the Unix epoch. As the time never moves, a whole line can be compared as text.
    std::function<int64_t()> clock = [] { return int64_t{1798104000}; };  // 2026-12-24T09:20Z
};

TEST_F(ReportSinkTest, EachRecordIsOneJsonLineWithTimeAndOrderedTypedParameters) {
    ReportSink sink(Options(), &log, clock);
    sink.Append("ad_impression", {{"z_first", "text"},
                                  {"a_second", int64_t{7}},
                                  {"m_third", 0.25},
                                  {"b_fourth", true}});
    // The third argument comes out as "impression" beside "params", not inside it. The exact match
    // on the first line shows that the key is left out when no such argument is given.
    sink.Append("level_start", {}, "mediation-3");

    const auto lines = Lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    // The parameters keep the order they were given in, not the alphabet's.
    EXPECT_EQ(lines[0],
              R"({"time":"2026-12-24T09:20:00Z","session":"run-7","seq":1,"event":"ad_impression",)"
              R"("params":{"z_first":"text","a_second":7,"m_third":0.25,"b_fourth":true}})");
    // This line is parsed, so only its values are checked here; the order of keys is covered by
    // the text comparison above.
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["event"], "level_start");
    EXPECT_EQ(second["seq"], 2);
    EXPECT_EQ(second["impression"], "mediation-3");
    EXPECT_TRUE(second["params"].is_object() && second["params"].empty());
    EXPECT_EQ(sink.Count("ad_impression"), 1);
    EXPECT_EQ(sink.Count("level_start"), 1);
    EXPECT_EQ(sink.Count("other"), 0);
    // The recent list holds the same text that went to the file, so tests without a file can check
    // records through it.
    EXPECT_EQ(sink.recent().back(), lines[1]);
}

TEST_F(ReportSinkTest, EachLineIsOnDiskAsSoonAsItIsAppended) {
    ReportSink sink(Options(), &log, clock);
    sink.Append("one", {});
    // Read while the sink still holds the file open.
    EXPECT_EQ(Lines(dir / "analytics.jsonl").size(), 1u);
}

// Two impressions in the same second with the same values are still two lines: a pipeline
// that drops duplicate rows keeps both.
TEST_F(ReportSinkTest, TheSameRecordTwiceInOneSecondGivesTwoDistinctLines) {
    ReportSink sink(Options(), &log, clock);
    const ReportParams params = {{"ad_platform", "AppLovin"}, {"value", 0.012}};
    sink.Append("ad_impression", params);
    sink.Append("ad_impression", params);
    const auto lines = Lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    // With the clock fixed and the parameters equal, "seq" is what tells the lines apart: 1 in the
    // first, 2 in the second.
    EXPECT_NE(lines[0], lines[1]);
    // The closing brace in the pattern matters: a value that had passed through a float would
    // print further digits after 0.012 and would not match.
    EXPECT_NE(lines[0].find(R"("value":0.012})"), std::string::npos) << "a double, not a float";
}

TEST_F(ReportSinkTest, RotatesAtTheBoundKeepingTheSetNumberOfOldFiles) {
    for (int kept : {1, 3}) {
        SCOPED_TRACE(kept);
        // SetUp runs once for the test, not once per pass, so the files of the first pass have to
        // go before the second one counts its own.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A line takes 93 to 96 bytes with its newline, so three fit in 300 (3 × 96 = 288) and a
        // fourth does not. Forty records thus fill 14 files, well beyond the four that remain at
        // most, and old files must be dropped in both passes.
        ReportSink sink(Options(300, kept), &log, clock);
        for (int i = 0; i < 40; ++i) sink.Append("event_" + std::to_string(i), {{"i", int64_t{i}}});

        // The files from the oldest kept to the current one, each within the bound.
        std::vector<fs::path> files;
        // A higher suffix means an older file. With three kept the order is .3, .2, .1 and then
        // the current file, which has no suffix.
        for (int n = kept; n >= 1; --n) files.push_back(dir / ("analytics.jsonl." + std::to_string(n)));
        files.push_back(dir / "analytics.jsonl");
        // One number past the limit must not exist, or old files would pile up without end.
        EXPECT_FALSE(fs::exists(dir / ("analytics.jsonl." + std::to_string(kept + 1))));
        std::vector<std::string> all;
        for (const fs::path& f : files) {
            ASSERT_TRUE(fs::exists(f)) << f;
            EXPECT_LE(fs::file_size(f), 300u);
            const auto lines = Lines(f);
            EXPECT_FALSE(lines.empty()) << f;
            all.insert(all.end(), lines.begin(), lines.end());
        }
        // Oldest to newest without a gap, ending with the newest record.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(nlohmann::json::parse(all.back())["event"], "event_39");
        // Checked across file borders too: a rotation may neither lose the record that triggers it
        // nor restart the numbering.
        for (size_t k = 1; k < all.size(); ++k)
            EXPECT_EQ(nlohmann::json::parse(all[k])["seq"].get<int>(),
                      nlohmann::json::parse(all[k - 1])["seq"].get<int>() + 1);
        // Counts belong to the sink and not to the files: the line of event_0 was rotated away
        // long ago, yet it is still counted.
        EXPECT_EQ(sink.Count("event_0"), 1);
    }
}

// The report files are the owner's only, and a link in a file's place is not written through.
TEST_F(ReportSinkTest, TheFileIsTheOwnersOnlyAndALinkInItsPlaceIsNotFollowed) {
    // With no mask, the mode found on disk is the one the sink asked for; a strict mask in the
    // caller's shell could otherwise make this pass by itself. The mask applies to the whole
    // process, so it is put back right after the write.
    const mode_t old = ::umask(0);
    {
        ReportSink sink(Options(), &log, clock);
        sink.Append("one", {});
    }
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "analytics.jsonl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The real file has to go first, because a link cannot be created under a name that is taken.
    fs::remove(dir / "analytics.jsonl");
    const fs::path elsewhere = dir / "elsewhere";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // sink runs.
    std::ofstream(elsewhere) << "kept\n";
    fs::create_symlink(elsewhere, dir / "analytics.jsonl");
    ReportSink sink(Options(), &log, clock);
    sink.Append("two", {});
    EXPECT_TRUE(sink.failed());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "The analytics report file \"" +
                                                    (dir / "analytics.jsonl").string() +
                                                    "\" cannot be written (a link is in its place (not followed)); its "
                                                    "reports are dropped."));
    // The target still holds just its first line, so the record was neither appended to it nor
    // written over it.
    EXPECT_EQ(Lines(elsewhere), std::vector<std::string>{"kept"});
}

TEST_F(ReportSinkTest, ANumberThatIsNotFiniteIsRefusedWithAWarning) {
    ReportSink sink(Options(), &log, clock);
    // JSON has no way to write NaN or infinity as a number, so the record is turned down as a
    // whole.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(sink.Append("ad_impression", {{"value", bad}}), ReportError);
    }
    EXPECT_EQ(sink.Count("ad_impression"), 0);
    // The refusal comes before anything is counted or written. It also shows that building a sink
    // does not create the file.
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "The analytics service refused a report: the parameter \"value\" of "
                             "\"ad_impression\" is not a finite number."));
}

TEST_F(ReportSinkTest, AFileThatCannotBeWrittenWarnsOnceAndDropsTheRecords) {
    // Opening a folder for writing fails even for root, which taking away permissions would not
    // ensure.
    fs::create_directories(dir / "analytics.jsonl");  // a folder where the file should be
    ReportSink sink(Options(), &log, clock);
    sink.Append("one", {});
    sink.Append("two", {});
    int warnings = 0;
    // The comparison adds 1 for a warning and 0 for other levels. Two failed appends must still
    // give a total of one.
    for (const LogLine& l : log.Lines()) warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(sink.failed());
    // The game made them; the scripts still see them counted.
    EXPECT_EQ(sink.Count("two"), 1);
}

TEST_F(ReportSinkTest, WithoutAFileNothingIsWrittenAndRecordsAreCounted) {
    ReportSink sink({"attribution", "", 1 << 20, 5, "run-7"}, &log, clock);
    sink.Append("ad_click", {});
    EXPECT_EQ(sink.Count("ad_click"), 1);
    EXPECT_TRUE(fs::is_empty(dir));
    // Unlike a file that cannot be written, having no file is a normal setup and gives no warning.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ReportingServicesTest, TheRevenueServiceRefusesAnEmptyCurrency) {
    Log log;
    AdRevenueService revenue({"revenue", "", 1 << 20}, &log, {});
    AdRevenueRecord record{"AppLovin", "AppLovin", 0.01, "", {}};
    EXPECT_THROW(revenue.ReportAdRevenue(record), ReportError);
    record.currency = "USD";
    record.additional = {{"ad_unit", "u"}, {"ad_type", "BANNER"}};
    revenue.ReportAdRevenue(record);
    // The ordered type is needed here: the plain one sorts its keys, which would hide the order
    // that the names are checked for.
    const auto line = nlohmann::ordered_json::parse(revenue.sink().recent().back());
    std::vector<std::string> names;
    for (const auto& [k, v] : line["params"].items()) names.push_back(k);
    // The fixed fields come first and the additional ones follow as given, so "ad_unit" stays
    // ahead of "ad_type".
    EXPECT_EQ(names, (std::vector<std::string>{"monetization_network", "mediation_type", "revenue",
                                               "currency", "ad_unit", "ad_type"}));
}

TEST(ReportingServicesTest, AttributionRefusesRecordsBeforeInitAndHidesTheAdIdInItsText) {
    Log log;
    AttributionService attribution({"attribution", "", 1 << 20}, &log, {});
    AttributionClick click{"AppLovin", 5, "0123456789abcdef", "Max", {}};
    EXPECT_THROW(attribution.TrackAdClick(click), ReportError);

    // Starts at a value that neither answer uses, so an early call of the callback would be
    // noticed.
    int code = -1;
    attribution.Init("0123456789abcdef", {}, [&](int c) { code = c; });
    EXPECT_EQ(code, -1);  // answered in a later poll, not inside the call
    attribution.Poll();
    EXPECT_EQ(code, 0);
    attribution.TrackAdClick(click);
    // The record carries the full id, while the readable text of the same click must not contain
    // it.
    EXPECT_NE(attribution.sink().recent().back().find("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ToText(click).find("0123456789abcdef"), std::string::npos);

    attribution.Init("NOT-A-KEY", {}, [&](int c) { code = c; });
    attribution.Poll();
    // The variable still held 0 from the first answer, so 1 can only come from the second Init,
    // whose key was not accepted.
    EXPECT_EQ(code, 1);
}

// The answer lands in the first frame after the request, however the check's thread was
// scheduled: a replay of the same input sees it in the same frame.
TEST(ReportingServicesTest, TheDependencyCheckIsAnsweredInTheNextFrameOnTheMainThread) {
    // One failure is set up, so the first check reports checkFailed and the second succeeds with
    // status 0.
    World world(WorldOptions{.settingsJson = R"({"analytics_check_failures": 1,
                                                "analytics_dependency_status": 0})"});
    AnalyticsService& analytics = world.reports().analytics();
    std::vector<AnalyticsService::DependencyResult> results;
    std::thread::id answered_on;
    bool in_frame = false;
    // The callback only stores what it saw, and the checks follow after the step. Everything it
    // captures by reference lives until the end of the test.
    auto check = [&] {
        analytics.CheckAndFixDependencies([&](const AnalyticsService::DependencyResult& r) {
            results.push_back(r);
            answered_on = std::this_thread::get_id();
            in_frame = world.inFrame();
        });
    };
    check();
    // The request stays pending until a frame delivers it. The step below passes no time, so the
    // answer depends on the frame and not on elapsed seconds.
    EXPECT_TRUE(world.OutsideRequestsPending());
    world.Step(0.f);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].checkFailed);
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    EXPECT_TRUE(in_frame);

    check();
    world.Step(0.f);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].checkFailed);
    EXPECT_EQ(results[1].status, 0);
    EXPECT_FALSE(world.OutsideRequestsPending());

    // Events go out only once collection is on and the application exists.
    EXPECT_THROW(analytics.LogEvent("early"), ReportError);
    analytics.SetCollectionEnabled(true);
    analytics.CreateDefaultApp();
    analytics.LogEvent("late");
    EXPECT_EQ(analytics.sink().Count("late"), 1);
}

TEST(ReportingServicesTest, SinksAreNamedAsScriptsNameThemAndLiveInTheDataFolder) {
    const fs::path dir = fs::temp_directory_path() / ("cb-reports-world-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        World world(WorldOptions{.dataDir = dir.string(), .memoryPrefs = true,
                                 .settingsJson = "{}"});
        // Has to come before the first record, as the sinks stamp their lines with the device's
        // wall clock.
        world.device().SetWallClock(1798104000);
        for (const char* name : {"analytics", "revenue", "attribution"}) {
            ReportSink* sink = world.reports().SinkNamed(name);
            ASSERT_NE(sink, nullptr) << name;
            EXPECT_EQ(sink->name(), name);
            sink->Append("probe", {});
        }
        // An unknown name gives a null pointer, so callers must check before they append.
        EXPECT_EQ(world.reports().SinkNamed("crash"), nullptr);
    }
    // File names do not all follow the sink names: "revenue" writes to ad_revenue.jsonl. The world
    // is already gone here, so the files are read after its shutdown.
    for (const char* file : {"analytics.jsonl", "ad_revenue.jsonl", "attribution.jsonl"}) {
        std::ifstream in(dir / file);
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << file;
        EXPECT_EQ(nlohmann::json::parse(line)["time"], "2026-12-24T09:20:00Z");
    }
    fs::remove_all(dir);
}

// Every record of a run names the run: the same id in the three sinks, a new one each run
// unless the settings fix it.
TEST(ReportingServicesTest, EachRunHasItsOwnSessionIdInEverySink) {
    // One call stands for one run: it builds a world, writes a record to each sink and returns the
    // session they share. The checks inside are EXPECT ones because ASSERT cannot be used in a
    // function that returns a value.
    const auto session_of = [](const std::string& settings) {
        World world(WorldOptions{.memoryPrefs = true, .settingsJson = settings});
        std::vector<std::string> seen;
        for (const char* name : {"analytics", "revenue", "attribution"}) {
            ReportSink* sink = world.reports().SinkNamed(name);
            sink->Append("probe", {});
            seen.push_back(nlohmann::json::parse(sink->recent().back())["session"]);
        }
        for (const std::string& s : seen) EXPECT_EQ(s, world.reports().session());
        return seen.front();
    };
    const std::string first = session_of("{}");
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(session_of("{}"), first);
    // A fixed id is taken as it is and need not look like the 16 hex digits of a generated one.
    EXPECT_EQ(session_of(R"({"report_session_id": "test-run"})"), "test-run");
}

TEST(ReportingServicesTest, ANonPositiveCountOfKeptFilesWarnsAndKeepsFive) {
    // Zero is the edge case, the largest whole number that is still refused.
    World world(WorldOptions{.memoryPrefs = true, .settingsJson = R"({"report_files_kept": 0})"});
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Settings: \"report_files_kept\" must be 1 or more; 5 is used."));
}

}  // namespace
}  // namespace cb
