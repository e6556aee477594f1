#pragma once
// The options window (Dear ImGui): resolution and fullscreen, vsync, mouse sensitivity and
// invert, master volume, the 3D view's brightness and the keys of the named buttons. It opens
// from its button, shown on every pause (the game's time stands still), on the main menus and
// under every modal panel, or with F10; each change
// applies at once and is saved (the caller does both when Draw reports a change). Warnings
// about the settings file and the progress store show at its top.
// Call Draw between ImGui::NewFrame and ImGui::Render.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/desktop_settings.h"

namespace cb {
class Log;
class World;
}

namespace cb::desktop {

class OptionsWindow {
public:
    // True when `settings` changed this frame.
    bool Draw(World& world, DesktopSettings& settings);

    // While a button waits for its new key, every key press goes here instead of the game.
    [[nodiscard]] bool capturingKey() const { return !capturing_.empty(); }
    // The button whose key the next key press sets (its button in the window was clicked).
    void CaptureKeyFor(std::string button) { capturing_ = std::move(button); }
    // The next key for the waiting button (Escape keeps the old one); true when it changed.
    bool KeyPressed(std::string_view key, DesktopSettings& settings);

    // Where the launcher shows: a pause, a main menu, or wherever a modal panel (or a fade)
    // covers the play, such as the end of a level, whose time may run on.
    [[nodiscard]] static bool Offered(World& world);

    // Takes the warnings about the progress store that `log` gained since the last call (a
    // store moved aside, one that will not be saved, a data folder that cannot be made, a
    // failed flush) into `warnings`, once
    // each, and shows the notice again when one is new: the player who started the game from
    // a desktop never sees the terminal.
    void NoteProgressWarnings(const Log& log);

    bool open = false;
    std::vector<std::string> warnings;  // shown at the top of the window, newest last
    // How long a notice of the warnings shows over the game, in real seconds (set it again
    // after adding one).
    float noticeSeconds = 12;

private:
    std::string capturing_;
    size_t log_seen_ = 0;  // lines of the log already looked at
};

}  // namespace cb::desktop
