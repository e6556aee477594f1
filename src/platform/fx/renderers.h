#pragma once
// Renderers: what an object looks like, held headless. Content builds its visible world from
// primitives with a size and a colour; the desktop view draws the live (active, enabled)
// ones. Disabling a renderer hides it without touching its object.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

enum class Primitive { Box, Capsule, Sphere, Plane, Cylinder, Terrain };

class Renderer : public Component {
public:
    Primitive primitive = Primitive::Box;
    Vec3 size{1, 1, 1};  // in the object's local space (Plane: x and z; Terrain: from its data)
    Vec3 center;         // offset in the object's local space
    Color color = Color::White();

    // Drawn now: the object active in the hierarchy and the renderer enabled.
    [[nodiscard]] bool isVisible() const { return IsActiveAndEnabled(); }
};

// A plain (rigid) mesh.
class MeshRenderer : public Renderer {};

// A mesh deformed by an animated skeleton (characters, animals).
class SkinnedMeshRenderer : public Renderer {};

}  // namespace cb
