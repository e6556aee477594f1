/*
 * Computes interpolation, limited steps towards a target, and conversions between Euler angles,
 * axis-angle pairs, look directions and quaternions. Angles enter and leave in degrees and are
 * radians only around the trigonometric calls. Euler and EulerAngles rely on the same rotation
 * order, so a change to one must be made in the other. Nothing here keeps state.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace cb {

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

Vec3 MoveTowards(Vec3 current, Vec3 target, float max_delta) {
    Vec3 d = target - current;
    float dist = d.Magnitude();
    // Returning the target itself makes arrival exact, and the zero test avoids 0/0 below when
    // max_delta is negative.
    if (dist <= max_delta || dist == 0.f) return target;
    return current + d / dist * max_delta;
}

float Angle(Vec3 from, Vec3 to) {
    float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
    float c = Clamp(Dot(from, to) / denom, -1.f, 1.f);
    return std::acos(c) * kRad2Deg;
}

Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Quat Quat::AngleAxis(float deg, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.f) return Identity();
    // A quaternion holds half the angle: 90 degrees about up gives roughly (0, 0.707, 0, 0.707).
    float h = deg * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::Euler(float x_deg, float y_deg, float z_deg) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(y_deg, Vec3::Up()) * AngleAxis(x_deg, Vec3::Right()) *
           AngleAxis(z_deg, Vec3::Forward());
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.f) return Identity();
    Vec3 r = Cross(up, f).Normalized();
    if (r.SqrMagnitude() == 0.f) {
        // Looking straight along `up`: pick any perpendicular right vector.
        r = Cross(Vec3::Forward(), f).Normalized();
        // Reached when `up` and `forward` both lie along Z, so that both cross products vanish.
        if (r.SqrMagnitude() == 0.f) r = Vec3::Right();
    }
    Vec3 u = Cross(f, r);
    // Rotation matrix columns: r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // The trace equals 4w² - 1, so a positive one means |w| is over 0.5 and s is a good divisor.
    // Otherwise the largest diagonal entry picks the largest of x, y and z to divide by. A half
    // turn about Y has trace -1 and m11 = 1, giving s = 4 and y = 1.
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.f) {
        float s = std::sqrt(trace + 1.f) * 2.f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q.Normalized();
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    if (r < 0.f) r += 360.f;
    // Adding 360 to a tiny negative angle can round to 360 itself, which must read as 0.
    if (r >= 360.f - 1e-4f) r = 0.f;
    return r;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of q = qy * qx * qz, from the rotation matrix.
    Quat q = Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // m12 = 2(yz - wx) = -sin(x)
    float m12 = 2.f * (yz - wx);
    float sx = Clamp(-m12, -1.f, 1.f);
    float ax = std::asin(sx);
    float ay, az;
    // Past about 89.2 degrees of pitch, cos(x) nearly vanishes and takes both arguments of each
    // atan2 below with it.
    if (std::fabs(sx) < 0.9999f) {
        float m02 = 2.f * (xz + wy), m22 = 1.f - 2.f * (xx + yy);
        float m10 = 2.f * (xy + wz), m11 = 1.f - 2.f * (xx + zz);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold z into y.
        float m20 = 2.f * (xz - wy), m00 = 1.f - 2.f * (yy + zz);
        // Only the combined turn can be recovered here: Euler(90, 30, 10) reads back as about (90,
        // 20, 0).
        ay = std::atan2(-m20, m00);
        az = 0.f;
    }
    return {Wrap360(ax * kRad2Deg), Wrap360(ay * kRad2Deg), Wrap360(az * kRad2Deg)};
}

float Angle(Quat a, Quat b) {
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.f);
    // Rotations less than about 0.16 degrees apart count as the same, so RotateTowards then lands
    // on its target.
    if (d > 1.f - 1e-6f) return 0.f;
    return std::acos(d) * 2.f * kRad2Deg;
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping one takes the shorter way round.
    if (d < 0.f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(th) is close to zero for such near rotations, so blend linearly rather than divide by
    // it.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1.f - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                a.w * wa + b.w * wb}
        .Normalized();
}

Quat RotateTowards(Quat from, Quat to, float max_degrees) {
    float angle = Angle(from, to);
    if (angle == 0.f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit is clamped to 0 by Slerp
    // and leaves the rotation at `from`.
    return Slerp(from, to, std::min(1.f, max_degrees / angle));
}


// floor rounds down, so negatives wrap upwards: Repeat(-30, 360) is 330. The length must not be
// zero.
float Repeat(float t, float length) { return t - std::floor(t / length) * length; }

float DeltaAngle(float current, float target) {
    // From 350 to 10 the difference of -340 wraps to 20; from 10 to 350 it is 340, which becomes
    // -20.
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}

}  // namespace cb
