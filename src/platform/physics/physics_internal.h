#pragma once
// Bullet side of the physics facade. Included only by the physics .cpp files (and the
// terrain kit's tests); game code never sees it.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace cb {

// Changes whenever a rigid body is made, freed, or becomes live or stops being live (on this
// thread, where its world runs): with SceneObject::HierarchyVersion, what FindLiveBody answers
// for a collider stands while both do.
inline thread_local uint64_t t_body_version = 0;


class CharacterController;

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule, Mesh, Terrain };

// A collider's shape in world units. `center` is the offset from the object's origin in the
// object's rotated frame (scale applied, rotation not).
struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vec3 center;
    Vec3 halfExtents;      // box
    float radius = 0;      // sphere, capsule
    float height = 0;      // capsule: total height
    int axis = 1;          // capsule axis
    bool upright = false;  // ignore the object's rotation (character controller)
    const Mesh* mesh = nullptr;
    Vec3 meshScale{1, 1, 1};
    uint64_t meshVersion = 0;
    const TerrainData* terrain = nullptr;
    uint64_t terrainVersion = 0;

    [[nodiscard]] bool SameShape(const ShapeDesc& o) const;
};

// Broadphase groups: a pair is considered only when each side's group is in the other's mask
// (the masks below are symmetric). Static-static and kinematic-static pairs never exist.
enum Group : int {
    kGroupStaticSolid = 1,    // solid collider without a rigid body (walls, floors, meshes)
    kGroupStaticTrigger = 2,  // trigger without a rigid body
    kGroupDynamic = 4,        // non-kinematic rigid body
    kGroupKinematic = 8,      // kinematic rigid body
    kGroupBodyTrigger = 16,   // trigger attached to a rigid body
    kGroupCharacter = 32,     // character controller
};
int MaskFor(int group);

struct BodyImpl;

enum OwnerKind : int { kOwnerCollider = 1, kOwnerBody = 2 };

// Its TransformWatch lists it on the world's `moved` when its object's transform changes: a
// collider that is not listed has the stamp it was last synced at.
struct ColliderImpl : TransformWatch {
    Collider* owner = nullptr;
    HandleId key;    // the owner's handle (stable id for pairs)
    ShapeDesc desc;  // as built
    bool trigger = false;
    bool character = false;
    std::unique_ptr<btCollisionShape> shape;
    // Mesh data Bullet points into.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<float> heights;
    // The heightfield as built: samples per side, metres between them, and the height Bullet
    // centres the shape on (its local y 0).
    int terrainResolution = 0;
    float terrainSpacingX = 0, terrainSpacingZ = 0, terrainMid = 0;
    // Sample (x, z) of the heightfield in the shape's local frame, where Bullet has it; each
    // cell is split along its (x, z)-(x+1, z+1) diagonal.
    [[nodiscard]] btVector3 TerrainVertex(int x, int z) const {
        const float half = (terrainResolution - 1) * 0.5f;
        return {(x - half) * terrainSpacingX,
                heights[static_cast<size_t>(z) * terrainResolution + x] - terrainMid,
                (z - half) * terrainSpacingZ};
    }
    // Upper bounds of the heightfield's cells, in the frame TerrainVertex uses: level 0 holds
    // each cell's highest corner, level k the highest of each 2^k x 2^k block of cells.
    // `terrainTopLevels[k]` is where level k starts; its rows are (cells >> k) rounded up wide.
    std::vector<float> terrainTops;
    std::vector<int> terrainTopLevels;
    void BuildTerrainTops();
    // No cell of columns x0..x1 and rows z0..z1 (a non-empty range) rises above this.
    [[nodiscard]] float TerrainTopOver(int x0, int x1, int z0, int z1) const;
    std::unique_ptr<btCollisionObject> object;  // standalone; null when part of a body
    int group = 0;
    BodyImpl* body = nullptr;  // compound owner, if any
    int child = -1;            // index in the body's compound
    Rigidbody* rb = nullptr;   // attached live rigid body (also for standalone triggers)
    // The hierarchy and body versions `rb` was looked up at (FindLiveBody): while both stand,
    // the lookup would give it again.
    uint64_t rb_hierarchy = 0, rb_bodies = 0;
    uint64_t stamp = 0;        // object transform stamp when last synced
    // The owner's watched shape fields and the object stamp when `desc` was last described
    // from them (described == 0: describe again at the next field sync).
    uint64_t described = 0;
    std::byte fields[32] = {};
    [[nodiscard]] bool FieldsUnchanged(uint64_t object_stamp) const;
    void RememberFields(uint64_t object_stamp);
    int live_index = -1;
    bool fresh = true;  // became live since the last step
    bool has_ignores = false;
};

