// Closest points after Ericson, Real-Time Collision Detection (5.1.5 point-triangle, 5.1.9
// segment-segment), and the segment-triangle crossing test of Moeller and Trumbore.

#include "platform/physics/capsule_cast.h"

#include <algorithm>
#include <cmath>

namespace cb::capsule_cast {

namespace {

constexpr float kEps = 1e-12f;

btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Squared distance between segments p1-q1 and p2-q2, with the closest points.
float SegmentSegment(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                     const btVector3& q2, btVector3& c1, btVector3& c2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    float s = 0, t = 0;
    if (a <= kEps && e <= kEps) {
        // both points
    } else if (a <= kEps) {
        t = std::clamp(f / e, 0.f, 1.f);
    } else {
        const float c = d1.dot(r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.f, 1.f);
        } else {
            const float b = d1.dot(d2);
            const float denom = a * e - b * b;
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.f, 1.f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.f, 1.f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    return (c1 - c2).length2();
}

// Where the segment crosses the triangle, if it does.
bool Crosses(const btVector3& p0, const btVector3& p1, const btVector3 tri[3], btVector3& at) {
    const btVector3 dir = p1 - p0;
    const btVector3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
    const btVector3 pv = dir.cross(e2);
    const float det = e1.dot(pv);
    if (std::fabs(det) < kEps) return false;  // parallel: the edges and ends decide
    const float inv = 1.f / det;
    const btVector3 tv = p0 - tri[0];
    const float u = tv.dot(pv) * inv;
    if (u < 0 || u > 1) return false;
    const btVector3 qv = tv.cross(e1);
    const float v = dir.dot(qv) * inv;
    if (v < 0 || u + v > 1) return false;
    const float t = e2.dot(qv) * inv;
    if (t < 0 || t > 1) return false;
    at = p0 + dir * t;
    return true;
}

}  // namespace

float SegmentTriangle(const btVector3& p0, const btVector3& p1, const btVector3 tri[3],
                      btVector3& onSegment, btVector3& onTriangle) {
    // The common case first: an end of the segment and its closest point on the triangle are
    // each other's closest points (the segment leads away from that point). For two convex
    // sets such a pair is the closest pair, so nothing else needs testing.
    const btVector3 q0 = ClosestOnTriangle(p0, tri[0], tri[1], tri[2]);
    if ((q0 - p0).dot(p1 - p0) <= 0) {
        onSegment = p0;
        onTriangle = q0;
        return (p0 - q0).length();
    }
    const btVector3 q1 = ClosestOnTriangle(p1, tri[0], tri[1], tri[2]);
    if ((q1 - p1).dot(p0 - p1) <= 0) {
        onSegment = p1;
        onTriangle = q1;
        return (p1 - q1).length();
    }
    // Else the closest pair involves the segment's inside: a crossing, or an edge.
    if (Crosses(p0, p1, tri, onSegment)) {
        onTriangle = onSegment;
        return 0;
    }
    onSegment = p0;
    onTriangle = q0;
    float best = (p0 - q0).length2();
    if (const float d = (p1 - q1).length2(); d < best) {
        best = d;
        onSegment = p1;
        onTriangle = q1;
    }
    for (int i = 0; i < 3; ++i) {
        btVector3 cs, ct;
        const float d = SegmentSegment(p0, p1, tri[i], tri[(i + 1) % 3], cs, ct);
        if (d < best) {
            best = d;
            onSegment = cs;
            onTriangle = ct;
        }
    }
    return std::sqrt(best);
}

bool OutOfReach(const btVector3& p0, const btVector3& p1, float radius, const btVector3& delta,
                const btVector3 tri[3], float maxFraction) {
    // The swept segment lies within half the move of the segment moved halfway.
    const btVector3 half_move = delta * (0.5f * maxFraction);
    const btVector3 a = p0 + half_move, ab = p1 - p0;
    const btVector3 c = (tri[0] + tri[1] + tri[2]) * (1.f / 3.f);
    const float rho2 =
        std::max({(tri[0] - c).length2(), (tri[1] - c).length2(), (tri[2] - c).length2()});
    const float ab2 = ab.length2();
    const float s = ab2 > kEps ? std::clamp((c - a).dot(ab) / ab2, 0.f, 1.f) : 0.f;
    const float d2 = (c - (a + ab * s)).length2();
    const float reach = radius + std::sqrt(rho2) + half_move.length() + 1e-4f;
    return d2 > reach * reach;
}

bool PlaneOutOfReach(const btVector3& p0, const btVector3& p1, float radius,
                     const btVector3& delta, const btVector3 tri[3], float maxFraction) {
    const btVector3 n = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
    const float n2 = n.length2();
    if (n2 < kEps) return false;
    // Distances along the unnormalised normal (|n| times the true ones).
    const float d0 = n.dot(p0 - tri[0]), d1 = n.dot(p1 - tri[0]);
    const float dm = n.dot(delta) * maxFraction;
    const float lo = std::min(d0, d1) + std::min(dm, 0.f);
    const float hi = std::max(d0, d1) + std::max(dm, 0.f);
    // Beyond Cast's touching distance, with room for rounding.
    const float reach = radius + 2e-4f;
    const float reach2 = reach * reach * n2;
    return (lo > 0 && lo * lo > reach2) || (hi < 0 && hi * hi > reach2);
}

bool Cast(const btVector3& p0, const btVector3& p1, float radius, const btVector3& delta,
          const btVector3 tri[3], float maxFraction, float& fraction, btVector3& normal,
          btVector3& point) {
    constexpr float kTouch = 1e-4f;  // metres: closer than this counts as touching
    constexpr int kMaxSteps = 24;
    float t = 0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const btVector3 a = p0 + delta * t, b = p1 + delta * t;
        btVector3 on_seg, on_tri;
        const float d = SegmentTriangle(a, b, tri, on_seg, on_tri);
        if (d <= radius + kTouch) {
            if (d > 1e-6f) {
                normal = (on_seg - on_tri) / d;
            } else {
                // The axis crosses the triangle: its face normal, toward the capsule's middle.
                normal = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
                if (normal.length2() < kEps) normal = -delta;
                if (normal.length2() < kEps) normal = btVector3(0, 1, 0);
                normal.normalize();
                if (normal.dot((a + b) * 0.5f - tri[0]) < 0) normal = -normal;
            }
            fraction = t;
            point = on_tri;
            return true;
        }
        const btVector3 n = (on_seg - on_tri) / d;
        const float approach = -n.dot(delta);
        // Not closing in: the distance is convex in t, so it only grows from here.
        if (approach <= 1e-9f) return false;
        t += (d - radius) / approach;
        if (t > maxFraction) return false;
    }
    // Still closing in after many steps (a grazing contact): stop here, short of it.
    const btVector3 a = p0 + delta * t, b = p1 + delta * t;
    btVector3 on_seg;
    const float d = SegmentTriangle(a, b, tri, on_seg, point);
    normal = d > 1e-6f ? (on_seg - point) / d : -delta.normalized();
    fraction = t;
    return true;
}

}  // namespace cb::capsule_cast
