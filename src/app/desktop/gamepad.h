#pragma once
// Game controllers through SDL's game controller API, into the same named inputs as the
// keyboard: the left stick walks ("Horizontal", "Vertical"), the right stick looks ("Mouse X",
// "Mouse Y", at the mouse's sensitivity and invert), A / B / X / Y press Interact, Crouch,
// Drop and Unhide, Start presses Pause, the right shoulder Fire, the left stick's click
// Sprint (held). Pads plugged in while the game runs are opened, pads pulled out are closed
// (their held buttons let go). Needs SDL_INIT_GAMECONTROLLER.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

union SDL_Event;
struct _SDL_GameController;

namespace cb::desktop {

class InputMapper;

struct PadButtonMap {
    int button;  // SDL_GameControllerButton
    std::string_view input;
};
[[nodiscard]] const std::vector<PadButtonMap>& PadButtons();

// Sticks rest a little off their middle: this much of the travel reads 0, the rest is spread
// over 0..1.
inline constexpr float kPadDeadZone = 0.2f;
// "Mouse X"/"Mouse Y" units per second with the right stick pushed fully (about half a turn a
// second at the first-person walker's look speed).
inline constexpr float kPadLookPerSecond = 90.f;

// A stick's two axes (SDL's -32768..32767) as -1..1 each, the dead zone taken out, y up.
[[nodiscard]] Vec2 StickValue(int x, int y);

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Opens every controller attached now.
    void OpenAll();
    // A controller plugged in or pulled out; false for any other event. `note` tells what
    // happened, for the log.
    bool HandleEvent(const SDL_Event& e, std::string& note);
    // The pads' sticks and buttons into the mapper, once a frame; `dt` in seconds.
    void Update(InputMapper& mapper, float dt);
    // Lets go of what the pads hold (the window lost its focus: the pads go quiet).
    void ReleaseAll(InputMapper& mapper);
    void CloseAll();

    [[nodiscard]] int count() const { return static_cast<int>(pads_.size()); }

private:
    void Open(int device_index, std::string& note);
    std::vector<_SDL_GameController*> pads_;
    std::vector<std::string_view> held_;  // inputs the pads hold down
};

}  // namespace cb::desktop
