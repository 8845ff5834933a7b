/*
 * Tests the per-type arithmetic and reading that curves are built on, calling the CurveTraits
 * functions directly without a Curve. Float is checked against worked numbers, and the vector and
 * colour types against the float results scaled per component. Int and bool are checked for
 * holding values instead of blending. Integration gives a real area for float only; the other
 * types tested return zero or false.
 */
#include "core/CurveTraits.h"

#include <vector>

#include <gtest/gtest.h>

#include "MathsExpect.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

// Tangent takes the weight, two values and their two times: 0.5 * (3 - 1) / (2 - 0) = 0.5.
TEST(CurveTraitsTest, FloatSteps)
{
    using T = CurveTraits<float>;
    EXPECT_EQ(T::Tangent(0.5f, 1.0f, 3.0f, 0.0f, 2.0f), 0.5f);
    EXPECT_EQ(T::Hermite(0.0f, 1.0f, 0.0f, 0.0f, 0.5f), 0.5f);
    EXPECT_EQ(T::Lerp(2.0f, 4.0f, 1.5f), 5.0f); // not clamped
    EXPECT_EQ(T::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // At t = 0 and t = 1 both tangent factors are 0, so even large tangents must leave the end
    // values exact.
    EXPECT_EQ(T::Hermite(3.0f, 7.0f, 100.0f, -100.0f, 0.0f), 3.0f);
    EXPECT_EQ(T::Hermite(3.0f, 7.0f, 100.0f, -100.0f, 1.0f), 7.0f);
    // p0 h00 + m0 h10 + p1 h01 + m1 h11 at t = 0.25:
    // h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875.
    EXPECT_FLOAT_EQ(T::Hermite(1.0f, 2.0f, 4.0f, 8.0f, 0.25f),
                    0.84375f + 4.0f * 0.140625f + 2.0f * 0.15625f - 8.0f * 0.046875f);
}

// Hermite returns the second value even at t = 0, while Lerp and Tangent return the first whatever
// the weight or position. Integrate gives 0 or false.
TEST(CurveTraitsTest, SteppedTypesHoldValues)
{
    EXPECT_EQ(CurveTraits<int>::Hermite(3, 7, 100, -100, 0.2f), 7);
    EXPECT_EQ(CurveTraits<int>::Lerp(3, 7, 0.2f), 3);
    EXPECT_EQ(CurveTraits<int>::Lerp(3, 7, 0.99f), 3);
    EXPECT_EQ(CurveTraits<int>::Tangent(0.5f, 3, 7, 0.0f, 1.0f), 3);
    EXPECT_EQ(CurveTraits<bool>::Hermite(false, true, false, false, 0.0f), true);
    EXPECT_EQ(CurveTraits<bool>::Lerp(true, false, 0.9f), true);
    EXPECT_EQ(CurveTraits<bool>::Tangent(1.0f, true, false, 0.0f, 1.0f), true);
    const CurveKey<int> intKeys[] = {{0.0f, 5, 1.0f}, {1.0f, 9, 1.0f}};
    EXPECT_EQ(CurveTraits<int>::Integrate(intKeys, 2, 0.0f, 1.0f), 0);
    const CurveKey<bool> boolKeys[] = {{0.0f, true, 1.0f}};
    EXPECT_EQ(CurveTraits<bool>::Integrate(boolKeys, 1, 0.0f, 1.0f), false);
}

// The vector and colour types run the float formulas per component.
template <class T> struct Components;
// Each component gets its own factor, so a swapped or repeated component shows. The factors are
// small enough that the tested values stay exact and can be compared for equality.
template <> struct Components<Vector2>
{
    static Vector2 Make(float a) { return {a, -2.0f * a}; }
};
template <> struct Components<Vector3>
{
    static Vector3 Make(float a) { return {a, -2.0f * a, 3.0f * a}; }
};
template <> struct Components<Vector4>
{
    static Vector4 Make(float a) { return {a, -2.0f * a, 3.0f * a, 0.5f * a}; }
};
template <> struct Components<Color>
{
    static Color Make(float a) { return {a, -2.0f * a, 3.0f * a, 0.5f * a}; }
};

// Empty fixture that carries the type under test; Vector4 is included here as well.
template <class T> class LinearCurveTraitsTest : public ::testing::Test
{
};
using CurveTraitsLinearTypes = ::testing::Types<Vector2, Vector3, Vector4, Color>;
TYPED_TEST_SUITE(LinearCurveTraitsTest, CurveTraitsLinearTypes);

TYPED_TEST(LinearCurveTraitsTest, MatchesTheFloatFormulasPerComponent)
{
    using T = CurveTraits<TypeParam>;
    using F = CurveTraits<float>;
    auto make = [](float a) { return Components<TypeParam>::Make(a); };
    // Each component of Make(a) is a fixed multiple of a, so the per-
    // component result equals Make(float result) for these linear steps.
    EXPECT_EQ(T::Tangent(0.5f, make(1), make(3), 0.0f, 2.0f),
              make(F::Tangent(0.5f, 1.0f, 3.0f, 0.0f, 2.0f)));
    EXPECT_EQ(T::Lerp(make(2), make(4), 1.5f), make(5));
    EXPECT_EQ(T::Hermite(make(0), make(1), make(0), make(0), 0.5f), make(0.5f));
    EXPECT_EQ(T::Hermite(make(1), make(2), make(4), make(8), 0.0f), make(1));
    EXPECT_EQ(T::Hermite(make(1), make(2), make(4), make(8), 1.0f), make(2));
    // For the same keys and range the float integral is 4, but these types return their zero
    // value.
    const CurveKey<TypeParam> keys[] = {{0.0f, make(1), 1.0f}, {2.0f, make(3), 1.0f}};
    EXPECT_EQ(T::Integrate(keys, 2, 0.0f, 2.0f), TypeParam{});
}

// Limits of one integral and the area due; from may lie after to.
struct IntegrateCase
{
    float from, to, expected;
};

// Between the keys the value is 1 + t, before them 1 is held and after them 3. From 1 to 3 that
// makes 2.5 inside plus 3 held, 5.5 in all. Limits in reverse order, 2 to 1, give 0 and not a
// negative area.
TEST(CurveTraitsTest, FloatIntegrateOverTwoKeys)
{
    const CurveKey<float> keys[] = {{0.0f, 1.0f, 1.0f}, {2.0f, 3.0f, 1.0f}};
    const IntegrateCase cases[] = {
        {0, 2, 4},  {0, 1, 1.5f},    {-1, 0, 1},    {2, 4, 6}, {1, 1, 0},
        {-1, 2, 5}, {2, 1, 0},       {-3, -1, 2},   {3, 5, 6}, {1, 3, 5.5f},
        {-1, 3, 8}, {0.5f, 1.5f, 2}, {-1, 1, 2.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(CurveTraits<float>::Integrate(keys, 2, c.from, c.to), c.expected)
            << c.from << " to " << c.to;
    }
}

TEST(CurveTraitsTest, FloatIntegrateOverManyKeys)
{
    // 0 -> 2 over [0, 1], flat at 2 over [1, 3], down to -2 at 4, and a jump
    // (two keys at one time) to 1 at 4.
    const CurveKey<float> keys[] = {
        {0, 0, 1}, {1, 2, 1}, {3, 2, 1}, {4, -2, 1}, {4, 1, 1},
    };
    // Area below zero counts as negative: from 3 to 4 the line runs from 2 to -2 and cancels out.
    // The jump at 4 has no width and adds nothing, and the value held afterwards is that of the
    // last key, 1.
    const IntegrateCase cases[] = {
        {0, 1, 1},         // triangle
        {0, 3, 5},         // triangle and rectangle
        {0, 4, 5},         // plus a segment whose area cancels
        {0, 6, 7},         // plus the held last value 1 for two seconds
        {2, 2.5f, 1},      // inside one segment
        {3.25f, 3.75f, 0}, // symmetric around the zero crossing
        {-2, 0, 0},        // held first value 0
        {0.5f, 1, 0.75f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(CurveTraits<float>::Integrate(keys, 5, c.from, c.to), c.expected)
            << c.from << " to " << c.to;
    }
}

// A single key holds its value on both sides, so the area is 3 times the length of the range, even
// when the range crosses the key at 5.
TEST(CurveTraitsTest, FloatIntegrateWithOneOrNoKeys)
{
    const CurveKey<float> one[] = {{5.0f, 3.0f, 1.0f}};
    EXPECT_FLOAT_EQ(CurveTraits<float>::Integrate(one, 1, 0, 2), 6);
    EXPECT_FLOAT_EQ(CurveTraits<float>::Integrate(one, 1, 4, 7), 9);
    EXPECT_FLOAT_EQ(CurveTraits<float>::Integrate(one, 1, 6, 8), 6);
    // The count decides, not the pointer: with 0 keys the array is not used, and a null pointer
    // must work too.
    EXPECT_EQ(CurveTraits<float>::Integrate(one, 0, 0, 2), 0.0f);
    EXPECT_EQ(CurveTraits<float>::Integrate(nullptr, 0, 0, 2), 0.0f);
}

// The default weight is 0, unlike the 1 that a curve gives to a newly added key.
TEST(CurveTraitsTest, KeysDefaultToZero)
{
    const CurveKey<Vector3> key;
    EXPECT_EQ(key.time, 0.0f);
    EXPECT_EQ(key.value, Vector3::Zero);
    EXPECT_EQ(key.weight, 0.0f);
}

// The stream carries no type marks, so the reads must follow the order of the writes. All the
// numbers differ, which makes a wrong width or component order visible.
TEST(CurveTraitsTest, ReadTakesEachTypesFileForm)
{
    MemoryStream s;
    BinaryWriter w(s);
    for (float f : {1.5f,                     // float
                    0.25f, 0.5f, 0.75f, 1.0f, // Color: four floats r, g, b, a
                    2.0f, 3.0f,               // Vector2
                    4.0f, 5.0f, 6.0f,         // Vector3
                    7.0f, 8.0f, 9.0f, 10.0f}) // Vector4
    {
        w.WriteSingle(f);
    }
    w.WriteInt32(-42);
    w.WriteBoolean(true);
    // A plain zero byte stands for false, which shows that a bool takes one byte in the file.
    w.WriteByte(0);

    // Writer and reader share the stream's position, so it has to go back to the start before
    // reading.
    s.SetPosition(0);
    BinaryReader r(s);
    EXPECT_EQ(CurveTraits<float>::Read(r), 1.5f);
    EXPECT_EQ(CurveTraits<Color>::Read(r), Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(CurveTraits<Vector2>::Read(r), Vector2(2, 3));
    EXPECT_EQ(CurveTraits<Vector3>::Read(r), Vector3(4, 5, 6));
    EXPECT_EQ(CurveTraits<Vector4>::Read(r), Vector4(7, 8, 9, 10));
    EXPECT_EQ(CurveTraits<int>::Read(r), -42);
    EXPECT_EQ(CurveTraits<bool>::Read(r), true);
    EXPECT_EQ(CurveTraits<bool>::Read(r), false);
    // Reaching the end exactly, without a failure, shows that each type took just its own bytes.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

} // namespace
