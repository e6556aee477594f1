#pragma once
// Lights, held headless for the desktop view: the game changes their intensity. An Ambient
// light sets the scene's light from everywhere (colour x intensity; the first live one counts);
// a scene without one gets the view's default, a dim grey.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

enum class LightType { Directional, Point, Spot, Ambient };

class Light : public Component {
public:
    LightType type = LightType::Point;
    float intensity = 1;  // [Limit: >= 0]
    Color color = Color::White();
    float range = 10;      // metres, point and spot
    float spotAngle = 30;  // degrees, spot
};

}  // namespace cb
