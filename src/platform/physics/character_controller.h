#pragma once
// CharacterController: an upright capsule moved by the game, not by the simulation (a
// kinematic capsule driven by Bullet convex sweeps). It is a Collider: rays hit it, it
// produces trigger enter/exit with trigger zones, and dynamic bodies bump into it. Its
// own movement collides with solid colliders only (not triggers, not colliders on its own
// object or descendants) and slides along them.
//
//   Move(delta)       moves by `delta` metres, colliding and sliding; no gravity.
//   SimpleMove(speed) moves horizontally at `speed` m/s for this frame's scaled time with
//                     gravity applied: the vertical speed grows by gravity x dt while not
//                     grounded and starts again from 0 after a grounded move; speed.y is
//                     ignored. Returns isGrounded.
//
// isGrounded: the last move touched ground (a surface whose slope is within slopeLimit)
// below the capsule. velocity: what the last move actually did, divided by its frame time
// (a SimpleMove that falls freely has velocity.y = -9.81 x time fallen; landing brings it
// back to about 0). The capsule rests `skinWidth` above what it stands on.
// Rotation of the object does not tilt the capsule.

#include <cstdint>
#include <memory>

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace cb {

struct MoveCandidates;

enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool Has(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

class CharacterController : public Collider {
public:
    CharacterController();
    ~CharacterController() override;

    float height = 2;  // total height, caps included [Limit: >= 2 * radius]
    float radius = 0.5f;
    Vec3 center;                // of the capsule, relative to the object (not rotated)
    float slopeLimit = 45;      // degrees; steeper surfaces are walls
    float stepOffset = 0.3f;    // metres of ledge it steps up onto while moving sideways
    float skinWidth = 0.02f;    // metres kept between the capsule and what it touches
    float minMoveDistance = 0;  // moves shorter than this are skipped

    CollisionFlags Move(Vec3 motion);
    bool SimpleMove(Vec3 speed);

    [[nodiscard]] bool isGrounded() const { return grounded_; }
    [[nodiscard]] Vec3 velocity() const { return velocity_; }
    [[nodiscard]] CollisionFlags collisionFlags() const { return flags_; }

    void DescribeShape(ShapeDesc& out) const override;
    void EngineDisable() override;

private:
    CollisionFlags MoveInternal(Vec3 motion, float dt);
    // What was around the capsule when its last move ended. While it and the capsule stay as
    // they were, the capsule is still clear of everything (no depenetration needed), and
    // when that move came to rest on walkable ground, a move that only presses down ends
    // where it starts, so it is not swept at all.
    struct Surroundings;
    // `near`: what the move gathered from the broadphase (or null), used where it covers.
    bool SurroundingsUnchanged(const PhysicsWorld::Impl& m, const MoveCandidates* near) const;
    // `clear`: the move began clear of everything (else the capsule is still wedged).
    void RecordSurroundings(const PhysicsWorld::Impl& m, const MoveCandidates* near, bool clear);
    std::unique_ptr<Surroundings> around_;
    bool around_kept_ = false;  // around_ holds the surroundings of the last move's end
    bool resting_ = false;      // that move came to rest on walkable ground
    bool grounded_ = false;
    Vec3 velocity_;
    float fall_speed_ = 0;
    CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace cb
