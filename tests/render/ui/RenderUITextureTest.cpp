/*
 * Draws single RenderUITexture elements and checks the vertices they add to the quad batch:
 * flipbook frames, texture orientations, masks and blending. TextureRig sets the UI time, empties
 * the batch, calls the element's Draw and returns the corners. Two further tests look at the
 * element itself, at its change flags and at the texture it picked. An empty result from the rig
 * means that the element chose not to draw.
 */
#include "render/ui/RenderUITexture.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "render/QuadBatch.h"
#include "render/RenderGlobals.h"
#include "resources/TextureResource.h"

namespace
{

using uitest::At;
using uitest::UIWorld;

const char* const kPath = "DATA:UI\\Textures\\Frame.png";

// Has the texture ready from the start, so an empty draw comes from the element's own checks and
// not from loading.
struct TextureRig
{
    UIWorld world;

    TextureRig() { world.resources.Ready(ResourceType::Texture, kPath); }

    static uint32_t Id() { return uitest::UIResources::IdOf(kPath); }

    // Draws the element once at UI time `time`; the quads it added, across
    // the layers, as (position, uv) per corner.
    std::vector<QuadBatchVertex> Draw(RenderUITexture& texture, float time = 0.0f)
    {
        // The update takes a step, not a time, so the current UI time is subtracted. Several draws
        // with one rig therefore land on the time asked for: 1.3 followed by 1.6 advances by 0.3.
        world.thread->UpdateUIElements(0.0f, time - world.thread->GetUITime());
        world.thread->PrepareFrame(world.events);
        QuadBatch& batch = *world.thread->GetQuadBatch();
        batch.Clear();
        batch.ClearDistort();
        RenderUIDrawContext context = world.thread->MakeDrawContext();
        texture.Draw(*world.modules, context);
        std::vector<QuadBatchVertex> out;
        // Opaque quads come first, then transparent ones. Distort quads are cleared but not
        // collected, so a texture with that blend mode would look like nothing drawn.
        for (QuadBatchVertexList* list : {&batch.GetOpaqueList(), &batch.GetTransparentList()})
        {
            const auto& vertices = list->GetVertices();
            out.insert(out.end(), vertices.begin(), vertices.end());
        }
        // Counted in quads, four vertices each, and overwritten by each Draw; read it before the
        // next one.
        opaque = batch.GetOpaqueList().GetVertices().size() / 4;
        return out;
    }

