// The character controller: a capsule moved by sweeps. Each move runs a side pass (the
// horizontal part and any upward part, sliding along walls and stepping onto low ledges)
// and then a down pass (the downward part, stopping on walkable ground and, after a grounded
// move, snapping down slopes and steps within stepOffset so walking downhill stays grounded).
//
// What a move costs is what it does: it asks the broadphase once for all its sweeps; convex
// colliders go through Bullet's convex cast, but heightfields, triangle meshes and boxes are
// tested triangle by triangle here (capsule_cast.h), sweeps over a terrain visit only the
// cells whose highest corner the capsule can reach, the down pass sweeps the move's own
// length before the longer snap, and the surroundings kept after each move spare the
// depenetration test, or the whole move when the capsule stands at rest.

#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/capsule_cast.h"
#include "platform/physics/physics_internal.h"

namespace cb {

// What may block a capsule anywhere along one move: the broadphase's objects whose bounds meet
// the capsule's grown by the move's whole reach, asked for once so that each of the move's
// sweeps only compares bounds instead of walking the broadphase again.
struct MoveCandidates {
    static constexpr int kMax = 32;
    btBroadphaseProxy* items[kMax];
    int count = 0;
    bool complete = false;  // false: too many; each sweep asks the broadphase itself
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // the bounds asked about

    // What the broadphase's own test of the bounds lo..hi (within those gathered) would
    // give `cb`, in its order: the same test on the same (possibly widened) tree volumes.
    // False when the bounds reach past those gathered.
    bool Visit(const btVector3& vlo, const btVector3& vhi, btBroadphaseAabbCallback& cb) const {
        if (!complete || vlo.x() < lo.x() || vlo.y() < lo.y() || vlo.z() < lo.z() ||
            vhi.x() > hi.x() || vhi.y() > hi.y() || vhi.z() > hi.z())
            return false;
        const btDbvtVolume bounds = btDbvtVolume::FromMM(vlo, vhi);
        for (int i = 0; i < count; ++i) {
            const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(items[i])->leaf;
            if (leaf && Intersect(leaf->volume, bounds)) cb.process(items[i]);
        }
        return true;
    }

    void Gather(const PhysicsWorld::Impl& m, const ColliderImpl* self, const btVector3& lo,
                const btVector3& hi) {
        struct Cb : btBroadphaseAabbCallback {
            MoveCandidates& out;
            const btCollisionObject* self;
            Cb(MoveCandidates& out, const btCollisionObject* self) : out(out), self(self) {}
            bool process(const btBroadphaseProxy* proxy) override {
                if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self)
                    return true;
                if (out.count == kMax) {
                    out.complete = false;
                    return false;
                }
                out.items[out.count++] = const_cast<btBroadphaseProxy*>(proxy);
                return true;
            }
        } cb(*this, self->object.get());
        count = 0;
        complete = true;
        this->lo = lo;
        this->hi = hi;
        const_cast<btDbvtBroadphase&>(m.broadphase).aabbTest(lo, hi, cb);
    }
};

