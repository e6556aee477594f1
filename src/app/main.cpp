// The cellbreak executable: the desktop window when a display exists, else the headless
// runner with its scenario scripts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>

#include <stdlib.h>

#include "app/command_line.h"
#include "app/desktop/desktop.h"  // desktop view
#include "app/desktop/layout_check.h"
#include "app/commands.h"
#include "app/replay.h"
#include "app/scenario.h"
#include "app/soak.h"
#include "content/content.h"
#include "content/dig_scene.h"
#include "platform/core/world.h"
#include "platform/device/files.h"
#include "platform/store/pref_store.h"

namespace {

namespace fs = std::filesystem;

// Command-line and script errors: the run did not start or a line could not be run.
constexpr int kUsageError = 2;

int Refuse(const std::string& why) {
    std::cerr << "cellbreak: " << why << "\n";
    return kUsageError;
}

// Tries the environment in order, then falls back to a folder relative to the working directory.
// With XDG_DATA_HOME=/x the result is /x/cellbreak. With only HOME=/home/u it is
// /home/u/.local/share/cellbreak. Nothing is created here.
std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset. Without the second test an empty value
    // would give /cellbreak at the root of the file system.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/cellbreak";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/cellbreak";
    return "cellbreak-data";
}

// Removes only the files the game itself writes, never anything else in the folder. False
// with the reason when one of them stays (a read-only folder): the run would not be fresh.
bool ClearGameFiles(const std::string& dir, std::string& why) {
    constexpr std::string_view kReports[] = {"analytics.jsonl", "ad_revenue.jsonl",
                                             "attribution.jsonl"};
    std::vector<std::string> names = {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm",
                                      "remote_config_cache.json", "save.xml"};
    names.insert(names.end(), std::begin(kReports), std::end(kReports));
    // The reports' rotated copies: "<report>.<n>", as many as the settings keep.
    std::error_code list_ec;
    for (const auto& entry : fs::directory_iterator(dir, list_ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view report : kReports)
            if (name.size() > report.size() + 1 && name.starts_with(report) &&
                name[report.size()] == '.' &&
                name.find_first_not_of("0123456789", report.size() + 1) == std::string::npos)
                names.push_back(name);
    }
    for (const std::string& name : names) {
        const fs::path file = fs::path(dir) / name;
        std::error_code ec;
        if (!fs::remove(file, ec) && ec) {
            why = "cannot remove " + file.string() + " (" + ec.message() + ")";
            return false;
        }
    }
    return true;
}

// The scratch data folder of a scripted run: made empty, removed on every way out of main.
class ScratchFolder {
public:
    // mkdtemp writes the unique suffix over the six X characters in place, so it needs the
    // string's own writable buffer. The pointer it returns points into tmpl, and path_ takes a
    // copy before tmpl goes away. On failure path_ stays empty.
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/cellbreak-run-XXXXXX";
        if (char* made = ::mkdtemp(tmpl.data())) path_ = made;
    }
    ~ScratchFolder() {
        // An empty path means no folder was made, so there is nothing to remove.
        if (path_.empty()) return;
        // Made for this run alone, so everything in it is the run's own (side files of the
        // store, a cache's temporary file, a damaged store moved aside).
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Copying is deleted because each object removes its folder on destruction, so a copy would
    // delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads a whole script; false with the reason when it is not a readable file.
bool ReadScript(const std::string& path, std::string& text, std::string& why) {
    // The folder test comes before the open because on Linux opening a folder as a stream can
    // succeed and fail only at the first read, which would give a less helpful reason. main also
    // uses this function to read the settings file of a soak.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        why = "it is a folder, not a script file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The file has already failed to open, so this check only picks the wording of the reason.
        why = fs::exists(path, ec) ? "it cannot be read" : "there is no such file";
        return false;
    }
    std::stringstream all;
    // An empty file sets the fail bit on the string stream, not on the file stream. The test below
    // looks at the file stream alone, so an empty file is read successfully as empty text.
    all << in.rdbuf();
    if (in.bad()) {
        why = "it cannot be read";
        return false;
    }
    // The output is assigned only after a full read, so on every false return text keeps what it
    // held before.
    text = all.str();
    return true;
}

