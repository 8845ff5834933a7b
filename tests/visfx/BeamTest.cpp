/*
 * Checks the geometry that beams and lightning bolts put into a batch. A test fills a record,
 * builds a rig from it, places the far end, `rig.other`, while the near end stays at the origin,
 * then calls Update and Draw. Update has to come after the placement, as the points and corners
 * are worked out from where the ends are at that time. Draw returns the number of quads, and their
 * corners, texture coordinates and colours are then read back from the batch. Bolts take their
 * shape from the shared effect generator, so the tests that compare shapes seed it first.
 */
#include "visfx/Beam.h"

#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "visfx/EffectRng.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

TEST(BeamTest, TheDefaultBeamIsOneCameraFacingQuad)
{
    RenderRig rig(Textured(FxRender("BEAM")));
    rig.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 1u);
    // Seen from -Y: 0.1 wide across Z. Corners B1, A1, A0, B0.
    const QuadCorners q = CornersOf(rig.batch, 0);
    // The quad starts at the far end: corners 0 and 1 are at x = 10, corners 2 and 3 at the
    // origin. A width of 0.1 puts them 0.05 to either side.
    ExpectNear(q.p[0], Vector3(10, 0, -0.05f));
    ExpectNear(q.p[1], Vector3(10, 0, 0.05f));
    ExpectNear(q.p[2], Vector3(0, 0, 0.05f));
    ExpectNear(q.p[3], Vector3(0, 0, -0.05f));
    // The texture's u is 0 at the far end and 1 at the near end, so it runs against the beam's
    // direction.
    EXPECT_EQ(rig.batch.Vertex(0, 0).uv, Vector2(0, 1));
    EXPECT_EQ(rig.batch.Vertex(0, 2).uv, Vector2(1, 0));

    // The width follows the effect parameter through its curve.
    FxRender wide = Textured(FxRender("BEAM"));
    wide.beam.widthByParameter = FxFloatCurve::Line(0.0f, 4.0f);
    RenderRig scaled(wide);
    scaled.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    // The last argument is the effect parameter. At 0.5 the line from 0 to 4 gives 2, and 2 times
    // the width of 0.1 is the 0.2 expected below.
    scaled.Update(0.1f, nullptr, 0.5f);
    ASSERT_EQ(scaled.Draw(), 1u);
    const QuadCorners w = CornersOf(scaled.batch, 0);
    EXPECT_NEAR(w.p[1].z - w.p[0].z, 0.2f, 1e-5f);
}

TEST(BeamTest, SegmentCounts)
{
    FxRender record = Textured(FxRender("BEAM"));
    record.beam.segmentsByLength = true;
    record.beam.segmentLength = 1.0f;
    const struct
    {
        float length;
        // Length divided by segment length, rounded up and held to 1 to 100: 10.5 gives 11, 500
        // stops at 100, and both 0 and 0.99 give 1.
        int32_t segments;
    } cases[] = {{10.5f, 11}, {500.0f, 100}, {0.0f, 1}, {0.99f, 1}};
    for (const auto& c : cases)
    {
        RenderRig rig(record);
        rig.other->SetPlacement(MatrixTranslation(c.length, 0, 0), Vector3());
        rig.Update(0.1f);
        EXPECT_EQ(rig.As<Beam>()->GetSegmentCount(Vector3(c.length, 0, 0)), c.segments);
        EXPECT_EQ(rig.Draw(), static_cast<size_t>(c.segments)) << c.length;
    }
    // A segment length of zero neither divides nor converts out of range.
    record.beam.segmentLength = 0.0f;
    RenderRig zero(record);
    zero.Update(0.1f);
    // A real length over zero ends at the upper limit of 100, and no length over zero at the lower
    // limit of 1.
    EXPECT_EQ(zero.As<Beam>()->GetSegmentCount(Vector3(3, 0, 0)), 100);
    EXPECT_EQ(zero.As<Beam>()->GetSegmentCount(Vector3()), 1);
    // A fixed count below 1 draws nothing.
    FxRender none = Textured(FxRender("BEAM"));
    // Unlike a count worked out from the length, a fixed count is not raised to 1.
    none.beam.segments = 0;
    RenderRig empty(none);
    empty.Update(0.1f);
    EXPECT_EQ(empty.Draw(), 0u);
}

TEST(BeamTest, CoincidingEndsDrawNothingVisible)
{
    FxRender record = Textured(FxRender("BEAM"));
    record.beam.segments = 3;
    RenderRig rig(record);
    // The far end is not placed here, so both ends lie at the origin. The three quads are still
    // emitted, but without any area, and no corner may turn into a NaN for want of a direction.
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 3u);
    for (size_t quad = 0; quad < 3; ++quad)
    {
        const QuadCorners q = CornersOf(rig.batch, quad);
        for (int i = 1; i < 4; ++i)
        {
            ExpectNear(q.p[i], q.p[0]);
        }
    }
}

TEST(BeamTest, ColourAndAlphaAlongTheBeam)
{
    FxRender record = Textured(FxRender("BEAM"));
    // Two segments give three places along the beam, 0, 0.5 and 1, where the alpha is 1, 0.5 and
    // 0. Half of 255 is 127.5, which is cut to 127.
    record.beam.segments = 2;
    record.beam.alphaAlong = FxFloatCurve::Line(1.0f, 0.0f);
    RenderRig rig(record);
    rig.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 2u);
    // Alpha in the top byte: 0.5 at the middle, 0 at the target.
    EXPECT_EQ(rig.batch.Vertex(0, 0).color >> 24, 127u);
    EXPECT_EQ(rig.batch.Vertex(0, 2).color >> 24, 255u);
    EXPECT_EQ(rig.batch.Vertex(1, 0).color >> 24, 0u);
}

