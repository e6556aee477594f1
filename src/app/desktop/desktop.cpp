#include "app/desktop/desktop.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/browser.h"
#include "app/desktop/desktop_settings.h"
#include "app/desktop/gamepad.h"
#include "app/desktop/gl.h"
#include "app/desktop/input.h"
#include "app/desktop/options_window.h"
#include "app/desktop/render_kit.h"
#include "app/desktop/renderer.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/sound.h"
#include "app/desktop/touch.h"
#include "app/desktop/ui.h"
#include "app/desktop/ui_layout.h"
#include "content/horror_scene.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/fx/camera.h"
#include "platform/fx/timeline_player.h"
#include "platform/store/pref_store.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"

namespace cb {

bool DisplayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

namespace {

constexpr float kScreenshotFrameSeconds = 1.f / 60.f;


// Everything the window owns, torn down in reverse order whatever way the run ends.
struct Session {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool imgui = false, imgui_sdl = false, imgui_gl = false;
    desktop::SceneRenderer renderer;
    bool renderer_ready = false;
    desktop::SoundOutput sound;
    desktop::render_kit::Offscreen offscreen;

    ~Session() {
        sound.Close();
        if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
        if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
        if (imgui) ImGui::DestroyContext();
        if (gl) {
            if (renderer_ready) renderer.Shutdown();
            offscreen.Free();
            SDL_GL_DeleteContext(gl);
        }
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

std::string ChooseStartScene(World& world, const DesktopOptions& options) {
    if (!options.startScene.empty()) return options.startScene;
    // Something was loaded already (the caller's choice): keep it.
    Scene* active = world.activeScene();
    if (active && !active->roots().empty()) return {};
    for (const char* name : {"Splash", "MainMenu", "GamePlayPrionDig"})
        if (world.HasScene(name)) return name;
    return std::string(kPreviewSceneName);
}

// The mouse is captured (hidden, every motion is a look) while the game locks the cursor,
// unless the person freed it (Escape, Tab), or while the person captured it (Tab).
struct CursorState {
    bool user_captured = false;
    bool user_freed = false;
    CursorLockMode last_game_lock = CursorLockMode::None;
    bool captured = false;

    void Follow(SDL_Window* window, Device& device) {
        if (device.cursorLock != last_game_lock) {
            last_game_lock = device.cursorLock;
            user_freed = false;  // a new wish of the game wins over an old one of the person
        }
        bool want = user_captured || (device.cursorLock == CursorLockMode::Locked && !user_freed);
        if (want != captured) {
            captured = want;
            SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        }
        SDL_SetWindowGrab(window, device.cursorLock == CursorLockMode::Confined || captured
                                      ? SDL_TRUE
                                      : SDL_FALSE);
        SDL_ShowCursor(device.cursorVisible && !captured ? SDL_ENABLE : SDL_DISABLE);
    }
    void Toggle() {
        if (captured) {
            user_captured = false;
            user_freed = true;
        } else {
            user_captured = true;
            user_freed = false;
        }
    }
    void Free() {
        user_captured = false;
        user_freed = true;
    }
};


}  // namespace

// What a session holds between its steps. Declaration order is teardown order reversed: the
// window (`win`) outlives the interface and the input that use it.
struct DesktopSession::State {
    bool screenshot = false;
    int frames = 1;
    std::string scene;
    std::string settings_path;
    bool settings_saved = true;  // false while another copy of the game has the data folder
    desktop::OptionsWindow options_window;
    desktop::DesktopSettings settings;
    desktop::DesktopSettings applied;  // what was last applied to the window and the input
    Session win;
    desktop::UiView ui;
    desktop::InputMapper mapper;
    desktop::Gamepads gamepads;  // a machine without the subsystem plays on with keys and mouse
    bool pads_ready = false;
    double min_frame_seconds = 1.0 / 60;
    // A slider dragged changes the settings every frame: the file is written once it rests.
    double save_due = -1;  // real seconds since start, or -1: nothing waits
    bool size_unsaved = false;
    CursorState cursor;
    desktop::TouchLook touch;
    desktop::Flashlight flashlight{{kHorrorGameSceneName, kHorrorKitSceneName}};
    bool right_held = false;
    size_t urls_opened = 0;
    Uint64 started = 0, last = 0, frame_began = 0;
    double ticks_per_second = 1;
    int fb_w = 0, fb_h = 0;
    int frame = 0;
    bool open = false, closed = false;
    std::optional<int> ended;  // the status once the session has ended

