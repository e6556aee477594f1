#pragma once
// Vectors, quaternions and the helpers the game's behaviours use. Y up, Z forward, X right,
// left-handed; angles in degrees. Euler angles are applied z, then x, then y and read back in
// [0, 360). Vector equality compares the squared difference against 1e-10.

#include <cmath>

namespace cb {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    [[nodiscard]] float SqrMagnitude() const { return x * x + y * y + z * z; }
    [[nodiscard]] float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector; a vector shorter than 1e-5 normalises to zero.
    [[nodiscard]] Vec3 Normalized() const;
};

inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
// Equal when the squared difference is below 1e-10.
inline bool operator==(Vec3 a, Vec3 b) { return (a - b).SqrMagnitude() < 1e-10f; }
inline bool operator!=(Vec3 a, Vec3 b) { return !(a == b); }

// The small helpers every frame calls thousands of times are defined here, inline.
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
inline Vec3 Vec3::Normalized() const {
    const float m = Magnitude();
    if (m > 1e-5f) return *this / m;
    return Zero();
}
Vec3 Lerp(Vec3 a, Vec3 b, float t);          // t clamped to [0, 1]
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 MoveTowards(Vec3 current, Vec3 target, float max_delta);
float Angle(Vec3 from, Vec3 to);              // degrees in [0, 180]
Vec3 Scale(Vec3 a, Vec3 b);                   // component-wise product

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation by Euler angles in degrees: z first, then x, then y.
    static Quat Euler(float x_deg, float y_deg, float z_deg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quat AngleAxis(float deg, Vec3 axis);
    // Rotation whose forward (+Z) looks along `forward` with `up` as close to up as possible.
    // A zero forward gives the identity.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

    // Euler angles in degrees, each in [0, 360).
    [[nodiscard]] Vec3 EulerAngles() const;
    [[nodiscard]] Quat Normalized() const;
    [[nodiscard]] Quat Inverse() const;
};

inline Quat Quat::Normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}
inline Quat Quat::Inverse() const { return {-x, -y, -z, w}; }
inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Vec3 operator*(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = Cross(u, v) * 2.f;
    return v + t * q.w + Cross(u, t);
}
inline float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Angle in degrees between two rotations, in [0, 180].
float Angle(Quat a, Quat b);
Quat Slerp(Quat a, Quat b, float t);  // t clamped to [0, 1]
Quat RotateTowards(Quat from, Quat to, float max_degrees);
// Two rotations are equal when they rotate the same way (dot product close to +-1).
inline bool operator==(Quat a, Quat b) { return std::fabs(Dot(a, b)) > 1.f - 1e-6f; }

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float MoveTowards(float current, float target, float max_delta) {
    if (std::fabs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}
float Repeat(float t, float length);
float DeltaAngle(float current, float target);

}  // namespace cb
