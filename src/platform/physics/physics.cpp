#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/bullet_heap.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_internal.h"
#include "platform/terrain/terrain_data.h"

namespace cb {

namespace {

// Reads the trigger flag and the description, so both must be filled in first, as Attach does.
bool IsSolidPrimitive(const ColliderImpl* ci) {
    if (ci->trigger || ci->character) return false;
    ShapeKind k = ci->desc.kind;
    return k == ShapeKind::Box || k == ShapeKind::Sphere || k == ShapeKind::Capsule;
}

// Walks the hierarchy each time and does not use the collider's recorded body, because it is
// called when that record may be out of date. The nearest Rigidbody decides, live or not.
Rigidbody* FindLiveBody(const Collider* c) {
    for (const SceneObject* o = c->object(); o; o = o->parent())
        if (auto* rb = o->GetComponent<Rigidbody>()) return rb->impl_ ? rb : nullptr;
    return nullptr;
}

// FindLiveBody for a collider that moved: the body it has, unless an object was re-parented or
// a body came, went or changed liveness since it was looked up. A lookup that finds the body
// it has is remembered at today's versions (one that finds another re-attaches it, which does).
Rigidbody* LiveBodyAfterMove(ColliderImpl* ci) {
    const uint64_t hierarchy = SceneObject::HierarchyVersion(), bodies = t_body_version;
    if (ci->rb_hierarchy == hierarchy && ci->rb_bodies == bodies) return ci->rb;
    Rigidbody* rb = FindLiveBody(ci->owner);
    if (rb == ci->rb) {
        ci->rb_hierarchy = hierarchy;
        ci->rb_bodies = bodies;
    }
    return rb;
}

std::unique_ptr<btCollisionShape> MakePrimitive(const ShapeDesc& d) {
    switch (d.kind) {
        case ShapeKind::Box:
            return std::make_unique<btBoxShape>(btVector3(std::max(d.halfExtents.x, 1e-4f),
                                                          std::max(d.halfExtents.y, 1e-4f),
                                                          std::max(d.halfExtents.z, 1e-4f)));
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(std::max(d.radius, 1e-4f));
        case ShapeKind::Capsule: {
            // The small floor keeps a zero-sized collider from becoming a degenerate shape.
            float r = std::max(d.radius, 1e-4f);
            // Bullet wants the length of the cylinder without its caps: height 2 with radius 0.5
            // gives 1, and a height of twice the radius gives 0, a sphere.
            float cyl = std::max(d.height - 2 * r, 0.f);
            if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
        default:
            return nullptr;
    }
}

}  // namespace

// The table is symmetric: when one group lists another, that one lists it back. A change has to be
// made on both sides to keep it so.
int MaskFor(int group) {
    switch (group) {
        case kGroupStaticSolid:
            // Kinematic bodies and characters are left out, as the game places them and static
            // solids never push them back through the solver.
            return kGroupDynamic | kGroupBodyTrigger;
        case kGroupStaticTrigger:
            return kGroupDynamic | kGroupKinematic | kGroupBodyTrigger | kGroupCharacter;
        case kGroupDynamic:
            return kGroupStaticSolid | kGroupStaticTrigger | kGroupDynamic | kGroupKinematic |
                   kGroupBodyTrigger | kGroupCharacter;
        case kGroupKinematic:
            return kGroupStaticTrigger | kGroupDynamic | kGroupBodyTrigger;
        case kGroupBodyTrigger:
            return kGroupStaticSolid | kGroupStaticTrigger | kGroupDynamic | kGroupKinematic |
                   kGroupBodyTrigger | kGroupCharacter;
        case kGroupCharacter:
            return kGroupStaticTrigger | kGroupDynamic | kGroupBodyTrigger;
        default:
            return 0;
    }
}

bool ShapeDesc::SameShape(const ShapeDesc& o) const {
    if (kind != o.kind) return false;
    // The tolerance is absolute near zero and relative for large values, about 2e-6 at 1 and 1e-4
    // at 100, so rounding in the world scale does not cause rebuilds. The centre is not compared
    // here; SyncCollider looks at it itself.
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f * (1 + std::fabs(a)); };
    auto nearv = [&](Vec3 a, Vec3 b) { return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z); };
    switch (kind) {
        case ShapeKind::Box:
            return nearv(halfExtents, o.halfExtents);
        case ShapeKind::Sphere:
            return near(radius, o.radius);
        case ShapeKind::Capsule:
            return near(radius, o.radius) && near(height, o.height) && axis == o.axis;
        case ShapeKind::Mesh:
            // Meshes are compared by pointer and version, not by content, which keeps the check
            // cheap enough to run at each sync.
            return mesh == o.mesh && meshVersion == o.meshVersion && nearv(meshScale, o.meshScale);
        case ShapeKind::Terrain:
            return terrain == o.terrain && terrainVersion == o.terrainVersion;
        default:
            return true;
    }
}

void ColliderImpl::BuildTerrainTops() {
    terrainTops.clear();
    terrainTopLevels.clear();
    const int cells = terrainResolution - 1;
    if (cells < 1) return;
    terrainTopLevels.push_back(0);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            terrainTops.push_back(std::max({TerrainVertex(x, z).y(), TerrainVertex(x + 1, z).y(),
                                            TerrainVertex(x, z + 1).y(),
                                            TerrainVertex(x + 1, z + 1).y()}));
    for (int width = cells; width > 1;) {
        const int below = terrainTopLevels.back(), next = (width + 1) / 2;
        terrainTopLevels.push_back(static_cast<int>(terrainTops.size()));
        for (int z = 0; z < next; ++z)
            for (int x = 0; x < next; ++x) {
                float top = terrainTops[below + 2 * z * width + 2 * x];
                const bool right = 2 * x + 1 < width, down = 2 * z + 1 < width;
                if (right) top = std::max(top, terrainTops[below + 2 * z * width + 2 * x + 1]);
                if (down) top = std::max(top, terrainTops[below + (2 * z + 1) * width + 2 * x]);
                if (right && down)
                    top = std::max(top, terrainTops[below + (2 * z + 1) * width + 2 * x + 1]);
                terrainTops.push_back(top);
            }
        width = next;
    }
}

