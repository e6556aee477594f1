// The desktop settings file: what is written reads back the same, and a file that is bad in
// part keeps the rest, warns about each bad line and never takes a bad value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/desktop/desktop_settings.h"
#include "app/desktop/input.h"
#include "app/desktop/options_window.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "support/other_copy.h"

namespace cb::desktop {
namespace {

namespace fs = std::filesystem;

// These tests drive the desktop settings code through real files, then check how the options
// window handles keys and warnings and how the mouse look is scaled. The fixture gives each test
// its own empty folder and a settings path inside it that does not exist yet, so a test may leave
// it missing, save to it, or put a folder or plain file there. The progress tests borrow that
// folder for stores and worlds, and pass their logs to an OptionsWindow to see which lines become
// notices. The key and mouse tests touch no files and run without the fixture.
class DesktopSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders. A leftover folder of the same name is removed before use.
        dir_ = fs::path(::testing::TempDir()) /
               ("cellbreak-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / kDesktopSettingsFile).string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Gives the raw bytes, so a test can compare files without going through the parser. A file
    // that cannot be opened reads as an empty string.
    std::string Read() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    std::string path_;
};

// Returns a reference into the bindings, so tests can set a key as well as read it. An unknown
// button fails the test but does not stop it; the caller then gets a shared dummy string, which
// keeps the reference valid.
std::string& KeyOf(DesktopSettings& s, const char* button) {
    for (KeyBinding& b : s.bindings)
        if (b.button == button) return b.key;
    static std::string none;
    ADD_FAILURE() << "no binding for " << button;
    return none;
}

TEST_F(DesktopSettingsFile, WhatIsSavedLoadsBackTheSame) {
    // Every value set here differs from its default, so a setting lost in saving or loading would
    // show up. The fractions are exact in binary, which lets the comparison be exact too.
    DesktopSettings s;
    s.width = 800;
    s.height = 600;
    s.fullscreen = true;
    s.vsync = false;
    s.mouseSensitivity = 2.5f;
    s.invertMouse = true;
    s.masterVolume = 0.25f;
    s.brightness = 1.75f;
    KeyOf(s, "Interact") = "Return";
    KeyOf(s, "Flashlight") = "T";
    KeyOf(s, "Fire") = "";  // unbound stays unbound
    KeyOf(s, "Sprint") = "Right Shift";  // a name with a space
    std::string error;
    ASSERT_TRUE(SaveDesktopSettings(path_, s, error)) << error;
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadDesktopSettings(path_, warnings), s);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Missing: the defaults, and nothing to warn about (a first start).
    fs::remove(path_);
    EXPECT_EQ(LoadDesktopSettings(path_, warnings), DesktopSettings{});
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DesktopSettingsFile, EachBadLineWarnsAndKeepsItsDefault) {
    // The check takes a non-const reference only because KeyOf needs one.
    struct Case {
        const char* line;
        const char* warning;  // a part of the one warning
        std::function<bool(DesktopSettings&)> kept;
    };
    // Rows cover values out of range (20, 99999), numbers in a form not accepted (1e3, nan, 0.5x),
    // an empty value and unknown names. The two rows that bind E differ: the new key is taken, and
    // the warning is about Interact, which loses it.
    const Case cases[] = {
        {"width = 20", "for width", [](DesktopSettings& s) { return s.width == 1280; }},
        {"width = 1e3", "for width", [](DesktopSettings& s) { return s.width == 1280; }},
        {"height = 99999", "for height", [](DesktopSettings& s) { return s.height == 720; }},
        {"height =", "for height", [](DesktopSettings& s) { return s.height == 720; }},
        {"fullscreen = maybe", "for fullscreen", [](DesktopSettings& s) { return !s.fullscreen; }},
        {"mouse_sensitivity = nan", "mouse_sensitivity",
         [](DesktopSettings& s) { return s.mouseSensitivity == 1; }},
        {"mouse_sensitivity = 0", "mouse_sensitivity",
         [](DesktopSettings& s) { return s.mouseSensitivity == 1; }},
        {"master_volume = 1.5", "master_volume",
         [](DesktopSettings& s) { return s.masterVolume == 1; }},
        {"master_volume = 0.5x", "master_volume",
         [](DesktopSettings& s) { return s.masterVolume == 1; }},
        {"brightness = 0.1", "for brightness", [](DesktopSettings& s) { return s.brightness == 1; }},
        {"brightness = 9", "for brightness", [](DesktopSettings& s) { return s.brightness == 1; }},
        {"bind.Flashlight = E", "now has no key",
         [](DesktopSettings& s) { return KeyOf(s, "Flashlight") == "E" && KeyOf(s, "Interact").empty(); }},
        {"colour = blue", "unknown setting", [](DesktopSettings& s) { return s == DesktopSettings{}; }},
        {"just words", "not a setting", [](DesktopSettings& s) { return s == DesktopSettings{}; }},
        {"bind.Jump = J", "no button named", [](DesktopSettings& s) { return s == DesktopSettings{}; }},
        {"bind.Fire = E", "now has no key",
         [](DesktopSettings& s) { return KeyOf(s, "Fire") == "E" && KeyOf(s, "Interact").empty(); }},
        {"bind.Fire = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "too long",
         [](DesktopSettings& s) { return KeyOf(s, "Fire") == "F"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line among good ones: those still hold.
        const std::string text =
            std::string("\xEF\xBB\xBF# mine\nvsync = false\n") + c.line + "\ninvert_mouse = true\n";
        std::vector<std::string> warnings;
        DesktopSettings s = ParseDesktopSettings(text, "my.cfg", warnings);
        // Fatal, because the next checks index warnings[0].
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_EQ(warnings[0].rfind("my.cfg:3: ", 0), 0u) << "names the file and line: " << warnings[0];
        EXPECT_FALSE(s.vsync);
        EXPECT_TRUE(s.invertMouse);
        // Put the two good lines back to their defaults, so that rows comparing with
        // DesktopSettings{} see only what the bad line did.
        s.vsync = true;
        s.invertMouse = false;
        EXPECT_TRUE(c.kept(s));
    }
}

TEST_F(DesktopSettingsFile, AnUnreadableFileOrAFolderGivesTheDefaultsWithAWarning) {
    // A folder now stands where the file should be. Unlike a missing file, this must warn.
    fs::create_directories(path_);
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadDesktopSettings(path_, warnings), DesktopSettings{});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is a folder"), std::string::npos);

    // Saving over a folder fails and says so; the folder is left as it was.
    std::string error;
    EXPECT_FALSE(SaveDesktopSettings(path_, DesktopSettings{}, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(DesktopSettingsFile, AFailedSaveKeepsTheOldFile) {
    DesktopSettings old;
    old.width = 1024;
    std::string error;
    ASSERT_TRUE(SaveDesktopSettings(path_, old, error));
    const std::string before = Read();
    DesktopSettings next;
    next.width = 640;
    // Each pass makes the save fail at a different step. Whichever it is, the old file must stay
    // byte for byte the same.
    for (FileWriteStep step : {FileWriteStep::Open, FileWriteStep::Write, FileWriteStep::Sync,
                               FileWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        error.clear();
        EXPECT_FALSE(SaveDesktopSettings(path_, next, error, step));
        EXPECT_NE(error.find("cannot write " + path_), std::string::npos) << error;
        EXPECT_EQ(Read(), before);
    }
    // 1024 is neither the failed save's 640 nor the default 1280, so it can only come from the
    // first save.
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadDesktopSettings(path_, warnings).width, 1024);
}

TEST(DesktopOptionsKeys, ANewKeyIsTakenFromTheButtonThatHadIt) {
    OptionsWindow w;
    DesktopSettings s;
    EXPECT_FALSE(w.KeyPressed("Q", s)) << "no button was waiting";
    EXPECT_EQ(s, DesktopSettings{});

    // Interact goes from E to F, and Fire, which had F, is left empty. KeyPressed returns true
    // only when a key was bound; Escape ends the wait and returns false.
    w.CaptureKeyFor("Interact");
    EXPECT_TRUE(w.capturingKey());
    EXPECT_TRUE(w.KeyPressed("F", s));
    EXPECT_FALSE(w.capturingKey());
    EXPECT_EQ(KeyOf(s, "Interact"), "F");
    EXPECT_EQ(KeyOf(s, "Fire"), "") << "F was Fire's";

    w.CaptureKeyFor("Drop");
    EXPECT_FALSE(w.KeyPressed("Escape", s)) << "Escape keeps the old key";
    EXPECT_EQ(KeyOf(s, "Drop"), "G");
    EXPECT_FALSE(w.capturingKey());
}

// Progress-store trouble reaches the window's notice, once each; other lines stay on stderr.
TEST_F(DesktopSettingsFile, ProgressStoreWarningsJoinTheWindowsNotice) {
    Log log;
    OptionsWindow w;
    w.noticeSeconds = 0;
    log.Info("Using default configuration values.");
    // A warning that is not about progress, so severity alone must not bring a line into the
    // notice.
    log.Warning("SceneRefs: no object named Bed");
    const std::string store = path_ + ".prefs";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens it.
    std::ofstream(store) << "not a database at all";
    { PrefStore moved(store, &log); }
    w.NoteProgressWarnings(log);
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_NE(w.warnings[0].find("moved it to"), std::string::npos) << w.warnings[0];
    EXPECT_GT(w.noticeSeconds, 0.f);

    w.noticeSeconds = 0;
    { PrefStore again(store, &log); }  // the fresh store opens quietly
    // The same log is passed again, and the line already shown must not be added twice or restart
    // the notice.
    w.NoteProgressWarnings(log);
    EXPECT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.noticeSeconds, 0.f) << "nothing new to show";

    { PrefStore locked(store, &log, PrefStore::Access::ReadOnly); }
    w.NoteProgressWarnings(log);
    ASSERT_EQ(w.warnings.size(), 2u);
    EXPECT_EQ(w.warnings[1].rfind("Progress will not be saved", 0), 0u) << w.warnings[1];
    EXPECT_GT(w.noticeSeconds, 0.f);
}

// Each way a run's progress goes unsaved reaches the window's notice from the World's log,
// once: a second copy of the game, a data folder that cannot be made, a flush that keeps
// failing (the folder removed during play).
TEST_F(DesktopSettingsFile, EveryUnsavedProgressWarningOfAWorldReachesTheNotice) {
    const std::string data = (dir_ / "data").string();
    fs::create_directories(data);
    struct Case {
        const char* what;
        // Each case must call NoteProgressWarnings while its World is still alive, since the log
        // belongs to it.
        std::function<void(OptionsWindow&)> play;
        const char* starts;
    };
    auto options = [&](std::string folder) {
        WorldOptions o;
        o.dataDir = std::move(folder);
        return o;
    };
    const std::vector<Case> cases = {
        {"another copy on the folder",
         [&](OptionsWindow& w) {
             // Made before the World, so the folder is already held when the World opens it.
             testsupport::OtherCopy other(data);
             // A failure here leaves only this lambda; the loop below then stops on the warning
             // count.
             ASSERT_TRUE(other.held());
             World world(options(data));
             w.NoteProgressWarnings(world.log());
         },
         "Progress will not be saved: another copy of the game"},
        {"a data folder that cannot be made",
         [&](OptionsWindow& w) {
             World world(options(path_ + "/data"));  // under a file
             w.NoteProgressWarnings(world.log());
         },
         "The data folder"},
        {"the folder removed during play",
         [&](OptionsWindow& w) {
             World world(options(data));
             // The first round steps with the folder in place, then removes it. Rounds two to four
             // set new values, so there is still something to store, and the window is updated
             // after every round, yet only one warning may appear.
             for (int i = 0; i < 4; ++i) {
                 world.prefs().SetInt("GameScore", i);
                 world.Step();
                 if (i == 0) fs::remove_all(data);
                 world.RunFor(4.f);
                 w.NoteProgressWarnings(world.log());
             }
             fs::create_directories(data);
         },
         "PrefStore: flush to"},
    };
    // Must come before the loop: the second case needs path_ to be a plain file, so that no folder
    // can be made beneath it.
    std::ofstream(path_) << "a file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so the count of one is not affected by earlier cases.
        OptionsWindow w;
        w.noticeSeconds = 0;
        c.play(w);
        ASSERT_EQ(w.warnings.size(), 1u);
        EXPECT_EQ(w.warnings[0].rfind(c.starts, 0), 0u) << w.warnings[0];
        EXPECT_GT(w.noticeSeconds, 0.f);
    }
}

TEST(DesktopInputFeel, SensitivityScalesAndInvertFlipsTheLook) {
    InputMapper mapper;
    Input input;
    mapper.SetLooking(true);
    mapper.SetLookFeel(2, true);
    // With sensitivity 2, 10 pixels right count as 20. The 5 pixels up count as 10, and inverting
    // makes the Y axis negative.
    mapper.MouseMotion(10, -5);  // right and up
    mapper.Apply(input);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 20 * kMouseAxisPerPixel);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -10 * kMouseAxisPerPixel) << "up looks down";
}

}  // namespace
}  // namespace cb::desktop
