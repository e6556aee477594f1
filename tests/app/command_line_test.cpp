// The executable's own errors, run for real: command-line flags, scripts that cannot be run and
// settings files that cannot be read. Each exits with the documented status and says why on
// stderr in plain words, and no scratch data folder is left behind on any of these paths.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/other_copy.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("cellbreak-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // Runs cellbreak with `args` (already quoted); the scratch folders go under dir_/tmp.
    // `noDisplay` hides any display from it.
    int Run(const std::string& args, bool noDisplay = false) {
        const std::string cmd = std::string(noDisplay ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "") +
                                "env TMPDIR='" + (dir_ / "tmp").string() + "' '" CELLBREAK_BIN_DIR
                                "/cellbreak' " + args + " > '" + (dir_ / "out.txt").string() +
                                "' 2> '" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        out_ = ReadAll(dir_ / "out.txt");
        err_ = ReadAll(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    bool ScratchLeft() const { return !fs::is_empty(dir_ / "tmp"); }

    fs::path dir_;
    std::string out_, err_;
};

TEST_F(CommandLineTest, BadInputExitsWithTheReasonAndLeavesNoScratchFolder) {
    WriteAll(dir_ / "echo.scn", "echo hello\n");
    WriteAll(dir_ / "bom.scn", "\xEF\xBB\xBF" "echo hello\nexpect scene Untitled\n");
    WriteAll(dir_ / "forever.scn", "wait 1e9\n");
    WriteAll(dir_ / "binary.scn", "frob\x01\xff\n");
    WriteAll(dir_ / "long.scn", "expect text " + std::string(5000, 'x') + "\n");
    WriteAll(dir_ / "unmet.scn", "expect scene Elsewhere\n");
    WriteAll(dir_ / "online.scn", "load MainMenu\nawait 5\n");
    WriteAll(dir_ / "file-not-folder", "");
    fs::create_directories(dir_ / "a-folder.scn");
    WriteAll(dir_ / "malformed.json", "{\"remote_config_url\": ");
    WriteAll(dir_ / "wrong-type.json", "{\"remote_config_timeout_ms\": \"hunter2-secret\"}");
    WriteAll(dir_ / "no-timeout.json", "{\"remote_config_timeout_ms\": 0}");
    WriteAll(dir_ / "days.replay",
             "cellbreak replay 1\nseed 1\nmode dig\nclock 0 0\nsettings 2\n{}\n"
             "frames 900000000\nhash 0000000000000000\nevents 0\n");

    struct Case {
        const char* what;
        std::string args;
        int status;
        std::vector<std::string> err_has;  // each must be on stderr
        std::vector<std::string> err_lacks = {};
        std::string out_has = {};
        bool noDisplay = false;  // refused the same with or without a display
    };
    const std::string script = "--headless --script ";
    const std::vector<Case> cases = {
        // The command line: CLI11's own message, exit 2.
        {"unknown flag", "--bogus", 2, {"--bogus"}},
        {"seed not a number", "--seed abc", 2, {"abc"}},
        {"no frames", "--frames -1", 2, {"--frames"}},
        {"window too small", "--size 10x10 --headless", 2, {"--size 10x10 is not WIDTHxHEIGHT"}},
        {"size not a size", "--size big --headless", 2, {"--size big"}},
        {"size with more after it", "--size 800x600x2 --headless", 2, {"--size 800x600x2"}},
        {"no such scenario", "--scenario nope", 2, {"no scenario named nope"}},
        {"scenario in other letters", "--scenario DIG-FIRST-SALE", 2,
         {"no scenario named DIG-FIRST-SALE; did you mean dig-first-sale?"}},
        // Our own parser's refusals: each names the flag and what it wants.
        {"unknown flag near two", "--sceen Splash", 2,
         {"unknown flag --sceen; did you mean --seed or --scene? (--help lists them)"}},
        {"unknown flag near none", "--bogus", 2, {"unknown flag --bogus (--help lists them)"},
         {"did you mean"}},
        {"a stray word", "headless", 2, {"unexpected word \"headless\""}},
        {"a flag given twice", "--seed 1 --seed 2 --headless", 2, {"--seed is given twice"}},
        {"a missing value", "--headless --seed", 2, {"--seed needs a value (--seed N)"}},
        {"a value forgotten before the next flag", "--script --headless", 2,
         {"--script needs a value (--script FILE)"}},
        {"a switch with a value", "--headless=yes", 2, {"--headless takes no value"}},
        {"seed with an equals sign", "--seed=abc", 2, {"--seed abc is not a whole number"}},
        {"frames without a screenshot", "--frames 5 --headless", 2,
         {"--frames counts the frames before a screenshot"}},
        {"screenshot into a missing folder", "--screenshot " + Path("no/such/x.png"), 2,
         {"there is no folder"}},
        {"screenshot onto a folder", "--screenshot " + Path("a-folder.scn"), 2,
         {"is a folder, not a file name"}},
        // Scene names: wrong ones exit 2 with the nearest, with or without a display.
        {"no such scene", "--scene mainmenu", 2,
         {"no scene named mainmenu; did you mean MainMenu", "(--list-scenes lists them)"}},
        {"no such scene, no display", "--scene Nowhere", 2, {"no scene named Nowhere"}, {}, {},
         true},
        {"a chapter of the cell", "--scene DigChapter2", 2,
         {"--scene DigChapter2 is a chapter the cell scene loads into itself",
          "--scene GamePlayPrionDig"}, {}, {}, true},
        {"scene beside a script", "--scene MainMenu " + script + Path("echo.scn"), 2,
         {"--scene chooses the window's first scene"}},
        {"data folder is a file", "--data-dir " + Path("file-not-folder") + " --headless", 2,
         {"is a file, not a folder"}},
        // The layout check goes with a scripted run; only it takes a list of sizes.
        {"layout check alone", "--check-layout", 2, {"--check-layout goes with"}},
        {"a list of sizes without the check", "--headless --size 1280x720,640x360", 2,
         {"a list of sizes goes with --check-layout"}},
        {"a bad size in the list", "--check-layout --headless --size 1280x720,10x10", 2,
         {"--size 1280x720,10x10 is not WIDTHxHEIGHT"}},
        {"a list beside a screenshot",
         "--check-layout --headless --size 1280x720,640x360 --screenshot " + Path("x.png"), 2,
         {"a screenshot takes one --size"}},
        {"layout check of a script", "--check-layout --size 1280x720,720x1280 " + script +
                                         Path("echo.scn"),
         0, {}, {"layout:"}, "layout check: 1 screen states at 2 sizes, 0 faults"},
        {"layout check of a soak", "--soak 2 --seed 1 --mode menus --check-layout --size 1280x720,720x1280",
         0, {}, {"layout:"}, "layout check: 20 screen states, 0 faults"},
        // Scripts that cannot be run.
        {"script is a folder", script + Path("a-folder.scn"), 2, {"it is a folder"}},
        {"script missing", script + Path("missing.scn"), 2, {"there is no such file"}},
        {"wait too long", script + Path("forever.scn"), 2,
         {"forever.scn:1", "the longest wait is 3600 s"}},
        {"unprintable bytes", script + Path("binary.scn"), 2, {"\"frob\\x01\\xff\""}},
        {"very long line", script + Path("long.scn"), 2, {"long.scn:1", "xxx..."},
         {std::string(200, 'x')}},
        {"unmet expectation", script + Path("unmet.scn"), 1, {"expected scene Elsewhere"}, {},
         "unmet.scn: failed, 0 expectations met"},
        // Scripts that run: a byte-order mark is fine; every run ends with its summary.
        {"byte-order mark", script + Path("bom.scn"), 0, {}, {"error", "warning"},
         "bom.scn: passed, 1 expectation met, 0.0 s of game time played\n"},
        // The game's own log lines (some at error level) only with --verbose; the program's
        // warnings always, once each.
        {"the game's log quiet", "--scenario dig-first-sale", 0, {}, {"police", "error"}},
        {"the game's log with --verbose", "--verbose --scenario dig-first-sale", 0,
         {"cellbreak: error: police"}},
        {"a data folder that cannot be made", "--headless --data-dir " +
                                                  Path("file-not-folder") + "/data",
         0, {"file-not-folder/data\" cannot be made (", "progress will not be saved"},
         {"prefs.sqlite", "PrefStore", "store"}},
        // Info lines only with --verbose; warnings always, once each.
        {"quiet by default", script + Path("online.scn"), 0, {},
         {"Using default configuration values."}},
        {"verbose", "--verbose " + script + Path("online.scn"), 0,
         {"Using default configuration values."}},
        // Settings files: a warning naming the file and the key, never the value; the shipped
        // settings stand in for what could not be read.
        {"malformed settings", "--settings " + Path("malformed.json") + " " + script +
                                   Path("echo.scn"),
         0, {"malformed.json\" is not valid JSON", "using the shipped settings"}, {}, "hello"},
        {"wrong-typed setting", "--settings " + Path("wrong-type.json") + " " + script +
                                    Path("echo.scn"),
         0, {"\"remote_config_timeout_ms\" is not an integer; using the shipped value."},
         {"hunter2"}, "hello"},
        {"replay of days", "--replay " + Path("days.replay"), 2,
         {"frames 900000000 is more than the longest soak plays"}},
        {"settings folder", "--settings " + Path("a-folder.scn") + " " + script + Path("echo.scn"),
         0, {"a-folder.scn\" is a folder, not a file; using the shipped settings."}, {}, "hello"},
        {"no timeout", "--settings " + Path("no-timeout.json") + " " + script + Path("echo.scn"),
         0, {"\"remote_config_timeout_ms\" is 0, not a positive number of milliseconds; using 2000."},
         {}, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args, c.noDisplay), c.status) << err_;
        for (const std::string& s : c.err_has) EXPECT_NE(err_.find(s), std::string::npos) << err_;
        for (const std::string& s : c.err_lacks) EXPECT_EQ(err_.find(s), std::string::npos) << err_;
        if (!c.out_has.empty()) {
            EXPECT_NE(out_.find(c.out_has), std::string::npos) << out_;
        }
        EXPECT_FALSE(ScratchLeft());
    }
}

