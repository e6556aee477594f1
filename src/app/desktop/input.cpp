/*
 * Gathers keys, mouse, pad and on-screen stick between frames and writes them into the game's
 * Input once a frame. Key and button events are queued in changes_, which Apply sends on in order
 * and empties; the axes are worked out in Apply from what is held at that moment. held_keys_ ties
 * the two together: it filters repeated events and feeds the axes. Bindings may change only
 * through SetBindings, which first lets go of the held keys.
 */
#include "app/desktop/input.h"

#include <algorithm>

#include "platform/input/input.h"

namespace cb::desktop {

const std::vector<KeyBinding>& DefaultBindings() {
    static const std::vector<KeyBinding> all = {
        {"Interact", "E"}, {"Crouch", "C"}, {"Drop", "G"},  {"Unhide", "U"},
        {"Fire", "F"},     {"Prone", "Z"},  {"Sprint", "Left Shift"}, {"Pause", "Escape"},
        {kFlashlightButton, "L"},
    };
    return all;
}

// Without `reads` the list is complete. With it, a line stays if its input was last read at
// `since` or later; lines with an empty input always stay. The limit is at least 1, so an input
// whose LastRead is 0 is dropped even for since = 0.
std::vector<ControlHelp> InputMapper::Controls(const Input* reads, uint64_t since) const {
    std::vector<ControlHelp> all = {
        {"W A S D / arrow keys", "walk (\"Horizontal\", \"Vertical\"); or drag the on-screen stick",
         "Horizontal"},
        {"right mouse button + move", "look (\"Mouse X\", \"Mouse Y\")", "Mouse X"},
        {"Tab", "capture the mouse to look without a button (Tab or Escape frees it)", "Mouse X"},
        {"Q / R", "lean left / right (\"Lean\", held)", "Lean"},
    };
    for (const KeyBinding& b : bindings_) {
        if (b.key.empty()) continue;
        if (b.button == kFlashlightButton)  // the view's own: every 3D scene has it
            all.push_back({b.key, "the flashlight on or off", ""});
        else
            all.push_back({b.key, b.button == "Sprint" ? "Sprint (held)" : b.button, b.button});
    }
    all.push_back({"Space", "the Space key", "key:Space"});
    all.push_back(
        {"left mouse button", "press buttons, sliders and toggles; the on-screen touch buttons", ""});
    all.push_back({"F1", "this help", ""});
    all.push_back({"F2", "show or hide the on-screen stick and touch buttons", ""});
    if (!reads) return all;
    std::vector<ControlHelp> used;
    for (ControlHelp& c : all)
        if (c.input.empty() || reads->LastRead(c.input) >= std::max<uint64_t>(since, 1))
            used.push_back(std::move(c));
    return used;
}

void InputMapper::SetBindings(std::vector<KeyBinding> bindings) {
    // Must come before the new bindings: KeyUp finds the button through bindings_, so a held E
    // rebound first would never release "Interact".
    ReleaseAll();
    bindings_ = std::move(bindings);
}

std::string_view InputMapper::KeyFor(std::string_view button) const {
    for (const KeyBinding& b : bindings_)
        if (b.button == button) return b.key;
    return {};
}

std::string_view InputMapper::ButtonFor(std::string_view key) const {
    for (const KeyBinding& b : bindings_)
        if (b.key == key) return b.button;
    return {};
}

// Input gets key names without spaces, "Left Shift" as "LeftShift"; held_keys_ and the bindings
// keep the spaces.
std::string InputMapper::KeyName(std::string_view key) {
    std::string out;
    for (char c : key)
        if (c != ' ') out += c;
    return out;
}

bool InputMapper::Held(std::string_view key) const {
    return std::find(held_keys_.begin(), held_keys_.end(), key) != held_keys_.end();
}

void InputMapper::KeyDown(std::string_view key, bool repeat) {
    // A repeat, or a second down without an up, would otherwise queue another press of a button
    // already held.
    if (repeat || key.empty() || Held(key)) return;
    held_keys_.emplace_back(key);
    changes_.push_back({KeyName(key), true, true, false});
    if (std::string_view b = ButtonFor(key); !b.empty())
        changes_.push_back({std::string(b), false, true, false});
}

void InputMapper::KeyUp(std::string_view key) {
    auto it = std::find(held_keys_.begin(), held_keys_.end(), key);
    // A key already let go by ReleaseAll still sends its real up event later; it ends here.
    if (it == held_keys_.end()) return;
    held_keys_.erase(it);
    changes_.push_back({KeyName(key), true, false, false});
    if (std::string_view b = ButtonFor(key); !b.empty())
        changes_.push_back({std::string(b), false, false, false});
}

// Each name is copied before KeyUp, which erases the held entry and still needs the name
// afterwards. The releases reach the game with the next Apply.
void InputMapper::ReleaseAll() {
    while (!held_keys_.empty()) KeyUp(std::string(held_keys_.back()));
    mouse_dx_ = mouse_dy_ = 0;
    joystick_held_ = false;
}

void InputMapper::MouseMotion(float dx, float dy) {
    if (!looking_) return;
    // Summed, since several motion events can arrive within one frame.
    mouse_dx_ += dx;
    mouse_dy_ += dy;
}

void InputMapper::SetJoystick(Vec2 value, bool held) {
    joystick_ = {Clamp(value.x, -1.f, 1.f), Clamp(value.y, -1.f, 1.f)};
    joystick_held_ = held;
}

void InputMapper::PressButton(std::string_view name) {
    changes_.push_back({std::string(name), false, false, true});
}

void InputMapper::Apply(Input& input) {
    // Kept in order, so a key tapped within one frame still delivers its down before its up.
    for (const Change& c : changes_) {
        if (c.press)
            input.Press(c.name);
        else if (c.key)
            input.SetKeyHeld(c.name, c.held);
        else
            input.SetHeld(c.name, c.held);
    }
    changes_.clear();

    auto key_axis = [&](std::string_view plus_a, std::string_view plus_b, std::string_view minus_a,
                        std::string_view minus_b) {
        // Opposite keys cancel out to 0.
        float v = 0;
        if (Held(plus_a) || Held(plus_b)) v += 1;
        if (Held(minus_a) || Held(minus_b)) v -= 1;
        return v;
    };
    float h = key_axis("D", "Right", "A", "Left");
    float v = key_axis("W", "Up", "S", "Down");
    // The pad replaces the keys when it is off its middle. A held on-screen stick, checked next,
    // beats both, even when it rests at 0.
    if (pad_walk_.x != 0 || pad_walk_.y != 0) {
        h = pad_walk_.x;
        v = pad_walk_.y;
    }
    if (joystick_held_) {
        h = joystick_.x;
        v = joystick_.y;
    }
    // Written only when they change: a game behaviour that feeds an axis itself (a touch
    // joystick of the content) is not overwritten every frame by an idle keyboard.
    auto write = [&input](std::string_view name, float value, float& last) {
        if (value == last) return;
        input.SetAxis(name, value);
        last = value;
    };
    write("Horizontal", h, written_[0]);
    write("Vertical", v, written_[1]);
    // Look deltas of this frame only: a still mouse reads 0. Window y grows downwards, the
    // axis upwards.
    const float k = kMouseAxisPerPixel * look_scale_;
    // The pad's part skips the per-pixel factor, but shares the look scale. After a movement the 0
    // differs from the last value, so it is written once and stops the turn.
    write("Mouse X", mouse_dx_ * k + pad_look_.x * look_scale_, written_[2]);
    write("Mouse Y",
          ((invert_ ? mouse_dy_ : -mouse_dy_) * k) +
              (invert_ ? -pad_look_.y : pad_look_.y) * look_scale_,
          written_[3]);
    // One key a side, so each is passed twice: R gives 1, Q gives -1.
    write("Lean", key_axis("R", "R", "Q", "Q"), written_[4]);
    // Cleared once used, or the same movement would turn the view again next frame.
    mouse_dx_ = mouse_dy_ = 0;
}

}  // namespace cb::desktop
