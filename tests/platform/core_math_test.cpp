// Math conventions: left-handed, Y up, Z forward; Euler z-x-y read back in [0, 360).
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace cb {
namespace {

TEST(MathTest, EulerRoundTripsInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // Negative and overlong angles come back shifted by a full turn: -90 reads as 270, -30 as 330
    // and 370 as 10. The x angles stay within 90 degrees of level, where a rotation has a single
    // reading.
    const Case cases[] = {
        {{0, 90, 0}, {0, 90, 0}},     {{30, 45, 10}, {30, 45, 10}},
        {{0, -90, 0}, {0, 270, 0}},   {{-30, 0, 0}, {330, 0, 0}},
        {{10, 370, 0}, {10, 10, 0}},  {{0, 0, 180}, {0, 0, 180}},
    };
    for (const Case& c : cases) {
        Vec3 e = Quat::Euler(c.in).EulerAngles();
        EXPECT_NEAR(e.x, c.out.x, 1e-2) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_NEAR(e.y, c.out.y, 1e-2);
        EXPECT_NEAR(e.z, c.out.z, 1e-2);
    }
}

TEST(MathTest, RotationsFollowTheLeftHandedAxes) {
    // A positive turn about Y takes forward to the right, and a positive turn about X tips it
    // down.
    EXPECT_TRUE(Quat::Euler(0, 90, 0) * Vec3::Forward() == Vec3::Right());
    EXPECT_TRUE(Quat::Euler(90, 0, 0) * Vec3::Forward() == Vec3::Down());
    EXPECT_TRUE(Quat::LookRotation({1, 0, 0}) * Vec3::Forward() == Vec3::Right());
    EXPECT_TRUE(Quat::LookRotation({0, 0, -1}) * Vec3::Up() == Vec3::Up());
    // Looking straight up leaves the up direction parallel to the view, and a zero direction gives
    // no view at all. The first must still face upwards and the second gives the identity.
    EXPECT_TRUE(Quat::LookRotation({0, 1, 0}) * Vec3::Forward() == Vec3::Up());
    EXPECT_TRUE(Quat::LookRotation({0, 0, 0}) == Quat::Identity());
}

TEST(MathTest, AnglesSlerpAndStepTowards) {
    EXPECT_NEAR(Angle(Vec3::Forward(), Vec3::Back()), 180.f, 1e-3);
    EXPECT_NEAR(Angle(Vec3::Forward(), Vec3::Right()), 90.f, 1e-3);
    // A zero vector has no direction, so the angle is defined as 0 instead of coming out as NaN.
    EXPECT_FLOAT_EQ(Angle(Vec3::Zero(), Vec3::Right()), 0.f);
    Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Angle(a, b), 90.f, 1e-2);
    EXPECT_NEAR(Slerp(a, b, 0.5f).EulerAngles().y, 45.f, 1e-2);
    EXPECT_TRUE(Slerp(a, b, 2.f) == b);  // clamped
    EXPECT_NEAR(RotateTowards(a, b, 30.f).EulerAngles().y, 30.f, 1e-2);
    // The step is larger than the 90 degrees left, so it ends on the target and does not pass it.
    EXPECT_TRUE(RotateTowards(a, b, 200.f) == b);
    EXPECT_TRUE(MoveTowards(Vec3(0, 0, 0), Vec3(0, 0, 10), 3) == Vec3(0, 0, 3));
    EXPECT_TRUE(MoveTowards(Vec3(0, 0, 0), Vec3(0, 0, 1), 3) == Vec3(0, 0, 1));
    // A vector this short counts as zero, which avoids dividing by a tiny length.
    EXPECT_TRUE(Vec3(1e-6f, 0, 0).Normalized() == Vec3::Zero());
}

TEST(MathTest, VectorEqualityUsesTheSquaredDifference) {
    // The squared differences are about 2.5e-11 here and 1e-6 below; the limit lies between them.
    EXPECT_TRUE(Vec3(1, 2, 3) == Vec3(1, 2, 3 + 5e-6f));
    EXPECT_FALSE(Vec3(1, 2, 3) == Vec3(1, 2, 3.001f));
}

TEST(RandomTest, RangesFollowTheEngineConventionsAndSeedsRepeat) {
    Random r(42);
    bool saw_lo = false;
    for (int i = 0; i < 1000; ++i) {
        int v = r.Range(0, 2);
        ASSERT_TRUE(v == 0 || v == 1);  // the upper end is excluded
        saw_lo |= v == 0;
        float f = r.Range(0.f, 1.f);
        ASSERT_GE(f, 0.f);
        // Unlike the integer range, the float range may return its upper end.
        ASSERT_LE(f, 1.f);
        ASSERT_LE(r.InsideUnitSphere().SqrMagnitude(), 1.f);
    }
    EXPECT_TRUE(saw_lo);
    // An empty integer range gives its lower bound.
    EXPECT_EQ(r.Range(5, 5), 5);
    Random a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextU64(), b.NextU64());
}

}  // namespace
}  // namespace cb
