// The cellbreak executable: the desktop window when a display exists, else the headless
// runner with its scenario scripts.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <stdlib.h>

#include "app/desktop/desktop.h"  // desktop view
#include "app/replay.h"
#include "app/scenario.h"
#include "app/soak.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/device/files.h"
#include "platform/store/pref_store.h"

namespace {

namespace fs = std::filesystem;

// Command-line and script errors: the run did not start or a line could not be run.
constexpr int kUsageError = 2;

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/cellbreak";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/cellbreak";
    return "cellbreak-data";
}

// Removes only the files the game itself writes, never anything else in the folder.
void ClearGameFiles(const std::string& dir) {
    std::error_code ec;
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm",
                             "remote_config_cache.json", "save.xml", "analytics.jsonl",
                             "analytics.jsonl.1", "ad_revenue.jsonl", "ad_revenue.jsonl.1",
                             "attribution.jsonl", "attribution.jsonl.1"})
        fs::remove(fs::path(dir) / name, ec);
}

// The scratch data folder of a scripted run: made empty, removed on every way out of main.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/cellbreak-run-XXXXXX";
        if (char* made = ::mkdtemp(tmpl.data())) path_ = made;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        // Made for this run alone, so everything in it is the run's own (side files of the
        // store, a cache's temporary file, a damaged store moved aside).
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads a whole script; false with the reason when it is not a readable file.
bool ReadScript(const std::string& path, std::string& text, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        why = "it is a folder, not a script file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = fs::exists(path, ec) ? "it cannot be read" : "there is no such file";
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        why = "it cannot be read";
        return false;
    }
    text = all.str();
    return true;
}