std::vector<Vector3> BoltPoints(int32_t points, uint32_t seed, int updates = 1)
{
    // Seeding comes before the rig is made, so that whatever building and updating it draws starts
    // from the same place in the sequence.
    SeedEffectRng(seed);
    FxRender record = Textured(FxRender("LIGH"));
    record.lightning.points = points;
    RenderRig rig(record);
    rig.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    for (int i = 0; i < updates; ++i)
    {
        // A step of 0.04 s is longer than the 1/30 s between rebuilds, so a single update is
        // enough to give the bolt its points.
        rig.Update(0.04f);
    }
    std::vector<Vector3> out;
    auto* bolt = rig.As<Lightning>();
    for (int32_t i = 0; i < bolt->GetPointCount(); ++i)
    {
        out.push_back(bolt->GetPoint(i));
    }
    return out;
}

TEST(LightningTest, BoltsAreBuiltByHalvingDisplacement)
{
    // Two points leave no midpoint to displace, so the bolt is exactly its two ends.
    const std::vector<Vector3> two = BoltPoints(2, kEffectRngSeed);
    ASSERT_EQ(two.size(), 2u);
    ExpectNear(two[0], Vector3(0, 0, 0));
    ExpectNear(two[1], Vector3(10, 0, 0));

    for (uint32_t seed : {kEffectRngSeed, 1u, 77u})
    {
        const std::vector<Vector3> three = BoltPoints(3, seed);
        // The middle of the three points starts at (5, 0, 0), halfway between the ends, and is
        // moved by at most 0.25 on each axis.
        const Vector3 offset = three[1] - Vector3(5, 0, 0);
        EXPECT_LE(std::fabs(offset.x), 0.25f);
        EXPECT_LE(std::fabs(offset.y), 0.25f);
        EXPECT_LE(std::fabs(offset.z), 0.25f);

        const std::vector<Vector3> bolt = BoltPoints(20, seed);
        ASSERT_EQ(bolt.size(), 20u);
        auto within = [](const Vector3& p, const Vector3& a, const Vector3& b, float range)
        {
            const Vector3 d = p - (a + b) * 0.5f;
            return std::fabs(d.x) <= range && std::fabs(d.y) <= range && std::fabs(d.z) <= range;
        };
        // With points 0 to 19 the first midpoint is (0 + 19) / 2 = 9, and its halves have theirs
        // at 4 and 14. The range halves with each level, from 0.25 to 0.125, and is measured from
        // the ends already displaced.
        EXPECT_TRUE(within(bolt[9], bolt[0], bolt[19], 0.25f));
        EXPECT_TRUE(within(bolt[4], bolt[0], bolt[9], 0.125f));
        EXPECT_TRUE(within(bolt[14], bolt[9], bolt[19], 0.125f));
    }
    // The same seed draws the same bolt; another seed another.
    EXPECT_EQ(BoltPoints(20, kEffectRngSeed), BoltPoints(20, kEffectRngSeed));
    EXPECT_NE(BoltPoints(20, kEffectRngSeed), BoltPoints(20, 5));
}

TEST(LightningTest, RebuildsThirtyTimesASecondAndDrawsAStrip)
{
    FxRender record = Textured(FxRender("LIGH"));
    record.lightning.points = 8;
    RenderRig rig(record);
    auto* bolt = rig.As<Lightning>();
    rig.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    rig.Update(0.02f); // not yet a rebuild: every point at the origin
    ExpectNear(bolt->GetPoint(7), Vector3());
    // Together the two steps make 0.04 s, past the 1/30 s a rebuild waits for.
    rig.Update(0.02f);
    ExpectNear(bolt->GetPoint(7), Vector3(10, 0, 0));
    // Between rebuilds the points stay, also when the ends move.
    rig.other->SetPlacement(MatrixTranslation(20, 0, 0), Vector3());
    rig.Update(0.01f);
    ExpectNear(bolt->GetPoint(7), Vector3(10, 0, 0));
    // 0.01 and 0.03 s again add up to more than 1/30 s, so the bolt now picks up the moved end.
    rig.Update(0.03f);
    ExpectNear(bolt->GetPoint(7), Vector3(20, 0, 0));
    EXPECT_EQ(rig.Draw(), 7u);
    // Each quad joins two successive points: A_k, B_k, B_(k-1), A_(k-1).
    for (size_t quad = 0; quad < 7; ++quad)
    {
        const QuadCorners q = CornersOf(rig.batch, quad);
        // The middle of a quad's edge lies on the bolt itself whatever the width, so this checks
        // the joints without depending on the camera.
        ExpectNear((q.p[0] + q.p[1]) * 0.5f, bolt->GetPoint(static_cast<int32_t>(quad) + 1));
        ExpectNear((q.p[2] + q.p[3]) * 0.5f, bolt->GetPoint(static_cast<int32_t>(quad)));
    }

    // A file's count above 64 draws a 64-point bolt.
    record.lightning.points = 1000;
    RenderRig big(record);
    big.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    big.Update(0.04f);
    // 64 points make 63 quads. The last of them still has to reach the far end, so the bolt is
    // made coarser rather than cut short.
    EXPECT_EQ(big.Draw(), 63u);
    ExpectNear(big.As<Lightning>()->GetPoint(63), Vector3(10, 0, 0));
}

} // namespace
} // namespace fxtest
