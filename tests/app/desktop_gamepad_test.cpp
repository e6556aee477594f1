// Game controllers: the sticks' dead zone and a whole pad through SDL's virtual joystick
// (plugged in, played, pulled out). The mapper's side is with the keyboard's tests.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/gamepad.h"
#include "app/desktop/input.h"
#include "platform/input/input.h"

namespace cb::desktop {
namespace {

TEST(DesktopGamepad, SticksHaveADeadZoneAndReachOne) {
    struct Case {
        const char* what;
        int x, y;
        float vx, vy;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 0, 0},
        {"a drift inside the dead zone", 5000, -3000, 0, 0},
        {"full right", 32767, 0, 1, 0},
        {"full up (SDL's y grows down)", 0, -32768, 0, 1},
        {"full down", 0, 32767, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 v = StickValue(c.x, c.y);
        EXPECT_NEAR(v.x, c.vx, 1e-3f);
        EXPECT_NEAR(v.y, c.vy, 1e-3f);
    }
    // Just past the dead zone starts from 0, not from the zone's edge; a corner stays within 1.
    const Vec2 edge = StickValue(static_cast<int>(32767 * (kPadDeadZone + 0.01f)), 0);
    EXPECT_GT(edge.x, 0);
    EXPECT_LT(edge.x, 0.05f);
    const Vec2 corner = StickValue(32767, -32768);
    EXPECT_LE(corner.x * corner.x + corner.y * corner.y, 1.0001f);
}

// A pad as SDL sees one: a virtual joystick of the game-controller kind.
class DesktopVirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
            GTEST_SKIP() << "no game controller support here: " << SDL_GetError();
        ready_ = true;
    }
    void TearDown() override {
        pads.CloseAll();
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }
    // Plugs the pad in; false when this SDL cannot make one.
    bool Plug() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        return index_ >= 0;
    }
    // The events as the window's loop hands them over; how many were about pads.
    int Pump() {
        SDL_GameControllerUpdate();
        int handled = 0;
        SDL_Event e;
        std::string note;
        while (SDL_PollEvent(&e))
            if (pads.HandleEvent(e, note)) ++handled;
        return handled;
    }
    SDL_Joystick* Stick() { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_)); }
    void Frame() {
        SDL_GameControllerUpdate();
        pads.Update(mapper, 1.f / 60);
        mapper.Apply(input);
        input.BeginFrame();
    }

    Gamepads pads;
    InputMapper mapper;
    Input input;
    int index_ = -1;
    bool ready_ = false;
};

TEST_F(DesktopVirtualPad, PlugPlayAndPullOut) {
    if (!Plug()) GTEST_SKIP() << "no virtual joystick in this SDL: " << SDL_GetError();
    Pump();
    ASSERT_EQ(pads.count(), 1) << "the plugged-in pad is opened";
    SDL_Joystick* j = Stick();
    ASSERT_NE(j, nullptr);

    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed forward
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, 32767);  // looking right
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_NEAR(input.GetAxis("Vertical"), 1, 1e-3f);
    EXPECT_NEAR(input.GetAxis("Mouse X"), kPadLookPerSecond / 60, 1e-3f);
    EXPECT_TRUE(input.GetButtonDown("Interact"));
    EXPECT_TRUE(input.GetButtonDown("Pause"));
    input.EndFrame();
    Frame();  // still held: no second press
    EXPECT_FALSE(input.GetButtonDown("Interact"));
    EXPECT_TRUE(input.GetButton("Interact"));
    input.EndFrame();

    const std::pair<int, const char*> faces[] = {{SDL_CONTROLLER_BUTTON_B, "Crouch"},
                                                 {SDL_CONTROLLER_BUTTON_X, "Drop"},
                                                 {SDL_CONTROLLER_BUTTON_Y, "Unhide"}};
    for (auto [button, name] : faces) {
        SCOPED_TRACE(name);
        SDL_JoystickSetVirtualButton(j, button, 1);
        Frame();
        EXPECT_TRUE(input.GetButtonDown(name));
        input.EndFrame();
        SDL_JoystickSetVirtualButton(j, button, 0);
        Frame();
        EXPECT_TRUE(input.GetButtonUp(name));
        input.EndFrame();
    }

    // Pulled out while Interact is held and the stick pushed: nothing stays down or walking.
    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    Pump();
    EXPECT_EQ(pads.count(), 0);
    Frame();
    EXPECT_TRUE(input.GetButtonUp("Interact"));
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);
    input.EndFrame();

    // And plugged in again: found again.
    ASSERT_TRUE(Plug());
    Pump();
    EXPECT_EQ(pads.count(), 1);
}

}  // namespace
}  // namespace cb::desktop
