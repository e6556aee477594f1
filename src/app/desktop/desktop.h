#pragma once
// The desktop view: a window that draws the loaded scenes from the main camera, draws the
// user-interface widgets over them, plays every sound as a short synthesized tone and turns
// the keyboard and mouse into the touch-control kit's named axes and buttons. It runs the
// same World the headless runner runs, one World::Step per displayed frame, with the real
// frame time clamped to kMaxFrameSeconds (a stall, a drag of the window, a breakpoint must
// not become one huge physics step).
//
//   cb::DesktopOptions options;
//   options.screenshotPath = "dig.png";  // render `frames` frames, save a PNG, exit
//   return cb::RunDesktop(world, options);

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cb {

class World;

struct DesktopOptions {
    bool mute = false;           // no sound device is opened at all
    std::string screenshotPath;  // not empty: render `frames` frames offscreen, write a PNG, exit
    int frames = 120;            // frames before the screenshot [Limit: >= 1]
    // Scene loaded at start; empty: keep the active scene, else the first scene "Splash", else
    // "MainMenu", else the dig scene, else the view's own preview scene.
    std::string startScene;
    int width = 1280;  // window (and screenshot) size in pixels [Limit: 64..8192]
    int height = 720;
    // The size was asked for (--size): it wins over the desktop settings' resolution. A
    // screenshot always takes width x height.
    bool sizeGiven = false;
};

inline constexpr float kMaxFrameSeconds = 0.1f;
// A scene of every primitive, a terrain, lights, a line, an outline and the widget kinds: what
// the view can draw, independent of the game's content. Registered by RunDesktop.
inline constexpr std::string_view kPreviewSceneName = "DesktopPreview";

// Exit status of RunDesktop when no window (or no OpenGL 3.3 context) could be made.
inline constexpr int kDesktopUnavailable = 3;

// Whether a window could be opened here: an X11 or Wayland display is named.
[[nodiscard]] bool DisplayAvailable();

// Runs a DesktopSession until the window closes or the game quits; with a screenshot path, renders the frames,
// writes the picture and returns. 0 on success; kDesktopUnavailable without a window; 2 for a
// start scene that is not registered; 1 when the screenshot could not be written.
int RunDesktop(World& world, const DesktopOptions& options);

// One window's run in three steps, so that a host with a main loop of its own (a browser)
// can drive it frame by frame:
//
//   cb::DesktopSession session(world, options);
//   if (int status = session.Open(); status != 0) return status;
//   std::optional<int> done;
//   while (!(done = session.Frame())) session.Pace();
//   session.Close();
//   return *done;
//
// Frame has no loop and no waiting of its own; Pace waits out the rest of the display's
// refresh interval (a host that paces itself does not call it).
class DesktopSession {
public:
    DesktopSession(World& world, const DesktopOptions& options);
    ~DesktopSession();  // Close, then the window and SDL go
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Registers the preview scene, opens the window, the renderer, the interface layer and the
    // sound, loads the start scene. 0 when ready; else the status RunDesktop returns.
    int Open();
    // One displayed frame: the window's events, one World::Step, the picture. Empty while the
    // session goes on; the exit status once it has ended (the window closed, the game quit,
    // the screenshot written or failed).
    std::optional<int> Frame();
    // Waits out what is left of the display's refresh interval since the last frame began.
    void Pace();
    // Releases the controllers, flushes the progress and saves the window's settings when they
    // changed. Once; nothing for a session that never opened, nor for a screenshot.
    void Close();

private:
    struct State;
    std::optional<int> Step();  // Frame's work, until the session ends
    World& world_;
    DesktopOptions options_;
    std::unique_ptr<State> s_;
};

// Registers the preview scene (RunDesktop does it; tests may too).
void RegisterPreviewScene(World& world);

}  // namespace cb
