#include "platform/input/input.h"

namespace cb {

void Input::SetAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::Press(std::string_view name) { buttons_[std::string(name)].queued = true; }

void Input::SetHeld(std::string_view name, bool held) {
    ButtonState& b = buttons_[std::string(name)];
    if (held && !b.held) b.queued = true;
    if (!held && b.held) b.up = true;
    b.held = held;
    b.held_by_press = false;
}

float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
}

bool Input::GetButtonDown(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.down;
}

bool Input::GetButton(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && (it->second.held || it->second.down);
}

bool Input::GetButtonUp(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.up;
}

void Input::BeginFrame() {
    for (auto& [name, b] : buttons_) {
        b.down = b.queued;
        b.queued = false;
    }
}

void Input::EndFrame() {
    for (auto& [name, b] : buttons_) {
        // A one-frame press releases after its frame.
        if (b.down && !b.held) b.up = true;
        else if (!b.down) b.up = false;
        b.down = false;
    }
}

}  // namespace cb
