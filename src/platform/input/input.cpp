/*
 * Keeps axes and buttons by name and hands them to readers frame by frame. Press and SetHeld queue
 * a press, BeginFrame turns it into this frame's down, the getters read it, and EndFrame clears
 * it. BeginFrame also decides once a frame whether play input is held back, and the getters note
 * the frame of each read for LastRead and ReadWithin.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace cb {

namespace {
constexpr std::string_view kPlayAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Lean"};
constexpr std::string_view kPlayButtons[] = {"Interact", "Crouch", "Drop",  "Unhide",
                                             "Fire",     "Prone",  "Sprint"};
}  // namespace

bool Input::IsPlayInput(std::string_view name) {
    return std::find(std::begin(kPlayAxes), std::end(kPlayAxes), name) != std::end(kPlayAxes) ||
           std::find(std::begin(kPlayButtons), std::end(kPlayButtons), name) !=
               std::end(kPlayButtons);
}

// Looks at the stored state directly, since the getters would note a read and apply the hold-back
// that this result helps decide.
bool Input::AnyPlayInputLive() const {
    for (std::string_view a : kPlayAxes)
        if (auto it = axes_.find(a); it != axes_.end() && it->second != 0.f) return true;
    for (std::string_view b : kPlayButtons)
        if (auto it = buttons_.find(b); it != buttons_.end() && (it->second.down || it->second.held))
            return true;
    return false;
}

void Input::SetAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::Press(std::string_view name) { buttons_[std::string(name)].queued = true; }

void Input::SetHeld(std::string_view name, bool held) {
    ButtonState& b = buttons_[std::string(name)];
    // Only the change to held queues a press, so repeated calls while held give one down.
    if (held && !b.held) b.queued = true;
    if (!held && b.held) b.up = true;
    b.held = held;
    b.held_by_press = false;
}

void Input::NoteRead(std::string_view name) const {
    if (auto it = last_read_.find(name); it != last_read_.end())
        it->second = frame_;
    else
        last_read_.emplace(std::string(name), frame_);
}

uint64_t Input::LastRead(std::string_view name) const {
    auto it = last_read_.find(name);
    return it == last_read_.end() ? 0 : it->second;
}

bool Input::ReadWithin(std::string_view name, int frames) const {
    const uint64_t at = LastRead(name);
    // In frame 10 a read from frame 8 counts for frames = 3 (2 < 3) but not for 2. Without the
    // sign test the cast would turn a negative count into a huge one.
    return at > 0 && frames > 0 && frame_ - at < static_cast<uint64_t>(frames);
}

float Input::GetAxis(std::string_view name) const {
    NoteRead(name);
    if (HeldBack(name)) return 0.f;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
}

bool Input::GetButtonDown(std::string_view name) const {
    NoteRead(name);
    if (HeldBack(name)) return false;
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.down;
}

bool Input::GetButton(std::string_view name) const {
    NoteRead(name);
    if (HeldBack(name)) return false;
    auto it = buttons_.find(name);
    return it != buttons_.end() && (it->second.held || it->second.down);
}

bool Input::GetButtonUp(std::string_view name) const {
    // Unlike the other getters this one is not held back, so a release is still seen.
    NoteRead(name);
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.up;
}

void Input::BeginFrame() {
    ++frame_;
    // Has to come before AnyPlayInputLive, which reads the new down flags.
    for (auto& [name, b] : buttons_) {
        b.down = b.queued;
        b.queued = false;
    }
    // What the player pressed was pressed on the screen the last frame left.
    held_back_ = covered_ && AnyPlayInputLive() && covered_();
}

void Input::EndFrame() {
    // For a Press that is down in frame 5, up is set at the end of that frame, read in frame 6 and
    // cleared at the end of 6.
    for (auto& [name, b] : buttons_) {
        // A one-frame press releases after its frame.
        if (b.down && !b.held) b.up = true;
        else if (!b.down) b.up = false;
        b.down = false;
    }
}

}  // namespace cb