namespace {

using Impl = PhysicsWorld::Impl;

bool Blocks(const Impl& m, const ColliderImpl* self, const ColliderImpl* other) {
    if (!other || other == self || other->trigger) return false;
    const SceneObject* so = self->owner->object();
    const SceneObject* oo = other->owner->object();
    if (oo == so || oo->IsChildOf(so)) return false;
    return !m.IsIgnored(self, other);
}

// Heightfields and triangle meshes met by one query: the controller tests their triangles
// itself (capsule_cast.h), which costs a fraction of Bullet's continuous convex cast per
// triangle; a rare fifth goes through Bullet.
struct ConcaveList {
    static constexpr int kMax = 4;
    const ColliderImpl* items[kMax];
    int count = 0;
    // Takes `ci` when it is a standalone concave collider and there is room.
    bool Take(const ColliderImpl* ci) {
        if (count == kMax || !ci->object || !ci->object->getCollisionShape()->isConcave())
            return false;
        items[count++] = ci;
        return true;
    }
};

// The capsule's axis (ends of the segment) and a move, in a concave collider's own frame.
struct LocalCapsule {
    LocalCapsule(const btCollisionObject& o, const btVector3& centre, float half,
                 const btVector3& delta)
        : LocalCapsule(o.getWorldTransform(), centre, half, delta) {}
    LocalCapsule(const btTransform& frame, const btVector3& centre, float half,
                 const btVector3& delta)
        : world(frame) {
        const btTransform inv = world.inverse();
        a = inv * (centre - btVector3(0, half, 0));
        b = inv * (centre + btVector3(0, half, 0));
        d = world.getBasis().transpose() * delta;
    }
    // Bounds of the capsule over `fraction` of the move, grown by `radius` and `pad`.
    void Bounds(float radius, float pad, btVector3& lo, btVector3& hi, float fraction = 1) const {
        lo = a;
        hi = a;
        const btVector3 move = d * fraction;
        for (const btVector3& p : {b, a + move, b + move}) {
            lo.setMin(p);
            hi.setMax(p);
        }
        const btVector3 grow(radius + pad, radius + pad, radius + pad);
        lo -= grow;
        hi += grow;
    }
    btTransform world;
    btVector3 a, b, d;
};

// Solid boxes met by one sweep (standalone or a body's parts): the controller casts against
// their twelve triangles itself, exactly, which costs a fraction of Bullet's convex cast
// (a GJK run, and a penetration solve whenever the margins touch) and skips a box the
// capsule's path does not reach at all. Beyond kMax the rest go through Bullet.
struct BoxList {
    static constexpr int kMax = 16;
    const ColliderImpl* items[kMax];
    int count = 0;
    static bool IsBox(const ColliderImpl* ci) { return ci->desc.kind == ShapeKind::Box; }
    bool Take(const ColliderImpl* ci) {
        if (count == kMax || !ci->object || !IsBox(ci)) return false;
        items[count++] = ci;
        return true;
    }
    // A body whose parts are all boxes is taken whole (the parts that do not block left
    // out); false leaves the body to Bullet.
    bool TakeBody(const Impl& m, const ColliderImpl* self, const BodyImpl& b) {
        int blocking = 0;
        for (const ColliderImpl* ci : b.children) {
            if (!IsBox(ci)) return false;
            blocking += Blocks(m, self, ci) ? 1 : 0;
        }
        if (count + blocking > kMax) return false;
        for (const ColliderImpl* ci : b.children)
            if (Blocks(m, self, ci)) items[count++] = ci;
        return true;
    }
};

// The triangles of a box of half extents `h` about its centre, for `sink`: two for each face
// whose plane lies within the bounds `lo`..`hi` of the capsule's reach (a face whose plane the
// reach lies wholly beyond, or wholly behind, is out of its reach).
template <class TriangleSink>
void BoxTriangles(const btVector3& h, const btVector3& lo, const btVector3& hi,
                  TriangleSink& sink) {
    auto corner = [&](int i) {
        return btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z());
    };
    // Each face as two triangles over its corners (bit patterns of the corner index).
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float plane = face % 2 ? h[axis] : -h[axis];
        if (plane < lo[axis] || plane > hi[axis]) continue;
        const auto& f = kFaces[face];
        btVector3 t0[3] = {corner(f[0]), corner(f[1]), corner(f[2])};
        btVector3 t1[3] = {corner(f[0]), corner(f[2]), corner(f[3])};
        sink.processTriangle(t0, 0, 0);
        sink.processTriangle(t1, 0, 0);
    }
}

bool TriangleOutside(const btVector3* tri, const btVector3& lo, const btVector3& hi) {
    for (int axis = 0; axis < 3; ++axis) {
        const float mn = std::min({tri[0][axis], tri[1][axis], tri[2][axis]});
        const float mx = std::max({tri[0][axis], tri[1][axis], tri[2][axis]});
        if (mn > hi[axis] || mx < lo[axis]) return true;
    }
    return false;
}

using Sweep = CapsuleSweepHit;

