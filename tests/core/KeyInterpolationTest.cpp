#include "core/KeyInterpolation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/MathsExpect.h"

namespace
{

template <class T>
TrackKey<T> K(float time, T value, int32_t mode = kKeyLinear, float s0 = 1.0f, float s1 = 1.0f)
{
    return TrackKey<T>{time, mode, s0, s1, value};
}

TEST(KeyInterpolationTest, LinearBlendsWeighTheEarlierKey)
{
    struct Case
    {
        float weight;
        float expected;
    };
    const Case cases[] = {{1.0f, 2.0f}, {0.0f, 10.0f}, {0.25f, 8.0f}, {0.5f, 6.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(LerpFloatKeys(K(0.0f, 2.0f), K(1.0f, 10.0f), c.weight), c.expected);
    }
    EXPECT_EQ(LerpVector2Keys(K(0.0f, Vector2(0, 4)), K(1.0f, Vector2(4, 0)), 0.25f),
              Vector2(3, 1));
    EXPECT_EQ(LerpVector3Keys(K(0.0f, Vector3(0, 0, 8)), K(1.0f, Vector3(8, 4, 0)), 0.5f),
              Vector3(4, 2, 4));
    EXPECT_EQ(LerpVector4Keys(K(0.0f, Vector4(1, 1, 1, 1)), K(1.0f, Vector4(0, 0, 0, 0)), 0.75f),
              Vector4(0.75f, 0.75f, 0.75f, 0.75f));
    // Integers and flags do not blend.
    EXPECT_EQ(LerpIntKeys(K(0.0f, 3), K(1.0f, 9), 0.0f), 3);
    EXPECT_EQ(LerpBoolKeys(K(0.0f, true), K(1.0f, false), 0.0f), true);
}

struct HermiteCase
{
    float s0, s1, c, expected;
};

TEST(KeyInterpolationTest, SmoothBlendOfTwoKeys)
{
    // Keys (0, 0) and (1, 1): with scales 1 both tangents are 1 and the
    // curve is the straight line; with scales 0 it eases in and out but still
    // passes 0.5 at the middle. The start scale sets the slope leaving the
    // earlier key, the end scale the slope arriving at the later one.
    const HermiteCase cases[] = {
        {1, 1, 0.5f, 0.5f},       {1, 1, 0.25f, 0.25f},     {0, 0, 0.5f, 0.5f},
        {0, 0, 0.25f, 0.15625f},  {0, 0, 0.0f, 0.0f},       {0, 0, 1.0f, 1.0f},
        {1, 0, 0.25f, 0.296875f}, {0, 1, 0.25f, 0.109375f}, {2, 0, 0.75f, 0.9375f},
    };
    for (const HermiteCase& c : cases)
    {
        const std::vector<FloatKey> keys = {K(0.0f, 0.0f, kKeySmooth, c.s0, c.s1), K(1.0f, 1.0f)};
        EXPECT_FLOAT_EQ(HermiteFloatKeys(c.c, keys, 1), c.expected)
            << c.s0 << " " << c.s1 << " " << c.c;
    }
}

TEST(KeyInterpolationTest, TangentsAreCentralDifferencesOneSidedAtTheEnds)
{
    // Times 0, 1, 3; values 0, 2, 2.
    const std::vector<FloatKey> keys = {K(0.0f, 0.0f, kKeySmooth), K(1.0f, 2.0f, kKeySmooth),
                                        K(3.0f, 2.0f)};
    const float c = 0.5f;
    const HermiteBasis h = HermiteBasis::At(c);
    // First segment: start slope from keys 0 and 1, end slope from 0 and 2.
    EXPECT_FLOAT_EQ(HermiteFloatKeys(c, keys, 1),
                    h.h01 * 2.0f + h.h10 * 2.0f + h.h11 * (2.0f / 3.0f));
    // Last segment: start slope from 0 and 2, end slope from 1 and 2 (flat).
    EXPECT_FLOAT_EQ(HermiteFloatKeys(c, keys, 2),
                    h.h00 * 2.0f + h.h10 * (2.0f / 3.0f) + h.h01 * 2.0f);
    // The ends are hit exactly whatever the tangents.
    for (int a : {1, 2})
    {
        EXPECT_EQ(HermiteFloatKeys(0.0f, keys, a), keys[a - 1].value);
        EXPECT_EQ(HermiteFloatKeys(1.0f, keys, a), keys[a].value);
    }
    // Vectors blend per component with the same rule.
    const std::vector<Vector3Key> vectors = {K(0.0f, Vector3(0, 0, 5), kKeySmooth),
                                             K(1.0f, Vector3(2, 0, 5), kKeySmooth),
                                             K(3.0f, Vector3(2, 0, 5))};
    fjtest::ExpectNear(HermiteVector3Keys(c, vectors, 1),
                       Vector3(HermiteFloatKeys(c, keys, 1), 0.0f, 5.0f));
}

TEST(KeyInterpolationTest, IntegerAndFlagSegmentsHoldTheEarlierKey)
{
    const std::vector<IntKey> ints = {K(0.0f, 4, kKeySmooth), K(1.0f, 8)};
    const std::vector<BoolKey> flags = {K(0.0f, false, kKeySmooth), K(1.0f, true)};
    for (float c : {0.0f, 0.5f, 0.99f})
    {
        EXPECT_EQ(HermiteIntKeys(c, ints, 1), 4);
        EXPECT_EQ(HermiteBoolKeys(c, flags, 1), false);
        int32_t value = 0;
        ASSERT_TRUE(EvaluateKeys(ints, c, value));
        EXPECT_EQ(value, 4);
    }
}

TEST(KeyInterpolationTest, AnIndexOutsideTheKeysGivesTheNearestKey)
{
    const std::vector<FloatKey> keys = {K(0.0f, 1.0f), K(1.0f, 5.0f)};
    EXPECT_EQ(HermiteFloatKeys(0.5f, keys, 0), 1.0f);
    EXPECT_EQ(HermiteFloatKeys(0.5f, keys, 7), 5.0f);
    EXPECT_EQ(HermiteFloatKeys(0.5f, {}, 1), 0.0f);
    EXPECT_EQ(HermiteIntKeys(0.5f, {}, 1), 0);
}

struct EvaluateCase
{
    const char* what;
    float time;
    bool found;
    float expected;
};

TEST(KeyInterpolationTest, TracksEvaluateByTheirSegments)
{
    const std::vector<FloatKey> keys = {
        K(1.0f, 10.0f, kKeyLinear),             // 1..2 linear
        K(2.0f, 20.0f, kKeyStep),               // 2..3 step
        K(3.0f, 30.0f, 7),                      // 3..4 unknown mode: skipped
        K(4.0f, 40.0f, kKeySmooth, 0.0f, 0.0f), // 4..5 smooth, flat ends
        K(5.0f, 50.0f),
    };
    const EvaluateCase cases[] = {
        {"before the first key", 0.5f, false, -1.0f},
        {"on the first key", 1.0f, true, 10.0f},
        {"linear", 1.25f, true, 12.5f},
        {"on a key ends the segment before it", 2.0f, true, 20.0f},
        {"step holds", 2.9f, true, 20.0f},
        {"unknown mode: next segment at its start", 3.5f, true, 40.0f},
        {"smooth", 4.5f, true, 45.0f},
        {"smooth eases", 4.25f, true, 40.0f + 10.0f * 0.15625f},
        {"at the last key", 5.0f, true, 50.0f},
        {"after the last key", 9.0f, true, 50.0f},
    };
    for (const EvaluateCase& c : cases)
    {
        float value = -1.0f;
        EXPECT_EQ(EvaluateKeys(keys, c.time, value), c.found) << c.what;
        EXPECT_FLOAT_EQ(value, c.expected) << c.what;
    }

    float value = -1.0f;
    EXPECT_FALSE(EvaluateKeys(std::vector<FloatKey>{}, 1.0f, value));
    EXPECT_EQ(value, -1.0f);
}

TEST(KeyInterpolationTest, DegenerateSegmentsGiveTheTracksLastValue)
{
    // Keys 1 and 2 share a time: the segment has no duration.
    const std::vector<FloatKey> keys = {K(0.0f, 0.0f), K(1.0f, 10.0f), K(1.0f, 20.0f),
                                        K(2.0f, 99.0f)};
    float value = 0.0f;
    ASSERT_TRUE(EvaluateKeys(keys, 0.5f, value));
    EXPECT_FLOAT_EQ(value, 5.0f);
    // 1.0 finds key 1 (time not below 1): segment 0..1, position 1.
    ASSERT_TRUE(EvaluateKeys(keys, 1.0f, value));
    EXPECT_FLOAT_EQ(value, 10.0f);

    const std::vector<FloatKey> flat = {K(0.0f, 1.0f), K(0.0f, 2.0f), K(0.0f, 3.0f), K(1.0f, 4.0f)};
    ASSERT_TRUE(EvaluateKeys(flat, 0.0f, value));
    EXPECT_FLOAT_EQ(value, 4.0f) << "a zero-length segment gives the track's last value";

    // A time that is not a number reads the first segment at its start.
    ASSERT_TRUE(EvaluateKeys(keys, std::numeric_limits<float>::quiet_NaN(), value));
    EXPECT_FLOAT_EQ(value, 0.0f);
}

} // namespace