    size_t opaque = 0;
};

// A 200 x 100 white texture with the flipbook flag on and no mask, so only orientation, grid and
// period vary between the cases.
RenderUITexture Flipbook(int32_t orientation, int32_t columns, int32_t rows, float period,
                         const Matrix& place = At(100, 100))
{
    return RenderUITexture(TextureRig::Id(), place, 200, 100, Color(1.0f, 1.0f, 1.0f, 1.0f),
                           orientation, 0, true, columns, rows, period, 0, 0.0f);
}

void ExpectUV(const QuadBatchVertex& v, float u, float t, const char* what)
{
    EXPECT_NEAR(v.uv.x, u, 1e-5f) << what;
    EXPECT_NEAR(v.uv.y, t, 1e-5f) << what;
}

// The frame is the share of the period times the frame count, rounded down: 1.3 / 2 x 8 = 5.2, so
// frame 5. Divided by 4 columns this is row 1 with 1 left over, so u runs from 0.25 to 0.5 and v
// from 0.5 to 1.
TEST(RenderUITextureTest, AFlipbookShowsTheFrameOfTheUITimeInTheOrientationsOrder)
{
    TextureRig rig;
    // 4 x 2 frames over 2 s at 1.3 s: frame 5, row 1, column 1.
    struct Case
    {
        int32_t orientation;
        const char* order; // the coordinate (A..D) of P0..P3
    };
    // The last three orientations, 7, -1 and 1000, give the order of orientation 0, so an odd
    // value draws upright instead of failing.
    const Case cases[] = {{0, "ABDC"}, {1, "BACD"}, {2, "CDBA"}, {3, "DCAB"},  {4, "CABD"},
                          {5, "DCAB"}, {6, "BDCA"}, {7, "ABDC"}, {-1, "ABDC"}, {1000, "ABDC"}};
    // A and B are the upper corners of the frame, C and D the lower ones, left before right. The
    // vertices run round the quad, so the plain order is ABDC, not ABCD.
    const Vector2 corner[4] = {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.25f, 1.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases)
    {
        RenderUITexture texture = Flipbook(c.orientation, 4, 2, 2.0f);
        const auto quad = rig.Draw(texture, 1.3f);
        ASSERT_EQ(quad.size(), 4u) << c.orientation;
        for (int i = 0; i < 4; ++i)
        {
            const Vector2& expected = corner[c.order[i] - 'A'];
            ExpectUV(quad[static_cast<size_t>(i)], expected.x, expected.y, c.order);
        }
        // The corner stays at (100 + 200, 100 + 100) for each orientation: flipbooks turn the
        // coordinates and leave the positions alone.
        EXPECT_FLOAT_EQ(quad[2].position.x, 300.0f);
        EXPECT_FLOAT_EQ(quad[2].position.y, 200.0f);
    }
    // At 1.6 s: frame 6, row 1 but column 2 (u from 0.5, v from 0.5).
    RenderUITexture texture = Flipbook(0, 4, 2, 2.0f);
    // 1.6 / 2 x 8 = 6.4 gives frame 6, whose row and column differ. A mix-up of the two would go
    // unnoticed with frame 5, which is row 1, column 1.
    const auto quad = rig.Draw(texture, 1.6f);
    ASSERT_EQ(quad.size(), 4u);
    ExpectUV(quad[0], 0.5f, 0.5f, "frame 6");
    ExpectUV(quad[2], 0.75f, 1.0f, "frame 6");
}

TEST(RenderUITextureTest, AFlipbookWithoutFramesOrPeriodDrawsNothing)
{
    TextureRig rig;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pair -2 and -2 is there because its product is a positive 4, so each count has to be
    // tested by itself. NaN fails every ordered comparison, so a test of the form "period <= 0"
    // would let it through.
    const struct
    {
        int32_t columns, rows;
        float period;
    } cases[] = {{4, 2, 0.0f},
                 {4, 2, -1.0f},
                 {4, 2, nan},
                 {0, 2, 2.0f},
                 {4, 0, 2.0f},
                 {-2, -2, 2.0f},
                 {4, 2, std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases)
    {
        RenderUITexture texture = Flipbook(0, c.columns, c.rows, c.period);
        EXPECT_TRUE(rig.Draw(texture, 1.3f).empty())
            << c.columns << " x " << c.rows << " over " << c.period;
    }
    // Valid frames and period, but placed far to the right, so the position alone stops the draw.
    RenderUITexture offScreen = Flipbook(0, 4, 2, 2.0f, At(90000, 0));
    EXPECT_TRUE(rig.Draw(offScreen, 1.3f).empty()) << "flipbooks test the screen";
}

// A mask moves an edge and its texture coordinate by the same share, so the visible part keeps its
// scale. With a height of 120, an amount of 30 is 0.25: the edge lands at 100 + 30 = 130 with v =
// 0.25.
TEST(RenderUITextureTest, MasksCutOrKeepABandWithoutStretching)
{
    TextureRig rig;
    struct Case
    {
        int32_t mode;
        float amount;
        int corner;       // the corner that moves
        Vector2 position; // where it lands (the quad spans 100..300 x 100..220)
        Vector2 uv;
    };
    // The amount of 500 exceeds the height and is limited to it, giving 220 and v = 1. An amount
    // of 0 with kMaskKeepTop keeps a band of no height, yet the quad's four vertices are still
    // added.
    const Case cases[] = {
        {kMaskKeepTop, 30.0f, 3, {100, 130}, {0, 0.25f}},
        {kMaskKeepTop, 0.0f, 3, {100, 100}, {0, 0}},
        {kMaskKeepTop, 500.0f, 3, {100, 220}, {0, 1}},
        {kMaskCutTop, 30.0f, 0, {100, 130}, {0, 0.25f}},
        {kMaskCutLeft, 50.0f, 0, {150, 100}, {0.25f, 0}},
        {kMaskKeepLeft, 50.0f, 1, {150, 100}, {0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        RenderUITexture texture(TextureRig::Id(), At(100, 100), 200, 120, Color(1, 1, 1, 1), 0, 0,
                                false, 0, 0, 0, c.mode, c.amount);
        const auto quad = rig.Draw(texture);
        ASSERT_EQ(quad.size(), 4u) << c.mode;
        const QuadBatchVertex& v = quad[static_cast<size_t>(c.corner)];
        EXPECT_NEAR(v.position.x, c.position.x, 1e-3f) << c.mode << " " << c.amount;
        EXPECT_NEAR(v.position.y, c.position.y, 1e-3f) << c.mode << " " << c.amount;
        ExpectUV(v, c.uv.x, c.uv.y, "mask");
    }
    // Nothing to measure the mask against: nothing is drawn.
    for (const Vector2 size : {Vector2(0, 120), Vector2(200, 0)})
    {
        // Each mode is tried with each zero side, so a cut from the top also draws nothing when
        // only the width is 0.
        for (int32_t mode : {kMaskCutTop, kMaskKeepTop, kMaskCutLeft, kMaskKeepLeft})
        {
            RenderUITexture texture(TextureRig::Id(), At(100, 100), size.x, size.y,
                                    Color(1, 1, 1, 1), 0, 0, false, 0, 0, 0, mode, 30.0f);
            EXPECT_TRUE(rig.Draw(texture).empty()) << mode << " " << size.x << "x" << size.y;
        }
    }
}

// With alpha 1 the quad goes to the opaque list. With 0.5 it still has its four vertices, but in
// the transparent list. A grid of 1 x 1 shows the whole texture, so the flipbook does not affect
// the result.
TEST(RenderUITextureTest, OpaqueBlendingFallsBackToAlphaForATranslucentColour)
{
    TextureRig rig;
    RenderUITexture solid(TextureRig::Id(), At(0, 0), 10, 10, Color(1.0f, 1.0f, 1.0f, 1.0f), 0,
                          kBlendModeOpaque, true, 1, 1, 1.0f, 0, 0.0f);
    rig.Draw(solid);
    EXPECT_EQ(rig.opaque, 1u);
    RenderUITexture faded(TextureRig::Id(), At(0, 0), 10, 10, Color(1.0f, 1.0f, 1.0f, 0.5f), 0,
                          kBlendModeOpaque, true, 1, 1, 1.0f, 0, 0.0f);
    EXPECT_EQ(rig.Draw(faded).size(), 4u);
    EXPECT_EQ(rig.opaque, 0u);
}

TEST(RenderUITextureTest, TheWorldMatrixIsRebuiltOnlyForRealChanges)
{
    TextureRig rig;
    const Matrix place = At(40, 60);
    RenderUITexture texture(TextureRig::Id(), place, 200, 100, Color(1, 1, 1, 1), 9, 0, false, 0, 0,
                            0, 0, 0);
    rig.Draw(texture);
    // Drawing rebuilds the matrix and clears the flag; the checks below rely on that, and draw
    // again before testing the next change.
    EXPECT_FALSE(texture.IsWorldMatrixChanged());
    // Orientation 9 is out of range and draws as orientation 0.
    const Matrix expected = Matrix44Multiply(
        Matrix44Multiply(GetTextureOrientation(0), MatrixScaling(200, 100, 1)), place);
    // The factors apply from left to right: orientation first, then the size, then the placement.
    // Scaling after the placement would also scale the position (40, 60).
    EXPECT_TRUE(CompareTransforms(texture.GetWorldMatrix(), expected));

    // Only the colour differs, and it is not part of the matrix, so nothing has to be rebuilt.
    texture.ApplyUpdate(place, Color(1, 0, 0, 1));
    EXPECT_FALSE(texture.IsWorldMatrixChanged()) << "same transform";
    texture.ApplyUpdate(At(41, 60), Color(1, 0, 0, 1));
    EXPECT_TRUE(texture.IsWorldMatrixChanged());
    rig.Draw(texture);
    texture.ApplyFullUpdate(TextureRig::Id(), At(41, 60), 200, 100, Color(), 9, 0);
    EXPECT_FALSE(texture.IsWorldMatrixChanged());
    EXPECT_FALSE(texture.IsTextureChanged());
    // Two changes at once, each seen in its own flag: the orientation goes from 9 to 2, and the
    // texture id to 0.
    texture.ApplyFullUpdate(0, At(41, 60), 200, 100, Color(), 2, 0);
    EXPECT_TRUE(texture.IsWorldMatrixChanged());
    EXPECT_TRUE(texture.IsTextureChanged());
}

// Id 0 is replaced by the texture at kEmptyUITexturePath during the draw, so the element holds a
// texture object and not null.
TEST(RenderUITextureTest, TextureIdZeroShowsTheEmptyTexture)
{
    TextureRig rig;
    RenderUITexture texture(0, At(0, 0), 10, 10, Color(1, 1, 1, 1), 0, 0, false, 0, 0, 0, 0, 0);
    rig.Draw(texture);
    ASSERT_NE(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetTexture()->GetFilenameId(),
              uitest::UIResources::IdOf(kEmptyUITexturePath));
}

} // namespace
