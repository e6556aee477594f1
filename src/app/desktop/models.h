#pragma once
// Models made of the unit primitives for what the content gives one box, one sphere or one
// capsule: the treasures by kind (bar, watch, ring box, pouch, pearls, jade), the tools'
// handles and bits, the beds, mattresses and pillows, the toilet and the sink, tables and
// desks, the doors (barred on a cell), the lamps' bulbs, the levels' room furniture (counters,
// cabinets, washers, pews, the altar, racks, crates, benches, a ward screen, book stacks, the
// roof's tank, chimney and vent, a cart), the menu stage's podium and kit; and characters (a skinned capsule:
// the prisoners, the officer, the guards, Mack, the crawlers, the keeper, the father) as
// jointed figures in their own clothes, posed by the state their animator plays and
// cross-faded when it changes.

#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/render_kit.h"
#include "platform/fx/renderers.h"

namespace cb {
class Animator;
}

namespace cb::desktop {

struct ModelPart {
    Primitive primitive;     // Box, Sphere or Cylinder
    render_kit::Mat4 local;  // in the renderer's space: its unit box is -0.5..0.5
    Color color;
    // The surface's material by name (see the renderer's material list); empty: the
    // renderer's own material.
    std::string_view material;
    std::string_view name;  // what the part is ("head", "left_shin", "pillow"); for tests and tools
};

// The material names a model may give its parts: those the renderer has a look for.
[[nodiscard]] bool IsKnownMaterial(std::string_view name);

// The parts that replace the renderer's one primitive; false to draw it as it is.
bool PropParts(const Renderer& r, std::vector<ModelPart>& out);

// --- characters --------------------------------------------------------------------------------

// A figure's joint angles in radians, and a body bob in body heights. Legs and arms swing
// forward (+) or back (-) of the body at the hip and the shoulder (the arms measured from
// hanging straight down, whatever the torso does); knees bend the shin back, elbows bend the
// forearm forward (both >= 0); an arm raised out to the side; the upper body bent forward at
// the hips; the head nodded down (+) and turned to the figure's right (+).
struct Pose {
    float leftLeg = 0, rightLeg = 0;
    float leftArm = 0, rightArm = 0;
    float leftKnee = 0, rightKnee = 0;
    float leftElbow = 0, rightElbow = 0;
    float leftArmOut = 0, rightArmOut = 0;
    float lean = 0;
    float headPitch = 0, headYaw = 0;
    float bob = 0;
};
// The pose of a character whose animator plays `state` at `phase` (0..1 through the clip).
// Names the content uses: Idle, Walk, Run, Attack, Carry, Shoot; the keeper's Walk, Search
// and Hit0..2 (his catch); also Crouch. `speed` (m/s, negative: unknown) picks walk or run for
// a state the name says nothing of (an animator driven by a "Magnitude").
[[nodiscard]] Pose PoseFor(std::string_view state, float phase, float speed = -1);
// Every joint `t` of the way from `a` to `b` (0: a, 1: b; outside 0..1 clamped).
[[nodiscard]] Pose Blend(const Pose& a, const Pose& b, float t);
// Seconds a figure takes to cross-fade from the pose of the state its animator left.
inline constexpr float kPoseFade = 0.3f;
// The pose the animator shows now: its state's pose, cross-faded from the state it left over
// the first kPoseFade seconds (the left state playing on meanwhile). A clip that does not
// loop holds its last pose.
[[nodiscard]] Pose PoseOf(const Animator& a);

// Who a figure is, told by its names (the body's object and those above it).
enum class Figure { Person, Prisoner, Officer, Guard, Mack, Crawler, Keeper, Father };
[[nodiscard]] Figure FigureOf(const SceneObject& body);

// Where a figure's joints are, in metres in its own space (x right, y up, z forward).
struct Joints {
    Vec3 pelvis, chest, neck, head;  // chest: the base of the neck; neck: its top; head: centre
    Vec3 shoulder[2], elbow[2], wrist[2], hand[2];  // [0] left, [1] right
    Vec3 hip[2], knee[2], ankle[2];
    Vec3 toe[2], heel[2];  // the front and back of the sole
};
// The joints of a figure `height` tall (floor to crown) of `build` (1 for an average frame)
// in `pose`, the lowest of its soles and knees on `floor`.
[[nodiscard]] Joints JointsOf(const Pose& pose, float height, float build, float floor);

// Where a figure's hands hold something (figure space, metres); none: the pose's arms.
struct Grips {
    std::optional<Vec3> left, right;
    float rightWeight = 1;  // how far the right arm goes from its pose to its grip (0..1)
};
// The parts of figure `who`, `height` tall, in `pose`, standing on `floor`, wearing `clothes`
// (the content's colour for the body) with `skin` (its head's); a hand with a grip reaches
// for it (a crawler's stay on the ground). `variant` picks one of the prisoners (0..3: hair,
// build); other figures have one look.
void FigureParts(Figure who, const Pose& pose, float height, float floor, Color clothes, Color skin,
                 std::vector<ModelPart>& out, const Grips& grips = {}, int variant = 0);
// How tall a figure is (floor to crown, metres); 0 for a Person, who takes the capsule's.
[[nodiscard]] float FigureHeight(Figure who);

// How a rifle carried on a character's body is held, about its trigger grip (in the body's
// space, metres): turned toward what its bearer aims at (an NPC's visible target, at its eyes;
// no more than kMaxAimYaw to either side or kMaxAimPitch up or down) and, while the animator
// plays "Shoot", kicked back and up by each shot. `recoil` is the kick's share (0..1).
struct RifleHold {
    Quat turn = Quat::Identity();
    Vec3 shift{};
    float recoil = 0;
    // Where a point of the rifle (in the body's space) is held.
    [[nodiscard]] Vec3 Apply(Vec3 point, Vec3 pivot) const { return pivot + shift + turn * (point - pivot); }
};
inline constexpr float kMaxAimYaw = 35, kMaxAimPitch = 45;  // degrees
[[nodiscard]] RifleHold RifleHoldOf(const SceneObject& rifle);
// The trigger grip of a rifle, from its middle (its bearer's right hand holds it there).
[[nodiscard]] Vec3 RifleGrip();

// A body the figure draws in place of the capsule: a skinned capsule.
[[nodiscard]] bool IsCharacterBody(const Renderer& r);
// Parts of a character body the figure replaces (its head sphere, its arms block).
[[nodiscard]] bool IsReplacedByFigure(const Renderer& r);
// The figure's parts in metres about the capsule's centre (the body's object's space, its
// size not applied, any scale on the body or above it undone), posed by the nearest animator
// on the body's object or above it; its feet on the floor the character stands on, or, for a
// body raised above it (one hung up, by chains from his wrists), under the capsule. Its hands hold what the character
// carries where the content put it: a rifle on the body (both hands, as RifleHoldOf holds
// it), the loot beside it
// while shown (one in each), else a clipboard ("Plane") in the right hand. A prisoner whose
// body material names a prisoner's texture ("prisoner_body_2") wears that prisoner's suit and
// look; one of the line-up ("Prisoner2") that prisoner's look.
void CharacterParts(const Renderer& body, std::vector<ModelPart>& out);

}  // namespace cb::desktop
