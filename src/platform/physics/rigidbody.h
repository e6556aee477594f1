#pragma once
// Rigidbody: gives its object (and the solid box/sphere/capsule colliders on it and on
// descendants without a body of their own) mass and motion.
//   - Dynamic (isKinematic false): Bullet moves it; after every step its pose is written back
//     to the object. Moving the object by hand teleports the body (velocity kept).
//   - Kinematic: follows its object's transform; pushes dynamic bodies, is never pushed.
// Fields may be changed at any time; they are applied at the next step, and at once by the
// operations below (so `isKinematic = false; AddForce(...)` works in one go).
// A body without any solid collider still moves (as a point mass) but touches nothing.

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

struct BodyImpl;

// Freezes motion along or around world axes (values as in the mainstream engine).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool Has(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

enum class ForceMode {
    Force,           // newtons, applied over the next step
    Acceleration,    // m/s^2 over the next step, mass ignored
    Impulse,         // N*s, changes the velocity at once by impulse / mass
    VelocityChange,  // m/s, changes the velocity at once, mass ignored
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;  // kg [Limit: > 0]
    float drag = 0;  // linear damping per second [Limit: >= 0]
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    [[nodiscard]] Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    [[nodiscard]] Vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);
    // Does nothing on a kinematic body. Frozen axes take no part (constraints apply).
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    [[nodiscard]] bool IsSleeping() const;
    void WakeUp();
    // Applies field changes now (the operations above do it themselves).
    void ApplyFields();

    // --- engine side ---------------------------------------------------------------------
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

    BodyImpl* impl_ = nullptr;  // internal
    Vec3 pending_velocity_;     // internal: velocity set while not live
    Vec3 pending_angular_;
};

}  // namespace cb