    static constexpr double kSaveAfterSeconds = 0.5;

    double Seconds() const {
        return static_cast<double>(SDL_GetPerformanceCounter() - started) / ticks_per_second;
    }
    // What the settings say, applied at once: what changed since `applied` (the keys, the
    // mouse, the volume; the window and the swap). A screenshot keeps its asked-for size.
    void Apply(bool first) {
        if (first || settings.bindings != applied.bindings) mapper.SetBindings(settings.bindings);
        mapper.SetLookFeel(settings.mouseSensitivity, settings.invertMouse);
        win.sound.SetVolume(settings.masterVolume);
        if (!screenshot && !first) {
            if (settings.vsync != applied.vsync) SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
            if (settings.fullscreen != applied.fullscreen)
                SDL_SetWindowFullscreen(win.window,
                                        settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            if (!settings.fullscreen && (settings.width != applied.width ||
                                         settings.height != applied.height ||
                                         settings.fullscreen != applied.fullscreen))
                SDL_SetWindowSize(win.window, settings.width, settings.height);
        }
        applied = settings;
    }
    void Save() {
        if (settings_path.empty() || screenshot || !settings_saved) return;
        std::string why;
        if (!desktop::SaveDesktopSettings(settings_path, settings, why)) {
            std::cerr << "cellbreak: warning: " << why << "\n";
            options_window.warnings.push_back(why);
            options_window.noticeSeconds = 12;
        }
    }
    void Changed() {
        Apply(false);
        save_due = Seconds() + kSaveAfterSeconds;
    }
    // Keyboard and mouse into the named inputs; false once the window was closed.
    bool HandleEvents(World& world);
    // The picture of the frame just stepped.
    void Draw(World& world);
    // The picture read back and written; the exit status.
    int WriteScreenshot(const std::string& path);
};

DesktopSession::DesktopSession(World& world, const DesktopOptions& options)
    : world_(world), options_(options), s_(std::make_unique<State>()) {}

DesktopSession::~DesktopSession() { Close(); }

int DesktopSession::Open() {
    State& st = *s_;
    World& world = world_;
    RegisterPreviewScene(world);
    st.screenshot = !options_.screenshotPath.empty();
    st.frames = std::max(options_.frames, 1);
    const int width = std::clamp(options_.width, 64, 8192);
    const int height = std::clamp(options_.height, 64, 8192);
    // A player's keys and pad do not play under a modal panel or a fade. Only the window holds
    // them back: a script or a replay drives the game as its lines say, headless or not.
    if (!st.screenshot) world.input().SetPlayCoveredQuery([&world] { return PlayCovered(world); });
    st.scene = ChooseStartScene(world, options_);
    if (!st.scene.empty() && !world.HasScene(st.scene)) {
        std::cerr << "cellbreak: no scene named " << st.scene << "\n";
        return 2;
    }

    // The window's own settings: the data folder's file, warnings to stderr and the window.
    if (!world.device().persistentDataPath().empty())
        st.settings_path = (std::filesystem::path(world.device().persistentDataPath()) /
                            desktop::kDesktopSettingsFile)
                               .string();
    st.settings_saved = world.writesDataFolder();
    if (!st.settings_path.empty())
        st.settings = desktop::LoadDesktopSettings(st.settings_path, st.options_window.warnings);
    for (const std::string& w : st.options_window.warnings)
        std::cerr << "cellbreak: warning: " << w << "\n";
    const bool settings_size = !st.screenshot && !options_.sizeGiven;
    int win_w = settings_size ? st.settings.width : width;
    int win_h = settings_size ? st.settings.height : height;
    if (!st.screenshot) desktop::browser::PageSize(win_w, win_h);  // a page: its size

    Session& s = st.win;
    // Screenshots show the desktop's helpers, whatever the page is on.
    desktop::SetHelperStyle(!st.screenshot && desktop::browser::TouchFirst()
                                ? desktop::HelperStyle::Touch
                                : desktop::HelperStyle::Keys);
    // Without a runtime folder Wayland cannot connect, and trying prints a stray error of its
    // own ("XDG_RUNTIME_DIR is invalid"): SDL's usual order, without it.
#ifndef __EMSCRIPTEN__  // a page has one driver, the canvas's
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); !chosen || !*chosen) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        if (!runtime || !*runtime || !std::filesystem::is_directory(runtime, ec))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::cerr << "cellbreak: cannot open a window (" << SDL_GetError()
                  << "); use --headless, or xvfb-run for screenshots\n";
        return kDesktopUnavailable;
    }
    // Without a usable display SDL falls back to drivers that draw into memory only. Fine for
    // a screenshot (no xvfb needed where EGL works); a player would face an invisible window.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!st.screenshot && (driver == "offscreen" || driver == "dummy")) {
        std::cerr << "cellbreak: no display to open a window on\n";
        return kDesktopUnavailable;
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= st.screenshot ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (!st.screenshot && st.settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow("Cellbreak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w,
                                win_h, flags);
    if (s.window) s.gl = SDL_GL_CreateContext(s.window);
    if (!s.window || !s.gl) {
        std::cerr << "cellbreak: cannot open an OpenGL 3.3 window (" << SDL_GetError()
                  << "); use --headless\n";
        return kDesktopUnavailable;
    }
    SDL_GL_MakeCurrent(s.window, s.gl);
    // Follow the display (vsync); Pace also keeps to the display's refresh rate.
    SDL_GL_SetSwapInterval(st.screenshot || !st.settings.vsync ? 0 : 1);
    if (SDL_DisplayMode mode;
        SDL_GetWindowDisplayMode(s.window, &mode) == 0 && mode.refresh_rate > 0)
        st.min_frame_seconds = 1.0 / std::clamp(mode.refresh_rate, 30, 360);
    st.min_frame_seconds *= 0.9;  // a little slack: never make a real vsync miss a beat

    std::string error;
    if (!s.renderer.Init(error)) {
        std::cerr << "cellbreak: " << error << "\n";
        return kDesktopUnavailable;
    }
    s.renderer_ready = true;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    s.imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    st.ui.LoadFonts();
    s.imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl);
    // The interface layer's shaders in the same dialect as the view's (the prelude's first line).
    const std::string_view prelude = desktop::browser::ShaderPrelude();
    s.imgui_gl = ImGui_ImplOpenGL3_Init(std::string(prelude.substr(0, prelude.find('\n'))).c_str());
    if (!s.imgui_sdl || !s.imgui_gl) {
        std::cerr << "cellbreak: the interface layer could not start\n";
        return kDesktopUnavailable;
    }