struct BodyImpl {
    Rigidbody* owner = nullptr;
    HandleId key;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderImpl*> children;  // index = compound child index
    btVector3 com{0, 0, 0};               // centre of mass in the object's frame
    bool in_world = false;
    bool kinematic = false;
    uint64_t written_stamp = 0;       // object stamp after our last write-back
    btVector3 pre_velocity{0, 0, 0};  // linear velocity before the current step
    int live_index = -1;
    bool has_ignores = false;
    // Fields as last applied.
    float mass = -1, drag = -1, angular_drag = -1;
    bool gravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

struct PairKey {
    uint64_t a = 0, b = 0;  // a < b: contact orders of two colliders, or handle keys for ignores
    bool operator==(const PairKey&) const = default;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};
inline uint64_t KeyOf(HandleId id) { return (uint64_t(id.index) << 32) | id.generation; }

struct ContactPair {
    PairKey key;
    Ref<Collider> a, b;  // a has the smaller key
    bool trigger = false;
    Vec3 point, normal;  // normal from b toward a
    Vec3 vel_a, vel_b;   // linear velocities at the start of the contact
    float depth = 0;
};

struct PendingEvent {
    enum Kind { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit } kind;
    ContactPair pair;
};

// Trigger pairs whose other side lies wholly inside the trigger's box overlap for certain:
// the near callback lists them here (GatherPairs reads them) instead of running Bullet's
// penetration search, which a player standing in a volume would pay for every step.
struct PairDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    std::vector<std::pair<ColliderImpl*, ColliderImpl*>> contained;
    btManifoldArray manifolds;  // scratch, kept so the callback allocates nothing
};

struct PhysicsWorld::Impl {
    Impl(PhysicsWorld& pw, World& world);
    ~Impl();

    PhysicsWorld& pw;
    World& world;
    btDefaultCollisionConfiguration config;
    PairDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;

    std::vector<ColliderImpl*> colliders;  // live
    std::vector<BodyImpl*> bodies;         // live
    std::vector<ColliderImpl*> fresh;      // became live since the last step
    std::vector<TransformWatch*> moved;    // colliders whose object moved since their last sync
    std::vector<ContactPair> pairs;        // touching after the last step, sorted by key
    std::vector<ContactPair> scratch;
    std::vector<PendingEvent> events;
    // Kept between steps so delivering events allocates nothing once they have grown (the
    // delivery never nests: `delivering`).
    std::vector<PendingEvent> delivery_batch;
    std::vector<Ref<GameBehaviour>> delivery_targets;
    std::vector<ContactPair> touches;      // injected by PhysicsWorld::Touch
    std::unordered_set<uint64_t> ignored;  // hashes of ignored collider pairs
    std::vector<PairKey> ignored_pairs;
    // Contact pairs are sorted, and their events delivered, by the colliders' contact order:
    // a per-world count in the order colliders first went live (or were touched). Handles
    // would do as identities but come from a process-wide table, so their order depends on
    // whatever other worlds did earlier, and so would the game.
    uint64_t last_contact_order = 0;
    bool delivering = false;
    int tree_changes = 0;  // broadphase inserts and removals since the trees were rebuilt
    // Ends the "fresh" window of new colliders once per frame (before the frame's behaviours).
    struct FrameTick : Tickable {
        using Tickable::StartTicking;
        using Tickable::StopTicking;
        Impl* impl = nullptr;
        void Tick(float, float) override;
    } frame_tick;