// Without a display the plain executable plays its headless default, but a first scene asked
// for the window is refused (status 3, as a screenshot without a window is), not dropped.
TEST_F(CommandLineTest, AWindowsFirstSceneWithoutADisplayIsRefused) {
    EXPECT_EQ(Run("--scene MainMenu --data-dir " + Path("data"), true), 3) << err_;
    EXPECT_NE(err_.find("--scene MainMenu needs the window, and no display could be opened"),
              std::string::npos)
        << err_;
    EXPECT_EQ(out_.find("dig-first-sale"), std::string::npos) << out_;
}

TEST_F(CommandLineTest, EachWarningReachesTheTerminalOnce) {
    // Asked twice for a response before any arrived: the log has two warnings, the terminal one.
    WriteAll(dir_ / "twice.scn",
             "load MainMenu\n"
             "call RemoteConfigurationSetting.OnRemoteConfigFetched\n"
             "call RemoteConfigurationSetting.OnRemoteConfigFetched\n");
    ASSERT_EQ(Run("--headless --script " + Path("twice.scn")), 0) << err_;
    const std::string line = "cellbreak: warning: RemoteConfigurationSetting: OnRemoteConfigFetched "
                             "was called before any response arrived; nothing to handle.\n";
    const size_t first = err_.find(line);
    ASSERT_NE(first, std::string::npos) << err_;
    EXPECT_EQ(err_.find(line, first + 1), std::string::npos) << err_;
}

TEST_F(CommandLineTest, BuiltInScenariosFromAnEmptyStoreRefuseAUsedOne) {
    const std::string data = " --data-dir " + Path("data");
    ASSERT_EQ(Run("--scenario dig-first-sale" + data), 0) << err_;
    EXPECT_NE(out_.find("dig-first-sale: passed"), std::string::npos) << out_;
    for (const char* scenario : {"dig-first-sale", "menu-to-dig"}) {
        SCOPED_TRACE(scenario);
        EXPECT_EQ(Run(std::string("--scenario ") + scenario + data), 2);
        EXPECT_NE(err_.find("this scenario starts from an empty store (--fresh)"),
                  std::string::npos)
            << err_;
        EXPECT_NE(out_.find(std::string(scenario) + ": refused (status 2)"), std::string::npos) << out_;
    }
    // --fresh clears the game's own files, every rotated report among them, and nothing else.
    for (const char* name : {"analytics.jsonl.7", "ad_revenue.jsonl.1", "analytics.jsonl.old", "notes.txt"})
        WriteAll(dir_ / "data" / name, "x");
    EXPECT_EQ(Run("--scenario dig-first-sale --fresh" + data), 0) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "data" / "analytics.jsonl.7"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "ad_revenue.jsonl.1"));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "analytics.jsonl.old"));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "notes.txt"));
}

