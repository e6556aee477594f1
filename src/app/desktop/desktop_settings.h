#pragma once
// The desktop window's own settings, kept apart from the game's progress store: a small text
// file "desktop_settings.cfg" in the data folder, one `key = value` a line ('#' starts a
// comment), written whole to a temporary file and renamed over the old one.
//
//   width = 1280            window size in pixels [64..8192]
//   height = 720
//   fullscreen = false      (also F11)
//   vsync = true
//   mouse_sensitivity = 1   look speed factor [0.05..10]
//   invert_mouse = false    moving the mouse up looks down
//   master_volume = 1       [0..1], over the game's own volume
//   brightness = 1          the 3D view's exposure [0.25..4]
//   bind.Interact = E       the key (an SDL scancode name) of a named button; empty: none
//
// Reading never fails: a missing file gives the defaults; a line that cannot be used (an
// unknown key, a value of the wrong kind or out of range, a key bound twice) gives a warning
// naming the file and the line and keeps the default for it; the rest of the file still holds.

#include <string>
#include <vector>

#include "app/desktop/input.h"
#include "platform/device/files.h"

namespace cb::desktop {

inline constexpr const char* kDesktopSettingsFile = "desktop_settings.cfg";
inline constexpr float kMinBrightness = 0.25f, kMaxBrightness = 4;

struct DesktopSettings {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    float mouseSensitivity = 1;
    bool invertMouse = false;
    float masterVolume = 1;
    float brightness = 1;
    std::vector<KeyBinding> bindings = DefaultBindings();

    bool operator==(const DesktopSettings&) const = default;
};

// The settings in `text`; `source` names the file in the warnings.
DesktopSettings ParseDesktopSettings(const std::string& text, const std::string& source,
                                     std::vector<std::string>& warnings);
[[nodiscard]] std::string FormatDesktopSettings(const DesktopSettings& settings);

// The file at `path`: defaults when it does not exist; a file that cannot be read gives a
// warning and the defaults.
DesktopSettings LoadDesktopSettings(const std::string& path, std::vector<std::string>& warnings);
// Writes atomically (WriteFileAtomically; `fail_at` for tests); false with `error`, the old
// file then untouched.
bool SaveDesktopSettings(const std::string& path, const DesktopSettings& settings,
                         std::string& error, FileWriteStep fail_at = FileWriteStep::None);

}  // namespace cb::desktop
