// Ray, sphere and overlap queries. Rays use Bullet's broadphase to find candidates and exact
// ray tests of our own for boxes, spheres and capsules (fast, and a ray that starts inside a
// shape reports nothing, as game code expects); heightfields by a walk over their cells that
// skips the cells the ray passes above, with Bullet's triangle test; meshes through Bullet.

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/core/frame_profile.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace cb {

namespace {

// Slab test in the box's own frame: the box is centred at the origin with half extents h, and t is
// in units of d's length. The entry is the latest of the per-axis entries. From (-5, 0, 0) along
// +x with h = (1, 1, 1), the x slab gives 4 and 6, y and z are skipped as parallel, so t = 4 and n
// = (-1, 0, 0). t and n are written only on a hit.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float max_t, float& t,
            btVector3& n) {
    float tmin = -BT_LARGE_FLOAT, tmax = BT_LARGE_FLOAT;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would give infinities, or NaN for a start on a
        // face, so the axis only decides whether the ray runs between the faces at all.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.f / d[i];
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        float s = -1;  // entering through the -h face when moving along +axis
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // A strict comparison, so a ray entering exactly through an edge or corner keeps the
        // normal of the lower axis.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // axis stays -1 when no component of d is large enough to divide by. tmin is negative both for
    // a start inside and for a box behind; a start exactly on the entry face has tmin 0 and still
    // counts as a hit.
    if (axis < 0 || tmin < 0 || tmin > max_t) return false;  // inside, behind or too far
    t = tmin;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

// Solves |oc + t d| = r for the nearer root. d must be a unit vector, since the quadratic's
// leading coefficient is taken as 1. From (0, 0, -5) along +z at a unit sphere on the origin: b =
// -5, cc = 24, disc = 1, so tt = 5 - 1 = 4 and n = (0, 0, -1).
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float max_t,
               float& t, btVector3& n) {
    btVector3 oc = o - c;
    float b = oc.dot(d);
    float cc = oc.length2() - r * r;
    // A start exactly on the surface is treated like one inside. Past this line both roots have
    // the same sign, so a negative nearer root means the whole sphere is behind the ray.
    if (cc <= 0) return false;  // inside
    float disc = b * b - cc;
    if (disc < 0) return false;
    float tt = -b - std::sqrt(disc);
    if (tt < 0 || tt > max_t) return false;
    t = tt;
    // Dividing by r normalizes, because the hit point lies r from the centre; r must therefore not
    // be zero, which RayCollider ensures by its lower limit on the radius.
    n = (o + d * tt - c) / r;
    return true;
}

// Capsule along the segment pa-pb with radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& pa, const btVector3& pb,
                float r, float max_t, float& t, btVector3& n) {
    btVector3 ba = pb - pa;
    float baba = ba.dot(ba);
    // Inside test: distance from the origin to the segment.
    {
        // A capsule no longer than its diameter has pa == pb; the guard then uses pa itself
        // instead of dividing by zero.
        float s = baba > 0 ? std::clamp((o - pa).dot(ba) / baba, 0.f, 1.f) : 0.f;
        if ((o - (pa + ba * s)).length2() <= r * r) return false;
    }
    // BT_LARGE_FLOAT stands for "no hit yet" down to the final check.
    float best = BT_LARGE_FLOAT;
    // The side, as an infinite cylinder, with the quadratic multiplied through by baba to avoid
    // normalizing the axis. With pa = (0, -1, 0), pb = (0, 1, 0), r = 0.5 and a ray from (-3, 0,
    // 0) along +x: a = 4, b = -12, c = 35, h = 4, so tt = (12 - 2) / 4 = 2.5 and y = 2, within 0
    // to 4.
    if (baba > 1e-12f) {
        btVector3 oa = o - pa;
        float bard = ba.dot(d), baoa = ba.dot(oa), rdoa = d.dot(oa), oaoa = oa.dot(oa);
        float a = baba - bard * bard;
        float b = baba * rdoa - baoa * bard;
        float c = baba * oaoa - baoa * baoa - r * r * baba;
        float h = b * b - a * c;
        // a nears zero when the ray runs along the axis; the side cannot be entered then, and only
        // the end spheres are left to hit.
        if (a > 1e-12f && h >= 0) {
            float tt = (-b - std::sqrt(h)) / a;
            float y = baoa + tt * bard;
            // y is the hit's position along the axis, scaled so that pa is 0 and pb is baba.
            // Outside that range the ray met the cylinder beyond an end; a negative tt means it
            // started within the infinite cylinder or past it.
            if (y > 0 && y < baba && tt >= 0) best = tt;
        }
    }
    btVector3 dummy;
    float tc;
    // The end spheres matter only when the side gave nothing: the capsule lies within the infinite
    // cylinder, so entering that between the two ends is already the first contact. Otherwise the
    // nearer of the two spheres wins.
    if (best == BT_LARGE_FLOAT) {
        if (RaySphere(o, d, pa, r, max_t, tc, dummy)) best = tc;
        if (RaySphere(o, d, pb, r, max_t, tc, dummy) && tc < best) best = tc;
    }
    if (best == BT_LARGE_FLOAT || best > max_t) return false;
    t = best;
    btVector3 p = o + d * t;
    // The normal points from the nearest point of the axis to the hit, which is right for the side
    // and the round ends alike.
    float s = baba > 0 ? std::clamp((p - pa).dot(ba) / baba, 0.f, 1.f) : 0.f;
    n = (p - (pa + ba * s)).normalized();
    return true;
}

