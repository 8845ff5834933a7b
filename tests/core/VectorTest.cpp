/*
 * Checks vector arithmetic, interpolation and curve helpers against values worked out by hand.
 * Exact comparison is used where floats give the result exactly, and a tolerance where roots,
 * cosines or rounding come in. Two interpolation families must be kept apart: LerpVector2,
 * LerpVector3 and LerpVector4 clamp t to 0..1, while Lerp extrapolates beyond its ends.
 */
#include "core/Vector.h"

#include <cmath>

#include <gtest/gtest.h>

#include "MathsExpect.h"

namespace
{

using fjtest::ExpectNear;

TEST(VectorTest, ConstructionAndZeroConstants)
{
    EXPECT_EQ(Vector3(Vector2(1.5f, -2.0f)), Vector3(1.5f, -2.0f, 0.0f));
    EXPECT_EQ(Vector2::Zero, Vector2(0, 0));
    EXPECT_EQ(Vector3::Zero, Vector3(0, 0, 0));
    EXPECT_EQ(Vector4::Zero, Vector4(0, 0, 0, 0));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 4), Vector4(1, 2, 3, 4));
    EXPECT_EQ(Vector2(), Vector2::Zero);
    EXPECT_NE(Vector2(1, 0), Vector2(0, 1));
}

