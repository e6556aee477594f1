// The 3D view's frame cost: one picture of a settled scene drawn by the desktop renderer into
// a 1280 x 720 offscreen target through the machine's OpenGL (under Xvfb, Mesa's software
// rasteriser), each frame finished with glFinish so the rasterising is counted, not only the
// queueing. The game does not step between frames: only the drawing is timed. Reports the
// draw calls, the instances, the shadow maps and the lights of a frame. Without a display (and outside
// ctest's X server) they are not registered, and a line on stderr says so; a display that
// gives no OpenGL 3.3 context is an error of each.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "app/desktop/gl.h"
#include "app/desktop/render_kit.h"
#include "app/desktop/renderer.h"
#include "app/scenario.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"

namespace cb {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Whether there is a display to draw on. Under ctest it is the "xserver" fixture's X
// server, named in a file of its folder.
bool FindDisplay() {
    if (const char* dir = std::getenv("CELLBREAK_TEST_XSERVER"); dir && *dir) {
        int number = -1;
        std::ifstream(std::string(dir) + "/display") >> number;
        if (number >= 0) {
            setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
            setenv("XAUTHORITY", (std::string(dir) + "/Xauthority").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
    }
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A hidden window's OpenGL 3.3 context and an offscreen target of the benchmark's size, made
// once for every benchmark; `error` says why there is none.
struct GlTarget {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    desktop::render_kit::Offscreen target;
    std::string error;

    GlTarget() {
        if (!FindDisplay()) {
            error = "no display";
            return;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("no video: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("cellbreak-bench", 0, 0, 64, 64,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) gl = SDL_GL_CreateContext(window);
        if (!window || !gl) {
            error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(window, gl);
        SDL_GL_SetSwapInterval(0);
        if (!target.Make(kWidth, kHeight)) error = "the offscreen target is incomplete";
    }
    // The process ends with the benchmarks; the driver frees the context with it.
};

GlTarget& Target() {
    static GlTarget target;
    return target;
}

// Plays the scene's script, then draws frame after frame of what it left; `turning`, the
// camera turns a little each frame (a player looking round: the main light's shadow map
// follows the view and is drawn anew every frame).
void DrawFrames(benchmark::State& state, const char* script, bool flashlight,
                bool turning = false) {
    GlTarget& t = Target();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    WorldOptions options;
    options.settingsPath = ShippedSettingsPath();
    World world(options);
    RegisterContent(world);
    std::ostream out(nullptr);
    ScenarioRunner runner(world, out);
    ScenarioResult r = runner.RunScript(script);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "render benchmark: the scene's script failed: %s\n", r.message.c_str());
        std::abort();
    }
    desktop::SceneRenderer renderer;
    std::string error;
    if (!renderer.Init(error)) {
        state.SkipWithError(("the renderer cannot start: " + error).c_str());
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.target.fbo);
    const desktop::ViewLook look{1, flashlight};
    desktop::ViewInfo info;
    SceneObject* eye = nullptr;
    if (Camera* cam = Camera::main(world)) eye = cam->object();
    if (turning && !eye) {
        state.SkipWithError("the scene has no camera to turn");
        return;
    }
    const Quat start = eye ? eye->rotation() : Quat{};
    int frame = 0;
    for (auto _ : state) {
        if (turning) {
            // Back and forth over ten degrees.
            const float yaw = static_cast<float>(frame % 40 < 20 ? frame % 40 : 40 - frame % 40);
            eye->SetRotation(Quat::Euler(0, yaw * 0.5f, 0) * start);
            ++frame;
        }
        info = renderer.Draw(world, kWidth, kHeight, look);
        glFinish();
    }
    state.counters["draw_calls"] = info.drawn;
    state.counters["instances"] = info.objects;
    state.counters["shadow_maps"] = info.shadowMaps;
    state.counters["shadows_drawn"] = info.shadowsDrawn;
    state.counters["lights"] = info.lights;
    renderer.Shutdown();
}

void BM_RenderDigCell(benchmark::State& state) {
    DrawFrames(state, "load GamePlayPrionDig\nwait 0.5\n", false);
}
void BM_RenderDigCellTurning(benchmark::State& state) {
    DrawFrames(state, "load GamePlayPrionDig\nwait 0.5\n", false, true);
}
void BM_RenderHorrorLevel(benchmark::State& state) {
    DrawFrames(state, "pref Currentlevel int 5\nload GamePlay_Horror\nwait 2\n", true);
}
void BM_RenderMainMenu(benchmark::State& state) {
    DrawFrames(state, "load MainMenu\nwait 0.5\n", false);
}

// Registered only where they can draw.
const bool kRegistered = [] {
    if (!FindDisplay()) {
        std::fprintf(stderr, "render benchmarks: no display, not run (run under Xvfb: "
                             "xvfb-run -a build/bin/cellbreak-bench)\n");
        return false;
    }
    for (auto [name, fn] : {std::pair{"BM_RenderDigCell", &BM_RenderDigCell},
                            std::pair{"BM_RenderDigCellTurning", &BM_RenderDigCellTurning},
                            std::pair{"BM_RenderHorrorLevel", &BM_RenderHorrorLevel},
                            std::pair{"BM_RenderMainMenu", &BM_RenderMainMenu}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace cb