// Bullet's ray test of one triangle (btTriangleRaycastCallback: either face, the normal turned
// toward the ray's start), in the same arithmetic, so the grid walk below answers exactly as
// Bullet's heightfield ray does. `fraction` is along from-to; only a nearer hit is taken.
bool RayTriangle(const btVector3& from, const btVector3& to, const btVector3* tri,
                 float& fraction, btVector3& normal) {
    // The cross product is left unnormalized until a hit is certain: its length cancels out of the
    // fraction, and the edge tolerance scales with it.
    const btVector3 v10 = tri[1] - tri[0], v20 = tri[2] - tri[0];
    btVector3 n = v10.cross(v20);
    const float dist = tri[0].dot(n);
    const float dist_a = n.dot(from) - dist, dist_b = n.dot(to) - dist;
    // Both ends on one side of the plane, or one end exactly on it, is a miss; this also covers
    // rays parallel to the triangle and keeps the division below from being by zero.
    if (dist_a * dist_b >= 0) return false;
    // Signed distances of opposite sign give the crossing: 3 at the start and -1 at the end make 3
    // / 4 = 0.75 of the way.
    const float distance = dist_a / (dist_a - dist_b);
    if (!(distance < fraction)) return false;
    // Each edge test below yields the share of the triangle's area opposite one corner, times
    // n.length2(). The slightly negative limit lets a point lie a ten-thousandth of the area
    // outside, so a ray along the edge two triangles share does not slip between them.
    const float edge_tolerance = n.length2() * -0.0001f;
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 v0p = tri[0] - point, v1p = tri[1] - point;
    if (v0p.cross(v1p).dot(n) < edge_tolerance) return false;
    const btVector3 v2p = tri[2] - point;
    if (v1p.cross(v2p).dot(n) < edge_tolerance) return false;
    if (v2p.cross(v0p).dot(n) < edge_tolerance) return false;
    n.normalize();
    fraction = distance;
    // A start on the back side has a negative distance, so the normal is flipped to face the ray's
    // start.
    normal = dist_a <= 0 ? -n : n;
    return true;
}