// Plays a soak (`--soak`) or a recording (`--replay`) in `world`; writes the recording when
// asked, and always when an invariant broke, so the failure can be played again.
// With `layout`, the soak's screens are checked as it plays: a fault fails it.
int RunSoakOrReplay(cb::World& world, const std::string& replay_path, cb::SoakMode mode,
                    double soak_seconds, uint64_t seed, const std::string& record_path,
                    const std::string& settings_text, const cb::Replay* replay,
                    cb::desktop::LayoutCheck* layout) {
    cb::SoakResult result;
    if (replay) {
        result = cb::PlayReplay(world, *replay, std::cout);
        if (result.exitCode != 0)
            std::cerr << "cellbreak: replay " << replay_path << ": " << result.broken << "\n";
        return result.exitCode;
    }
    cb::Replay record;
    record.settings = cb::SettingsForReplay(settings_text);
    const std::string failure_file =
        record_path.empty()
            ? std::string("soak-") + cb::SoakModeName(mode) + "-" + std::to_string(seed) + ".replay"
            : record_path;
    std::function<std::string(int64_t)> after_frame;
    if (layout)
        after_frame = [&](int64_t frame) -> std::string {
            // A screen a player sees lasts a few frames at least: every 6th (10 a second) finds
            // them at a sixth of the cost.
            if (frame % 6 != 0) return {};
            const size_t before = layout->faults().size();
            layout->Check(world, "frame " + std::to_string(frame));
            if (layout->faults().size() == before) return {};
            for (size_t i = before; i < layout->faults().size(); ++i)
                std::cerr << "layout: " << layout->faults()[i] << "\n";
            return "the layout check found " + std::to_string(layout->faults().size() - before) +
                   " faults (above)";
        };
    result = cb::RunSoak(world, mode, soak_seconds, seed, record, std::cout, failure_file,
                         after_frame);
    if (layout)
        std::cout << "layout check: " << layout->statesChecked() << " screen states, "
                  << layout->faults().size() << " faults\n";
    const std::string file = result.exitCode != 0 ? failure_file : record_path;
    bool written = false;
    if (!file.empty()) {
        std::string why;
        written = cb::WriteReplayFile(file, record, why);
        if (!written) {
            std::cerr << "cellbreak: cannot write the replay " << file << ": " << why << "\n";
            if (result.exitCode == 0) return kUsageError;
        }
    }
    if (result.exitCode != 0)
        std::cerr << "cellbreak: soak " << cb::SoakModeName(mode) << " failed (seed " << seed
                  << ") at " << result.broken
                  << (written ? "; replay it with --replay " + file : std::string()) << "\n";
    return result.exitCode;
}

// The scenes a window can start in, and the chapter parts that are loaded into the cell.
std::vector<std::string> StartableScenes(const cb::World& world) {
    std::vector<std::string> names;
    for (const std::string& name : world.sceneNames())
        if (std::find(std::begin(cb::kDigChapterScenes), std::end(cb::kDigChapterScenes), name) ==
            std::end(cb::kDigChapterScenes))
            names.push_back(name);
    return names;
}

// The window's first scene: one the content has, and not a chapter that only makes sense
// loaded into the cell. Empty when it can start; else the refusal.
std::string CheckStartScene(const cb::World& world, const std::string& scene) {
    if (std::find(std::begin(cb::kDigChapterScenes), std::end(cb::kDigChapterScenes), scene) !=
        std::end(cb::kDigChapterScenes))
        return "--scene " + scene + " is a chapter the cell scene loads into itself; start in " +
               cb::kDigSceneName + " (--scene " + cb::kDigSceneName + ")";
    if (!world.HasScene(scene))
        return "no scene named " + scene +
               cb::DidYouMean(scene, world.sceneNames()) + " (--list-scenes lists them)";
    return {};
}

// The window (and, without a display, the headless run after all: kDesktopUnavailable).
int RunWindow(cb::World& world, const cb::DesktopOptions& desktop, bool profile) {
    const int status = cb::RunDesktop(world, desktop);
    world.prefs().Flush();
    if (profile && status != cb::kDesktopUnavailable) world.profile().Print(std::cout);
    return status;
}

// The sizes --check-layout checks each screen at: those given with --size, else 1280x720.
std::vector<cb::desktop::WindowSize> LayoutSizes(const cb::CommandLine& line) {
    if (line.sizes.empty()) return {{1280, 720}};
    std::vector<cb::desktop::WindowSize> sizes;
    for (const auto& size : line.sizes) sizes.push_back({size.width, size.height});
    return sizes;
}