// A heightfield's triangles within reach of the capsule moved by `fraction` x its move, cell
// by cell, for `sink` (a btTriangleCallback). A cell is skipped when even its highest sample
// stays below the capsule's lowest surface over the cell: the bottom sphere at the cell's
// nearest horizontal distance from the axis's path, at the lowest point of the move. On
// walkable ground that leaves the few cells under the capsule, not its whole footprint. The
// terrain's frame is never rotated, so the capsule's axis stays upright in it.
template <class TriangleSink>
void TerrainTrianglesInReach(const ColliderImpl& ci, const LocalCapsule& c, float radius,
                             float fraction, TriangleSink& sink) {
    const btVector3& bottom = c.a.y() <= c.b.y() ? c.a : c.b;  // the bottom sphere's centre
    const btVector3 move = c.d * fraction;
    const float path_x0 = std::min(bottom.x(), bottom.x() + move.x());
    const float path_x1 = std::max(bottom.x(), bottom.x() + move.x());
    const float path_z0 = std::min(bottom.z(), bottom.z() + move.z());
    const float path_z1 = std::max(bottom.z(), bottom.z() + move.z());
    const float lowest_centre = bottom.y() + std::min(move.y(), 0.f);
    const int res = ci.terrainResolution;
    const float sx = ci.terrainSpacingX, sz = ci.terrainSpacingZ, half = (res - 1) * 0.5f;
    auto cell_of = [&](float v, float s) { return static_cast<int>(std::floor(v / s + half)); };
    int x0 = std::max(cell_of(path_x0 - radius, sx), 0);
    int x1 = std::min(cell_of(path_x1 + radius, sx), res - 2);
    int z0 = std::max(cell_of(path_z0 - radius, sz), 0);
    int z1 = std::min(cell_of(path_z1 + radius, sz), res - 2);
    // The same test with the highest top of the range narrows the range: a cell lower than
    // that is reached only nearer the path. Twice, as the narrower range may top out lower.
    // A millimetre of slack keeps every cell the per-cell test below would take.
    for (int pass = 0; pass < 2 && x0 <= x1 && z0 <= z1; ++pass) {
        const float above = lowest_centre - ci.TerrainTopOver(x0, x1, z0, z1) - 1e-4f;
        if (above <= 0) break;
        if (above >= radius + 1e-3f) return;
        const float reach = std::sqrt(std::max(radius * radius - above * above, 0.f)) + 1e-3f;
        if (reach >= radius) break;
        x0 = std::max(x0, cell_of(path_x0 - reach, sx));
        x1 = std::min(x1, cell_of(path_x1 + reach, sx));
        z0 = std::max(z0, cell_of(path_z0 - reach, sz));
        z1 = std::min(z1, cell_of(path_z1 + reach, sz));
    }
    const float r2 = radius * radius;
    const float* tops = ci.terrainTops.data();  // level 0: each cell's highest corner
    for (int z = z0; z <= z1; ++z) {
        // Horizontal gap between the cell and the box around the axis's path, by rows and
        // columns (the cell's sides as TerrainVertex places them).
        const float dz = std::max({(z - half) * sz - path_z1, path_z0 - (z + 1 - half) * sz, 0.f});
        if (dz * dz > r2) continue;
        for (int x = x0; x <= x1; ++x) {
            const float dx =
                std::max({(x - half) * sx - path_x1, path_x0 - (x + 1 - half) * sx, 0.f});
            const float rho2 = dx * dx + dz * dz;
            if (rho2 > r2) continue;
            const float top = tops[z * (res - 1) + x];
            if (top < lowest_centre - std::sqrt(r2 - rho2) - 1e-4f) continue;
            const btVector3 v[4] = {ci.TerrainVertex(x, z), ci.TerrainVertex(x + 1, z),
                                    ci.TerrainVertex(x, z + 1), ci.TerrainVertex(x + 1, z + 1)};
            btVector3 t0[3] = {v[0], v[2], v[3]};
            btVector3 t1[3] = {v[0], v[3], v[1]};
            sink.processTriangle(t0, 0, 0);
            sink.processTriangle(t1, 0, 0);
        }
    }
}

// The triangles of a concave collider that the capsule may meet, for `sink`.
template <class TriangleSink>
void TrianglesInReach(const ColliderImpl& ci, const LocalCapsule& c, float radius,
                      float fraction, TriangleSink& sink) {
    if (ci.desc.kind == ShapeKind::Terrain && ci.terrainResolution > 1) {
        TerrainTrianglesInReach(ci, c, radius, fraction, sink);
        return;
    }
    static_cast<const btConcaveShape*>(ci.object->getCollisionShape())
        ->processAllTriangles(&sink, sink.lo, sink.hi);
}

// The first triangle a capsule moving in a collider's frame touches, before `best`.
struct TriangleSweep : btTriangleCallback {
    const LocalCapsule& c;
    float radius, len;
    btVector3 dir_local, lo, hi;
    float best;
    bool found = false;
    btVector3 normal, point;
    TriangleSweep(const LocalCapsule& c, float radius, float len, float best)
        : c(c), radius(radius), len(len), dir_local(c.d / len), best(best) {}
    void processTriangle(btVector3* tri, int, int) override {
        // The tests that rule out the most come first (on a dug floor: the plane a third of
        // the triangles, the bounding sphere a tenth more, the bounds a few).
        if (capsule_cast::PlaneOutOfReach(c.a, c.b, radius, c.d, tri, best) ||
            capsule_cast::OutOfReach(c.a, c.b, radius, c.d, tri, best) ||
            TriangleOutside(tri, lo, hi))
            return;
        float f;
        btVector3 n, p;
        if (!capsule_cast::Cast(c.a, c.b, radius, c.d, tri, best, f, n, p)) return;
        // Touching at the start while moving away or along: not in the way.
        if (f * len < 1e-4f && n.dot(dir_local) > -1e-3f) return;
        if (found && f >= best) return;
        found = true;
        best = f;
        normal = n;
        point = p;
    }
};

