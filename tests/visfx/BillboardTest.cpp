#include "visfx/Billboard.h"

#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "visfx/EffectRng.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

TEST(BillboardTest, TheDefaultBillboardFacesTheCameraScaledByItsNode)
{
    RenderRig rig(Textured(FxRender("BILL")));
    // X axis twice, Y axis three times as long, at (1, 2, 3).
    rig.root->SetPlacement(Matrix44Multiply(MatrixScaling(2, 3, 1), MatrixTranslation(1, 2, 3)),
                           Vector3());
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 1u);
    // H = camera right x |Y|, V = -camera up x |X|.
    const Vector3 p(1, 2, 3);
    const Vector3 h(3, 0, 0);
    const Vector3 v(0, 0, -2);
    const QuadCorners q = CornersOf(rig.batch, 0);
    ExpectNear(q.p[0], p + v - h);
    ExpectNear(q.p[1], p + v + h);
    ExpectNear(q.p[2], p - v + h);
    ExpectNear(q.p[3], p - v - h);
    EXPECT_EQ(rig.batch.Vertex(0, 0).uv, Vector2(0, 1));
    EXPECT_EQ(rig.batch.Vertex(0, 1).uv, Vector2(1, 1));
    EXPECT_EQ(rig.batch.Vertex(0, 2).uv, Vector2(1, 0));
    EXPECT_EQ(rig.batch.Vertex(0, 3).uv, Vector2(0, 0));
}

