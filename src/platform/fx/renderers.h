#pragma once
// Renderers: what an object looks like, held headless. Content builds its visible world from
// primitives with a size, a colour and a material (materials.h: Auto picks one by the
// primitive); the desktop view draws the live (active, enabled) ones. Disabling a renderer hides it without touching its object.

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/fx/materials.h"

namespace cb {

enum class Primitive { Box, Capsule, Sphere, Plane, Cylinder, Terrain };

class Renderer : public Component {
public:
    Primitive primitive = Primitive::Box;
    Vec3 size{1, 1, 1};  // in the object's local space (Plane: x and z; Terrain: from its data)
    Vec3 center;         // offset in the object's local space
    Color color = Color::White();  // tints the material's texture
    MaterialId material = MaterialId::Auto;

    // The material drawn: `material`, or the default for this renderer's kind.
    [[nodiscard]] MaterialId effectiveMaterial() const;

    // Drawn now: the object active in the hierarchy and the renderer enabled.
    [[nodiscard]] bool isVisible() const { return IsActiveAndEnabled(); }
};

// A plain (rigid) mesh.
class MeshRenderer : public Renderer {};

// A mesh deformed by an animated skeleton (characters, animals).
class SkinnedMeshRenderer : public Renderer {};

inline MaterialId Renderer::effectiveMaterial() const {
    if (material != MaterialId::Auto) return material;
    return DefaultMaterial(primitive, dynamic_cast<const SkinnedMeshRenderer*>(this) != nullptr);
}

}  // namespace cb