// A ray from `from` to `to` (the heightfield's frame) against its cells: row by row, the
// cells its path crosses (and those it touches at a side), each skipped when the ray stays
// above the cell's highest corner over it. True with the nearest hit's fraction and normal.
bool RayTerrain(const ColliderImpl& ci, const btVector3& from, const btVector3& to,
                float& fraction, btVector3& normal) {
    const int cells = ci.terrainResolution - 1;
    const float sx = ci.terrainSpacingX, sz = ci.terrainSpacingZ, half = cells * 0.5f;
    // Cell coordinates along the ray: u across columns, w across rows.
    const float u0 = from.x() / sx + half, du = (to.x() - from.x()) / sx;
    // Adding half moves the origin from the middle of the field to sample 0, the inverse of
    // TerrainVertex. With 4 cells spaced 2 m, z = -3 becomes -1.5 + 2 = 0.5, the middle of row 0.
    const float w0 = from.z() / sz + half, dw = (to.z() - from.z()) / sz;
    const float y0 = from.y(), dy = to.y() - from.y();
    constexpr float kSlack = 1e-5f;  // in cells and fractions: a cell too many, never one too few
    auto span = [](float start, float step, float lo, float hi, float& t0, float& t1) {
        // The part of [0, 1] where start + t * step lies within [lo, hi].
        if (std::fabs(step) < 1e-12f) {
            // Without movement along this axis the ray is in the strip for its whole length or not
            // at all.
            if (start < lo - kSlack || start > hi + kSlack) return false;
            t0 = 0;
            t1 = 1;
            return true;
        }
        float a = (lo - start) / step, b = (hi - start) / step;
        if (a > b) std::swap(a, b);
        t0 = std::max(a - kSlack, 0.f);
        t1 = std::min(b + kSlack, 1.f);
        return t0 <= t1;
    };
    const float* tops = ci.terrainTops.data();
    // The rows the ray spans, clamped to the grid. A ray that passes wholly beside the field gets
    // z_first > z_last, and the loop does not run.
    const int z_first = std::max(static_cast<int>(std::floor(std::min(w0, w0 + dw) - kSlack)), 0);
    const int z_last =
        std::min(static_cast<int>(std::floor(std::max(w0, w0 + dw) + kSlack)), cells - 1);
    bool hit = false;
    // Starts at the full length of the ray. RayTriangle takes only hits below it and lowers it,
    // which is what keeps the nearest one, since rows and columns are visited in index order and
    // not in the ray's order.
    fraction = 1;
    for (int z = z_first; z <= z_last; ++z) {
        float tz0, tz1;
        if (!span(w0, dw, static_cast<float>(z), static_cast<float>(z + 1), tz0, tz1)) continue;
        // Column coordinates where the ray enters and leaves this row. du may have either sign, so
        // the range below takes their minimum and maximum.
        const float ua = u0 + tz0 * du, ub = u0 + tz1 * du;
        const int x_first = std::max(static_cast<int>(std::floor(std::min(ua, ub) - kSlack)), 0);
        const int x_last =
            std::min(static_cast<int>(std::floor(std::max(ua, ub) + kSlack)), cells - 1);
        for (int x = x_first; x <= x_last; ++x) {
            float t0, t1;
            if (!span(u0, du, static_cast<float>(x), static_cast<float>(x + 1), t0, t1)) continue;
            // The ray is over the cell only while it is in both the row and the column; an empty
            // overlap means it crosses them at different times.
            t0 = std::max(t0, tz0);
            t1 = std::min(t1, tz1);
            if (t0 > t1) continue;
            // Above the cell's highest corner all the way over it: nothing to hit there.
            if (std::min(y0 + t0 * dy, y0 + t1 * dy) > tops[z * cells + x] + 1e-4f) continue;
            const btVector3 v00 = ci.TerrainVertex(x, z), v01 = ci.TerrainVertex(x, z + 1);
            const btVector3 v11 = ci.TerrainVertex(x + 1, z + 1), v10 = ci.TerrainVertex(x + 1, z);
            const btVector3 a[3] = {v00, v01, v11}, b[3] = {v00, v11, v10};
            // Both triangles have to be tried, as the second may be hit nearer than the first; |=
            // evaluates its right side even once hit is true, where || would skip it.
            hit |= RayTriangle(from, to, a, fraction, normal);
            hit |= RayTriangle(from, to, b, fraction, normal);
        }
    }
    return hit;
}

// Fills in the fields Bullet's tree ray test reads from its callback; the base class leaves that
// to the derived one. dir must be a unit vector for m_lambda_max to be in metres.
struct RayCandidates : btBroadphaseRayCallback {
    RayCandidates(const btVector3& dir, float max_t) {
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge finite inverse in place of a division by zero.
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = max_t;
    }
};

