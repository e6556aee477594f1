#pragma once
// Cameras. Camera::main(world) is the first active, enabled camera on an object tagged
// "MainCamera", else the first active, enabled camera of any tag; null when there is none.
// The view looks along the object's forward direction.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class World;

class Camera : public Component {
public:
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;
    float aspect = 16.f / 9.f;  // width / height
    int depth = 0;              // draw order
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

    [[nodiscard]] static Camera* main(World& world);

    // The vertical field of view, degrees, a view `view_aspect` wide (width / height) shows:
    // `fieldOfView` where the view is at least as wide as the 16:9 reference, widened where
    // it is narrower, so a portrait window sees as much across as a landscape one.
    [[nodiscard]] float VerticalFovFor(float view_aspect) const;

    // x, y in 0..1 across the view (0, 0 bottom left), z the distance in front of the camera
    // (negative: behind).
    [[nodiscard]] Vec3 WorldToViewportPoint(Vec3 world_point) const;
    // Inside the view frustum.
    [[nodiscard]] bool IsInView(Vec3 world_point) const;
};

}  // namespace cb
