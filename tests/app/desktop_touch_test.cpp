// Fingers on a touch screen: the first presses the controls as the mouse, the others look.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop/input.h"
#include "app/desktop/touch.h"
#include "platform/input/input.h"

namespace cb::desktop {
namespace {

using Kind = TouchLook::Kind;

struct Step {
    Kind kind;
    int finger;
    float x, y;
};

// Plays the finger events, one frame after each (a control active or not), and returns the
// look the mapper wrote last, in pixels.
struct Played {
    float dx, dy;
    size_t fingers;
};
Played Play(const std::vector<Step>& steps, bool control_active) {
    TouchLook touch;
    InputMapper mapper;
    Input input;
    float dx = 0, dy = 0;
    for (const Step& s : steps) {
        touch.Finger(s.kind, s.finger, s.x, s.y, mapper);
        touch.Frame(control_active);
        mapper.Apply(input);
        dx += input.GetAxis("Mouse X") / kMouseAxisPerPixel;
        dy += input.GetAxis("Mouse Y") / kMouseAxisPerPixel;
    }
    return {dx, dy, touch.fingers()};
}

TEST(DesktopTouch, WhichFingersLook) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool control_active;  // the first finger's press landed on a control
        float look_x;         // pixels looked right in all
    };
    const std::vector<Case> cases = {
        {"a thumb on the stick walks, it does not look",
         {{Kind::Down, 1, 100, 600}, {Kind::Motion, 1, 140, 600}, {Kind::Up, 1, 140, 600}},
         true, 0},
        {"a drag over the free part looks",
         {{Kind::Down, 1, 900, 300}, {Kind::Motion, 1, 930, 300}, {Kind::Motion, 1, 950, 300}},
         false, 50},
        {"the other thumb looks while the first holds the stick",
         {{Kind::Down, 1, 100, 600},
          {Kind::Down, 2, 900, 300},
          {Kind::Motion, 1, 150, 600},
          {Kind::Motion, 2, 960, 300}},
         true, 60},
        {"a finger lifted and put down again starts from where it lands",
         {{Kind::Down, 1, 100, 600},
          {Kind::Down, 2, 900, 300},
          {Kind::Up, 2, 900, 300},
          {Kind::Down, 2, 500, 300},
          {Kind::Motion, 2, 510, 300}},
         true, 10},
        {"a motion of a finger never seen going down is ignored",
         {{Kind::Motion, 7, 500, 300}, {Kind::Motion, 7, 600, 300}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Play(c.steps, c.control_active).dx, c.look_x);
    }
}

TEST(DesktopTouch, TheMouseFingerGoneTheNextNewFingerHasIt) {
    // The first finger lifts while the second still looks: a third finger is SDL's mouse
    // again, so it presses controls instead of looking.
    TouchLook touch;
    InputMapper mapper;
    Input input;
    touch.Finger(Kind::Down, 1, 100, 600, mapper);
    touch.Frame(true);
    touch.Finger(Kind::Down, 2, 900, 300, mapper);
    touch.Finger(Kind::Up, 1, 100, 600, mapper);
    touch.Finger(Kind::Down, 3, 120, 600, mapper);
    touch.Frame(true);
    touch.Finger(Kind::Motion, 3, 170, 600, mapper);
    touch.Finger(Kind::Motion, 2, 905, 300, mapper);
    mapper.Apply(input);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 5 * kMouseAxisPerPixel);
    EXPECT_EQ(touch.fingers(), 2u);
    touch.Clear();
    EXPECT_EQ(touch.fingers(), 0u);
}

}  // namespace
}  // namespace cb::desktop