// Entry distance of a ray into a box, or a negative value when it misses within [0, max_t].
// The walk below makes many of these per ray: with SSE the three axes go four lanes at a time
// (the fourth ignored), else one by one; both give the same distances.
#if defined(__SSE__)
struct RaySlab {
    __m128 origin, inverse;
    RaySlab(const btVector3& o, const btVector3& inv)
        : origin(_mm_setr_ps(o.x(), o.y(), o.z(), 0)),
          inverse(_mm_setr_ps(inv.x(), inv.y(), inv.z(), 0)) {}
};
// A ray that starts inside the volume gives 0 and not its negative entry distance, so callers can
// take any negative result as a miss and still descend into volumes around the start.
inline float SlabEntry(const btDbvtVolume& v, const RaySlab& r, float max_t) {
    const btVector3& lo = v.Mins();
    const btVector3& hi = v.Maxs();
    // Loads four floats per corner. The fourth lane is the vector's padding; no step below moves
    // it into lane 0, so its value does not matter.
    const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&lo[0]), r.origin), r.inverse);
    const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&hi[0]), r.origin), r.inverse);
    const __m128 in = _mm_min_ps(a, b), out = _mm_max_ps(a, b);
    // Folds lanes 1 and 2 into lane 0: the shuffle brings down y, movehl brings down z. Seeding
    // with 0 and max_t limits the interval to the part of the ray in use.
    __m128 t0 = _mm_max_ss(in, _mm_shuffle_ps(in, in, _MM_SHUFFLE(1, 1, 1, 1)));
    t0 = _mm_max_ss(_mm_max_ss(t0, _mm_movehl_ps(in, in)), _mm_setzero_ps());
    __m128 t1 = _mm_min_ss(out, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    t1 = _mm_min_ss(_mm_min_ss(t1, _mm_movehl_ps(out, out)), _mm_set_ss(max_t));
    const float enter = _mm_cvtss_f32(t0), leave = _mm_cvtss_f32(t1);
    return enter <= leave ? enter : -1.f;
}
#else
struct RaySlab {
    btVector3 origin, inverse;
    RaySlab(const btVector3& o, const btVector3& inv) : origin(o), inverse(inv) {}
};
// For a volume from 2 to 4 on x and -1 to 1 on y and z, a ray from the origin along +x enters at 2
// and leaves at 4. With max_t = 10 the result is 2; with max_t = 1.5 the interval is empty and the
// result is -1.
inline float SlabEntry(const btDbvtVolume& v, const RaySlab& r, float max_t) {
    const btVector3& lo = v.Mins();
    const btVector3& hi = v.Maxs();
    const btVector3& o = r.origin;
    const btVector3& inv = r.inverse;
    float ax = (lo.x() - o.x()) * inv.x(), bx = (hi.x() - o.x()) * inv.x();
    float ay = (lo.y() - o.y()) * inv.y(), by = (hi.y() - o.y()) * inv.y();
    float az = (lo.z() - o.z()) * inv.z(), bz = (hi.z() - o.z()) * inv.z();
    // Pairwise, not over a list: the compiler makes plain min and max instructions of these.
    float t0 = std::max(std::max(0.f, std::min(ax, bx)), std::max(std::min(ay, by), std::min(az, bz)));
    float t1 = std::min(std::min(max_t, std::max(ax, bx)), std::min(std::max(ay, by), std::max(az, bz)));
    return t0 <= t1 ? t0 : -1.f;
}
#endif