TEST(VectorTest, ComponentWiseArithmetic)
{
    EXPECT_EQ(Vector2(1, 2) + Vector2(3, 5), Vector2(4, 7));
    EXPECT_EQ(Vector2(1, 2) - Vector2(3, 5), Vector2(-2, -3));
    EXPECT_EQ(Vector2(1, 2) * 3.0f, Vector2(3, 6));
    EXPECT_EQ(2.0f * Vector2(1, 2), Vector2(2, 4));
    EXPECT_EQ(Vector2(3, 6) / 3.0f, Vector2(1, 2));
    EXPECT_EQ(-Vector2(1, -2), Vector2(-1, 2));
    EXPECT_EQ(Vector3(1, 2, 3) + Vector3(1, 1, 1), Vector3(2, 3, 4));
    EXPECT_EQ(Vector3(1, 2, 3) / 2.0f, Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(Vector4(1, 2, 3, 4) - Vector4(4, 3, 2, 1), Vector4(-3, -1, 1, 3));
    EXPECT_EQ(Vector4(1, 2, 3, 4) * 0.5f, Vector4(0.5f, 1, 1.5f, 2));
}

TEST(VectorTest, ProductsAndLengths)
{
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(Dot3(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0f);
    EXPECT_EQ(Dot2(Vector2(1, 2), Vector2(3, 4)), 11.0f);
    // x cross y gives z and y cross z gives x; swapping the operands would flip the sign.
    EXPECT_EQ(Cross3(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
    EXPECT_EQ(Cross3(Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3(1, 0, 0));
    EXPECT_EQ(Length2(Vector2(3, 4)), 5.0f);
    EXPECT_EQ(Length3(Vector3(2, 3, 6)), 7.0f);
    ExpectNear(NormalizeVector2(Vector2(3, 4)), Vector2(0.6f, 0.8f));
    ExpectNear(NormalizeVector3(Vector3(0, -2, 0)), Vector3(0, -1, 0));
    // A zero vector is not guarded against.
    EXPECT_TRUE(std::isnan(NormalizeVector2(Vector2::Zero).x));
}

struct ClampedLerpCase
{
    float t;
    float expected; // between a = 2 and b = 10
};

TEST(VectorTest, LerpVectorsClampT)
{
    const ClampedLerpCase cases[] = {
        {0.0f, 2.0f}, {0.25f, 4.0f}, {1.0f, 10.0f}, {1.5f, 10.0f}, {-1.0f, 2.0f}, {100.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        // The components run in opposite directions, so both a rising and a falling range are
        // covered: at t = 0.25 they are 2 + 8 * 0.25 = 4 and -4.
        EXPECT_EQ(LerpVector2({2, -2}, {10, -10}, c.t), Vector2(c.expected, -c.expected));
        EXPECT_EQ(LerpVector3({2, 0, 2}, {10, 0, 10}, c.t), Vector3(c.expected, 0, c.expected));
        EXPECT_EQ(LerpVector4(Vector4(2, 2, 2, 2), Vector4(10, 10, 10, 10), c.t),
                  Vector4(c.expected, c.expected, c.expected, c.expected));
    }
    const Vector3 a(1.25f, -7.5f, 3.0f);
    const Vector3 b(-4.0f, 0.1f, 9.75f);
    // The end must be b exactly. In float arithmetic a + (b - a) would miss it here, because -7.5
    // + 7.6 cannot restore every bit of 0.1f.
    EXPECT_EQ(LerpVector3(a, b, 1.5f), b);
    EXPECT_EQ(LerpVector3(a, b, -1.0f), a);
}

TEST(VectorTest, LerpDoesNotClamp)
{
    // 2 + 2 * 1.5 = 5, past the end value 4.
    EXPECT_EQ(Lerp(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(Lerp(2.0f, 4.0f, -1.0f), 0.0f);
    EXPECT_EQ(Lerp(Vector2(0, 0), Vector2(2, 4), 2.0f), Vector2(4, 8));
}

TEST(VectorTest, ClampTable)
{
    struct Case
    {
        float v, lo, hi, expected;
    };
    const Case cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {0, 0, 10, 0}, {10, 0, 10, 10}, {11, 0, 10, 10},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Clamp(c.v, c.lo, c.hi), c.expected) << c.v;
    }
}

TEST(VectorTest, CosineEaseAndInterpolate)
{
    EXPECT_NEAR(CosineEase(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(CosineEase(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(CosineEase(1.0f), 1.0f, 1e-6f);
    // The curve is 0.5 - 0.5 * cos(pi * t), about 0.146 at a quarter of the way, so it starts
    // slower than a straight line.
    EXPECT_NEAR(CosineEase(0.25f), 0.5f - 0.5f * std::cos(kPi / 4), 1e-6f);
    EXPECT_NEAR(CosineInterpolate(10.0f, 20.0f, 0.5f), 15.0f, 1e-5f);
    EXPECT_NEAR(CosineInterpolate(10.0f, 20.0f, 1.0f), 20.0f, 1e-5f);
}

TEST(VectorTest, TangentAndHermitePerComponent)
{
    // weight (next - prev) / (nextTime - prevTime)
    EXPECT_EQ(Tangent(0.5f, Vector2(1, 10), Vector2(3, 2), 0.0f, 2.0f), Vector2(0.5f, -2.0f));
    const Vector2 p0(1, 2);
    const Vector2 p1(5, -3);
    const Vector2 m0(7, 7);
    const Vector2 m1(-2, 4);
    // At the ends one point has weight 1 and the other weights are 0, so the curve passes through
    // its end points exactly, whatever the tangents.
    EXPECT_EQ(Hermite(p0, p1, m0, m1, 0.0f), p0);
    EXPECT_EQ(Hermite(p0, p1, m0, m1, 1.0f), p1);
    // At t = 0.5 the weights are 1/2, 1/8, 1/2, -1/8.
    ExpectNear(Hermite(p0, p1, m0, m1, 0.5f), (p0 + p1) * 0.5f + (m0 - m1) * 0.125f);
    // The slope basis: the derivative at the ends is the given tangent.
    EXPECT_EQ(HermiteBasis::SlopeAt(0.0f).Apply(p0, p1, m0, m1), m0);
    // Apply takes both points before both tangents; at t = 1 only the last weight is left.
    EXPECT_EQ(HermiteBasis::SlopeAt(1.0f).Apply(p0, p1, m0, m1), m1);
}

} // namespace