Sweep SweepCapsule(const Impl& m, const ColliderImpl* self, const btConvexShape& shape,
                   const btVector3& from, const btVector3& delta,
                   const MoveCandidates* near = nullptr) {
    Sweep out;
    float len = delta.length();
    if (len < 1e-7f) return out;
    btVector3 dir = delta / len;
    struct Cb : btCollisionWorld::ConvexResultCallback {
        Cb(const Impl& m, const ColliderImpl* self, const btVector3& dir, float len)
            : m(m), self(self), dir(dir), len(len) {}
        const Impl& m;
        const ColliderImpl* self;
        btVector3 dir;
        float len;
        bool found = false;
        btVector3 normal, point;
        mutable ConcaveList concave;
        mutable BoxList boxes;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self->object.get()) return false;
            if (const ColliderImpl* ci = AsCollider(o))
                return Blocks(m, self, ci) && !concave.Take(ci) && !boxes.Take(ci);
            if (const BodyImpl* b = AsBody(o)) return !boxes.TakeBody(m, self, *b);
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                 bool world_normal) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const ColliderImpl* ci = ResolveCollider(r.m_hitCollisionObject, child);
            if (!Blocks(m, self, ci)) return m_closestHitFraction;
            btVector3 n = world_normal ? r.m_hitNormalLocal
                                       : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                             r.m_hitNormalLocal;
            // Touching at the start while moving away or along: not in the way.
            if (r.m_hitFraction * len < 1e-4f && n.dot(dir) > -1e-3f) return m_closestHitFraction;
            if (found && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            found = true;
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            point = r.m_hitPointLocal;
            return r.m_hitFraction;
        }
    } cb(m, self, dir, len);
    btTransform ft(btQuaternion::getIdentity(), from);
    btTransform tt(btQuaternion::getIdentity(), from + delta);
    if (near && near->complete) {
        // As Bullet's sweep would, over the move's candidates whose bounds meet the sweep's.
        btVector3 lo, hi;
        shape.getAabb(ft, lo, hi);
        lo.setMin(lo + delta);
        hi.setMax(hi + delta);
        for (int i = 0; i < near->count && cb.m_closestHitFraction > 0; ++i) {
            btBroadphaseProxy* proxy = near->items[i];
            if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax) ||
                !cb.needsCollision(proxy))
                continue;
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            btCollisionWorld::objectQuerySingle(&shape, ft, tt, o, o->getCollisionShape(),
                                                o->getWorldTransform(), cb, 0.f);
        }
    } else {
        const_cast<btDiscreteDynamicsWorld&>(m.dyn).convexSweepTest(&shape, ft, tt, cb, 0.f);
    }

    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    const float radius = capsule.getRadius(), half = capsule.getHalfHeight();
    // The concave colliders in the way, triangle by triangle.
    for (int i = 0; i < cb.concave.count; ++i) {
        const btCollisionObject& o = *cb.concave.items[i]->object;
        const LocalCapsule local(o, from, half, delta);
        TriangleSweep tri(local, radius, len, cb.found ? float(cb.m_closestHitFraction) : 1.f);
        local.Bounds(radius, 1e-3f, tri.lo, tri.hi);
        TrianglesInReach(*cb.concave.items[i], local, radius, tri.best, tri);
        if (!tri.found) continue;
        cb.found = true;
        cb.m_closestHitFraction = tri.best;
        cb.normal = local.world.getBasis() * tri.normal;
        cb.point = local.world * tri.point;
    }
    // Then the boxes, each skipped outright when the capsule's bounds over the move as far as
    // it got miss it (a box buried under the ground the capsule stands on is never tested).
    for (int i = 0; i < cb.boxes.count; ++i) {
        const ColliderImpl* ci = cb.boxes.items[i];
        const LocalCapsule local(m.ShapeWorld(ci), from, half, delta);
        TriangleSweep tri(local, radius, len, cb.found ? float(cb.m_closestHitFraction) : 1.f);
        local.Bounds(radius, 1e-3f, tri.lo, tri.hi, tri.best);
        const btVector3 h = ToBt(ci->desc.halfExtents);
        if (tri.lo.x() > h.x() || tri.lo.y() > h.y() || tri.lo.z() > h.z() ||
            tri.hi.x() < -h.x() || tri.hi.y() < -h.y() || tri.hi.z() < -h.z())
            continue;
        BoxTriangles(h, tri.lo, tri.hi, tri);
        if (!tri.found) continue;
        cb.found = true;
        cb.m_closestHitFraction = tri.best;
        cb.normal = local.world.getBasis() * tri.normal;
        cb.point = local.world * tri.point;
    }
    if (!cb.found) return out;
    out.hit = true;
    out.distance = cb.m_closestHitFraction * len;
    btVector3 n = cb.normal;
    if (n.length2() > 1e-12f) n.normalize();
    if (n.dot(dir) > 0) n = -n;
    out.normal = n;
    out.point = cb.point;
    return out;
}

}  // namespace

CapsuleSweepHit SweepCharacterCapsule(const PhysicsWorld::Impl& m, const ColliderImpl* self,
                                      float radius, float half, const btVector3& from,
                                      const btVector3& delta, bool gathered) {
    const btCapsuleShape shape(radius, 2 * half);
    if (!gathered) return SweepCapsule(m, self, shape, from, delta);
    MoveCandidates near;
    const float reach = delta.length() + 0.01f;
    const btVector3 grow(radius + reach, half + radius + reach, radius + reach);
    near.Gather(m, self, from - grow, from + grow);
    return SweepCapsule(m, self, shape, from, delta, &near);
}