float ColliderImpl::TerrainTopOver(int x0, int x1, int z0, int z1) const {
    // The coarsest level needed: where the range spans at most two blocks each way.
    const int cells = terrainResolution - 1;
    int level = 0, width = cells;
    while (level + 1 < static_cast<int>(terrainTopLevels.size()) &&
           ((x1 >> level) - (x0 >> level) > 1 || (z1 >> level) - (z0 >> level) > 1)) {
        ++level;
        width = (width + 1) / 2;
    }
    const float* tops = terrainTops.data() + terrainTopLevels[level];
    const int bx0 = x0 >> level, bx1 = x1 >> level, bz0 = z0 >> level, bz1 = z1 >> level;
    float top = tops[bz0 * width + bx0];
    for (int bz = bz0; bz <= bz1; ++bz)
        for (int bx = bx0; bx <= bx1; ++bx) top = std::max(top, tops[bz * width + bx]);
    return top;
}

bool ColliderImpl::FieldsUnchanged(uint64_t object_stamp) const {
    return described == object_stamp && owner->isTrigger == trigger &&
           std::memcmp(owner->shapeFields_, fields, owner->shapeFieldsSize_) == 0;
}

void ColliderImpl::RememberFields(uint64_t object_stamp) {
    // Only a shape that compares equal to itself can be skipped while its fields stay: one
    // with a NaN would be rebuilt at every sync.
    const size_t n = owner->shapeFieldsSize_;
    if (n == 0 || n > sizeof fields || !desc.SameShape(desc) ||
        !(desc.center == desc.center)) {
        described = 0;
        return;
    }
    std::memcpy(fields, owner->shapeFields_, n);
    described = object_stamp;
}

ColliderImpl* ResolveCollider(const btCollisionObject* o, int child_index) {
    if (ColliderImpl* c = AsCollider(o)) return c;
    if (BodyImpl* b = AsBody(o)) {
        if (b->children.empty()) return nullptr;
        // Children are kept in the same order as the compound's child shapes, so Bullet's child
        // index picks the collider directly. An index that names no child falls back to the first
        // one.
        if (child_index < 0 || child_index >= static_cast<int>(b->children.size())) child_index = 0;
        return b->children[child_index];
    }
    return nullptr;
}

// --- Impl: construction ----------------------------------------------------------------------

namespace {

// True when `other` (a plain collider) lies wholly inside the trigger box `box`. A sphere or a
// capsule (the hull of two spheres) is inside when its spheres are; any other shape when its
// bounds' corners are. Strictly inside: a shape touching a face goes through the exact test.
bool InsideTriggerBox(const btCollisionObject* box, const btCollisionObject* other) {
    const ColliderImpl* bc = AsCollider(box);
    if (!bc || !bc->trigger || box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return false;
    if (!AsCollider(other)) return false;
    const btVector3 half =
        static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
    const btTransform to_box = box->getWorldTransform().inverse();
    auto sphere_inside = [&](const btVector3& centre, btScalar r) {
        const btVector3 c = to_box(centre);
        return std::fabs(c.x()) + r < half.x() && std::fabs(c.y()) + r < half.y() &&
               std::fabs(c.z()) + r < half.z();
    };
    const btCollisionShape* shape = other->getCollisionShape();
    const btTransform& at = other->getWorldTransform();
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return sphere_inside(at.getOrigin(),
                                 static_cast<const btSphereShape*>(shape)->getRadius());
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            btVector3 axis(0, 0, 0);
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            return sphere_inside(at(axis), cap->getRadius()) &&
                   sphere_inside(at(-axis), cap->getRadius());
        }
        default:
            break;
    }
    btVector3 lo, hi;
    shape->getAabb(at, lo, hi);
    for (int i = 0; i < 8; ++i) {
        const btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(),
                               (i & 4) ? hi.z() : lo.z());
        const btVector3 c = to_box(corner);
        if (std::fabs(c.x()) >= half.x() || std::fabs(c.y()) >= half.y() ||
            std::fabs(c.z()) >= half.z())
            return false;
    }
    return true;
}

// Whether a trigger box and a shape overlap, decided without Bullet's penetration search
// where the answer is clear by a margin; Unsure leaves the pair to it.
enum class Overlap { Yes, No, Unsure };

// Bullet's shapes are their inner shape grown by their margin (a box's corners are rounded
// by it): they overlap when their inner shapes come within the sum of the margins. Inside
// this band of that distance the penetration search decides.
constexpr float kOverlapBand = 1e-4f;

Overlap ByDistance(float distance, float reach) {
    if (distance < reach - kOverlapBand) return Overlap::Yes;
    if (distance > reach + kOverlapBand) return Overlap::No;
    return Overlap::Unsure;
}

float PointBoxDistance(const btVector3& p, const btVector3& h) {
    const btVector3 out(std::max(std::fabs(p.x()) - h.x(), 0.f),
                        std::max(std::fabs(p.y()) - h.y(), 0.f),
                        std::max(std::fabs(p.z()) - h.z(), 0.f));
    return out.length();
}

// The segment a-b grown by `reach` against the box of half extents `h` about the origin. The
// distance of a point moving along the segment is convex, so a golden-section search finds
// its least value to well within kOverlapBand; the ends and the faces' planes settle most
// cases first.
Overlap SegmentAgainstBox(const btVector3& a, const btVector3& b, const btVector3& h,
                          float reach) {
    // Where a face's plane has the whole segment beyond it, the distance is at least that.
    float beyond = 0;
    for (int i = 0; i < 3; ++i)
        beyond = std::max({beyond, std::min(a[i], b[i]) - h[i], -std::max(a[i], b[i]) - h[i]});
    if (beyond > reach + kOverlapBand) return Overlap::No;
    float best = std::min(PointBoxDistance(a, h), PointBoxDistance(b, h));
    if (best < reach - kOverlapBand) return Overlap::Yes;
    constexpr float kGolden = 0.618034f;
    float lo = 0, hi = 1;
    float t1 = hi - kGolden * (hi - lo), t2 = lo + kGolden * (hi - lo);
    float d1 = PointBoxDistance(a.lerp(b, t1), h), d2 = PointBoxDistance(a.lerp(b, t2), h);
    for (int i = 0; i < 40 && std::min(d1, d2) > 0; ++i) {
        if (d1 < d2) {
            hi = t2;
            t2 = t1;
            d2 = d1;
            t1 = hi - kGolden * (hi - lo);
            d1 = PointBoxDistance(a.lerp(b, t1), h);
        } else {
            lo = t1;
            t1 = t2;
            d1 = d2;
            t2 = lo + kGolden * (hi - lo);
            d2 = PointBoxDistance(a.lerp(b, t2), h);
        }
    }
    return ByDistance(std::min({best, d1, d2}), reach);
}