    SDL_GL_GetDrawableSize(s.window, &st.fb_w, &st.fb_h);
    if (st.screenshot && !s.offscreen.Make(st.fb_w, st.fb_h)) {
        std::cerr << "cellbreak: no offscreen target for the screenshot\n";
        return kDesktopUnavailable;
    }

    if (!st.scene.empty() && !world.LoadSceneNow(st.scene)) {
        std::cerr << "cellbreak: the scene " << st.scene << " could not be loaded\n";
        return 2;
    }
    // Screenshots are silent: the picture is what they are for, and test machines have no
    // speakers.
    if (!options_.mute && !st.screenshot) s.sound.Open(world);

    st.pads_ready = !st.screenshot && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!st.pads_ready && !st.screenshot)
        std::cerr << "cellbreak: warning: no game controllers (" << SDL_GetError() << ")\n";
    st.applied = st.settings;
    st.ticks_per_second = static_cast<double>(SDL_GetPerformanceFrequency());
    st.started = SDL_GetPerformanceCounter();
    st.Apply(true);
    st.urls_opened = world.device().openedURLs().size();
    st.last = st.frame_began = SDL_GetPerformanceCounter();
    st.open = true;
    return 0;
}

bool DesktopSession::State::HandleEvents(World& world) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (std::string note; pads_ready && gamepads.HandleEvent(e, note)) {
            if (!note.empty()) world.log().Info(note);
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                // A window the player resized opens at that size next time.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !screenshot &&
                    !settings.fullscreen) {
                    settings.width = std::clamp(e.window.data1, 64, 8192);
                    settings.height = std::clamp(e.window.data2, 64, 8192);
                    applied.width = settings.width;
                    applied.height = settings.height;
                    size_unsaved = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // The desktop's "application paused": keep progress safe.
                    world.prefs().Flush();
                }
                // The window's focus is the application's: returning to it may show an
                // app-open advert.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world.SetApplicationFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    world.SetApplicationFocus(false);
                    mapper.ReleaseAll();
                    gamepads.ReleaseAll(mapper);
                    touch.Clear();
                    right_held = false;
                    mapper.SetLooking(cursor.captured);
                }
                break;
            case SDL_KEYDOWN: {
                SDL_Scancode sc = e.key.keysym.scancode;
                if (options_window.capturingKey()) {
                    // A new key for a button: the game does not see it.
                    if (!e.key.repeat &&
                        options_window.KeyPressed(SDL_GetScancodeName(sc), settings))
                        Changed();
                    break;
                }
                if (sc == SDL_SCANCODE_F10 && !e.key.repeat)
                    options_window.open = !options_window.open;
                if (sc == SDL_SCANCODE_F11 && !e.key.repeat && !screenshot) {
                    settings.fullscreen = !settings.fullscreen;
                    Changed();
                }
                if (sc == SDL_SCANCODE_F1 && !e.key.repeat) ui.showHelp = !ui.showHelp;
                if (sc == SDL_SCANCODE_F2 && !e.key.repeat)
                    ui.showTouchControls = !ui.showTouchControls;
                if (sc == SDL_SCANCODE_TAB && !e.key.repeat) cursor.Toggle();
                // The flashlight is the play's, like its other keys: not under a modal panel.
                if (!e.key.repeat &&
                    mapper.KeyFor(desktop::kFlashlightButton) == SDL_GetScancodeName(sc) &&
                    !PlayCovered(world))
                    flashlight.Toggle();
                if (sc == SDL_SCANCODE_ESCAPE && cursor.captured) cursor.Free();
                mapper.KeyDown(SDL_GetScancodeName(sc), e.key.repeat != 0);
                break;
            }
            case SDL_KEYUP:
                mapper.KeyUp(SDL_GetScancodeName(e.key.keysym.scancode));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_RIGHT) {
                    right_held = e.type == SDL_MOUSEBUTTONDOWN;
                    mapper.SetLooking(right_held || cursor.captured);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL reports fingers in 0..1 of the window.
                int ww = 0, wh = 0;
                SDL_GetWindowSize(win.window, &ww, &wh);
                const auto kind = e.type == SDL_FINGERDOWN ? desktop::TouchLook::Kind::Down
                                  : e.type == SDL_FINGERUP ? desktop::TouchLook::Kind::Up
                                                           : desktop::TouchLook::Kind::Motion;
                touch.Finger(kind, static_cast<int64_t>(e.tfinger.fingerId),
                             e.tfinger.x * static_cast<float>(ww),
                             e.tfinger.y * static_cast<float>(wh), mapper);
                break;
            }
            case SDL_MOUSEMOTION:
                mapper.MouseMotion(static_cast<float>(e.motion.xrel),
                                   static_cast<float>(e.motion.yrel));
                break;
            default:
                break;
        }
    }
    return !quit;
}

