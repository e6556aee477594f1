/*
 * Feeds SDL game controllers into an InputMapper. Device events keep the list of open pads up to
 * date, and Update polls them once a frame, merges them into one walk vector, one look vector and
 * one set of held inputs, and reports only the changes since the last frame. The closing calls go
 * to SDL, so CloseAll or the destructor has to run while SDL is still up.
 */
#include "app/desktop/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/input.h"

namespace cb::desktop {

// The names are views of string literals, so held_ can keep them from frame to frame.
const std::vector<PadButtonMap>& PadButtons() {
    static const std::vector<PadButtonMap> all = {
        {SDL_CONTROLLER_BUTTON_A, "Interact"},
        {SDL_CONTROLLER_BUTTON_B, "Crouch"},
        {SDL_CONTROLLER_BUTTON_X, "Drop"},
        {SDL_CONTROLLER_BUTTON_Y, "Unhide"},
        {SDL_CONTROLLER_BUTTON_START, "Pause"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Fire"},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, "Sprint"},
    };
    return all;
}

Vec2 StickValue(int x, int y) {
    // -32768 / 32767 falls just below -1, hence the clamp. SDL's y grows downwards, so it is
    // negated.
    Vec2 v{std::clamp(static_cast<float>(x) / 32767.f, -1.f, 1.f),
           std::clamp(-static_cast<float>(y) / 32767.f, -1.f, 1.f)};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Also keeps a centred stick from dividing by a zero length below.
    if (length <= kPadDeadZone) return {};
    // The dead zone is taken from the length, so the direction is kept: half travel gives (0.5 -
    // 0.2) / 0.8 = 0.375. A corner push longer than 1 is cut to length 1.
    const float scaled = std::min((length - kPadDeadZone) / (1 - kPadDeadZone), 1.f);
    return {v.x / length * scaled, v.y / length * scaled};
}

Gamepads::~Gamepads() { CloseAll(); }

// SDL returns the same pointer for a pad that is already open, so pads_ lists each pad once and
// owns one reference to it.
void Gamepads::Open(int device_index, std::string& note) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) {
        note = std::string("a game controller could not be opened: ") + SDL_GetError();
        return;
    }
    // An added event for a pad opened at start: it is the same one.
    if (std::find(pads_.begin(), pads_.end(), pad) != pads_.end()) {
        SDL_GameControllerClose(pad);  // the second open's reference
        return;
    }
    pads_.push_back(pad);
    const char* name = SDL_GameControllerName(pad);
    note = std::string("game controller connected: ") + (name ? name : "(no name)");
}

void Gamepads::OpenAll() {
    std::string note;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i, note);
}

// held_ stays as it is; the next Update finds no pad holding those inputs and releases them.
void Gamepads::CloseAll() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
}

bool Gamepads::HandleEvent(const SDL_Event& e, std::string& note) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device `which` is a device index, unlike in the removal below.
        Open(e.cdevice.which, note);
        return true;
    }
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        // `which` is the instance id here.
        for (auto it = pads_.begin(); it != pads_.end(); ++it) {
            SDL_Joystick* j = SDL_GameControllerGetJoystick(*it);
            if (j && SDL_JoystickInstanceID(j) == e.cdevice.which) {
                SDL_GameControllerClose(*it);
                // The erase invalidates `it`, so the loop has to end here. Inputs this pad held
                // are let go by the next Update.
                pads_.erase(it);
                note = "game controller disconnected";
                break;
            }
        }
        return true;
    }
    return false;
}

// With held_ emptied, a button still down at the next Update counts as a new press.
void Gamepads::ReleaseAll(InputMapper& mapper) {
    for (std::string_view input : held_) mapper.PadButton(input, false);
    held_.clear();
    mapper.SetPad({}, {});
}

void Gamepads::Update(InputMapper& mapper, float dt) {
    Vec2 walk{}, look{};
    std::vector<std::string_view> held;
    for (SDL_GameController* pad : pads_) {
        auto axis = [pad](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a); };
        const Vec2 l = StickValue(axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_LEFTY));
        const Vec2 r =
            StickValue(axis(SDL_CONTROLLER_AXIS_RIGHTX), axis(SDL_CONTROLLER_AXIS_RIGHTY));
        // Two pads: the one pushed further leads.
        if (l.x * l.x + l.y * l.y > walk.x * walk.x + walk.y * walk.y) walk = l;
        // A pad's stick is taken whole, without mixing axes of two pads; on a tie the earlier pad
        // stays.
        if (r.x * r.x + r.y * r.y > look.x * look.x + look.y * look.y) look = r;
        for (const PadButtonMap& b : PadButtons())
            if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b.button)) &&
                std::find(held.begin(), held.end(), b.input) == held.end())
                held.push_back(b.input);
    }
    // The stick gives a speed, the mapper gets a step: at 60 frames a second a full push is 90 /
    // 60 = 1.5 units a frame.
    const float per_frame = kPadLookPerSecond * std::max(dt, 0.f);
    mapper.SetPad(walk, {look.x * per_frame, look.y * per_frame});
    for (std::string_view input : held)
        if (std::find(held_.begin(), held_.end(), input) == held_.end()) mapper.PadButton(input, true);
    // `held` joins all pads, so an input held on two of them is released only when both let go.
    for (std::string_view input : held_)
        if (std::find(held.begin(), held.end(), input) == held.end()) mapper.PadButton(input, false);
    held_ = std::move(held);
}

}  // namespace cb::desktop