// A script or a built-in scenario headless, then the picture of what it left when asked.
int RunScripted(cb::World& world, const cb::CommandLine& line, const std::string& script_text,
                cb::DesktopOptions desktop) {
    cb::ScenarioRunner runner(world, std::cout);
    std::unique_ptr<cb::desktop::LayoutCheck> layout;
    const std::vector<cb::desktop::WindowSize> layout_sizes = LayoutSizes(line);
    if (line.checkLayout) {
        layout = std::make_unique<cb::desktop::LayoutCheck>(layout_sizes);
        runner.onStep = [&](std::string_view where) { layout->Check(world, where); };
    }
    cb::ScenarioResult result;
    if (!line.script.empty()) {
        result = runner.RunScript(script_text, line.script);
    } else {
        const std::string name = line.scenario.empty() ? "dig-first-sale" : line.scenario;
        const cb::BuiltinScenario* found = nullptr;
        std::vector<std::string> names;
        for (const auto& s : cb::BuiltinScenarios()) {
            if (s.name == name) found = &s;
            names.push_back(s.name);
        }
        if (!found)
            return Refuse("no scenario named " + name + cb::DidYouMean(name, names) +
                          " (--list-scenarios lists them)");
        result = runner.RunBuiltin(*found);
    }
    world.prefs().Flush();
    if (line.profile) world.profile().Print(std::cout);
    if (result.exitCode != 0) std::cerr << "cellbreak: " << result.message << "\n";
    runner.PrintSummary(result);
    if (layout) {
        runner.onStep = nullptr;
        for (const std::string& fault : layout->faults()) std::cerr << "layout: " << fault << "\n";
        std::cout << "layout check: " << layout->statesChecked() << " screen states at "
                  << layout_sizes.size() << (layout_sizes.size() == 1 ? " size, " : " sizes, ")
                  << layout->faults().size() << " faults\n";
        if (result.exitCode == 0 && !layout->faults().empty()) result.exitCode = 1;
    }

    // --- desktop view: a picture of the state the script or scenario left ------------------
    if (!line.screenshot.empty()) {
        // One frame unless asked for more: the picture is of the state left, not of later play.
        if (!line.Given("--frames")) desktop.frames = 1;
        desktop.startScene.clear();
        const int status = cb::RunDesktop(world, desktop);
        world.prefs().Flush();
        if (result.exitCode == 0) return status;
    }
    return result.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    cb::CommandLine line;
    if (std::string why; !cb::ParseCommandLine(argc, argv, line, why)) return Refuse(why);
    if (line.help) {
        cb::PrintHelp(std::cout);
        return 0;
    }
    if (line.helpScript) {
        cb::PrintCommands(std::cout);
        return 0;
    }
    if (line.listScenarios) {
        for (const auto& s : cb::BuiltinScenarios()) std::cout << s.name << "  " << s.summary << "\n";
        return 0;
    }
    if (std::string why = cb::CheckCombination(line); !why.empty()) return Refuse(why);

    const bool soak = line.Given("--soak"), replaying = line.Given("--replay");
    cb::Replay replay;
    if (replaying) {
        std::string why;
        if (!cb::ReadReplayFile(line.replayPath, replay, why))
            return Refuse("cannot play the replay " + line.replayPath + ": " + why);
    }

    const bool run_script = !line.script.empty() || !line.scenario.empty() || line.headless ||
                            soak || replaying;
    // Scripted play never touches the player's own progress: without --data-dir it runs in a
    // scratch folder that starts empty.
    const bool scripted = run_script || !line.screenshot.empty() || !cb::DisplayAvailable();
    std::string data_dir = line.dataDir;
    std::unique_ptr<ScratchFolder> scratch;
    if (data_dir.empty() && !line.listScenes) {
        if (scripted) {
            scratch = std::make_unique<ScratchFolder>();
            data_dir = scratch->path();
        } else {
            data_dir = DefaultDataDir();
        }
    }
    // --fresh takes the folder's lock before it clears anything, and keeps it until the world
    // (which shares it) holds it too: a copy of the game still running on the folder keeps
    // its files.
    std::unique_ptr<cb::FolderLock> fresh_lock;
    if (line.fresh && !line.listScenes) {
        std::error_code ec;
        if (fs::is_directory(data_dir, ec)) {
            fresh_lock = std::make_unique<cb::FolderLock>(data_dir);
            if (fresh_lock->state() == cb::FolderLock::State::HeldElsewhere)
                return Refuse("--fresh: another copy of the game is using the data folder " +
                              data_dir + "; nothing was removed");
            if (fresh_lock->state() != cb::FolderLock::State::Held)
                return Refuse("--fresh cannot lock the data folder " + data_dir + " (" +
                              fresh_lock->why() + "); nothing was removed");
        }
        if (std::string why; !ClearGameFiles(data_dir, why))
            return Refuse("--fresh " + why + "; the run would not start from an empty store");
    }

    std::string script_text;
    if (!line.script.empty()) {
        std::string why;
        if (!ReadScript(line.script, script_text, why))
            return Refuse("cannot run the script " + line.script + ": " + why);
    }

    cb::WorldOptions options;
    options.dataDir = data_dir;
    options.settingsPath = line.settings.empty() ? cb::ShippedSettingsPath() : line.settings;
    if (!line.settings.empty()) options.fallbackSettingsPath = cb::ShippedSettingsPath();
    options.seed = line.seed;
    // A soak records the settings file it plays with; a replay plays with the recorded one,
    // standing on the shipped settings as the recorded file did.
    std::string settings_text;
    if (soak) {
        std::string why;
        if (!ReadScript(options.settingsPath, settings_text, why)) settings_text.clear();
    }
    if (replaying) {
        options.seed = replay.seed;
        const std::string recorded = (fs::path(data_dir) / "replay-settings.json").string();
        std::string why;
        if (!cb::WriteFileAtomically(recorded, replay.settings, why))
            return Refuse("cannot set up the replay's settings: " + why);
        options.settingsPath = recorded;
        options.fallbackSettingsPath = cb::ShippedSettingsPath();
    }
    options.echoLog = line.verbose ? cb::LogEcho::Everything : cb::LogEcho::Problems;
    // The kill test (scripts/kill-test) reads what each frame showed of the store from here.
    if (const char* shown = std::getenv("CELLBREAK_SHOWN_LOG")) options.shownLogPath = shown;
    if (line.listScenes) options = cb::WorldOptions{};  // only the names: no store, no files
    cb::World world(options);
    world.profile().SetEnabled(line.profile);
    cb::RegisterContent(world);
    cb::RegisterPreviewScene(world);  // the window's own, when the content has none to show

    if (line.listScenes) {
        for (const std::string& name : StartableScenes(world)) std::cout << name << "\n";
        return 0;
    }
    // Refused with or without a display: the name is wrong either way.
    if (!line.startScene.empty()) {
        if (std::string why = CheckStartScene(world, line.startScene); !why.empty())
            return Refuse(why);
    }

    cb::DesktopOptions desktop;
    if (line.Given("--size")) {
        desktop.width = line.width;
        desktop.height = line.height;
        desktop.sizeGiven = true;
    }
    desktop.mute = line.mute;
    desktop.screenshotPath = line.screenshot;
    desktop.frames = line.frames;
    desktop.startScene = line.startScene;

    // --- desktop view: a window when a display exists (or for a screenshot), unless a
    // headless run, a scenario or a script was asked for --------------------------------------
    if (!run_script && (!line.screenshot.empty() || cb::DisplayAvailable())) {
        const int status = RunWindow(world, desktop, line.profile);
        // No window after all (a display that cannot be opened): the headless run follows.
        if (status != cb::kDesktopUnavailable || !line.screenshot.empty()) return status;
    }
    if (!run_script && !line.startScene.empty()) {
        // The window's first scene was asked for: playing the headless default instead would
        // be a silent stand-in.
        std::cerr << "cellbreak: --scene " << line.startScene
                  << " needs the window, and no display could be opened\n";
        return cb::kDesktopUnavailable;
    }
    // ----------------------------------------------------------------------------------------

    if (soak || replaying) {
        cb::SoakMode mode = cb::SoakMode::All;
        if (!cb::ParseSoakMode(soak ? line.soakMode : replay.mode, mode))
            return Refuse("the replay's mode \"" + replay.mode + "\" is no soak mode");
        std::unique_ptr<cb::desktop::LayoutCheck> layout;
        if (line.checkLayout)
            layout = std::make_unique<cb::desktop::LayoutCheck>(LayoutSizes(line));
        const int status = RunSoakOrReplay(world, line.replayPath, mode, line.soakSeconds,
                                           line.seed, line.recordPath, settings_text,
                                           replaying ? &replay : nullptr, layout.get());
        world.prefs().Flush();
        return status;
    }
    return RunScripted(world, line, script_text, desktop);
}
