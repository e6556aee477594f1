// The cellbreak executable: the desktop window when a display exists, else the headless
// runner with its scenario scripts.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <stdlib.h>

#include "app/desktop/desktop.h"  // desktop view
#include "app/scenario.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace {

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/cellbreak";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/cellbreak";
    return "cellbreak-data";
}

// Removes only the files the game itself writes, never anything else in the folder.
void ClearGameFiles(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm",
                             "remote_config_cache.json", "save.xml"})
        fs::remove(fs::path(dir) / name, ec);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Cellbreak: dig your way out of the cell."};
    bool headless = false, list = false, fresh = false, mute = false;
    std::string scenario, script, data_dir, settings, screenshot;
    uint64_t seed = 1;
    int frames = 120;
    app.add_flag("--headless", headless, "Run without a window");
    app.add_option("--scenario", scenario, "Run a built-in scenario");
    app.add_flag("--list-scenarios", list, "List the built-in scenarios");
    app.add_option("--script", script, "Run a scenario script (.scn)");
    app.add_option("--seed", seed, "Seed of the random generator");
    app.add_option("--data-dir", data_dir, "Folder for the progress store and caches");
    app.add_option("--settings", settings, "Settings file (JSON)");
    app.add_option("--screenshot", screenshot, "Render, save a PNG and exit");
    app.add_option("--frames", frames, "Frames to render before the screenshot");
    app.add_flag("--fresh", fresh, "Start from an empty progress store");
    app.add_flag("--mute", mute, "No sound");
    // --- desktop view: the start scene, hidden from --help -------------------------------
    std::string desktop_scene;
    app.add_option("--scene", desktop_scene, "Scene the window starts in")->group("");
    // ----------------------------------------------------------------------------------------
    CLI11_PARSE(app, argc, argv);

    if (list) {
        for (const auto& s : cb::BuiltinScenarios()) std::cout << s.name << "  " << s.summary << "\n";
        return 0;
    }

    // Scripted play never touches the player's own progress: without --data-dir it runs in a
    // scratch folder that starts empty.
    const bool scripted = !script.empty() || !scenario.empty() || headless ||
                          !screenshot.empty() || !cb::DisplayAvailable();
    std::string scratch;
    if (data_dir.empty()) {
        if (scripted) {
            char tmpl[] = "/tmp/cellbreak-run-XXXXXX";
            if (char* made = ::mkdtemp(tmpl)) scratch = data_dir = made;
        } else {
            data_dir = DefaultDataDir();
        }
    }
    if (fresh) ClearGameFiles(data_dir);
    cb::WorldOptions options;
    options.dataDir = data_dir;
    options.settingsPath = settings.empty() ? cb::ShippedSettingsPath() : settings;
    options.seed = seed;
    options.echoLog = false;
    cb::World world(options);
    cb::RegisterContent(world);

    // --- desktop view: a window when a display exists (or for a screenshot), unless a
    // headless run, a scenario or a script was asked for --------------------------------------
    if (!headless && script.empty() && scenario.empty() &&
        (!screenshot.empty() || cb::DisplayAvailable())) {
        cb::DesktopOptions desktop;
        desktop.mute = mute;
        desktop.screenshotPath = screenshot;
        desktop.frames = frames;
        desktop.startScene = desktop_scene;
        int status = cb::RunDesktop(world, desktop);
        world.prefs().Flush();
        if (!scratch.empty() && (status != cb::kDesktopUnavailable || !screenshot.empty())) {
            ClearGameFiles(scratch);
            std::error_code ec;
            std::filesystem::remove(scratch, ec);
        }
        // No window after all (a display that cannot be opened): the headless run follows.
        if (status != cb::kDesktopUnavailable || !screenshot.empty()) return status;
    }
    // ----------------------------------------------------------------------------------------

    cb::ScenarioRunner runner(world, std::cout);
    cb::ScenarioResult result;
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "cellbreak: cannot read the script " << script << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        result = runner.RunScript(text.str(), script);
    } else {
        if (scenario.empty()) scenario = "dig-first-sale";
        const cb::BuiltinScenario* found = nullptr;
        for (const auto& s : cb::BuiltinScenarios())
            if (s.name == scenario) found = &s;
        if (!found) {
            std::cerr << "cellbreak: no scenario named " << scenario
                      << " (--list-scenarios lists them)\n";
            return 2;
        }
        result = found->run(runner);
    }
    world.prefs().Flush();
    if (result.exitCode != 0) std::cerr << "cellbreak: " << result.message << "\n";
    if (!scratch.empty()) {
        ClearGameFiles(scratch);
        std::error_code ec;
        std::filesystem::remove(scratch, ec);  // only if nothing else was left in it
    }
    return result.exitCode;
}