// Walks the broadphase trees front to back along a ray, skipping every subtree that starts
// beyond the closest hit so far. `leaf(proxy, max_t)` may lower max_t.
template <class Leaf>
void TraverseNearFirst(const btDbvtBroadphase& bp, const btVector3& o, const btVector3& dir,
                       float& max_t, Leaf&& leaf) {
    btVector3 inv;
    // Near-zero components get a large finite inverse with the sign kept. An infinite one would
    // turn a start exactly on a volume's face into 0 times infinity, a NaN, in SlabEntry.
    for (int i = 0; i < 3; ++i)
        inv[i] = std::fabs(dir[i]) < 1e-12f ? (dir[i] < 0 ? -1e30f : 1e30f) : 1.f / dir[i];
    const RaySlab ray(o, inv);
    struct Entry {
        const btDbvtNode* node;
        float t;
    };
    // Reused between queries (the main loop only): no allocation once warm.
    static thread_local std::vector<Entry> storage(256);
    // Copies of the vector's pointer and size, which push has to refresh after growing it. All
    // traversals on a thread share this storage, so a leaf must not start another one.
    Entry* st = storage.data();
    size_t cap = storage.size();
    auto push = [&](const btDbvtNode* n, float t, size_t& top) {
        if (top == cap) {
            storage.resize(cap * 2);
            st = storage.data();
            cap = storage.size();
        }
        st[top++] = {n, t};
    };
    // The broadphase keeps two trees, one for moving and one for settled proxies. max_t carries
    // over, so a hit in the first already prunes the second.
    for (const btDbvt& tree : bp.m_sets) {
        if (!tree.m_root) continue;
        float t = SlabEntry(tree.m_root->volume, ray, max_t);
        if (t < 0) continue;
        size_t top = 0;
        push(tree.m_root, t, top);
        while (top > 0) {
            Entry e = st[--top];
            // max_t may have dropped since this entry was pushed. With children at 2 and 5, the
            // one at 2 is popped first; a hit there at 3 discards the one at 5 unopened.
            if (e.t > max_t) continue;
            if (e.node->isleaf()) {
                leaf(static_cast<const btBroadphaseProxy*>(e.node->data), max_t);
                continue;
            }
            const btDbvtNode* a = e.node->childs[0];
            const btDbvtNode* b = e.node->childs[1];
            float ta = SlabEntry(a->volume, ray, max_t);
            float tb = SlabEntry(b->volume, ray, max_t);
            if (ta >= 0 && tb >= 0 && ta < tb) {  // push the farther first: the nearer pops next
                std::swap(a, b);
                std::swap(ta, tb);
            }
            if (ta >= 0) push(a, ta, top);
            if (tb >= 0) push(b, tb, top);
        }
    }
}

}  // namespace

