#pragma once
// Capsule against triangles, exactly and without Bullet's general convex machinery: the
// character controller's sweeps and depenetration meet heightfields and triangle meshes
// through these (internal to the physics folder).
//
// A capsule here is the segment p0-p1 grown by `radius`. All points in one frame.

#include <LinearMath/btVector3.h>

namespace cb::capsule_cast {

// Closest points of a segment and a triangle; returns their distance (0 when they cross).
float SegmentTriangle(const btVector3& p0, const btVector3& p1, const btVector3 tri[3],
                      btVector3& onSegment, btVector3& onTriangle);

// True when the triangle is surely out of reach of the capsule moved by up to
// `maxFraction` x `delta`: a bound from the triangle's bounding sphere and the segment midway
// through the move, a few multiplications instead of a closest-point search.
bool OutOfReach(const btVector3& p0, const btVector3& p1, float radius, const btVector3& delta,
                const btVector3 tri[3], float maxFraction);

// True when the capsule moved by up to `maxFraction` x `delta` stays farther than touching
// from the triangle's plane on one side: the swept axis is a parallelogram, so its four
// corners bound its distance to the plane.
bool PlaneOutOfReach(const btVector3& p0, const btVector3& p1, float radius,
                     const btVector3& delta, const btVector3 tri[3], float maxFraction);

// The first fraction in [0, maxFraction] of the move `delta` at which the capsule touches
// the triangle, by conservative advancement on their exact distance (which is convex in the
// fraction, so it never steps past the contact). `normal` points from the triangle toward
// the capsule at the contact, `point` is the contact on the triangle. A capsule already
// touching reports fraction 0. False: no contact within maxFraction.
bool Cast(const btVector3& p0, const btVector3& p1, float radius, const btVector3& delta,
          const btVector3 tri[3], float maxFraction, float& fraction, btVector3& normal,
          btVector3& point);

}  // namespace cb::capsule_cast