// Two boxes by their separating axes: box B (half extents hb, its frame `b` in A's) against
// box A (half extents ha about A's origin). Yes when they intersect, No when an axis
// separates them by more than `reach`.
Overlap BoxBox(const btVector3& ha, const btTransform& b, const btVector3& hb, float reach) {
    const btMatrix3x3& r = b.getBasis();
    const btVector3& c = b.getOrigin();
    float widest = -1e30f;
    // The gap along an axis; true once one is wide enough to settle it.
    auto apart = [&](const btVector3& l) {
        const float len = l.length();
        if (len < 1e-6f) return false;
        const btVector3 n = l / len;
        const float ra = ha.x() * std::fabs(n.x()) + ha.y() * std::fabs(n.y()) +
                         ha.z() * std::fabs(n.z());
        const float rb = hb.x() * std::fabs(r.getColumn(0).dot(n)) +
                         hb.y() * std::fabs(r.getColumn(1).dot(n)) +
                         hb.z() * std::fabs(r.getColumn(2).dot(n));
        widest = std::max(widest, std::fabs(c.dot(n)) - ra - rb);
        return widest > reach + kOverlapBand;
    };
    const btVector3 a_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const btVector3& u : a_axes)
        if (apart(u)) return Overlap::No;
    for (int j = 0; j < 3; ++j)
        if (apart(r.getColumn(j))) return Overlap::No;
    for (const btVector3& u : a_axes)
        for (int j = 0; j < 3; ++j)
            if (apart(u.cross(r.getColumn(j)))) return Overlap::No;
    return widest < -kOverlapBand ? Overlap::Yes : Overlap::Unsure;
}

// A convex primitive (sphere, capsule or box) at `at` against the trigger box `box`.
Overlap PrimitiveAgainstBox(const btBoxShape& box, const btTransform& to_box,
                            const btCollisionShape& shape, const btTransform& at) {
    if (box.getLocalScaling() != btVector3(1, 1, 1) || shape.getLocalScaling() != btVector3(1, 1, 1))
        return Overlap::Unsure;
    const btVector3 inner = box.getHalfExtentsWithoutMargin();
    const float margin = box.getMargin();
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return ByDistance(PointBoxDistance(to_box(at.getOrigin()), inner),
                              static_cast<const btSphereShape&>(shape).getRadius() + margin);
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            btVector3 axis(0, 0, 0);
            axis[cap.getUpAxis()] = cap.getHalfHeight();
            return SegmentAgainstBox(to_box(at(-axis)), to_box(at(axis)), inner,
                                     cap.getRadius() + margin);
        }
        case BOX_SHAPE_PROXYTYPE:
            // Bullet's box-box test takes both boxes whole, their corners sharp.
            return BoxBox(box.getHalfExtentsWithMargin(), to_box * at,
                          static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), 0);
        default:
            return Overlap::Unsure;
    }
}