// dir must be a unit vector. t and normal are written only when this returns true, and the normal
// is in world space.
bool PhysicsWorld::Impl::RayCollider(const ColliderImpl* ci, const btVector3& from,
                                     const btVector3& dir, float max_t, float& t,
                                     btVector3& normal) const {
    const ShapeDesc& d = ci->desc;
    btTransform tr = ShapeWorld(ci);
    switch (d.kind) {
        case ShapeKind::Sphere:
            // The lower limit keeps a collider scaled to nothing from causing a division by zero
            // in the normal.
            if (!RaySphere(from, dir, tr.getOrigin(), std::max(d.radius, 1e-4f), max_t, t, normal))
                return false;
            return true;
        case ShapeKind::Box: {
            // The ray is moved into the box's frame, where the transpose undoes the rotation. The
            // transform has no scale, so t means the same distance in both frames; only the normal
            // has to be turned back.
            btVector3 lo = tr.invXform(from);
            btVector3 ld = tr.getBasis().transpose() * dir;
            btVector3 h(std::max(d.halfExtents.x, 1e-4f), std::max(d.halfExtents.y, 1e-4f),
                        std::max(d.halfExtents.z, 1e-4f));
            btVector3 ln;
            if (!RayBox(lo, ld, h, max_t, t, ln)) return false;
            normal = tr.getBasis() * ln;
            return true;
        }
        case ShapeKind::Capsule: {
            float r = std::max(d.radius, 1e-4f);
            // height includes both round ends: height 2 and radius 0.5 give half = 0.5, a segment
            // 1 m long plus 0.5 m at each end. A height below the diameter gives 0, and the
            // capsule acts as a sphere.
            float half = std::max(d.height * 0.5f - r, 0.f);
            btVector3 axis(0, 0, 0);
            axis[std::clamp(d.axis, 0, 2)] = half;
            btVector3 pa = tr(-axis), pb = tr(axis);
            return RayCapsule(from, dir, pa, pb, r, max_t, t, normal);
        }
        case ShapeKind::Terrain:
            // The cell walk needs the standalone object for its transform, at least one cell, and
            // the table of cell tops. Without these the case goes on to Bullet's ray test below.
            if (ci->object && ci->terrainResolution > 1 && !ci->terrainTops.empty()) {
                const btVector3 to = from + dir * max_t;
                const btTransform inv = ci->object->getWorldTransform().inverse();
                float fraction;
                btVector3 n;
                // The segment's two ends are transformed, not a direction and a length, so the
                // fraction that comes back holds in world space: 0.25 of a 40 m ray is t = 10.
                if (!RayTerrain(*ci, inv * from, inv * to, fraction, n)) return false;
                t = fraction * max_t;
                normal = ci->object->getWorldTransform().getBasis() * n;
                if (normal.dot(dir) > 0) normal = -normal;
                if (normal.length2() > 0) normal.normalize();
                return true;
            }
            [[fallthrough]];
        case ShapeKind::Mesh: {
            // A collider that is part of a body has no object of its own and reports no hit here.
            if (!ci->object || !ci->shape) return false;
            btVector3 to = from + dir * max_t;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            btTransform ft(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
            btCollisionWorld::rayTestSingle(ft, tt, ci->object.get(), ci->shape.get(),
                                            ci->object->getWorldTransform(), cb);
            if (!cb.hasHit()) return false;
            t = cb.m_closestHitFraction * max_t;
            normal = cb.m_hitNormalWorld;
            if (normal.dot(dir) > 0) normal = -normal;
            if (normal.length2() > 0) normal.normalize();
            return true;
        }
        default:
            return false;
    }
}

bool PhysicsWorld::Impl::ClipToWorld(const btVector3& from, const btVector3& dir, float& max_t,
                                     float pad) const {
    // Gives up early when there is nothing to hit, before any bounds are read.
    if (colliders.empty()) return false;
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    // pad is the radius of a swept sphere, whose surface can touch colliders while its centre is
    // still outside the bounds. The extra 0.1 m leaves room for rounding on flat worlds.
    lo -= btVector3(pad + 0.1f, pad + 0.1f, pad + 0.1f);
    hi += btVector3(pad + 0.1f, pad + 0.1f, pad + 0.1f);
    float t0 = 0, t1 = max_t;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(dir[i]) < 1e-12f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - from[i]) / dir[i], b = (hi[i] - from[i]) / dir[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // Only the far end is shortened; the start stays, so distances still count from the caller's
    // origin. With bounds ending at x = 50, a ray from 0 along +x of unlimited length becomes 50.1
    // m with no pad.
    max_t = t1;
    // Callers compute from + dir * max_t, where an infinite length times a zero component would be
    // NaN.
    return std::isfinite(max_t);
}

// hit.distance is t as given, so dir must be the same unit vector t was measured along. rigidbody
// is null for a collider with no live body attached.
void PhysicsWorld::Impl::FillHit(const ColliderImpl* ci, const btVector3& from,
                                 const btVector3& dir, float t, const btVector3& normal,
                                 RaycastHit& hit) const {
    hit.collider = ci->owner;
    hit.object = ci->owner->object();
    hit.rigidbody = ci->rb;
    hit.point = FromBt(from + dir * t);
    hit.normal = FromBt(normal).Normalized();
    hit.distance = t;
}

// --- rays ------------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Queries);
    // Too short a direction cannot be normalized. Writing the test as !(maxDistance > 0) turns
    // away NaN as well as zero and negative lengths.
    if (direction.SqrMagnitude() < 1e-10f || !(maxDistance > 0)) return false;
    Impl& m = *impl_;
    // Has to come before the clipping and the walk, which read the broadphase bounds, the trees
    // and the shapes' transforms.
    m.SyncForQuery();
    btVector3 from = ToBt(origin), dir = ToBt(direction.Normalized());
    float max_t = maxDistance;
    if (!m.ClipToWorld(from, dir, max_t, 0)) return false;
    bool hit_triggers = m.ResolveTriggers(triggers);

    uint32_t mask = layerMask;
    float best = max_t;
    const ColliderImpl* found = nullptr;
    btVector3 normal(0, 0, 0);
    // limit is the traversal's own max_t, so each hit both records the collider and shortens the
    // rest of the walk.
    auto test = [&](const ColliderImpl* ci, float& limit) {
        if (!m.Passes(ci, mask, hit_triggers)) return;
        float t;
        btVector3 n;
        // The first hit may lie exactly at the limit; after that only a strictly nearer one
        // replaces it, so among equal distances the first one visited stays.
        if (m.RayCollider(ci, from, dir, limit, t, n) && (t < limit || !found)) {
            limit = t;
            best = t;
            found = ci;
            normal = n;
        }
    };
    TraverseNearFirst(m.broadphase, from, dir, max_t,
                      [&](const btBroadphaseProxy* proxy, float& limit) {
                          auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                          if (const ColliderImpl* ci = AsCollider(o)) {
                              test(ci, limit);
                          } else if (const BodyImpl* b = AsBody(o)) {
                              // A body has one proxy for all its colliders, so each child is
                              // filtered and tested separately.
                              for (const ColliderImpl* ci : b->children) test(ci, limit);
                          }
                      });
    struct {
        const ColliderImpl* hit;
        float best;
        btVector3 normal;
    } cb{found, best, normal};
    if (!cb.hit) return false;
    m.FillHit(cb.hit, from, dir, cb.best, cb.normal, hit);
    return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

int PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Queries);
    // Cleared ahead of the early returns, so a result of 0 always comes with an empty list.
    out.clear();
    if (direction.SqrMagnitude() < 1e-10f || !(maxDistance > 0)) return 0;
    Impl& m = *impl_;
    m.SyncForQuery();
    btVector3 from = ToBt(origin), dir = ToBt(direction.Normalized());
    float max_t = maxDistance;
    if (!m.ClipToWorld(from, dir, max_t, 0)) return 0;
    // Unlike Raycast, this keeps max_t fixed, as farther hits are wanted too. Each collider adds
    // at most one entry, its nearest hit; a body with two colliders in the way adds two.
    struct Cb : RayCandidates {
        Cb(Impl& m, const btVector3& f, const btVector3& d, float mt, uint32_t mask, bool trig,
           std::vector<RaycastHit>& out)
            : RayCandidates(d, mt),
              m(m),
              from(f),
              dir(d),
              max_t(mt),
              mask(mask),
              trig(trig),
              out(out) {}
        Impl& m;
        btVector3 from, dir;
        float max_t;
        uint32_t mask;
        bool trig;
        std::vector<RaycastHit>& out;
        void Test(const ColliderImpl* ci) {
            if (!m.Passes(ci, mask, trig)) return;
            float t;
            btVector3 n;
            if (!m.RayCollider(ci, from, dir, max_t, t, n)) return;
            RaycastHit h;
            m.FillHit(ci, from, dir, t, n, h);
            out.push_back(h);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderImpl* ci = AsCollider(o)) {
                Test(ci);
            } else if (const BodyImpl* b = AsBody(o)) {
                for (const ColliderImpl* ci : b->children) Test(ci);
            }
            return true;
        }
    } cb(m, from, dir, max_t, layerMask, m.ResolveTriggers(triggers), out);
    m.broadphase.rayTest(from, from + dir * max_t, cb);
    // The tree hands over proxies in no useful order. The sort is not stable, so hits at equal
    // distance may come out in any order.
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    RaycastAll(origin, direction, out, maxDistance, layerMask, triggers);
    return out;
}