namespace {

// Ground under a contact: walkable when its normal is, or when the contact is a ledge's edge
// whose top, just beyond the edge, is walkable (a rounded capsule meets edges at a slant).
bool WalkableAt(Impl& m, const ColliderImpl* self, const Sweep& s, const btVector3& axis_point,
                float cos_slope) {
    if (s.normal.y() >= cos_slope) return true;
    if (s.normal.y() <= 0.05f) return false;
    btVector3 out = s.point - axis_point;
    out.setY(0);
    if (out.length2() < 1e-10f) return false;
    out.normalize();
    Vec3 from = FromBt(s.point + out * 0.03f + btVector3(0, 0.1f, 0));
    RaycastHit hit;
    if (!m.pw.Raycast(from, Vec3::Down(), hit, 0.2f, kAllLayers, QueryTriggers::Ignore))
        return false;
    if (hit.collider == self->owner) return false;
    return hit.normal.y >= cos_slope;
}

// Pushes the capsule out of what it overlaps (deepest contact first, a few rounds). False when
// it still overlaps something after them (wedged between two things).
bool Depenetrate(const Impl& m, const ColliderImpl* self, btConvexShape& shape, btVector3& pos) {
    for (int round = 0; round < 4; ++round) {
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        struct Cb : btCollisionWorld::ContactResultCallback {
            Cb(const Impl& m, const ColliderImpl* self, const btCollisionObject* probe)
                : m(m), self(self), probe(probe) {}
            const Impl& m;
            const ColliderImpl* self;
            const btCollisionObject* probe;
            float depth = 0;
            btVector3 push{0, 0, 0};
            mutable ConcaveList concave;
            // Bodies of convex parts are tested part by part below: Bullet's test against a
            // compound builds (and frees) an algorithm for it on the heap every time.
            enum { kMaxBodies = 8 };
            mutable const BodyImpl* bodies[kMaxBodies];
            mutable int body_count = 0;
            // The stand-in object a body's part is tested through, and that part.
            const btCollisionObject* stand_in = nullptr;
            const ColliderImpl* stand_in_for = nullptr;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self->object.get()) return false;
                if (const ColliderImpl* ci = AsCollider(o))
                    return Blocks(m, self, ci) && !concave.Take(ci);
                const BodyImpl* b = AsBody(o);
                if (!b) return false;
                if (body_count == kMaxBodies) return true;
                for (const ColliderImpl* ci : b->children)
                    if (!b->compound->getChildShape(ci->child)->isConvex()) return true;
                bodies[body_count++] = b;
                return false;
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                     int i0, const btCollisionObjectWrapper* w1, int,
                                     int i1) override {
                float d = cp.getDistance();
                if (d > -1e-4f) return 0;
                bool we_are_a = w0->getCollisionObject() == probe;
                const btCollisionObject* other =
                    we_are_a ? w1->getCollisionObject() : w0->getCollisionObject();
                const ColliderImpl* ci = other == stand_in
                                             ? stand_in_for
                                             : ResolveCollider(other, we_are_a ? i1 : i0);
                if (!Blocks(m, self, ci)) return 0;
                if (-d > depth) {
                    depth = -d;
                    btVector3 n = we_are_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
                    push = n * depth;
                }
                return 0;
            }
        } cb(m, self, &probe);
        auto& dyn = const_cast<btDiscreteDynamicsWorld&>(m.dyn);
        dyn.contactTest(&probe, cb);
        for (int i = 0; i < cb.body_count; ++i) {
            for (const ColliderImpl* ci : cb.bodies[i]->children) {
                if (!Blocks(m, self, ci)) continue;
                btCollisionObject part;
                part.setCollisionShape(cb.bodies[i]->compound->getChildShape(ci->child));
                part.setWorldTransform(m.ShapeWorld(ci));
                cb.stand_in = &part;
                cb.stand_in_for = ci;
                dyn.contactPairTest(&probe, &part, cb);
            }
        }
        cb.stand_in = nullptr;
        // Concave colliders: the deepest triangle the capsule's axis comes within its radius of.
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const float radius = capsule.getRadius(), half = capsule.getHalfHeight();
        for (int i = 0; i < cb.concave.count; ++i) {
            const btCollisionObject& o = *cb.concave.items[i]->object;
            const LocalCapsule local(o, pos, half, btVector3(0, 0, 0));
            struct Tri : btTriangleCallback {
                const LocalCapsule& c;
                float radius;
                btVector3 lo, hi;
                float depth = 0;
                btVector3 push{0, 0, 0};
                Tri(const LocalCapsule& c, float radius) : c(c), radius(radius) {}
                void processTriangle(btVector3* tri, int, int) override {
                    if (TriangleOutside(tri, lo, hi)) return;
                    btVector3 on_seg, on_tri;
                    const float d = capsule_cast::SegmentTriangle(c.a, c.b, tri, on_seg, on_tri);
                    if (radius - d <= 1e-4f || radius - d <= depth) return;
                    btVector3 n;
                    if (d > 1e-6f) {
                        n = (on_seg - on_tri) / d;
                    } else {
                        n = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
                        if (n.length2() < 1e-12f) return;
                        n.normalize();
                        if (n.dot((c.a + c.b) * 0.5f - tri[0]) < 0) n = -n;
                    }
                    depth = radius - d;
                    push = n * depth;
                }
            } tri(local, radius);
            local.Bounds(radius, 1e-3f, tri.lo, tri.hi);
            TrianglesInReach(*cb.concave.items[i], local, radius, 0.f, tri);
            if (tri.depth > cb.depth) {
                cb.depth = tri.depth;
                cb.push = local.world.getBasis() * tri.push;
            }
        }
        if (cb.depth <= 0) return true;
        pos += cb.push * 1.001f;
    }
    return false;
}

// Reach of a resting capsule's move: the skin it keeps, twice, and the short probe ray that
// checks the top of a ledge it stands on the edge of.
constexpr float kRestReach = 0.05f;

bool SameSpot(const ShapeDesc& a, const ShapeDesc& b) {
    return a.SameShape(b) && a.center == b.center;
}

}  // namespace

struct CharacterController::Surroundings {
    static constexpr int kMaxNear = 8;
    struct Near {
        Ref<Collider> collider;
        uint64_t stamp = 0;  // its object's transform stamp
        ShapeDesc shape;     // as the simulation has it (field edits wait for a sync)
    };
    // Solid colliders whose bounds reach the capsule's (grown by kRestReach). Fills `out`;
    // false when one belongs to a body the simulation moves (a kinematic body's parts move
    // only with their objects, which their stamps show) or there are more than kMaxNear.
    // From what the move gathered (`near`) where it covers the bounds, else the broadphase.
    static bool Gather(const Impl& m, const ColliderImpl* self, const btVector3& centre, float r,
                       float half, ColliderImpl* (&out)[kMaxNear], int& count,
                       const MoveCandidates* near) {
        struct Cb : btBroadphaseAabbCallback {
            Cb(const Impl& m, const ColliderImpl* self, ColliderImpl* (&out)[kMaxNear])
                : m(m), self(self), out(out) {}
            const Impl& m;
            const ColliderImpl* self;
            ColliderImpl* (&out)[kMaxNear];
            int count = 0;
            bool ok = true;
            bool process(const btBroadphaseProxy* proxy) override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self->object.get()) return true;
                if (const BodyImpl* bi = AsBody(o)) {
                    // A body's triggers never block.
                    for (ColliderImpl* ci : bi->children) {
                        if (!Blocks(m, self, ci)) continue;
                        if (!bi->kinematic || count == kMaxNear) {
                            ok = false;
                            return true;
                        }
                        out[count++] = ci;
                    }
                    return true;
                }
                ColliderImpl* ci = AsCollider(o);
                if (!Blocks(m, self, ci)) return true;
                if (ci->rb || count == kMaxNear) {
                    ok = false;
                    return true;
                }
                out[count++] = ci;
                return true;
            }
        } cb(m, self, out);
        btVector3 ext(r + kRestReach, half + r + kRestReach, r + kRestReach);
        if (!near || !near->Visit(centre - ext, centre + ext, cb))
            const_cast<btDbvtBroadphase&>(m.broadphase).aabbTest(centre - ext, centre + ext, cb);
        count = cb.count;
        return cb.ok;
    }

    Near near[kMaxNear];
    int count = 0;
    // Where the capsule's centre was left. Its object's turns do not count (the capsule
    // stays upright), so a walker steering as he goes keeps what the move found; unless the
    // move began wedged in something it could not be pushed out of, when any change of its
    // object's transform (`stamp`) has it pushed again.
    Vec3 centre;
    bool clear = true;
    uint64_t stamp = 0;
    ShapeDesc self;
    float skinWidth = 0, slopeLimit = 0, stepOffset = 0;
};

CharacterController::CharacterController() { WatchShapeFields(height, center); }
CharacterController::~CharacterController() = default;

void CharacterController::RecordSurroundings(const Impl& m, const MoveCandidates* near,
                                             bool clear) {
    if (!around_) around_ = std::make_unique<Surroundings>();
    Surroundings& r = *around_;
    const ShapeDesc& d = impl_->desc;
    ColliderImpl* found[Surroundings::kMaxNear];
    int n = 0;
    float rad = std::max(d.radius, 1e-3f);
    float half = std::max(d.height * 0.5f - rad, 0.f);
    around_kept_ = Surroundings::Gather(m, impl_, ToBt(object()->position() + d.center), rad, half,
                                        found, n, near);
    if (!around_kept_) return;
    r.count = n;
    for (int i = 0; i < n; ++i) {
        Collider* c = found[i]->owner;
        r.near[i].collider = Ref<Collider>(c);
        r.near[i].stamp = c->object()->transformStamp();
        r.near[i].shape = found[i]->desc;
    }
    r.centre = object()->position() + d.center;
    r.clear = clear;
    r.stamp = object()->transformStamp();
    r.self = d;
    r.skinWidth = skinWidth;
    r.slopeLimit = slopeLimit;
    r.stepOffset = stepOffset;
}

