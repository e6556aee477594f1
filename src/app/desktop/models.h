#pragma once
// Models made of the unit primitives for what the content gives one box or one capsule: the
// treasures by kind (bar, watch, ring box, pouch, pearls, jade), the tools' handles and bits,
// the bed, the table and the barred door; and characters (a skinned capsule: the officer, the
// guards, the crawlers, the stalker) with a head, a body, arms and legs in the pose of the
// state their animator plays.

#include <string_view>
#include <vector>

#include "app/desktop/render_kit.h"
#include "platform/fx/renderers.h"

namespace cb {
class Animator;
}

namespace cb::desktop {

struct ModelPart {
    Primitive primitive;  // Box, Sphere or Cylinder
    render_kit::Mat4 local;  // in the renderer's space: its unit box is -0.5..0.5
    Color color;
    // The surface's material by name (see the renderer's material list); empty: the
    // renderer's own material.
    std::string_view material;
};

// The parts that replace the renderer's one primitive; false to draw it as it is.
bool PropParts(const Renderer& r, std::vector<ModelPart>& out);

// --- characters --------------------------------------------------------------------------------

// Limb angles in radians (positive: forward of the body), and a body bob in body heights.
struct Pose {
    float leftLeg = 0, rightLeg = 0;
    float leftArm = 0, rightArm = 0;
    float bob = 0;
};
// The pose of a character whose animator plays `state` at `phase` (0..1 through the clip).
// Names the content uses: Idle, Walk, Run, Attack, Carry, Shoot; a stalker's Patrol, Chase,
// Catch. `speed` (m/s, negative: unknown) picks walk or run for a state the name says nothing
// of (an animator driven by a "Magnitude").
[[nodiscard]] Pose PoseFor(std::string_view state, float phase, float speed = -1);

// A body the figure draws in place of the capsule: a skinned capsule.
[[nodiscard]] bool IsCharacterBody(const Renderer& r);
// Parts of a character body the figure replaces (its head sphere, its arms block).
[[nodiscard]] bool IsReplacedByFigure(const Renderer& r);
// The figure's parts in metres about the capsule's centre (the body's object's space, its
// size not applied), posed by the nearest animator on the body's object or above it.
void CharacterParts(const Renderer& body, std::vector<ModelPart>& out);

}  // namespace cb::desktop
