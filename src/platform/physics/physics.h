#pragma once
// Physics on Bullet: colliders, triggers, queries, rigid bodies, character controller.
//
// The World owns one PhysicsWorld and calls Step(0.02) once per fixed step of scaled time
// (never while paused). A step:
//   1. brings Bullet up to date with the scene: colliders follow their objects' transforms,
//      shape fields changed on live colliders take effect, rigid body fields are applied;
//   2. advances the simulation by one step;
//   3. writes the poses of dynamic bodies back to their objects;
//   4. compares the touching pairs with those of the step before, collects trigger and
//      collision enter/exit events into a buffer and then delivers them, so behaviours may
//      change the world from inside a callback.
//
// Queries (Raycast, RaycastAll, SphereCast, Linecast, OverlapSphere) always see the current
// transforms: an object moved just before a query is found at its new place. Shape fields
// (size, radius, center, isTrigger) changed on a collider that has been live since an
// earlier frame take effect at the next step, or at once after SyncTransforms(); within the
// frame a collider became live in, every query picks up its field changes, so "add, then set
// the size, then cast" works in one go.
//
// Layers: a collider is on its object's layer (0-31). Layer masks are uint32_t; the default
// query mask is every layer but 2 ("ignore ray cast").
//
// Triggers: by default queries do NOT hit trigger colliders (`queriesHitTriggers` is false),
// so trigger zones such as "IndoorVolume" never block an aiming or look ray. Pass
// QueryTriggers::Collide to hit them.
//
// Events, as the mainstream engines do it: a trigger enter/exit needs a rigid body or a
// character controller on at least one side (a static trigger zone and a static wall never
// report each other); a collision enter/exit needs a non-kinematic rigid body on one side
// (kinematic bodies and character controllers produce no collision events with static
// colliders). Every event is delivered to the behaviours of the collider's object and, when
// different, of the object of its attached rigid body - to each side of the pair, exactly
// once per begin and once per end of an overlap. A collider that is disabled, deactivated
// or destroyed while touching produces the exits at the next step (to the sides that still
// exist and are active). Behaviours receive events while disabled, as long as their object
// is active.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace cb {

class World;
class SceneObject;
class Collider;
class Rigidbody;

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Whether a query reports trigger colliders. UseGlobal reads PhysicsWorld::queriesHitTriggers.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;   // the collider's object
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigid body, if any
    Vec3 point;                      // world point of impact
    Vec3 normal;                     // unit surface normal at the point, facing the ray
    float distance = 0;              // from the origin to the point (for a sphere cast:
                                     // how far the sphere's centre travelled)
};

// What a behaviour receives in OnCollisionEnter / OnCollisionExit. Valid only during the
// call: do not keep the pointers.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    SceneObject* object = nullptr;     // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other collider's attached rigid body, if any
    Collider* thisCollider = nullptr;  // the receiving side's collider
    // Velocity of the other side relative to this side at the moment the contact began
    // (before the solver separated them). Its magnitude is the impact speed.
    Vec3 relativeVelocity;
    Vec3 point;   // a contact point (the deepest) in world space
    Vec3 normal;  // unit contact normal, pointing from the other side
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step of `dt` scaled seconds; trigger and collision callbacks are delivered
    // before it returns.
    void Step(float dt);

    [[nodiscard]] Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);
    // What QueryTriggers::UseGlobal means. False: queries pass through trigger volumes.
    bool queriesHitTriggers = false;

    // --- queries -------------------------------------------------------------------------
    // `direction` is normalised; one shorter than 1e-5 hits nothing. A ray that starts inside
    // a collider does not report that collider. `maxDistance` in metres (infinite allowed).
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                 uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider the ray meets (one hit per collider, its nearest), nearest first.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                       uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Same into a caller's buffer (cleared first); returns the number of hits.
    int RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                   float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);
    // A sphere of `radius` swept from `origin` along `direction`. Colliders the sphere already
    // overlaps at the origin are not reported.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                    float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::UseGlobal);
    // A ray from `start` to `end`.
    bool Linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = kDefaultRaycastLayers,
                  QueryTriggers triggers = QueryTriggers::UseGlobal);
    bool Linecast(Vec3 start, Vec3 end, uint32_t layerMask = kDefaultRaycastLayers,
                  QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Colliders touching or inside the sphere. Default mask: every layer.
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::UseGlobal);
    // The same into `out` (cleared first; a kept buffer spares the allocation); the count.
    int OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                      uint32_t layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::UseGlobal);

    // --- contacts --------------------------------------------------------------------------
    // Stops (or restarts) contacts and trigger events between two colliders. The setting
    // survives disabling and enabling either collider and ends when one is destroyed. A
    // collider that is part of a compound body (a solid collider under a rigid body) is
    // ignored together with its whole body.
    void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    [[nodiscard]] bool GetIgnoreCollision(const Collider* a, const Collider* b) const;

    // A touch that does not come from the simulation: `target` receives OnCollisionEnter from
    // `source` (and `source` from `target`) at the next step, and the matching exits one step
    // later. Both sides get the events whatever their body types. The terrain-digging kit
    // uses it to let a carve touch what it reaches.
    void Touch(Collider& source, Collider& target, Vec3 point, Vec3 normal);

    // Brings every collider up to date with its object and fields now.
    void SyncTransforms();

    // Number of colliders currently live in the simulation (diagnostics, tests).
    [[nodiscard]] int liveColliderCount() const;

    // --- engine internals ----------------------------------------------------------------
    struct Impl;
    [[nodiscard]] Impl& impl() { return *impl_; }
    [[nodiscard]] World& world() { return world_; }

private:
    World& world_;
    Vec3 gravity_{0, -9.81f, 0};
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb
