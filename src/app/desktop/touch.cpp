#include "app/desktop/touch.h"

#include <algorithm>

#include "app/desktop/input.h"

namespace cb::desktop {

void TouchLook::Finger(Kind kind, int64_t finger, float x, float y, InputMapper& mapper) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [finger](const Touch& t) { return t.id == finger; });
    switch (kind) {
        case Kind::Down: {
            if (it != fingers_.end()) fingers_.erase(it);  // a down we never saw go up
            // SDL gives the mouse to a finger that lands while no other finger has it.
            const bool primary = std::none_of(fingers_.begin(), fingers_.end(),
                                              [](const Touch& t) { return t.primary; });
            // A further finger looks at once; the first waits for the widgets' verdict.
            fingers_.push_back({finger, x, y, primary, !primary, !primary});
            break;
        }
        case Kind::Motion:
            if (it == fingers_.end()) break;
            if (it->decided && it->looks) mapper.TouchLook(x - it->x, y - it->y);
            it->x = x;
            it->y = y;
            break;
        case Kind::Up:
            if (it != fingers_.end()) fingers_.erase(it);
            break;
    }
}

void TouchLook::Frame(bool control_active) {
    for (Touch& t : fingers_) {
        if (!t.primary || t.decided) continue;
        t.decided = true;
        t.looks = !control_active;
    }
}

}  // namespace cb::desktop