// The pair of a trigger box and a plain collider or a body of primitive parts, when every
// part's overlap is clear: the parts that overlap go to `out` (at most kMaxParts).
constexpr int kMaxParts = 8;
bool ClearAgainstTriggerBox(const btCollisionObject* box, const btCollisionObject* other,
                            std::pair<ColliderImpl*, ColliderImpl*> (&out)[kMaxParts],
                            int& count) {
    ColliderImpl* bc = AsCollider(box);
    if (!bc || !bc->trigger || box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return false;
    const auto& shape = *static_cast<const btBoxShape*>(box->getCollisionShape());
    const btTransform to_box = box->getWorldTransform().inverse();
    count = 0;
    if (ColliderImpl* ci = AsCollider(other)) {
        const Overlap o = PrimitiveAgainstBox(shape, to_box, *other->getCollisionShape(),
                                              other->getWorldTransform());
        if (o == Overlap::Unsure) return false;
        if (o == Overlap::Yes) out[count++] = {bc, ci};
        return true;
    }
    if (!AsBody(other) || !other->getCollisionShape()->isCompound()) return false;
    const auto& compound = *static_cast<const btCompoundShape*>(other->getCollisionShape());
    if (compound.getNumChildShapes() > kMaxParts) return false;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        ColliderImpl* ci = ResolveCollider(other, i);
        const Overlap o =
            PrimitiveAgainstBox(shape, to_box, *compound.getChildShape(i),
                                other->getWorldTransform() * compound.getChildTransform(i));
        if (!ci || o == Overlap::Unsure) return false;
        if (o == Overlap::Yes) out[count++] = {bc, ci};
    }
    return true;
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto& d = static_cast<PairDispatcher&>(dispatcher);
    // Points an exact test left from earlier steps would be stale.
    auto forget_points = [&] {
        if (!pair.m_algorithm) return;
        d.manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(d.manifolds);
        for (int i = 0; i < d.manifolds.size(); ++i) d.manifolds[i]->clearManifold();
    };
    if (!dispatcher.needsCollision(o0, o1)) return;
    if (InsideTriggerBox(o0, o1) || InsideTriggerBox(o1, o0)) {
        forget_points();
        d.contained.emplace_back(AsCollider(o0), AsCollider(o1));
        return;
    }
    // A trigger's overlap is all its events use; where it is clear, no contact points needed.
    std::pair<ColliderImpl*, ColliderImpl*> parts[kMaxParts];
    int count = 0;
    if (ClearAgainstTriggerBox(o0, o1, parts, count) ||
        ClearAgainstTriggerBox(o1, o0, parts, count)) {
        forget_points();
        for (int i = 0; i < count; ++i) d.contained.push_back(parts[i]);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& p, World& w) : pw(p), world(w) {
    dyn.setGravity(ToBt(p.gravity()));
    // Static colliders keep their bounds until we move them.
    dyn.setForceUpdateAllAabbs(false);
    filter.impl = this;
    dispatcher.setNearCallback(&NearCallback);
    dyn.getPairCache()->setOverlapFilterCallback(&filter);
    // Transform probe. Scene objects take their transform stamps from one process-wide
    // counter; bumping a private, unregistered object and reading its stamp tells whether any
    // transform changed since the last look (the stamp is then exactly one more). That keeps
    // queries O(1) when nothing moved instead of visiting every rigid body (colliders have the
    // moved list). The property is checked here; without it every query visits every body.
    probe = std::make_unique<SceneObject>(world, nullptr, "");
    SceneObject other(world, nullptr, "");
    probe->SetLocalPosition({});
    uint64_t s1 = probe->transformStamp();
    other.SetLocalPosition({});
    uint64_t s2 = other.transformStamp();
    probe->SetLocalPosition({});
    uint64_t s3 = probe->transformStamp();
    global_stamps = s2 == s1 + 1 && s3 == s2 + 1;
    probe_stamp = 0;
    frame_tick.impl = this;
    frame_tick.StartTicking(world, TickStage::PreUpdate);
}

void PhysicsWorld::Impl::FrameTick::Tick(float, float) {
    // Colliders that became live since the last tick or step have their fields read once more
    // here. After that they leave the list, and field changes wait for the next full sync.
    for (size_t i = 0; i < impl->fresh.size(); ++i) impl->SyncCollider(impl->fresh[i], true);
    for (ColliderImpl* ci : impl->fresh) ci->fresh = false;
    impl->fresh.clear();
}

PhysicsWorld::Impl::~Impl() {
    frame_tick.StopTicking(world, TickStage::PreUpdate);
    // Components normally leave before the world goes; free what is left.
    for (ColliderImpl* ci : colliders) {
        if (ci->object) dyn.removeCollisionObject(ci->object.get());
        if (ci->owner) {
            ci->owner->object()->RemoveTransformWatch(ci);
            ci->owner->impl_ = nullptr;
        }
        delete ci;
    }
    for (BodyImpl* bi : bodies) {
        if (bi->in_world) dyn.removeRigidBody(bi->body.get());
        if (bi->owner) bi->owner->impl_ = nullptr;
        delete bi;
    }
}

// --- Impl: colliders ---------------------------------------------------------------------------

void PhysicsWorld::Impl::AddCollider(Collider* c) {
    if (c->impl_) return;
    auto* ci = new ColliderImpl;
    ci->owner = c;
    ci->key = c->Handle();
    ContactOrder(c);
    ci->character = dynamic_cast<CharacterController*>(c) != nullptr;
    c->impl_ = ci;
    // Watched before Attach takes the stamp: every later move lists it.
    ci->moved = &moved;
    c->object()->AddTransformWatch(ci);
    ci->live_index = static_cast<int>(colliders.size());
    colliders.push_back(ci);
    ci->fresh = true;
    fresh.push_back(ci);
    for (const PairKey& k : ignored_pairs)
        if (k.a == KeyOf(ci->key) || k.b == KeyOf(ci->key)) ci->has_ignores = true;
    Attach(ci);
    // A new zone around a resting body must see it.
    WakeBodies();
}

void PhysicsWorld::Impl::RemoveCollider(Collider* c) {
    ColliderImpl* ci = c->impl_;
    if (!ci) return;
    Detach(ci, true);
    int idx = ci->live_index;
    colliders[idx] = colliders.back();
    colliders[idx]->live_index = idx;
    colliders.pop_back();
    fresh.erase(std::remove(fresh.begin(), fresh.end(), ci), fresh.end());
    c->object()->RemoveTransformWatch(ci);
    if (ci->listed) moved.erase(std::find(moved.begin(), moved.end(), ci));
    c->impl_ = nullptr;
    delete ci;
    WakeBodies();
}

void PhysicsWorld::Impl::Attach(ColliderImpl* ci) {
    Collider* c = ci->owner;
    ci->trigger = c->isTrigger;
    c->DescribeShape(ci->desc);
    ci->stamp = c->object()->transformStamp();
    ci->rb = FindLiveBody(c);
    ci->rb_hierarchy = SceneObject::HierarchyVersion();
    ci->rb_bodies = t_body_version;
    if (ci->rb && IsSolidPrimitive(ci)) {
        BodyImpl* bi = ci->rb->impl_;
        ci->body = bi;
        ci->child = static_cast<int>(bi->children.size());
        bi->children.push_back(ci);
        if (ci->has_ignores) bi->has_ignores = true;
        RebuildBody(bi);
    } else {
        BuildStandalone(ci);
    }
}

void PhysicsWorld::Impl::Detach(ColliderImpl* ci, bool rebuild_body) {
    if (ci->body) {
        BodyImpl* bi = ci->body;
        bi->children.erase(std::remove(bi->children.begin(), bi->children.end(), ci),
                           bi->children.end());
        // Later children move down one place, so with children 0, 1 and 2, removing 1 makes the
        // old 2 the new 1.
        for (size_t i = 0; i < bi->children.size(); ++i)
            bi->children[i]->child = static_cast<int>(i);
        ci->body = nullptr;
        ci->child = -1;
        // The current compound still points at this collider's shape. Rebuilding replaces it
        // before the caller can free that shape.
        if (rebuild_body) RebuildBody(bi);
    }
    RemoveStandalone(ci);
    ci->rb = nullptr;
}

void PhysicsWorld::Impl::Reattach(ColliderImpl* ci) {
    Detach(ci, true);
    Attach(ci);
}

void PhysicsWorld::Impl::BuildStandalone(ColliderImpl* ci) {
    RemoveStandalone(ci);
    const ShapeDesc& d = ci->desc;
    ci->shape.reset();
    ci->meshInterface.reset();
    switch (d.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            ci->shape = MakePrimitive(d);
            break;
        case ShapeKind::Mesh: {
            if (!d.mesh || d.mesh->triangles.size() < 3) break;
            const Mesh& m = *d.mesh;
            ci->meshVertices.resize(m.vertices.size() * 3);
            for (size_t i = 0; i < m.vertices.size(); ++i) {
                ci->meshVertices[i * 3 + 0] = m.vertices[i].x * d.meshScale.x;
                ci->meshVertices[i * 3 + 1] = m.vertices[i].y * d.meshScale.y;
                ci->meshVertices[i * 3 + 2] = m.vertices[i].z * d.meshScale.z;
            }
            size_t ntri = m.triangles.size() / 3;
            ci->meshIndices.assign(m.triangles.begin(), m.triangles.begin() + ntri * 3);
            int nv = static_cast<int>(m.vertices.size());
            for (int& idx : ci->meshIndices) idx = std::clamp(idx, 0, std::max(nv - 1, 0));
            ci->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(ntri), ci->meshIndices.data(), 3 * sizeof(int), nv,
                ci->meshVertices.data(), 3 * sizeof(btScalar));
            ci->shape = std::make_unique<btBvhTriangleMeshShape>(ci->meshInterface.get(), true);
            break;
        }
        case ShapeKind::Terrain: {
            if (!d.terrain) break;
            const TerrainData& t = *d.terrain;
            ci->heights = t.heights();
            float lo = t.minHeight(), hi = t.maxHeight();
            if (hi - lo < 1e-3f) hi = lo + 1e-3f;
            int res = t.resolution();
            auto hf = std::make_unique<btHeightfieldTerrainShape>(res, res, ci->heights.data(), lo,
                                                                  hi, 1, true);
            hf->setLocalScaling(btVector3(t.spacingX(), 1, t.spacingZ()));
            ci->shape = std::move(hf);
            ci->terrainResolution = res;
            ci->terrainSpacingX = t.spacingX();
            ci->terrainSpacingZ = t.spacingZ();
            ci->terrainMid = (lo + hi) * 0.5f;
            ci->BuildTerrainTops();
            break;
        }
        default:
            break;
    }
    if (!ci->shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(ci->shape.get());
    obj->setUserIndex(kOwnerCollider);
    obj->setUserPointer(ci);
    obj->setWorldTransform(ColliderWorld(ci));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (ci->trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        ci->group = ci->rb ? kGroupBodyTrigger : kGroupStaticTrigger;
    } else if (ci->character) {
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        ci->group = kGroupCharacter;
    } else {
        ci->group = kGroupStaticSolid;
    }
    obj->setCollisionFlags(flags);
    // Characters and body triggers move every step; static things sleep until moved.
    if (ci->character || ci->group == kGroupBodyTrigger)
        obj->setActivationState(DISABLE_DEACTIVATION);
    else
        obj->setActivationState(ISLAND_SLEEPING);
    ci->object = std::move(obj);
    dyn.addCollisionObject(ci->object.get(), ci->group, MaskFor(ci->group));
    ++tree_changes;
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderImpl* ci) {
    if (ci->object) {
        dyn.removeCollisionObject(ci->object.get());
        ci->object.reset();
    }
}

// --- Impl: bodies ----------------------------------------------------------------------------

void PhysicsWorld::Impl::AddBody(Rigidbody* rb) {
    if (rb->impl_) return;
    auto* bi = new BodyImpl;
    bi->owner = rb;
    bi->key = rb->Handle();
    rb->impl_ = bi;
    ++t_body_version;
    bi->live_index = static_cast<int>(bodies.size());
    bodies.push_back(bi);
    bi->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, bi->compound.get());
    bi->body = std::make_unique<btRigidBody>(info);
    bi->body->setUserIndex(kOwnerBody);
    bi->body->setUserPointer(bi);
    bi->kinematic = rb->isKinematic;
    SceneObject* o = rb->object();
    btTransform t(ToBt(o->rotation()), ToBt(o->position()));
    bi->body->setWorldTransform(t);
    bi->body->setInterpolationWorldTransform(t);
    bi->body->setLinearVelocity(ToBt(rb->pending_velocity_));
    bi->body->setAngularVelocity(ToBt(rb->pending_angular_));
    bi->written_stamp = o->transformStamp();
    for (const PairKey& k : ignored_pairs)
        if (k.a == KeyOf(bi->key) || k.b == KeyOf(bi->key)) bi->has_ignores = true;
    // Colliders in the subtree that now belong to this body.
    for (Collider* c : o->GetComponentsInChildren<Collider>()) {
        if (!c->impl_ || FindLiveBody(c) != rb) continue;
        Reattach(c->impl_);
    }
    RebuildBody(bi);
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody* rb) {
    BodyImpl* bi = rb->impl_;
    if (!bi) return;
    ++t_body_version;
    rb->pending_velocity_ = FromBt(bi->body->getLinearVelocity());
    rb->pending_angular_ = FromBt(bi->body->getAngularVelocity());
    RemoveBodyFromWorld(bi);
    std::vector<ColliderImpl*> kids = bi->children;
    bi->children.clear();
    rb->impl_ = nullptr;
    int idx = bi->live_index;
    bodies[idx] = bodies.back();
    bodies[idx]->live_index = idx;
    bodies.pop_back();
    for (ColliderImpl* ci : kids) {
        ci->body = nullptr;
        ci->child = -1;
        ci->rb = nullptr;
    }
    // Standalone colliders that rode on this body (triggers, meshes).
    std::vector<ColliderImpl*> riders;
    for (ColliderImpl* ci : colliders)
        if (ci->rb == rb) riders.push_back(ci);
    // The former compound children stand alone now, unless their object is going away.
    for (ColliderImpl* ci : kids) {
        SceneObject* co = ci->owner->object();
        if (co->activeInHierarchy() && !co->destroyed()) Attach(ci);
    }
    for (ColliderImpl* ci : riders) Reattach(ci);
    delete bi;
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyImpl* bi) {
    if (bi->in_world) {
        dyn.removeRigidBody(bi->body.get());
        bi->in_world = false;
    }
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyImpl* bi) {
    // Bullet fixes group and mask when a body is added, so a body that changes kind is taken out
    // and added again.
    RemoveBodyFromWorld(bi);
    int group = bi->kinematic ? kGroupKinematic : kGroupDynamic;
    dyn.addRigidBody(bi->body.get(), group, MaskFor(group));
    bi->in_world = true;
}

