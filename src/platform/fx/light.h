#pragma once
// Lights, held headless for the desktop view: the game changes their intensity.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
public:
    LightType type = LightType::Point;
    float intensity = 1;  // [Limit: >= 0]
    Color color = Color::White();
    float range = 10;      // metres, point and spot
    float spotAngle = 30;  // degrees, spot
};

}  // namespace cb
