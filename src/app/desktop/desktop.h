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

// Runs until the window closes or the game quits; with a screenshot path, renders the frames,
// writes the picture and returns. 0 on success; kDesktopUnavailable without a window; 2 for a
// start scene that is not registered; 1 when the screenshot could not be written.
int RunDesktop(World& world, const DesktopOptions& options);

// Registers the preview scene (RunDesktop does it; tests may too).
void RegisterPreviewScene(World& world);

}  // namespace cb