bool PhysicsWorld::Linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask,
                            QueryTriggers triggers) {
    Vec3 d = end - start;
    float len = d.Magnitude();
    // 1e-5 squared is the 1e-10 below which Raycast refuses a direction, so both turn away the
    // same short segments. d can be passed unnormalized because Raycast normalizes it.
    if (len < 1e-5f) return false;
    return Raycast(start, d, hit, len, layerMask, triggers);
}

bool PhysicsWorld::Linecast(Vec3 start, Vec3 end, uint32_t layerMask, QueryTriggers triggers) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, triggers);
}

// --- sphere cast and overlap -------------------------------------------------------------------

namespace {

// A first filter for whole bodies: one passing child is enough to let the body through. The other
// children may still be the ones hit, so the result callbacks check the actual collider again.
bool AnyChildPasses(const PhysicsWorld::Impl& m, const BodyImpl* b, uint32_t mask, bool trig) {
    for (const ColliderImpl* ci : b->children)
        if (m.Passes(ci, mask, trig)) return true;
    return false;
}

}  // namespace

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Queries);
    // Without a radius the sweep is a plain ray, and goes through the exact tests above.
    if (radius <= 0) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    if (direction.SqrMagnitude() < 1e-10f || !(maxDistance > 0)) return false;
    Impl& m = *impl_;
    m.SyncForQuery();
    btVector3 from = ToBt(origin), dir = ToBt(direction.Normalized());
    float max_t = maxDistance;
    if (!m.ClipToWorld(from, dir, max_t, radius)) return false;
    // Clipping can leave a length of zero when the start is on the edge of the bounds and points
    // outward; the sweep still gets two distinct ends.
    max_t = std::max(max_t, 1e-4f);

    struct Cb : btCollisionWorld::ConvexResultCallback {
        Cb(const Impl& m, uint32_t mask, bool trig, float len)
            : m(m), mask(mask), trig(trig), len(len) {}
        const Impl& m;
        uint32_t mask;
        bool trig;
        float len;
        const ColliderImpl* hit = nullptr;
        btVector3 point, normal;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderImpl* ci = AsCollider(o)) return m.Passes(ci, mask, trig);
            if (const BodyImpl* b = AsBody(o)) return AnyChildPasses(m, b, mask, trig);
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                 bool world_normal) override {
            // Shapes without parts carry no shape info; -1 makes ResolveCollider take the first
            // child.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const ColliderImpl* ci = ResolveCollider(r.m_hitCollisionObject, child);
            // Handing back the current fraction leaves the limit of the sweep as it was, so a
            // rejected collider does not hide one behind it.
            if (!ci || !m.Passes(ci, mask, trig)) return m_closestHitFraction;
            // Overlapping at the start: not reported.
            if (r.m_hitFraction * len <= 1e-4f) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction && hit) return m_closestHitFraction;
            // The sweep reads this field to drop farther candidates, and the base class does not
            // update it by itself.
            m_closestHitFraction = r.m_hitFraction;
            hit = ci;
            // The point is used as it stands for the world-space hit.point, while the normal is
            // rotated out of the object's frame when the flag says it is local.
            point = r.m_hitPointLocal;
            normal = world_normal ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                        r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb(m, layerMask, m.ResolveTriggers(triggers), max_t);
    btSphereShape sphere(radius);
    btTransform ft(btQuaternion::getIdentity(), from);
    btTransform tt(btQuaternion::getIdentity(), from + dir * max_t);
    m.dyn.convexSweepTest(&sphere, ft, tt, cb, 0.f);
    if (!cb.hit) return false;
    hit.collider = cb.hit->owner;
    hit.object = cb.hit->owner->object();
    hit.rigidbody = cb.hit->rb;
    hit.point = FromBt(cb.point);
    btVector3 n = cb.normal;
    if (n.dot(dir) > 0) n = -n;
    hit.normal = FromBt(n).Normalized();
    // How far the sphere's centre travels, not the distance to the contact point: a sphere of
    // radius 0.5 sent straight at a wall 3 m away reports 2.5.
    hit.distance = cb.m_closestHitFraction * max_t;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                uint32_t layerMask, QueryTriggers triggers) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Queries);
    out.clear();
    Impl& m = *impl_;
    // A negative radius finds nothing, while zero is allowed and tested as a tiny sphere of 1e-4.
    if (radius < 0 || m.colliders.empty()) return 0;
    m.SyncForQuery();
    btSphereShape sphere(std::max(radius, 1e-4f));
    // A temporary object on the stack that is never added to the world; contactTest only compares
    // it with what is there.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        Cb(const Impl& m, const btCollisionObject* self, uint32_t mask, bool trig,
           std::vector<Collider*>& out)
            : m(m), self(self), mask(mask), trig(trig), out(out) {}
        const Impl& m;
        const btCollisionObject* self;
        uint32_t mask;
        bool trig;
        std::vector<Collider*>& out;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderImpl* ci = AsCollider(o)) return m.Passes(ci, mask, trig);
            if (const BodyImpl* b = AsBody(o)) return AnyChildPasses(m, b, mask, trig);
            return false;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                 int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet also reports points for shapes that are close but still apart, with a
            // positive distance; those beyond a tenth of a millimetre are not overlaps.
            if (cp.getDistance() > 1e-4f) return 0;
            const btCollisionObject* o = w0->getCollisionObject();
            int idx = i0;
            // The probe can be on either side of the pair. The index belongs to its object, so the
            // two are switched together.
            if (o == self) {
                o = w1->getCollisionObject();
                idx = i1;
            }
            const ColliderImpl* ci = ResolveCollider(o, idx);
            if (!ci || !m.Passes(ci, mask, trig)) return 0;
            // One collider can produce several contact points, so it is added only once. The list
            // is in the order found, not by distance.
            if (std::find(out.begin(), out.end(), ci->owner) == out.end()) out.push_back(ci->owner);
            return 0;
        }
    } cb(m, &probe, layerMask, m.ResolveTriggers(triggers), out);
    m.dyn.contactTest(&probe, cb);
    return static_cast<int>(out.size());
}

}  // namespace cb
