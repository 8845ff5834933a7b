/*
 * Checks render templates and their instances at the edges: curve lookups outside the baked range,
 * frames picked from a texture grid, versioned reading of the common fields, and the delay, ageing
 * and end of an instance. The frame tests build a billboard through GridTemplate and compare
 * texture corners. The instance tests read a template first, create objects from it and step them
 * by hand, so the expected times follow from the step lengths passed in.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "visfx/Billboard.h"
#include "visfx/EffectRng.h"
#include "visfx/SampledCurve.h"

namespace fxtest
{
namespace
{

// A baked curve is a table read at the nearest entry, without blending. With 100 samples over 0 to
// 1, a lookup at 0.5 lands at 0.5 x 99 = 49.5, which rounds up to entry 50 and gives about
// 0.50505. Truncation would give 49/99 and interpolation 0.5; the tolerance of 1e-5 tells them
// apart.
TEST(SampledCurveTest, LookupsClampToTheEndsAndNeverLeaveTheTable)
{
    SampledFloatCurve curve;
    curve.Bake(MakeFloatCurve(0.0f, 1.0f), 100);
    ASSERT_EQ(curve.GetSamples().size(), 100u);
    EXPECT_FLOAT_EQ(curve.Sample(-5.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Sample(0.0f), 0.0f);
    EXPECT_NEAR(curve.Sample(0.5f), 50.0f / 99.0f, 1e-5f); // index 50 of 0..99
    EXPECT_FLOAT_EQ(curve.Sample(1.0f), 1.0f);
    // Scaled to an index, 1e30 is far outside the range of an int, where the conversion is
    // undefined, so the clamp has to come before it.
    EXPECT_FLOAT_EQ(curve.Sample(1e30f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Sample(-1e30f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Sample(std::numeric_limits<float>::infinity()), 1.0f);
    // Ordered comparisons with NaN are false, so a plain pair of range checks would let it
    // through; it has to end at the first sample.
    EXPECT_FLOAT_EQ(curve.Sample(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(SampledCurveTest, CurvesWithoutARangeSampleTheirOneValue)
{
    // Keys at one time: no range to divide by. One sample: no step.
    FloatCurve sameTime;
    sameTime.AddKey(2.0f, 7.0f);
    FloatCurve twoAtOneTime;
    twoAtOneTime.AddKey(2.0f, 3.0f);
    SampledFloatCurve a;
    a.Bake(sameTime, 100);
    for (float x : {-1.0f, 2.0f, 2.0f + 1e-6f, 100.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        EXPECT_FLOAT_EQ(a.Sample(x), 7.0f) << x;
    }
    // Baking again replaces the old table: 100 samples become 1, not 101.
    a.Bake(twoAtOneTime, 1);
    EXPECT_EQ(a.GetSamples().size(), 1u);
    EXPECT_FLOAT_EQ(a.Sample(2.0f), 3.0f);
    a.Bake(MakeFloatCurve(4.0f, 9.0f), 1);
    EXPECT_FLOAT_EQ(a.Sample(0.5f), 4.0f);

    SampledVector3Curve empty;
    EXPECT_EQ(empty.Sample(0.5f), Vector3::Zero);
}

// A billboard template with a frame grid, no texture.
std::unique_ptr<RenderObjectBaseTemplate> GridTemplate(int32_t mode, int32_t columns, int32_t rows,
                                                       int32_t uvOrientation = 0)
{
    FxRender record("BILL");
    record.common.frameMode = mode;
    record.common.frameColumns = columns;
    record.common.frameRows = rows;
    record.common.uvOrientation = uvOrientation;
    return ReadRender(record, formats::kLatestEffectVersion);
}

// The low bit of a corner's index picks left or right, the next bit the v side. Corners 0 and 1
// carry the smaller v in a grid frame but v = 1 in the whole texture, so the expected values below
// run in opposite vertical order.
void ExpectCorners(const FrameUVs& uvs, Vector2 c0, Vector2 c1, Vector2 c2, Vector2 c3)
{
    const Vector2 expected[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(uvs.corner[i].x, expected[i].x, 1e-6f) << "corner " << i;
        EXPECT_NEAR(uvs.corner[i].y, expected[i].y, 1e-6f) << "corner " << i;
    }
}

TEST(FrameSelectionTest, FramesOverLifeCrossFadeToTheNextFrame)
{
    // Frames are counted along the rows: in this 4 x 2 grid frame 3 is column 3 of row 0 and frame
    // 4 is column 0 of row 1. The cross-fade scales life by the last index, 7, and the plain
    // lookup by the frame count, 8, so at the end of life the plain lookup must hold 8 x 1.0 = 8
    // back to 7.
    auto t = GridTemplate(1, 4, 2);
    FrameUVs sets[2];
    ASSERT_EQ(t->GetBlendedFrameUVs(0.0f, 0.0f, 0.5f, 0, sets), 2);
    // last = 7: frame trunc(3.5) = 3 and frame 4, weights about a half each.
    ExpectCorners(sets[0], {0.75f, 0.0f}, {1.0f, 0.0f}, {0.75f, 0.5f}, {1.0f, 0.5f});
    ExpectCorners(sets[1], {0.0f, 0.5f}, {0.25f, 0.5f}, {0.0f, 1.0f}, {0.25f, 1.0f});
    EXPECT_NEAR(sets[0].weight, 0.5f, 1e-4f);
    EXPECT_NEAR(sets[1].weight, 0.5f, 1e-4f);
    // Without cross-fade the same moment shows frame trunc(8 x 0.5) = 4.
    ExpectCorners(t->GetFrameUVs(0.0f, 0.0f, 0.5f, 0), {0.0f, 0.5f}, {0.25f, 0.5f}, {0.0f, 1.0f},
                  {0.25f, 1.0f});
    // The end of life holds the last frame.
    ExpectCorners(t->GetFrameUVs(0.0f, 0.0f, 1.0f, 0), {0.75f, 0.5f}, {1.0f, 0.5f}, {0.75f, 1.0f},
                  {1.0f, 1.0f});
}

TEST(FrameSelectionTest, RandomFramesAndHalfTexels)
{
    // 35 leaves a remainder of 3 when divided by 16, which is column 3 of row 0.
    auto t = GridTemplate(2, 4, 4);
    // 16 frames, seed 35: frame 3, the whole life long.
    for (float life : {0.0f, 0.5f, 1.0f})
    {
        ExpectCorners(t->GetFrameUVs(0.0f, 0.0f, life, 35), {0.75f, 0.0f}, {1.0f, 0.0f},
                      {0.75f, 0.25f}, {1.0f, 0.25f});
    }
    // Half texels pull every edge inwards.
    ExpectCorners(t->GetFrameUVs(0.01f, 0.02f, 0.0f, 0), {0.01f, 0.02f}, {0.24f, 0.02f},
                  {0.01f, 0.23f}, {0.24f, 0.23f});
    // Mode 0 ignores the 4 x 4 grid, so the half texels come off the edges of the whole texture.
    auto whole = GridTemplate(0, 4, 4);
    ExpectCorners(whole->GetFrameUVs(0.01f, 0.02f, 0.3f, 5), {0.01f, 0.98f}, {0.99f, 0.98f},
                  {0.01f, 0.02f}, {0.99f, 0.02f});
}

TEST(FrameSelectionTest, GridsWithoutColumnsOrRowsShowTheWholeTexture)
{
    for (int32_t mode : {1, 2})
    {
        for (auto [columns, rows] : {std::pair{0, 4}, {4, 0}, {-3, 2}, {2, -1}})
        {
            auto t = GridTemplate(mode, columns, rows);
            FrameUVs sets[2];
            EXPECT_EQ(t->GetBlendedFrameUVs(0.0f, 0.0f, 0.5f, 35, sets), 1);
            ExpectCorners(sets[0], {0, 1}, {1, 1}, {0, 0}, {1, 0});
            ExpectCorners(t->GetFrameUVs(0.0f, 0.0f, 0.5f, 35), {0, 1}, {1, 1}, {0, 0}, {1, 0});
        }
    }
    // A grid whose frame count overflows 32 bits and a life fraction that is
    // not a number still pick a frame inside the grid.
    auto huge = GridTemplate(1, 1 << 20, 1 << 20);
    FrameUVs sets[2];
    EXPECT_EQ(
        huge->GetBlendedFrameUVs(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0, sets), 2);
    // Column 1 of this grid would begin at about 9.5e-7, which the float comparison still tells
    // from 0, so the frame must lie in column 0.
    EXPECT_FLOAT_EQ(sets[0].corner[0].x, 0.0f);
}

TEST(FrameSelectionTest, UVOrientationsPermuteTheCorners)
{
    const struct
    {
        int32_t orientation;
        // order[i] is the corner of the unturned texture that ends up at corner i. Orientation 1
        // swaps left and right, 2 swaps the v sides, 4 does both, and 3 and 5 are quarter turns
        // that undo each other. The values 7 and -1 leave the corners as they are.
        int order[4];
    } cases[] = {{0, {0, 1, 2, 3}}, {1, {1, 0, 3, 2}}, {2, {2, 3, 0, 1}}, {3, {1, 3, 0, 2}},
                 {4, {3, 2, 1, 0}}, {5, {2, 0, 3, 1}}, {7, {0, 1, 2, 3}}, {-1, {0, 1, 2, 3}}};
    const Vector2 whole[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const auto& c : cases)
    {
        auto t = GridTemplate(0, 1, 1, c.orientation);
        const FrameUVs uvs = t->GetFrameUVs(0.0f, 0.0f, 0.0f, 0);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(uvs.corner[i], whole[c.order[i]]) << c.orientation << " corner " << i;
        }
    }
}

TEST(RenderObjectTemplateTest, CommonFieldsAndTheirVersionGates)
{
    FxRender record("BILL");
    record.common.lifetimeMin = 2.0f;
    record.common.lifetimeMax = 2.0f;
    record.common.value = formats::FxFloatCurve::Constant(5.0f);
    record.common.looping = true;
    record.common.overLifetime = true;
    record.common.blendType = 2;
    record.common.startDelay = 0.25f;
    auto v1025 = ReadRender(record, 1025);
    auto v1026 = ReadRender(record, 1026);
    ASSERT_TRUE(v1025 && v1026);
    // Before 1026 there is no value curve: 1 at every time.
    EXPECT_FLOAT_EQ(v1025->GetValueCurve().Sample(0.3f), 1.0f);
    EXPECT_FLOAT_EQ(v1026->GetValueCurve().Sample(0.3f), 5.0f);
    // Looping clears over-lifetime.
    EXPECT_TRUE(v1026->IsLooping());
    EXPECT_FALSE(v1026->IsOverLifetime());
    EXPECT_EQ(v1026->GetBlendType(), 2);
    EXPECT_FLOAT_EQ(v1026->GetStartDelay(), 0.25f);
    // A 1025 record read as 1026 runs out of bytes inside the missing curve.
    formats::BigEndianWriter out;
    formats::WriteFxRender(out, record, 1025);
    MemoryStream stream(out.Bytes().data(), static_cast<int32_t>(out.Size()));
    BinaryReaderEndianSwapped reader(stream);
    EffectReadContext context;
    context.version = 1026;
    EXPECT_EQ(CreateRenderObjectTemplate(reader, context), nullptr);
    EXPECT_FALSE(context.error.empty());
}

TEST(RenderObjectTemplateTest, LifetimesLieBetweenTheBounds)
{
    SeedEffectRng();
    FxRender fixed("BILL");
    fixed.common.lifetimeMin = fixed.common.lifetimeMax = 2.0f;
    FxRender ranged("BILL");
    ranged.common.lifetimeMin = 2.0f;
    ranged.common.lifetimeMax = 3.0f;
    auto a = ReadRender(fixed, 1028);
    auto b = ReadRender(ranged, 1028);
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<RenderObjectBase> x(a->CreateInstance());
        std::unique_ptr<RenderObjectBase> y(b->CreateInstance());
        EXPECT_FLOAT_EQ(x->GetLifetime(), 2.0f);
        EXPECT_GE(y->GetLifetime(), 2.0f);
        EXPECT_LE(y->GetLifetime(), 3.0f);
        // A seed that is not negative keeps its remainder by a frame count from being negative, as
        // with seed 35 and 16 frames above.
        EXPECT_GE(x->GetSeed(), 0);
        EXPECT_LE(x->GetSeed(), 32767);
    }
}

TEST(RenderObjectInstanceTest, StartDelayHoldsTheFirstUpdateBack)
{
    FxRender record("BILL");
    record.common.startDelay = 0.5f;
    record.common.lifetimeMin = record.common.lifetimeMax = 10.0f;
    auto t = ReadRender(record, 1028);
    std::unique_ptr<RenderObjectBase> object(t->CreateInstance());
    object->UpdateIfDue(0.2f, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_NEAR(object->GetDelay(), 0.3f, 1e-6f);
    EXPECT_FALSE(object->IsStarted());
    object->UpdateIfDue(0.2f, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_NEAR(object->GetDelay(), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(object->GetElapsed(), 0.0f);
    object->UpdateIfDue(0.2f, nullptr, nullptr, 0.0f, nullptr);
    // The delay went 0.5, 0.3, 0.1 and stops at 0 instead of reaching -0.1. The call that uses it
    // up is also the one that runs the first update.
    EXPECT_FLOAT_EQ(object->GetDelay(), 0.0f);
    EXPECT_TRUE(object->IsStarted());
    EXPECT_FLOAT_EQ(object->GetElapsed(), 0.2f); // the full dt, not the 0.1 left over
}

// The three objects differ in what divides their 2.5 s: the 4 s lifetime gives 0.625, while the 1
// s cycle leaves 0.5 in its third round, looping or not. The expected alpha comes from a table of
// 100 samples: 0.625 x 99 = 61.875 rounds to entry 62, and 62/99 is 0.6262626.
TEST(RenderObjectInstanceTest, LifeFractionFollowsTheLifetimeOrTheCycle)
{
    FxRender record("BILL");
    record.common.lifetimeMin = record.common.lifetimeMax = 4.0f;
    record.common.cycleDuration = 1.0f;
    auto overLife = ReadRender(record, 1028);
    // The record is changed in place between the reads, so the looping template also has
    // over-lifetime switched off.
    record.common.overLifetime = false;
    auto overCycle = ReadRender(record, 1028);
    record.common.looping = true;
    auto looping = ReadRender(record, 1028);

    std::unique_ptr<RenderObjectBase> a(overLife->CreateInstance());
    std::unique_ptr<RenderObjectBase> b(overCycle->CreateInstance());
    std::unique_ptr<RenderObjectBase> c(looping->CreateInstance());
    for (int i = 0; i < 5; ++i)
    {
        for (RenderObjectBase* o : {a.get(), b.get(), c.get()})
        {
            o->Update(0.5f, nullptr, nullptr, 0.0f, nullptr);
        }
    }
    // 2.5 s: half way and more through the lifetime; half way through a cycle.
    EXPECT_NEAR(a->GetLifeFraction(), 0.625f, 1e-6f);
    EXPECT_NEAR(b->GetLifeFraction(), 0.5f, 1e-6f);
    EXPECT_NEAR(c->GetLifeFraction(), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(c->GetElapsed(), 0.0f); // a looping object never ages
    EXPECT_FLOAT_EQ(b->GetCurrentDuration(), 1.0f);
    EXPECT_FLOAT_EQ(a->GetCurrentDuration(), 4.0f);
    // The default alpha fades linearly over the life fraction.
    EXPECT_NEAR(a->GetAlpha(), 1.0f - 0.6262626f, 0.02f);
    // Four more steps bring the age to 4.5 s of 4, and the fraction is held at 1 instead of
    // reaching 1.125.
    for (int i = 0; i < 4; ++i)
    {
        a->Update(0.5f, nullptr, nullptr, 0.0f, nullptr);
    }
    EXPECT_FLOAT_EQ(a->GetLifeFraction(), 1.0f);
    EXPECT_FALSE(a->IsAlive(nullptr));
    EXPECT_TRUE(c->IsAlive(nullptr));
    c->Stop();
    EXPECT_FALSE(c->IsAlive(nullptr));
}

} // namespace
} // namespace fxtest