bool CharacterController::SurroundingsUnchanged(const Impl& m, const MoveCandidates* near) const {
    const Surroundings& r = *around_;
    const ShapeDesc& d = impl_->desc;
    const Vec3 centre = object()->position() + d.center;
    if ((!r.clear && object()->transformStamp() != r.stamp) || centre.x != r.centre.x ||
        centre.y != r.centre.y || centre.z != r.centre.z ||
        !SameSpot(d, r.self) ||
        skinWidth != r.skinWidth || slopeLimit != r.slopeLimit || stepOffset != r.stepOffset)
        return false;
    ColliderImpl* found[Surroundings::kMaxNear];
    int n = 0;
    float rad = std::max(d.radius, 1e-3f);
    float half = std::max(d.height * 0.5f - rad, 0.f);
    if (!Surroundings::Gather(m, impl_, ToBt(centre), rad, half, found, n, near) ||
        n != r.count)
        return false;
    for (int i = 0; i < n; ++i) {
        const Collider* c = found[i]->owner;
        const Surroundings::Near* match = nullptr;
        for (int j = 0; j < r.count && !match; ++j)
            if (r.near[j].collider.get() == c) match = &r.near[j];
        if (!match || match->stamp != c->object()->transformStamp() ||
            !SameSpot(found[i]->desc, match->shape))
            return false;
    }
    return true;
}

CollisionFlags CharacterController::Move(Vec3 motion) {
    return MoveInternal(motion, world().time().deltaTime);
}

bool CharacterController::SimpleMove(Vec3 speed) {
    float dt = world().time().deltaTime;
    if (dt <= 0) {
        velocity_ = {};
        return grounded_;
    }
    if (grounded_) fall_speed_ = 0;
    fall_speed_ += world().physics().gravity().y * dt;
    CollisionFlags f = MoveInternal({speed.x * dt, fall_speed_ * dt, speed.z * dt}, dt);
    if (Has(f, CollisionFlags::Above) && fall_speed_ > 0) fall_speed_ = 0;
    return grounded_;
}

void CharacterController::EngineDisable() {
    around_kept_ = false;
    resting_ = false;
    grounded_ = false;
    velocity_ = {};
    fall_speed_ = 0;
    Collider::EngineDisable();
}