void PhysicsWorld::Impl::RebuildBody(BodyImpl* bi) {
    btRigidBody* body = bi->body.get();
    RemoveBodyFromWorld(bi);
    SceneObject* o = bi->owner->object();
    btTransform obj_world(ToBt(o->rotation()), ToBt(o->position()));
    // Keep the object's pose: the body pose is the object pose shifted by the centre of mass.
    btTransform com_old(btQuaternion::getIdentity(), bi->com);
    // Undoes the centre of mass shift to get the object's pose. With an unrotated body at y = 3
    // and com at y = 1, the object is at y = 2. If the scene has moved the object since the last
    // write, the scene's pose wins.
    btTransform current_obj = body->getWorldTransform() * com_old.inverse();
    if (bi->written_stamp != o->transformStamp()) current_obj = obj_world;

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bi->children.size()));
    btTransform inv_obj = obj_world.inverse();
    std::vector<btTransform> locals;
    btVector3 com(0, 0, 0);
    float total = 0;
    for (ColliderImpl* ci : bi->children) {
        ci->shape = MakePrimitive(ci->desc);
        btTransform local = inv_obj * ColliderWorld(ci);
        locals.push_back(local);
        btVector3 amin, amax;
        ci->shape->getAabb(btTransform::getIdentity(), amin, amax);
        btVector3 ext = amax - amin;
        // Each child weighs in by the volume of its bounding box, so a box of volume 1 at x = 0
        // and one of volume 2 at x = 3 put the centre at x = 2. The floor keeps very thin shapes
        // from counting as nothing.
        float vol = std::max(ext.x() * ext.y() * ext.z(), 1e-6f);
        com += local.getOrigin() * vol;
        total += vol;
    }
    if (total > 0) com /= total;
    bi->com = com;
    for (size_t i = 0; i < bi->children.size(); ++i) {
        btTransform local = locals[i];
        // Child positions are taken relative to the centre of mass, because Bullet treats the
        // body's origin as its centre of mass.
        local.setOrigin(local.getOrigin() - com);
        compound->addChildShape(local, bi->children[i]->shape.get());
    }
    // The body must point at the new compound before the next line frees the old one.
    body->setCollisionShape(compound.get());
    bi->compound = std::move(compound);
    // The object stays where it was and only the Bullet origin moves: with the object at y = 2 and
    // a new com at y = 0.5, the body goes to y = 2.5.
    btTransform body_world = current_obj * btTransform(btQuaternion::getIdentity(), com);
    body->setWorldTransform(body_world);
    body->setInterpolationWorldTransform(body_world);
    bi->mass = -1;  // forces mass and inertia to be recomputed
    ApplyBodyFields(bi, true);
    AddBodyToWorld(bi);
}