    // Transform probe: see AnyTransformChanged().
    std::unique_ptr<SceneObject> probe;
    uint64_t probe_stamp = 0;
    bool global_stamps = false;

    // --- lifecycle ---------------------------------------------------------------------
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void Attach(ColliderImpl* ci);
    void Detach(ColliderImpl* ci, bool rebuild_body);
    void Reattach(ColliderImpl* ci);
    void BuildStandalone(ColliderImpl* ci);
    void RemoveStandalone(ColliderImpl* ci);
    void RebuildBody(BodyImpl* bi);
    void ApplyBodyFields(BodyImpl* bi, bool force);
    void AddBodyToWorld(BodyImpl* bi);
    void ForgetIgnores(HandleId id);
    void RemoveBodyFromWorld(BodyImpl* bi);

    // --- sync --------------------------------------------------------------------------
    bool AnyTransformChanged();
    void MarkProbe();
    void SyncForQuery();
    void MaybeOptimizeTrees();
    void SyncAll(bool fields);
    void SyncMoved();
    void SyncCollider(ColliderImpl* ci, bool fields);
    btTransform ColliderWorld(const ColliderImpl* ci) const;
    btTransform ShapeWorld(const ColliderImpl* ci) const;  // standalone or compound child
    void WakeBodies();

    // --- step ----------------------------------------------------------------------------
    void StepSimulation(float dt);
    uint64_t ContactOrder(Collider* c);  // assigns the next one on first use
    void GatherPairs();
    void Deliver();
    void DeliverSide(PendingEvent::Kind kind, Collider* self, Collider* other, const ContactPair& p,
                     bool self_is_a);

    // --- queries -----------------------------------------------------------------------
    [[nodiscard]] bool Passes(const ColliderImpl* ci, uint32_t mask, bool triggers) const;
    [[nodiscard]] bool IsIgnored(const ColliderImpl* a, const ColliderImpl* b) const;
    [[nodiscard]] bool ObjectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;
    [[nodiscard]] bool ResolveTriggers(QueryTriggers q) const;
    // Ray against one collider's shape; t in metres along the unit direction.
    bool RayCollider(const ColliderImpl* ci, const btVector3& from, const btVector3& dir,
                     float max_t, float& t, btVector3& normal) const;
    // Clips [0, max_t] of a ray to the broadphase's bounds; false when it misses them.
    bool ClipToWorld(const btVector3& from, const btVector3& dir, float& max_t, float pad) const;
    void FillHit(const ColliderImpl* ci, const btVector3& from, const btVector3& dir, float t,
                 const btVector3& normal, RaycastHit& hit) const;
};

// The character controller's sweep (character_controller.cpp), for its tests: the first solid
// collider other than `self` that an upright capsule (`radius`, `half` the half length of its
// axis) meets moving from `from` by `delta`. A capsule touching something at the start while
// moving away from it or along it is not stopped by it. `gathered`: through the candidates a
// move gathers once for all its sweeps, else through Bullet's broadphase sweep.
struct CapsuleSweepHit {
    bool hit = false;
    float distance = 0;  // along the sweep, metres
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
};
CapsuleSweepHit SweepCharacterCapsule(const PhysicsWorld::Impl& m, const ColliderImpl* self,
                                      float radius, float half, const btVector3& from,
                                      const btVector3& delta, bool gathered);

// Owner lookups on Bullet objects.
inline ColliderImpl* AsCollider(const btCollisionObject* o) {
    return o && o->getUserIndex() == kOwnerCollider
               ? static_cast<ColliderImpl*>(o->getUserPointer())
               : nullptr;
}
inline BodyImpl* AsBody(const btCollisionObject* o) {
    return o && o->getUserIndex() == kOwnerBody ? static_cast<BodyImpl*>(o->getUserPointer())
                                                : nullptr;
}
// The collider behind a Bullet object and a compound child index (-1 or out of range: the
// first child).
ColliderImpl* ResolveCollider(const btCollisionObject* o, int child_index);

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace cb
