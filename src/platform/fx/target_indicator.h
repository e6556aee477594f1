#pragma once
// Off-screen target indicator: a marker at the screen edge pointing toward its object while
// the object is outside the main camera's view (and over it while in view, when
// `showOnScreen`). Switched on and off with SetEnabled(); Placement() says where the marker
// would be drawn.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class Camera;

class TargetIndicator : public Component {
public:
    Color color{1, 0.9f, 0.1f, 1};
    bool showOnScreen = true;
    float offset = 0.5f;  // metres above the object's origin the marker points at

    struct Placement {
        bool shown = false;
        bool offScreen = false;
        Vec2 viewport;  // 0..1 each, clamped to the screen edge when off screen
    };
    // Where the marker goes for `camera`. Nothing is shown while disabled or inactive.
    [[nodiscard]] Placement PlacementFor(const Camera& camera) const;
};

}  // namespace cb