// A soak records its play; the recording plays back to the same state, and a recording that
// cannot be played (or that plays another way) says so with a non-zero status.
TEST_F(CommandLineTest, ASoakRecordsAndItsReplayReachesTheSameState) {
    ASSERT_EQ(Run("--soak 20 --seed 4 --mode menus --record " + Path("menus.replay")), 0) << err_;
    EXPECT_NE(out_.find("soak menus: seed 4, 20.0 s of game time (1200 frames)"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find("soak menus: passed"), std::string::npos) << out_;
    const size_t at = out_.find("state hash ");
    ASSERT_NE(at, std::string::npos) << out_;
    const std::string hash = out_.substr(at + 11, 16);
    EXPECT_FALSE(ScratchLeft());

    ASSERT_EQ(Run("--replay " + Path("menus.replay")), 0) << err_ << out_;
    EXPECT_NE(out_.find("state hash " + hash + " (recorded " + hash + ")"), std::string::npos) << out_;
    EXPECT_NE(out_.find("replay: the same state as the recorded run"), std::string::npos) << out_;

    // The same recording with a button that is not there: the replay cannot follow it.
    std::string text = ReadAll(dir_ / "menus.replay");
    const size_t click = text.find(" click ");
    ASSERT_NE(click, std::string::npos);
    text.insert(click + 7, "Gone/");
    WriteAll(dir_ / "edited.replay", text);
    EXPECT_EQ(Run("--replay " + Path("edited.replay")), 1);
    EXPECT_NE(err_.find("the replay went another way than the recording at frame"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(ScratchLeft());
}

TEST_F(CommandLineTest, SoakAndReplayFlagsThatCannotBeUsedExitWithTheReason) {
    WriteAll(dir_ / "garbage.replay", "\x7f" "ELF and more\n");
    WriteAll(dir_ / "echo.scn", "echo hello\n");
    fs::create_directories(dir_ / "folder.replay");
    struct Case {
        const char* what;
        std::string args;
        const char* err_has;
    };
    const std::vector<Case> cases = {
        {"no seconds", "--soak 0", "--soak needs a number of seconds above 0"},
        // Every number out of reach gets the same words.
        {"negative seconds", "--soak -5", "--soak needs a number of seconds above 0"},
        {"not a number of seconds", "--soak soon", "--soak needs a number of seconds above 0"},
        {"unknown mode", "--soak 1 --mode cooking", "--mode cooking is not dig, menus,"},
        {"mode in other letters", "--soak 1 --mode DIG", "did you mean dig?"},
        {"mode without a soak", "--mode dig --headless", "--mode and --record go with --soak"},
        {"record without a soak", "--record " + Path("x.replay"), "go with --soak"},
        {"soak beside a script", "--soak 1 --script " + Path("echo.scn"), "run alone"},
        {"soak and replay", "--soak 1 --replay " + Path("garbage.replay"), "run alone"},
        {"a used data folder", "--soak 1 --data-dir " + Path("data"), "add --fresh"},
        {"a replay with its own seed", "--replay " + Path("garbage.replay") + " --seed 3",
         "plays with the seed and settings it recorded"},
        {"a replay with the layout check", "--replay " + Path("garbage.replay") + " --check-layout",
         "--check-layout goes with --script, --scenario, --headless or --soak"},
        {"no such replay", "--replay " + Path("missing.replay"), "there is no such file"},
        {"a folder", "--replay " + Path("folder.replay"), "it is a folder"},
        {"not a replay", "--replay " + Path("garbage.replay"), "it is not a cellbreak replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args), 2) << err_;
        EXPECT_NE(err_.find(c.err_has), std::string::npos) << err_;
        EXPECT_FALSE(ScratchLeft());
    }
}

TEST_F(CommandLineTest, HelpListsEveryFlagAndSucceeds) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        ASSERT_EQ(Run(help), 0);
        for (const char* flag : {"--headless", "--scenario", "--list-scenarios", "--list-scenes",
                                 "--script", "--seed", "--data-dir", "--settings", "--screenshot",
                                 "--frames", "--scene", "--size", "--fresh", "--mute",
                                 "--verbose", "--profile", "--soak", "--mode", "--record",
                                 "--replay"})
            EXPECT_NE(out_.find(std::string("\n  ") + flag + " "), std::string::npos) << flag;
        EXPECT_TRUE(err_.empty()) << err_;
    }
}

// The scenes a window can start in, without the chapters the cell loads into itself; every
// name listed is one --scene takes.
TEST_F(CommandLineTest, ListScenesNamesTheScenesAWindowCanStartIn) {
    ASSERT_EQ(Run("--list-scenes", true), 0) << err_;
    for (const char* scene : {"\nMainMenu\n", "\nGamePlayPrionDig\n", "Splash\n", "\nRewardsHub\n"})
        EXPECT_NE(("\n" + out_).find(scene), std::string::npos) << out_;
    EXPECT_EQ(out_.find("DigChapter"), std::string::npos) << out_;
    EXPECT_FALSE(ScratchLeft());
}

// --fresh takes the data folder's lock before it removes anything: while another copy of the
// game runs on the folder it is refused and every file stays.
TEST_F(CommandLineTest, FreshIsRefusedWhileAnotherCopyUsesTheFolder) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    const std::vector<std::string> files = {"prefs.sqlite", "save.xml", "analytics.jsonl", "analytics.jsonl.2"};
    for (const std::string& name : files) WriteAll(data / name, "the other copy's");
    {
        cb::testsupport::OtherCopy other(data.string());
        ASSERT_TRUE(other.held());
        EXPECT_EQ(Run("--fresh --headless --data-dir " + Path("data")), 2) << err_;
        EXPECT_NE(err_.find("--fresh: another copy of the game is using the data folder " + data.string() +
                            "; nothing was removed"),
                  std::string::npos)
            << err_;
        EXPECT_EQ(out_.find("dig-first-sale"), std::string::npos) << out_;
        for (const std::string& name : files) EXPECT_EQ(ReadAll(data / name), "the other copy's") << name;
        ASSERT_TRUE(other.End());
    }
    // The other copy gone, the same command clears the folder and runs.
    EXPECT_EQ(Run("--fresh --headless --data-dir " + Path("data")), 0) << err_;
    EXPECT_FALSE(fs::exists(data / "save.xml"));
    EXPECT_FALSE(fs::exists(data / "analytics.jsonl.2"));
}

// --fresh that cannot remove a file of the game's says so and does not run on the old store.
TEST_F(CommandLineTest, FreshThatCannotRemoveTheGamesFilesIsRefused) {
    // A folder where the save file would be: the removal fails whoever runs the test.
    fs::create_directories(dir_ / "data" / "save.xml" / "inside");
    EXPECT_EQ(Run("--fresh --headless --data-dir " + Path("data")), 2) << err_;
    EXPECT_NE(err_.find("--fresh cannot remove"), std::string::npos) << err_;
    EXPECT_NE(err_.find("save.xml"), std::string::npos) << err_;
    EXPECT_EQ(out_.find("dig-first-sale"), std::string::npos) << out_;
}

}  // namespace