// Plays a soak (`--soak`) or a recording (`--replay`) in `world`; writes the recording when
// asked, and always when an invariant broke, so the failure can be played again.
int RunSoakOrReplay(cb::World& world, const std::string& replay_path, cb::SoakMode mode,
                    double soak_seconds, uint64_t seed, const std::string& record_path,
                    const std::string& settings_text, const cb::Replay* replay) {
    cb::SoakResult result;
    if (replay) {
        result = cb::PlayReplay(world, *replay, std::cout);
        if (result.exitCode != 0)
            std::cerr << "cellbreak: replay " << replay_path << ": " << result.broken << "\n";
        return result.exitCode;
    }
    cb::Replay record;
    record.settings = settings_text;
    const std::string failure_file =
        record_path.empty()
            ? std::string("soak-") + cb::SoakModeName(mode) + "-" + std::to_string(seed) + ".replay"
            : record_path;
    result = cb::RunSoak(world, mode, soak_seconds, seed, record, std::cout, failure_file);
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Cellbreak: dig your way out of the cell."};
    bool headless = false, list = false, fresh = false, mute = false, verbose = false;
    bool profile = false;
    std::string scenario, script, data_dir, settings, screenshot, start_scene;
    std::string soak_mode_name = "all", record_path, replay_path;
    double soak_seconds = 0;
    uint64_t seed = 1;
    int frames = 120;
    app.add_flag("--headless", headless, "Run without a window");
    app.add_option("--scenario", scenario, "Run a built-in scenario");
    app.add_flag("--list-scenarios", list, "List the built-in scenarios");
    app.add_option("--script", script, "Run a scenario script (.scn)");
    app.add_option("--seed", seed, "Seed of the random generator (default 1)");
    app.add_option("--data-dir", data_dir,
                   "Data folder: the progress store, caches, the save and the reports");
    app.add_option("--settings", settings, "Settings file (JSON)");
    app.add_option("--screenshot", screenshot,
                   "Save a PNG and exit: of the window after --frames frames, or of the state a "
                   "script or scenario leaves");
    CLI::Option* frames_option =
        app.add_option("--frames", frames,
                       "Frames to render before the screenshot (default 120; 1 after a script or "
                       "scenario)")
            ->check(CLI::Range(1, 1000000));
    app.add_option("--scene", start_scene, "Scene the window starts in (default Splash)");
    std::string window_size;
    app.add_option("--size", window_size,
                   "Window and screenshot size WIDTHxHEIGHT (64..8192 each; default 1280x720, "
                   "or the desktop settings' resolution)");
    app.add_flag("--fresh", fresh,
                 "Start from an empty progress store (removes the game's files in the data "
                 "folder)");
    app.add_flag("--mute", mute, "No sound");
    app.add_flag("--verbose", verbose, "Also print the game's info lines to stderr");
    app.add_flag("--profile", profile,
                 "At the end, print the mean and worst frame time and each engine phase's share");
    CLI::Option* soak_option =
        app.add_option("--soak", soak_seconds,
                       "Play SECONDS of game time headless with random input, checking invariants "
                       "every frame")
            ->check(CLI::Range(0.0, 1e7));
    CLI::Option* mode_option =
        app.add_option("--mode", soak_mode_name, "What the soak plays: dig, menus, horror, npc or all")
            ->check(CLI::IsMember({"dig", "menus", "horror", "npc", "all"}));
    CLI::Option* record_option =
        app.add_option("--record", record_path, "Write the soak's seed, mode, clock, settings and input to FILE");
    CLI::Option* replay_option =
        app.add_option("--replay", replay_path, "Play a recorded soak again and compare its state");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help prints and succeeds; every other parse error is a usage error.
        const int shown = app.exit(e);
        return shown == 0 ? 0 : kUsageError;
    }

    if (list) {
        for (const auto& s : cb::BuiltinScenarios()) std::cout << s.name << "  " << s.summary << "\n";
        return 0;
    }

    const bool soak = soak_option->count() > 0, replaying = replay_option->count() > 0;
    if (soak && soak_seconds <= 0) {
        std::cerr << "cellbreak: --soak needs a number of seconds above 0\n";
        return kUsageError;
    }
    if ((mode_option->count() || record_option->count()) && !soak) {
        std::cerr << "cellbreak: --mode and --record go with --soak\n";
        return kUsageError;
    }
    if (soak || replaying) {
        if ((soak && replaying) || !script.empty() || !scenario.empty() || !screenshot.empty() ||
            !start_scene.empty() || profile) {
            std::cerr << "cellbreak: --soak and --replay run alone (no --replay with --soak, no "
                         "--script, --scenario, --screenshot, --scene or --profile)\n";
            return kUsageError;
        }
        if (!data_dir.empty() && !fresh) {
            std::cerr << "cellbreak: a soak or replay starts from an empty store: with --data-dir "
                         "add --fresh (it removes the game's files there)\n";
            return kUsageError;
        }
        if (replaying && (app.count("--seed") || !settings.empty())) {
            std::cerr << "cellbreak: a replay plays with the seed and settings it recorded\n";
            return kUsageError;
        }
    }
    cb::Replay replay;
    if (replaying) {
        std::string why;
        if (!cb::ReadReplayFile(replay_path, replay, why)) {
            std::cerr << "cellbreak: cannot play the replay " << replay_path << ": " << why << "\n";
            return kUsageError;
        }
    }

    const bool run_script = !script.empty() || !scenario.empty() || headless || soak || replaying;
    if (!start_scene.empty() && run_script) {
        std::cerr << "cellbreak: --scene chooses the window's first scene; a script or scenario "
                     "loads its own (the script command load SCENE)\n";
        return kUsageError;
    }
    if (!data_dir.empty()) {
        std::error_code ec;
        if (fs::exists(data_dir, ec) && !fs::is_directory(data_dir, ec)) {
            std::cerr << "cellbreak: --data-dir " << data_dir << " is a file, not a folder\n";
            return kUsageError;
        }
    }

    // Scripted play never touches the player's own progress: without --data-dir it runs in a
    // scratch folder that starts empty.
    const bool scripted = run_script || !screenshot.empty() || !cb::DisplayAvailable();
    std::unique_ptr<ScratchFolder> scratch;
    if (data_dir.empty()) {
        if (scripted) {
            scratch = std::make_unique<ScratchFolder>();
            data_dir = scratch->path();
        } else {
            data_dir = DefaultDataDir();
        }
    }
    if (fresh) ClearGameFiles(data_dir);

    std::string script_text;
    if (!script.empty()) {
        std::string why;
        if (!ReadScript(script, script_text, why)) {
            std::cerr << "cellbreak: cannot run the script " << script << ": " << why << "\n";
            return kUsageError;
        }
    }

    cb::WorldOptions options;
    options.dataDir = data_dir;
    options.settingsPath = settings.empty() ? cb::ShippedSettingsPath() : settings;
    if (!settings.empty()) options.fallbackSettingsPath = cb::ShippedSettingsPath();
    options.seed = seed;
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
        if (!cb::WriteFileAtomically(recorded, replay.settings, why)) {
            std::cerr << "cellbreak: cannot set up the replay's settings: " << why << "\n";
            return kUsageError;
        }
        options.settingsPath = recorded;
        options.fallbackSettingsPath = cb::ShippedSettingsPath();
    }
    options.echoLog = verbose ? cb::LogEcho::Everything : cb::LogEcho::Problems;
    // The kill test (scripts/kill-test) reads what each frame showed of the store from here.
    if (const char* shown = std::getenv("CELLBREAK_SHOWN_LOG")) options.shownLogPath = shown;
    cb::World world(options);
    world.profile().SetEnabled(profile);
    cb::RegisterContent(world);

    cb::DesktopOptions desktop;
    if (!window_size.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(window_size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 ||
            (x != 'x' && x != 'X') || w < 64 || w > 8192 || h < 64 || h > 8192) {
            std::cerr << "cellbreak: --size " << window_size
                      << " is not WIDTHxHEIGHT with each from 64 to 8192\n";
            return kUsageError;
        }
        desktop.width = w;
        desktop.height = h;
        desktop.sizeGiven = true;
    }
    desktop.mute = mute;
    desktop.screenshotPath = screenshot;
    desktop.frames = frames;
    desktop.startScene = start_scene;

    // --- desktop view: a window when a display exists (or for a screenshot), unless a
    // headless run, a scenario or a script was asked for --------------------------------------
    if (!run_script && (!screenshot.empty() || cb::DisplayAvailable())) {
        int status = cb::RunDesktop(world, desktop);
        world.prefs().Flush();
        if (profile && status != cb::kDesktopUnavailable) world.profile().Print(std::cout);
        // No window after all (a display that cannot be opened): the headless run follows.
        if (status != cb::kDesktopUnavailable || !screenshot.empty()) return status;
    }
    if (!run_script && !start_scene.empty()) {
        // The window's first scene was asked for: playing the headless default instead would
        // be a silent stand-in.
        std::cerr << "cellbreak: --scene " << start_scene
                  << " needs the window, and no display could be opened\n";
        return cb::kDesktopUnavailable;
    }
    // ----------------------------------------------------------------------------------------

    if (soak || replaying) {
        cb::SoakMode mode = cb::SoakMode::All;
        if (!cb::ParseSoakMode(soak ? soak_mode_name : replay.mode, mode)) {
            std::cerr << "cellbreak: the replay's mode \"" << replay.mode << "\" is no soak mode\n";
            return kUsageError;
        }
        const int status = RunSoakOrReplay(world, replay_path, mode, soak_seconds, seed,
                                           record_path, settings_text, replaying ? &replay : nullptr);
        world.prefs().Flush();
        return status;
    }

    cb::ScenarioRunner runner(world, std::cout);
    cb::ScenarioResult result;
    if (!script.empty()) {
        result = runner.RunScript(script_text, script);
    } else {
        if (scenario.empty()) scenario = "dig-first-sale";
        const cb::BuiltinScenario* found = nullptr;
        for (const auto& s : cb::BuiltinScenarios())
            if (s.name == scenario) found = &s;
        if (!found) {
            std::cerr << "cellbreak: no scenario named " << scenario
                      << " (--list-scenarios lists them)\n";
            return kUsageError;
        }
        result = runner.RunBuiltin(*found);
    }
    world.prefs().Flush();
    if (profile) world.profile().Print(std::cout);
    if (result.exitCode != 0) std::cerr << "cellbreak: " << result.message << "\n";
    runner.PrintSummary(result);

    // --- desktop view: a picture of the state the script or scenario left ------------------
    if (!screenshot.empty()) {
        // One frame unless asked for more: the picture is of the state left, not of later play.
        if (frames_option->count() == 0) desktop.frames = 1;
        desktop.startScene.clear();
        const int status = cb::RunDesktop(world, desktop);
        world.prefs().Flush();
        if (result.exitCode == 0) return status;
    }
    // ----------------------------------------------------------------------------------------
    return result.exitCode;
}