CollisionFlags CharacterController::MoveInternal(Vec3 motion, float dt) {
    FrameProfile::Scope timed(world().profile(), FramePhase::Queries);
    if (!impl_) return CollisionFlags::None;
    if (motion.Magnitude() < minMoveDistance) return flags_;
    Impl& m = world().physics().impl();
    m.SyncForQuery();
    if (!impl_) return CollisionFlags::None;
    m.SyncCollider(impl_, true);
    // Standing on unchanged ground and pressed only downward: the sweeps would end here.
    const bool pressed_down = motion.x == 0 && motion.z == 0 && motion.y <= 0;
    if (around_kept_ && resting_ && grounded_ && pressed_down && SurroundingsUnchanged(m, nullptr)) {
        velocity_ = {};
        flags_ = CollisionFlags::Below;
        return flags_;
    }
    const ShapeDesc& d = impl_->desc;
    float r = std::max(d.radius, 1e-3f);
    float half = std::max(d.height * 0.5f - r, 0.f);
    btCapsuleShape shape(r, 2 * half);
    float skin = std::max(skinWidth, 1e-3f);
    float cos_slope = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * kDeg2Rad);

    SceneObject* o = object();
    Vec3 start = o->position();
    btVector3 pos = ToBt(start + d.center);
    // Everything the move may meet, asked of the broadphase once: every sweep below stays
    // within `reach` of `pos` (the side pass's path and skin, one step up and down, the down
    // pass with its snap, and its slide), and the surroundings kept at its end lie within
    // kRestReach of where it ends.
    MoveCandidates near;
    const float reach = btVector3(motion.x, std::max(motion.y, 0.f), motion.z).length() +
                        2 * std::max(-motion.y, 0.f) + 2 * std::max(stepOffset, 0.f) +
                        6 * skin + 0.01f + kRestReach;
    const btVector3 grow(r + reach, half + r + reach, r + reach);
    near.Gather(m, impl_, pos - grow, pos + grow);
    const bool unchanged = around_kept_ && SurroundingsUnchanged(m, &near);
    around_kept_ = resting_ = false;
    bool came_to_rest = false;
    // The last move left the capsule clear of everything; unless something changed since.
    bool clear = unchanged && around_->clear;
    if (!unchanged) {
        const btVector3 before = pos;
        clear = Depenetrate(m, impl_, shape, pos);
        if (pos != before) near.Gather(m, impl_, pos - grow, pos + grow);
    }

    bool was_grounded = grounded_;
    CollisionFlags flags = CollisionFlags::None;

    // --- side pass ---
    btVector3 remaining(motion.x, std::max(motion.y, 0.f), motion.z);
    bool rising = motion.y > 0;
    bool stepped = false;
    for (int iter = 0; iter < 5; ++iter) {
        float len = remaining.length();
        if (len < 1e-6f) break;
        btVector3 dir = remaining / len;
        Sweep s = SweepCapsule(m, impl_, shape, pos, dir * (len + skin), &near);
        if (!s.hit) {
            pos += remaining;
            break;
        }
        float travel = std::clamp(s.distance - skin, 0.f, len);
        pos += dir * travel;
        btVector3 n = s.normal;
        if (n.y() > 0.1f)
            flags = flags | CollisionFlags::Below;
        else if (n.y() < -0.1f)
            flags = flags | CollisionFlags::Above;
        else
            flags = flags | CollisionFlags::Sides;
        btVector3 left = dir * (len - travel);

        // A wall: try to step up onto it when it is a low ledge.
        if (!stepped && stepOffset > 0 && was_grounded && std::fabs(n.y()) < cos_slope) {
            stepped = true;
            btVector3 horiz(left.x(), 0, left.z());
            float hl = horiz.length();
            if (hl > 1e-5f) {
                btVector3 hd = horiz / hl;
                Sweep up = SweepCapsule(m, impl_, shape, pos, btVector3(0, stepOffset + skin, 0), &near);
                float lift = up.hit ? std::clamp(up.distance - skin, 0.f, stepOffset) : stepOffset;
                btVector3 p2 = pos + btVector3(0, lift, 0);
                Sweep fw = SweepCapsule(m, impl_, shape, p2, hd * (hl + skin), &near);
                float adv = fw.hit ? std::clamp(fw.distance - skin, 0.f, hl) : hl;
                if (lift > 1e-4f && adv > 1e-4f) {
                    btVector3 p3 = p2 + hd * adv;
                    Sweep dn =
                        SweepCapsule(m, impl_, shape, p3, btVector3(0, -(lift + skin + 1e-3f), 0), &near);
                    float foot = pos.y() - half - r;
                    float landed = p3.y() - std::max(dn.distance - skin, 0.f);
                    // A step must lift the capsule onto something no higher than stepOffset.
                    if (dn.hit && landed > pos.y() + 1e-3f &&
                        dn.point.y() - foot <= stepOffset + 1e-3f &&
                        WalkableAt(m, impl_, dn, p3, cos_slope)) {
                        pos = p3 - btVector3(0, std::max(dn.distance - skin, 0.f), 0);
                        remaining = hd * (hl - adv);
                        continue;
                    }
                }
            }
        }
        left -= n * left.dot(n);
        // No climbing walls and steep slopes by sliding.
        if (n.y() < cos_slope && left.y() > 0 && !rising) left.setY(0);
        remaining = left;
    }

    // --- down pass ---
    float down = std::max(-motion.y, 0.f);
    if (down > 0 || was_grounded) {
        float snap = (was_grounded && !rising) ? std::max(stepOffset, 0.f) : 0.f;
        btVector3 dn_dir(0, -1, 0);
        float want = down;
        for (int iter = 0; iter < 4 && want > 1e-7f; ++iter) {
            // The move's own length first: ground within it is the same first hit the longer
            // snapping sweep would meet, over far fewer triangles.
            Sweep s = SweepCapsule(m, impl_, shape, pos, dn_dir * (want + skin), &near);
            if (!s.hit && snap > 0)
                s = SweepCapsule(m, impl_, shape, pos, dn_dir * (want + skin + snap), &near);
            if (!s.hit) {
                pos += dn_dir * want;
                break;
            }
            float travel = std::clamp(s.distance - skin, 0.f, want + snap);
            btVector3 n = s.normal;
            bool walkable = WalkableAt(m, impl_, s, pos, cos_slope);
            if (travel > want && !walkable) {
                // Only snap onto walkable ground.
                pos += dn_dir * want;
                break;
            }
            pos += dn_dir * travel;
            if (n.y() > 0.1f)
                flags = flags | CollisionFlags::Below;
            else
                flags = flags | CollisionFlags::Sides;
            if (walkable) {
                came_to_rest = true;
                break;
            }
            // Steep: slide down along it.
            btVector3 left = dn_dir * std::max(want - travel, 0.f);
            left -= n * left.dot(n);
            float ll = left.length();
            if (ll < 1e-6f) break;
            btVector3 ld = left / ll;
            Sweep s2 = SweepCapsule(m, impl_, shape, pos, ld * (ll + skin), &near);
            float t2 = s2.hit ? std::clamp(s2.distance - skin, 0.f, ll) : ll;
            pos += ld * t2;
            want = 0;
            snap = 0;
        }
    }

    Vec3 end = FromBt(pos) - d.center;
    o->SetPosition(end);
    m.SyncCollider(impl_, false);
    velocity_ = dt > 0 ? (end - start) / dt : Vec3{};
    grounded_ = Has(flags, CollisionFlags::Below);
    flags_ = flags;
    resting_ = came_to_rest && grounded_;
    RecordSurroundings(m, &near, clear);
    return flags;
}

}  // namespace cb