TEST(BillboardTest, OrientationsSizeAndOffset)
{
    const Vector3 p(0, 0, 0);
    const struct
    {
        int32_t orientation;
        Vector3 corner0; // P + V - H + O with size 2, aspect 0.5, offset 1
        Vector3 corner1;
    } cases[] = {
        // 4: H = X, V = Y, F = Z.
        {4, Vector3(-1, 2, 1), Vector3(1, 2, 1)},
        // 5: H = Y, V = Z, F = X.
        {5, Vector3(1, -1, 2), Vector3(1, 1, 2)},
        // 6: H = X, V = Z, F = Y.
        {6, Vector3(-1, 1, 2), Vector3(1, 1, 2)},
        // Outside the table: no extent, only the offset axis is zero too.
        {11, Vector3(0, 0, 0), Vector3(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        FxRender record = Textured(FxRender("BILL"));
        record.billboard.orientation = c.orientation;
        record.billboard.sizeOverLife = FxFloatCurve::Constant(2.0f);
        record.billboard.aspectOverLife = FxFloatCurve::Constant(0.5f);
        record.billboard.offset = 1.0f;
        RenderRig rig(record);
        rig.Update(0.1f);
        ASSERT_EQ(rig.Draw(), 1u);
        const QuadCorners q = CornersOf(rig.batch, 0);
        ExpectNear(q.p[0], p + c.corner0);
        ExpectNear(q.p[1], p + c.corner1);
    }

    // 7 stands on its position: the first two corners at P +- H, the others
    // 2 x size further up the camera's up axis.
    FxRender standing = Textured(FxRender("BILL"));
    standing.billboard.orientation = 7;
    standing.billboard.sizeOverLife = FxFloatCurve::Constant(1.5f);
    RenderRig rig(standing);
    rig.root->SetPlacement(MatrixTranslation(4, 0, 0), Vector3());
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 1u);
    const QuadCorners q = CornersOf(rig.batch, 0);
    ExpectNear(q.p[0], Vector3(2.5f, 0, 0));
    ExpectNear(q.p[1], Vector3(5.5f, 0, 0));
    ExpectNear(q.p[2], Vector3(5.5f, 0, 3));
    ExpectNear(q.p[3], Vector3(2.5f, 0, 3));
}

TEST(BillboardTest, FadeByAngleFollowsHowTheNodesYAxisIsSeen)
{
    FxRender record = Textured(FxRender("BILL"));
    record.billboard.fadeByAngle = true;
    record.billboard.alphaByAngle = FxFloatCurve::Line(1.0f, 0.0f);
    const struct
    {
        Matrix node;
        uint32_t alphaByte;
    } cases[] = {
        {Matrix::Identity, 255},         // Y along the view axis: seen fully
        {MatrixRotationZ(kPi), 0},       // Y back at the camera: gone
        {MatrixRotationZ(kPi / 2), 127}, // side on: half
    };
    for (const auto& c : cases)
    {
        RenderRig rig(record);
        rig.root->SetPlacement(c.node, Vector3());
        rig.Update(0.1f);
        ASSERT_EQ(rig.Draw(), 1u);
        EXPECT_NEAR(static_cast<int>(rig.batch.Vertex(0, 0).color >> 24),
                    static_cast<int>(c.alphaByte), 1);
    }
    // With the default curves fading by angle changes nothing.
    FxRender plain = Textured(FxRender("BILL"));
    plain.billboard.fadeByAngle = true;
    RenderRig rig(plain);
    rig.root->SetPlacement(MatrixRotationZ(kPi), Vector3());
    rig.Update(0.1f);
    ASSERT_EQ(rig.Draw(), 1u);
    EXPECT_EQ(rig.batch.Vertex(0, 0).color >> 24, 255u);
    // A billboard whose own alpha is 0 draws nothing.
    FxRender clear = Textured(FxRender("BILL"));
    clear.common.alpha = FxFloatCurve::Constant(0.0f);
    RenderRig invisible(clear);
    invisible.Update(0.1f);
    EXPECT_EQ(invisible.Draw(), 0u);
}

TEST(RingTest, TheDefaultRingGrowsOverItsLife)
{
    FxRender record = Textured(FxRender("RING"));
    record.common.lifetimeMin = record.common.lifetimeMax = 2.0f;
    RenderRig rig(record);
    auto* ring = rig.As<Ring>();
    rig.Update(1.0f); // half its life: radius 1.5
    EXPECT_NEAR(ring->GetInnerRadius(), 1.3f, 0.02f);
    EXPECT_NEAR(ring->GetOuterRadius(), 1.7f, 0.02f);
    ASSERT_EQ(rig.Draw(), 32u);
    const QuadCorners q = CornersOf(rig.batch, 0);
    // inner(0), inner(1), outer(1), outer(0) around +Z.
    ExpectNear(q.p[0], Vector3(ring->GetInnerRadius(), 0, 0));
    ExpectNear(q.p[3], Vector3(ring->GetOuterRadius(), 0, 0));
    const float a = kTwoPi / 32.0f;
    ExpectNear(q.p[1], Vector3(std::cos(a), std::sin(a), 0) * ring->GetInnerRadius());
    // 32 repeats over 32 segments: the whole frame on every segment.
    EXPECT_EQ(rig.batch.Vertex(5, 0).uv, Vector2(0, 1));
    EXPECT_EQ(rig.batch.Vertex(5, 1).uv, Vector2(1, 1));
    EXPECT_EQ(rig.batch.Vertex(5, 2).uv, Vector2(1, 0));
    EXPECT_EQ(rig.batch.Vertex(5, 3).uv, Vector2(0, 0));
}

TEST(RingTest, ThicknessHeightRepeatsAndEmptyRings)
{
    FxRender record = Textured(FxRender("RING"));
    record.ring.radius = FxFloatCurve::Constant(1.0f);
    record.ring.thickness = FxFloatCurve::Constant(2.0f);
    record.ring.height = FxFloatCurve::Constant(0.5f);
    record.ring.segments = 8;
    record.ring.textureRepeats = 3;
    RenderRig rig(record);
    rig.Update(0.1f);
    EXPECT_FLOAT_EQ(rig.As<Ring>()->GetInnerRadius(), 0.0f); // a disc
    ASSERT_EQ(rig.Draw(), 8u);
    EXPECT_FLOAT_EQ(CornersOf(rig.batch, 0).p[3].z, 0.5f); // the outer edge raised
    // 3 repeats over 8 segments: u runs 0, 0.375, 0.75, then 0.125 ...; a
    // segment crossing the repeat boundary is cut at u = 1.
    EXPECT_FLOAT_EQ(rig.batch.Vertex(2, 0).uv.x, 0.75f);
    EXPECT_FLOAT_EQ(rig.batch.Vertex(2, 1).uv.x, 1.0f);
    EXPECT_FLOAT_EQ(rig.batch.Vertex(3, 0).uv.x, 0.125f);

    record.ring.segments = 0;
    RenderRig none(record);
    none.Update(0.1f);
    EXPECT_EQ(none.Draw(), 0u);
}

TEST(SunBeamsTest, WedgesSpinAndStayInOneTurn)
{
    FxRender record = Textured(FxRender("SUNB"));
    record.sunBeams.spinSpeed = 1.0f;
    record.sunBeams.beamCount = 4;
    record.sunBeams.beamWidth = 0.5f;
    RenderRig rig(record);
    auto* beams = rig.As<SunBeams>();
    for (int i = 0; i < 7; ++i)
    {
        rig.Update(1.0f);
        EXPECT_GE(beams->GetSpinAngle(), 0.0f);
        EXPECT_LT(beams->GetSpinAngle(), kTwoPi);
    }
    EXPECT_NEAR(beams->GetSpinAngle(), 7.0f - kTwoPi, 1e-4f);
    // A fast spin over a long frame is one fmod, and stays in the turn.
    FxRender fast = record;
    fast.sunBeams.spinSpeed = -1e6f;
    fast.common.looping = true;
    RenderRig spinner(fast);
    spinner.Update(1e3f);
    EXPECT_GE(spinner.As<SunBeams>()->GetSpinAngle(), 0.0f);
    EXPECT_LT(spinner.As<SunBeams>()->GetSpinAngle(), kTwoPi);

    // Each wedge is a triangle from the centre.
    ASSERT_EQ(rig.Draw(), 4u);
    const QuadCorners q = CornersOf(rig.batch, 0);
    ExpectNear(q.p[2], Vector3());
    ExpectNear(q.p[3], Vector3());
    EXPECT_NEAR(Length3(q.p[0]), std::sqrt(2.0f), 1e-4f); // |V (c - s) - H (c + s)| for unit axes
}

TEST(SunBeamsTest, WedgesAreDrawnOnceFromTheGenerator)
{
    FxRender record = Textured(FxRender("SUNB"));
    record.sunBeams.beamCount = 6;
    record.sunBeams.angleVariance = 0.4f;
    record.sunBeams.beamWidthVariance = 0.2f;
    record.sunBeams.lengthVariance = 50.0f;
    record.sunBeams.spinSpeedVariance = 2.0f;
    SeedEffectRng();
    RenderRig a(record);
    SeedEffectRng();
    RenderRig b(record);
    const auto& wedges = a.As<SunBeams>()->GetWedges();
    ASSERT_EQ(wedges.size(), 6u);
    for (size_t i = 0; i < wedges.size(); ++i)
    {
        EXPECT_LE(std::fabs(wedges[i].angleOffset), 0.2f);
        EXPECT_NEAR(wedges[i].width, 0.1f, 0.1f + 1e-6f);
        EXPECT_NEAR(wedges[i].lengthFactor, 1.0f, 0.25f + 1e-6f);
        EXPECT_EQ(wedges[i].angleOffset, b.As<SunBeams>()->GetWedges()[i].angleOffset);
    }
    EXPECT_LE(std::fabs(a.As<SunBeams>()->GetSpinSpeed()), 1.0f);
    record.sunBeams.beamCount = 0;
    RenderRig none(record);
    none.Update(0.1f);
    EXPECT_EQ(none.Draw(), 0u);
}

} // namespace
} // namespace fxtest
