#pragma once
// Keyboard and mouse into the touch-control kit's named axes and buttons. The view reports
// keys by their physical names ("W", "Escape", "Space", "Left Shift": SDL scancode names, so
// W A S D sit in the same place on every layout), mouse motion and on-screen control use;
// Apply writes the result into the World's Input right before the frame that reads it.
//
//   W A S D / arrows  "Horizontal", "Vertical"      E "Interact"    C "Crouch"
//   mouse with the right button held, or captured   "Mouse X", "Mouse Y"
//   G "Drop"   U "Unhide"   Escape "Pause"   Space the key "Space"
//   Q / R  "Lean" (held: -1 left, 1 right)
//
// Every key is also fed as a key under its name without spaces ("Space", "E", "LeftShift").
// The keys of the buttons can be rebound (SetBindings); the walking keys stay.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cb {
class Input;
}

namespace cb::desktop {

// A named button and the key that presses it (an SDL scancode name: "E", "Left Shift").
struct KeyBinding {
    std::string button;
    std::string key;
    bool operator==(const KeyBinding&) const = default;
};
// The view's own button: its key switches the flashlight (the game never reads it).
inline constexpr const char* kFlashlightButton = "Flashlight";
// The keys out of the box; the settings may rebind each button to another key.
[[nodiscard]] const std::vector<KeyBinding>& DefaultBindings();

// One line of the help overlay (F1). `input` is the named input the line is about ("Mouse X",
// "Interact", "key:Space"); empty for the view's own keys, which every scene has.
struct ControlHelp {
    std::string keys;
    std::string does;
    std::string input;
};

// The touch-control buttons the on-screen controls offer, in the order they are drawn.
inline constexpr std::string_view kTouchButtons[] = {"Interact", "Crouch", "Drop", "Unhide",
                                                     "Fire",     "Prone",  "Pause"};
// The controls a scene uses are those it read since it was loaded. A button read only in some
// states (Interact while aiming at something, Unhide while hidden) is usable while it was read
// within this many frames, and greyed otherwise: it stays in its place, without flickering.
inline constexpr int kControlReadFrames = 30;

// "Mouse X"/"Mouse Y" units per pixel of motion: the mainstream engines' default mouse axis
// sensitivity, so a look speed tuned there feels the same here.
inline constexpr float kMouseAxisPerPixel = 0.1f;

class InputMapper {
public:
    // --- what the view reports ----------------------------------------------------------
    void KeyDown(std::string_view key, bool repeat = false);
    void KeyUp(std::string_view key);
    // Pixels, y down (as windows report it).
    void MouseMotion(float dx, float dy);
    // A finger dragged over the free part of a touch screen: a look whatever SetLooking says.
    // Pixels, y down.
    void TouchLook(float dx, float dy) {
        mouse_dx_ += dx;
        mouse_dy_ += dy;
    }
    // Look speed factor over kMouseAxisPerPixel, and whether moving up looks down.
    void SetLookFeel(float sensitivity, bool invert) {
        look_scale_ = sensitivity;
        invert_ = invert;
    }
    // Whether motion is looking: the right button is held or the cursor is captured.
    void SetLooking(bool looking) { looking_ = looking; }
    // The on-screen joystick, each axis -1..1; `held` false gives the keys back the axes.
    void SetJoystick(Vec2 value, bool held);
    // The game controllers this frame: the left stick's walk (-1..1 each, y up; zero leaves
    // the walking to the keys) and the right stick's look in "Mouse X"/"Mouse Y" units (y up),
    // taken with the mouse's sensitivity and invert.
    void SetPad(Vec2 walk, Vec2 look) {
        pad_walk_ = walk;
        pad_look_ = look;
    }
    // A pad button went down or up.
    void PadButton(std::string_view button, bool down) {
        changes_.push_back({std::string(button), false, down, false});
    }
    // An on-screen touch button was clicked: down for one frame.
    void PressButton(std::string_view name);
    // The window lost focus: every held key is let go (no key stays stuck down).
    void ReleaseAll();

    // --- the frame --------------------------------------------------------------------------
    // Writes the axes, the presses and releases since the last call into `input`.
    void Apply(Input& input);

    // The key name as fed to Input ("Left Shift" -> "LeftShift").
    [[nodiscard]] static std::string KeyName(std::string_view key);

    // --- key bindings ---------------------------------------------------------------------------
    [[nodiscard]] const std::vector<KeyBinding>& bindings() const { return bindings_; }
    // Replaces the bindings (buttons without one keep no key); held keys are let go first, so
    // no button stays down under a key that no longer presses it.
    void SetBindings(std::vector<KeyBinding> bindings);
    [[nodiscard]] std::string_view KeyFor(std::string_view button) const;

    // Every control line; with `reads`, only those read since frame `since` (the scene's
    // start) and the view's own.
    [[nodiscard]] std::vector<ControlHelp> Controls(const Input* reads = nullptr,
                                                    uint64_t since = 0) const;

private:
    struct Change {
        std::string name;
        bool key;   // a key (Input::SetKeyHeld) rather than a virtual button
        bool held;  // false with `press`: a one-frame press
        bool press;
    };
    [[nodiscard]] bool Held(std::string_view key) const;
    [[nodiscard]] std::string_view ButtonFor(std::string_view key) const;
    std::vector<KeyBinding> bindings_ = DefaultBindings();
    std::vector<std::string> held_keys_;
    std::vector<Change> changes_;
    float mouse_dx_ = 0, mouse_dy_ = 0;
    bool looking_ = false;
    float look_scale_ = 1;
    bool invert_ = false;
    Vec2 joystick_{};
    Vec2 pad_walk_{}, pad_look_{};
    bool joystick_held_ = false;
    float written_[5] = {0, 0, 0, 0, 0};  // last values written: Horizontal, Vertical, Mouse X, Y, Lean
};

}  // namespace cb::desktop