void PhysicsWorld::Impl::ApplyBodyFields(BodyImpl* bi, bool force) {
    Rigidbody* rb = bi->owner;
    btRigidBody* body = bi->body.get();
    bool kinematic = rb->isKinematic;
    // Bullet takes a mass of zero to mean static, so a dynamic body gets at least this much.
    float mass = std::max(rb->mass, 1e-4f);
    bool changed_kind = kinematic != bi->kinematic;
    // This early return matters because SyncAll comes here for each body at each step, and
    // applying the fields wakes a dynamic body. Without it no dynamic body could stay asleep.
    if (!force && !changed_kind && mass == bi->mass && rb->useGravity == bi->gravity &&
        rb->constraints == bi->constraints && rb->drag == bi->drag &&
        rb->angularDrag == bi->angular_drag)
        return;
    bi->kinematic = kinematic;
    if (kinematic) {
        body->setCollisionFlags(
            (body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
            ~btCollisionObject::CF_STATIC_OBJECT);
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, as the game may move it at any time.
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(body->getCollisionFlags() &
                                ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        if (bi->compound->getNumChildShapes() > 0)
            bi->compound->calculateLocalInertia(mass, inertia);
        // A body with no colliders has no inertia and could not be turned by torque. It gets that
        // of a solid sphere of radius 0.5, which for mass 2 is 0.2 on each axis.
        if (inertia.length2() <= 0) inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
        // The state is forced because Bullet's ordinary setter does not leave
        // DISABLE_DEACTIVATION, which the body had if it was kinematic.
        if (changed_kind || force) body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
    }
    bi->mass = mass;
    bi->gravity = rb->useGravity;
    int flags = body->getFlags();
    if (rb->useGravity) {
        body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(dyn.getGravity());
    } else {
        // Zero gravity alone would not last: addRigidBody gives the world's gravity to a dynamic
        // body without this flag, and RebuildBody adds the body after this runs.
        body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    bi->constraints = rb->constraints;
    RigidbodyConstraints c = rb->constraints;
    // Bullet multiplies velocity changes by these factors, so 0 locks an axis and 1 leaves it
    // free.
    body->setLinearFactor(btVector3(Has(c, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
                                    Has(c, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
                                    Has(c, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f));
    body->setAngularFactor(btVector3(Has(c, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
                                     Has(c, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
                                     Has(c, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f));
    // The fraction used below is drag / (1 + drag): 0 stays 0, 1 becomes 0.5 and 3 becomes 0.75. A
    // large drag gets close to full damping without reaching it.
    bi->drag = rb->drag;
    bi->angular_drag = rb->angularDrag;
    // Per-second drag as Bullet's damping fraction (which is also per second).
    body->setDamping(std::clamp(rb->drag / (1.f + rb->drag), 0.f, 1.f),
                     std::clamp(rb->angularDrag / (1.f + rb->angularDrag), 0.f, 1.f));
    // The collision group follows the kind. During RebuildBody the body is out of the world, so
    // this does nothing there and the caller adds it.
    if (changed_kind && bi->in_world) AddBodyToWorld(bi);
}

// Bullet does not wake a sleeping body when static geometry near it changes, so a body could hang
// in the air after its floor is removed. This wakes all sleeping dynamic bodies, near or far.
void PhysicsWorld::Impl::WakeBodies() {
    for (BodyImpl* bi : bodies)
        if (!bi->kinematic && bi->body->getActivationState() == ISLAND_SLEEPING)
            bi->body->activate(true);
}

// --- Impl: sync ------------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::ColliderWorld(const ColliderImpl* ci) const {
    SceneObject* o = ci->owner->object();
    Vec3 p = o->position();
    if (ci->desc.upright)
        return btTransform(btQuaternion::getIdentity(), ToBt(p + ci->desc.center));
    Quat r = o->rotation();
    if (ci->desc.kind == ShapeKind::Terrain && ci->desc.terrain) {
        // Bullet centres a heightfield on its bounds; the data starts at the object's origin.
        const TerrainData& t = *ci->desc.terrain;
        // Repeats the widening of flat ground done in BuildStandalone; the two must agree.
        float lo = t.minHeight(), hi = t.maxHeight();
        if (hi - lo < 1e-3f) hi = lo + 1e-3f;
        // A terrain 100 by 100 with heights from 0 to 10 has its centre at (50, 5, 50) from the
        // object.
        Vec3 c{t.size().x * 0.5f, (lo + hi) * 0.5f, t.size().z * 0.5f};
        return btTransform(btQuaternion::getIdentity(), ToBt(p + c));
    }
    // The description's centre is already scaled, so turning it is enough.
    return btTransform(ToBt(r), ToBt(p + r * ci->desc.center));
}

// Gives the pose Bullet has for the shape now, which can differ from the scene's until the next
// sync. ColliderWorld, the scene's pose, is the fallback for a collider without an object.
btTransform PhysicsWorld::Impl::ShapeWorld(const ColliderImpl* ci) const {
    if (ci->body) {
        const btCompoundShape* cs = ci->body->compound.get();
        if (ci->child >= 0 && ci->child < cs->getNumChildShapes())
            return ci->body->body->getWorldTransform() * cs->getChildTransform(ci->child);
    }
    if (ci->object) return ci->object->getWorldTransform();
    return ColliderWorld(ci);
}

bool PhysicsWorld::Impl::AnyTransformChanged() {
    if (!global_stamps) return true;
    probe->SetLocalPosition({});
    uint64_t s = probe->transformStamp();
    // If the last stamp was 20 and nothing moved, this one is 21; one other move takes 21 and
    // leaves 22 here. The new stamp is stored either way, so a change is reported once and the
    // caller has to act on it.
    bool changed = s != probe_stamp + 1;
    probe_stamp = s;
    return changed;
}

// Takes everything up to now as seen. Call it after a sync, or moves not yet passed to Bullet
// would go unnoticed by the next query.
void PhysicsWorld::Impl::MarkProbe() {
    if (!global_stamps) return;
    probe->SetLocalPosition({});
    probe_stamp = probe->transformStamp();
}

// Needs at least 64 additions that also make up a quarter of the live colliders: 64 are enough
// with 100 live, while 400 live need 100.
void PhysicsWorld::Impl::MaybeOptimizeTrees() {
    // Many objects added one by one (a scene load) leave the broadphase trees lopsided; a
    // top-down rebuild makes every later query walk fewer nodes.
    if (tree_changes < 64 || tree_changes * 4 < static_cast<int>(colliders.size())) return;
    tree_changes = 0;
    broadphase.optimize();
}

void PhysicsWorld::Impl::SyncForQuery() {
    MaybeOptimizeTrees();
    SyncMoved();
    if (AnyTransformChanged()) {
        for (BodyImpl* bi : bodies) {
            SceneObject* o = bi->owner->object();
            if (o->transformStamp() == bi->written_stamp) continue;
            btTransform t = btTransform(ToBt(o->rotation()), ToBt(o->position())) *
                            btTransform(btQuaternion::getIdentity(), bi->com);
            bi->body->setWorldTransform(t);
            if (!bi->kinematic) {
                bi->body->setInterpolationWorldTransform(t);
                bi->written_stamp = o->transformStamp();
                bi->body->activate(true);
            }
            if (bi->in_world) dyn.updateSingleAabb(bi->body.get());
        }
        MarkProbe();
    }
    // Colliders that just became live may still be getting their fields set.
    for (size_t i = 0; i < fresh.size(); ++i) SyncCollider(fresh[i], true);
}

void PhysicsWorld::Impl::SyncCollider(ColliderImpl* ci, bool fields) {
    Collider* c = ci->owner;
    SceneObject* o = c->object();
    uint64_t stamp = o->transformStamp();
    bool moved = stamp != ci->stamp;
    // Unmoved, with the fields its shape was last described from: describing it again would
    // give the same shape.
    if (!moved && (!fields || ci->FieldsUnchanged(stamp))) return;
    ShapeDesc d;
    c->DescribeShape(d);
    // Bodies coming and going re-attach their colliders themselves; only a move (which
    // includes re-parenting) can change which body a collider belongs to, and none can
    // while the world has no live body.
    Rigidbody* rb = moved && !bodies.empty() ? LiveBodyAfterMove(ci) : ci->rb;
    bool trigger = c->isTrigger;
    if (rb != ci->rb || trigger != ci->trigger || d.kind != ci->desc.kind) {
        Reattach(ci);
        ci->stamp = stamp;
        ci->RememberFields(stamp);
        return;
    }
    bool same = d.SameShape(ci->desc);
    bool center_same = d.center == ci->desc.center;
    if (!same || (ci->body && !center_same)) {
        ci->desc = d;
        ci->stamp = stamp;
        ci->RememberFields(stamp);
        if (ci->body) {
            RebuildBody(ci->body);
        } else {
            BuildStandalone(ci);
            WakeBodies();
        }
        return;
    }
    ci->desc = d;
    ci->RememberFields(stamp);
    // A standalone collider's new center puts it elsewhere, as a move would.
    if (!center_same) moved = true;
    ci->stamp = stamp;
    if (!moved) return;
    if (ci->body) {
        // A collider on a descendant of the body's object may move within the body.
        if (ci->owner->object() != ci->body->owner->object()) {
            SceneObject* bo = ci->body->owner->object();
            btTransform obj_world(ToBt(bo->rotation()), ToBt(bo->position()));
            btTransform local = obj_world.inverse() * ColliderWorld(ci);
            local.setOrigin(local.getOrigin() - ci->body->com);
            const btTransform& cur = ci->body->compound->getChildTransform(ci->child);
            if ((cur.getOrigin() - local.getOrigin()).length2() > 1e-10f ||
                std::fabs(std::fabs(cur.getRotation().dot(local.getRotation())) - 1) > 1e-6f)
                ci->body->compound->updateChildTransform(ci->child, local, true);
        }
        return;
    }
    if (ci->object) {
        ci->object->setWorldTransform(ColliderWorld(ci));
        dyn.updateSingleAabb(ci->object.get());
        if (!ci->character && ci->group != kGroupBodyTrigger) WakeBodies();
    }
}

void PhysicsWorld::Impl::SyncMoved() {
    if (moved.empty()) return;
    // In live order, as a pass over every collider would meet them: the order of Bullet's
    // updates shapes its trees, and so the order of the pairs. A short list is sorted; a long
    // one is met in a pass over the live list.
    auto sync = [this](ColliderImpl* ci) {
        ci->listed = false;
        if (ci->owner->object()->transformStamp() != ci->stamp) SyncCollider(ci, false);
    };
    if (moved.size() * 8 < colliders.size()) {
        std::sort(moved.begin(), moved.end(), [](const TransformWatch* a, const TransformWatch* b) {
            return static_cast<const ColliderImpl*>(a)->live_index <
                   static_cast<const ColliderImpl*>(b)->live_index;
        });
        for (TransformWatch* w : moved) sync(static_cast<ColliderImpl*>(w));
    } else {
        for (ColliderImpl* ci : colliders)
            if (ci->listed) sync(ci);
    }
    moved.clear();
}

void PhysicsWorld::Impl::SyncAll(bool fields) {
    if (!fields) {
        SyncMoved();
    } else {
        // Index loop: a re-attach may rebuild objects but never changes the live list. One
        // that is not listed has not moved since its last sync (its stamp is `ci->stamp`), so
        // only its fields can ask for a new description.
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderImpl* ci = colliders[i];
            if (ci->listed) {
                ci->listed = false;
                SyncCollider(ci, true);
            } else if (!ci->FieldsUnchanged(ci->stamp)) {
                SyncCollider(ci, true);
            }
        }
        moved.clear();
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyImpl* bi = bodies[i];
        ApplyBodyFields(bi, false);
        SceneObject* o = bi->owner->object();
        if (o->transformStamp() == bi->written_stamp && !bi->kinematic) continue;
        btTransform t = btTransform(ToBt(o->rotation()), ToBt(o->position())) *
                        btTransform(btQuaternion::getIdentity(), bi->com);
        if (bi->kinematic) {
            // Bullet derives the kinematic velocity from the interpolation transform.
            bi->body->setWorldTransform(t);
        } else {
            bi->body->setWorldTransform(t);
            bi->body->setInterpolationWorldTransform(t);
            bi->body->activate(true);
        }
        bi->written_stamp = o->transformStamp();
        if (bi->in_world) dyn.updateSingleAabb(bi->body.get());
    }
}

// --- Impl: step ------------------------------------------------------------------------------

void PhysicsWorld::Impl::StepSimulation(float dt) {
    SyncAll(true);
    // Bullet moves no scene object: only the write-back below can, which the probe sees.
    MarkProbe();
    for (ColliderImpl* ci : fresh) ci->fresh = false;
    fresh.clear();
    for (BodyImpl* bi : bodies) bi->pre_velocity = bi->body->getLinearVelocity();
    dispatcher.contained.clear();
    dyn.stepSimulation(dt, 0, dt);
    // Poses of dynamic bodies back to their objects.
    for (BodyImpl* bi : bodies) {
        if (bi->kinematic || !bi->body->isActive()) continue;
        btTransform obj =
            bi->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -bi->com);
        SceneObject* o = bi->owner->object();
        o->SetPositionAndRotation(FromBt(obj.getOrigin()), FromBt(obj.getRotation()));
        bi->written_stamp = o->transformStamp();
    }
    // Triggers and descendants that ride on the bodies just moved.
    SyncMoved();
    MarkProbe();
    GatherPairs();
    Deliver();
}

// --- Impl: filters ---------------------------------------------------------------------------

bool PhysicsWorld::Impl::ResolveTriggers(QueryTriggers q) const {
    if (q == QueryTriggers::Collide) return true;
    if (q == QueryTriggers::Ignore) return false;
    return pw.queriesHitTriggers;
}

bool PhysicsWorld::Impl::Passes(const ColliderImpl* ci, uint32_t mask, bool triggers) const {
    if (ci->trigger && !triggers) return false;
    // Bit n of the mask stands for layer n, so mask 8 lets through layer 3 alone.
    return (mask >> ci->owner->object()->layer()) & 1u;
}

// --- PhysicsWorld ----------------------------------------------------------------------------

namespace {
// Bullet's heap hook goes in at start-up, before any Bullet object can exist.
const bool g_bullet_heap = (bullet_heap::Install(), true);
}  // namespace

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world), impl_((bullet_heap::Install(), std::make_unique<Impl>(*this, world))) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
    // With no time to pass, nothing is synced or reported either.
    if (dt <= 0) return;
    impl_->StepSimulation(dt);
}

void PhysicsWorld::SetGravity(Vec3 g) {
    gravity_ = g;
    impl_->dyn.setGravity(ToBt(g));
    // Bullet's own setter hands the new gravity to active bodies, so sleeping ones are given it
    // here and woken to respond. Bodies with useGravity off keep zero.
    for (BodyImpl* bi : impl_->bodies) {
        if (bi->gravity) bi->body->setGravity(ToBt(g));
        bi->body->activate(true);
    }
}

void PhysicsWorld::SyncTransforms() {
    // Reads fields as well as transforms, so changes to long-live colliders take effect without
    // waiting for a step.
    impl_->SyncAll(true);
    impl_->MarkProbe();
}

// Includes live colliders that have no shape in Bullet, such as a terrain collider without data.
int PhysicsWorld::liveColliderCount() const { return static_cast<int>(impl_->colliders.size()); }

}  // namespace cb
