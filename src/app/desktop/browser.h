#pragma once
// What the view does differently in a web page (browser_web.cpp) from a desktop window
// (browser_native.cpp, where most of it does nothing).

#include <string>
#include <string_view>

namespace cb {
class World;
struct DesktopOptions;
}

namespace cb::desktop::browser {

// The first lines of every shader: GLSL 3.30 core on the desktop, GLSL ES 3.00 (WebGL 2) with
// its precision lines in the browser. Shader sources start after them.
std::string_view ShaderPrelude();
// A shader source with the prelude in front; a #version line it carries itself is replaced.
std::string WithShaderPrelude(std::string_view source);

#ifdef __EMSCRIPTEN__
// Opens a session on the page's canvas and hands its frames to the browser's main loop (one
// per animation frame). Returns only when the session could not open, with its status.
int RunInPage(World& world, const DesktopOptions& options);
#endif

// After each shown frame: files written since the last call go to the browser's persistent
// storage, and the page counts the frame (desktop: nothing to do, the files are on disk).
void AfterFrame(World& world);

// Whether the page is on a touch screen with no finer pointer (a phone, a tablet): the view
// offers its helpers as touch buttons there, F1 and F10 being out of reach. False on the
// desktop.
bool TouchFirst();
// After the options window is drawn: whether it is open, for the page's own questions.
void NoteOptionsOpen(bool open);

// The page's drawing area in CSS pixels, which the window takes at start; false on the
// desktop, where the window's settings say.
bool PageSize(int& width, int& height);

}  // namespace cb::desktop::browser