void DesktopSession::State::Draw(World& world) {
    SDL_GL_GetDrawableSize(win.window, &fb_w, &fb_h);
    if (screenshot) glBindFramebuffer(GL_FRAMEBUFFER, win.offscreen.fbo);
    flashlight.Update(world);
    desktop::ViewInfo view =
        win.renderer.Draw(world, fb_w, fb_h, {settings.brightness, flashlight.on()});
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ui.Draw(world, mapper, view.camera);
    touch.Frame(ImGui::IsAnyItemActive());
    options_window.NoteProgressWarnings(world.log());
    // Under a full-screen advert the options wait with the rest (F10 again after it).
    if (!desktop::FullScreenAdvertUp(world) && options_window.Draw(world, settings)) Changed();
    desktop::browser::NoteOptionsOpen(options_window.open);
    if (save_due >= 0 && Seconds() >= save_due) {
        Save();
        save_due = -1;
        size_unsaved = false;
    }
    desktop::DrawAdverts(world);
    ImGui::Render();
    glViewport(0, 0, fb_w, fb_h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

int DesktopSession::State::WriteScreenshot(const std::string& path) {
    std::vector<uint8_t> pixels(static_cast<size_t>(fb_w) * fb_h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, win.offscreen.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fb_w, fb_h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // an opaque picture
    std::string error;
    if (!desktop::WritePng(path, fb_w, fb_h, pixels, error)) {
        std::cerr << "cellbreak: " << error << "\n";
        return 1;
    }
    std::cout << "cellbreak: wrote " << path << " (" << fb_w << "x" << fb_h << ", " << frames
              << (frames == 1 ? " frame)\n" : " frames)\n");
    return 0;
}

std::optional<int> DesktopSession::Frame() {
    State& st = *s_;
    if (!st.open || st.closed) return st.ended.value_or(0);
    if (!st.ended) st.ended = Step();
    return st.ended;
}

std::optional<int> DesktopSession::Step() {
    State& st = *s_;
    World& world = world_;
    if (!st.HandleEvents(world)) return 0;
    if (!st.screenshot) {
        st.cursor.Follow(st.win.window, world.device());
        st.mapper.SetLooking(st.right_held || st.cursor.captured);
    }

    // --- one frame of the game ----------------------------------------------------------------
    const Uint64 now = SDL_GetPerformanceCounter();
    st.frame_began = now;
    const float real_dt =
        static_cast<float>(static_cast<double>(now - st.last) / st.ticks_per_second);
    st.last = now;
    const float dt = st.screenshot ? kScreenshotFrameSeconds
                                   : std::clamp(st.frame == 0 ? kScreenshotFrameSeconds : real_dt,
                                                0.f, kMaxFrameSeconds);
    // The camera's aspect follows the window, as the behaviours' view tests expect.
    SDL_GL_GetDrawableSize(st.win.window, &st.fb_w, &st.fb_h);
    if (Camera* cam = ViewCamera(world); cam && st.fb_h > 0)
        cam->aspect = static_cast<float>(st.fb_w) / static_cast<float>(st.fb_h);
    if (st.pads_ready) st.gamepads.Update(st.mapper, dt);
    st.mapper.Apply(world.input());
    world.Step(dt);
    st.win.sound.Update(world);
    if (!st.screenshot) {
        // Device::OpenURL accepts http(s) addresses only; the browser gets nothing else.
        const auto& urls = world.device().openedURLs();
        for (; st.urls_opened < urls.size(); ++st.urls_opened) {
            const std::string& url = urls[st.urls_opened];
            if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
                SDL_OpenURL(url.c_str());
        }
    }

    st.Draw(world);
    const int frame = st.frame++;
    if (st.screenshot) {
        if (frame + 1 < st.frames) return std::nullopt;
        return st.WriteScreenshot(options_.screenshotPath);
    }
    SDL_GL_SwapWindow(st.win.window);
    desktop::browser::AfterFrame(world);
    if (world.device().quitRequested()) return 0;
    return std::nullopt;
}

void DesktopSession::Pace() {
    const State& st = *s_;
    if (!st.open || st.screenshot) return;
    // The swap waits for the display where vsync works. Some drivers accept vsync and do not
    // wait (virtual displays, software GL), and a minimised window waits on nothing: never run
    // faster than the display refreshes.
    const double spent =
        static_cast<double>(SDL_GetPerformanceCounter() - st.frame_began) / st.ticks_per_second;
    if (spent < st.min_frame_seconds)
        SDL_Delay(static_cast<Uint32>((st.min_frame_seconds - spent) * 1000));
}

void DesktopSession::Close() {
    State& st = *s_;
    if (!st.open || st.closed) return;
    st.closed = true;
    world_.input().SetPlayCoveredQuery(nullptr);
    if (st.screenshot) return;
    st.gamepads.CloseAll();  // before SDL goes
    world_.prefs().Flush();
    if (st.size_unsaved || st.save_due >= 0) st.Save();
}

int RunDesktop(World& world, const DesktopOptions& options) {
#ifdef __EMSCRIPTEN__
    // The page's main loop drives the frames; this returns only when the session cannot open.
    if (options.screenshotPath.empty()) return desktop::browser::RunInPage(world, options);
#endif
    DesktopSession session(world, options);
    if (const int status = session.Open(); status != 0) return status;
    std::optional<int> done;
    while (!(done = session.Frame())) session.Pace();
    session.Close();
    return *done;
}

}  // namespace cb
