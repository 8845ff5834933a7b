/*
 * Checks UI labels, nine-slice panels and scissor elements, each by a different kind of evidence.
 * Label tests read the element and count font requests. Panel tests either draw straight into an
 * emptied quad batch and read the vertices, or log calls to a recording skin. The scissor test
 * first runs a whole frame to see the stack depth at each element, then draws single elements by
 * hand to read the rectangles.
 */
#include "render/ui/RenderUILabel.h"

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "resources/FontResource.h"

namespace
{

using uitest::At;
using uitest::UIWorld;

// Tests use paths and turn them into ids with IdOf, because elements and request counts work with
// ids.
const char* const kRenderUILabelFont = "DATA:Fonts\\Menu.font";
const char* const kOtherFont = "DATA:Fonts\\Title.font";
const char* const kPanel = "DATA:UI\\Textures\\Panel.png";

// The font is looked up when the element is drawn and then kept: two frames lead to one request. A
// changed font id causes one new lookup in the next frame.
TEST(RenderUILabelTest, ALabelWaitsForItsFontAndFollowsAChangedFont)
{
    UIWorld world;
    const uint32_t font = uitest::UIResources::IdOf(kRenderUILabelFont);
    const uint32_t other = uitest::UIResources::IdOf(kOtherFont);
    world.thread->SpawnLabel(ObjectId(1), "Hello", At(0, 0), font, 20, 200, 40, Color(1, 1, 1, 1),
                             0, 0);
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.resources.Requests(ResourceType::Font, font), 1) << "asked once";
    auto* label = static_cast<RenderUILabel*>(world.thread->FindElement(ObjectId(1)));
    ASSERT_NE(label->font, nullptr);

    world.thread->UpdateFullLabel(ObjectId(1), "Hello", At(0, 0), other, 20, 200, 40,
                                  Color(1, 1, 1, 1), 1, 1);
    world.Frame();
    EXPECT_EQ(world.resources.Requests(ResourceType::Font, other), 1);
    EXPECT_EQ(label->font->GetFilenameId(), other) << "the changed font is used";
    // The text is replaced at once; no frame is needed before it can be read.
    world.thread->UpdateLabelText(ObjectId(1), "Bye");
    EXPECT_EQ(label->text, "Bye");
}

// The panel's nine quads as drawn into an emptied batch, by layer.
struct PanelDraw
{
    // One list per batch layer. The panel test gives corners, edges and centre a different blend
    // mode each, so the layer tells which part a quad belongs to.
    std::vector<QuadBatchVertex> opaque, transparent, distort;
};

// Draws a panel that was never spawned, by calling its Draw directly. PrepareFrame comes first,
// and the batch is emptied after it, so what remains in the lists comes from this panel alone. The
// vertices are copied out because the batch is used again.
PanelDraw DrawPanel(UIWorld& world, RenderUIRenderablePanel& panel)
{
    world.thread->PrepareFrame(world.events);
    QuadBatch& batch = *world.thread->GetQuadBatch();
    batch.Clear();
    // The distort layer has a clear of its own; without this call, old quads there could be
    // counted as the panel's centre.
    batch.ClearDistort();
    RenderUIDrawContext context = world.thread->MakeDrawContext();
    panel.Draw(*world.modules, context);
    auto copy = [](const QuadBatchVertexList& list)
    { return std::vector<QuadBatchVertex>(list.GetVertices().begin(), list.GetVertices().end()); };
    return {copy(batch.GetOpaqueList()), copy(batch.GetTransparentList()),
            copy(batch.GetDistortList())};
}

TEST(RenderUILabelTest, APanelSlicesItsTextureIntoNineQuadsWithTheirBlends)
{
    UIWorld world;
    world.resources.Ready(ResourceType::Texture, kPanel);
    // 60 wide with borders of 50: the side slices meet in the middle.
    RenderUIRenderablePanel panel(At(100, 100), 60, 200, Color(1, 1, 1, 1),
                                  uitest::UIResources::IdOf(kPanel), 0.25f, 0.125f, 50, 20,
                                  kBlendModeOpaque, kBlendModeAlpha, kBlendModeDistort);
    // Two borders of 50 do not fit into 60, so each is cut to 30. The top and bottom borders of 20
    // fit into 200 and stay as they are.
    const PanelDraw drawn = DrawPanel(world, panel);
    // Each quad has four vertices, so 16 stand for four quads and 4 for one.
    ASSERT_EQ(drawn.opaque.size(), 16u) << "four corners";
    ASSERT_EQ(drawn.transparent.size(), 16u) << "four edges";
    ASSERT_EQ(drawn.distort.size(), 4u) << "the centre";

    // Top-left corner: (100, 100)..(130, 120), coordinates 0..0.25 x 0..0.125.
    EXPECT_FLOAT_EQ(drawn.opaque[0].position.x, 100.0f);
    // Vertex 0 is the top-left corner and vertex 2 the bottom-right one. The x is 100 + 60 / 2 =
    // 130, while the texture coordinate stays at 0.25: the border is squeezed, not cropped.
    EXPECT_FLOAT_EQ(drawn.opaque[2].position.x, 130.0f);
    EXPECT_FLOAT_EQ(drawn.opaque[2].position.y, 120.0f);
    EXPECT_FLOAT_EQ(drawn.opaque[2].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(drawn.opaque[2].uv.y, 0.125f);
    // The centre column has no width; the centre spans the middle rows.
    EXPECT_FLOAT_EQ(drawn.distort[0].position.x, 130.0f);
    EXPECT_FLOAT_EQ(drawn.distort[1].position.x, 130.0f);
    EXPECT_FLOAT_EQ(drawn.distort[0].position.y, 120.0f);
    // The lower edge of the middle row is 100 + 200 - 20 = 280. The coordinates are measured from
    // the far side: 1 - 0.25 = 0.75 and 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ(drawn.distort[2].position.y, 280.0f);
    EXPECT_FLOAT_EQ(drawn.distort[2].uv.x, 0.75f);
    EXPECT_FLOAT_EQ(drawn.distort[2].uv.y, 0.875f);
    EXPECT_TRUE(panel.AreSliceCoordinatesBuilt());
}

// Panel 1 has texture id 0 and panel 2 an id whose texture is not ready yet; both go to the skin.
// Once the texture is ready, only panel 1 still does, so one "Panel" line remains.
TEST(RenderUILabelTest, APanelWithoutALoadedTextureFallsBackToTheSkin)
{
    UIWorld world;
    world.UseRecordingSkin();
    world.thread->SpawnRenderablePanel(ObjectId(1), At(0, 0), 100, 100, Color(), 0, 0.2f, 0.2f, 10,
                                       10, 0, 0, 0);
    world.thread->SpawnRenderablePanel(ObjectId(2), At(0, 0), 100, 100, Color(),
                                       uitest::UIResources::IdOf(kPanel), 0.2f, 0.2f, 10, 10, 0, 0,
                                       0);
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.thread->UpdatePriority(ObjectId(2), 2);
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"Panel", "Panel"}));
    // Id 0 means no texture, and is not even asked for.
    EXPECT_EQ(world.resources.Requests(ResourceType::Texture, 0), 0);
    world.resources.Ready(ResourceType::Texture, kPanel);
    world.log.clear();
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"Panel"})) << "id 0 always falls back";
}

// A scissor element with true pushes a rectangle and one with false pops it. Sorted by priority
// the frame runs: before 5, push 10, inside 12, push 14, nested 15, pop 16, pop 20, after 25. The
// spawn order is deliberately different.
TEST(RenderUILabelTest, ScissorsClipTheElementsBetweenTheirPairToTheScreenRectangle)
{
    UIWorld world;
    world.thread->SpawnScissor(ObjectId(1), At(480, 270), 960, 540, true);
    world.thread->SpawnScissor(ObjectId(2), At(0, 0), 0, 0, false);
    world.thread->SpawnScissor(ObjectId(3), At(0, 0), 960, 540, true);
    world.thread->SpawnScissor(ObjectId(4), At(0, 0), 0, 0, false);
    world.thread->UpdatePriority(ObjectId(1), 10);
    world.thread->UpdatePriority(ObjectId(2), 20);
    world.thread->UpdatePriority(ObjectId(3), 14);
    world.thread->UpdatePriority(ObjectId(4), 16);
    auto& before = world.AddLogging(10, "before", 5);
    auto& inside = world.AddLogging(11, "inside", 12);
    auto& nested = world.AddLogging(12, "nested", 15);
    auto& after = world.AddLogging(13, "after", 25);
    world.Frame();
    // Depth 1 is the base rectangle of the whole output, so elements outside the pairs see 1 and
    // not 0.
    EXPECT_EQ(before.scissorDepth, 1u);
    EXPECT_EQ(inside.scissorDepth, 2u);
    EXPECT_EQ(nested.scissorDepth, 3u);
    EXPECT_EQ(after.scissorDepth, 1u);

    // The outer rectangle on the 1280 x 720 output is (320, 180, 640, 360);
    // the nested one is the intersection with (0, 0, 640, 360).
    RenderInterface& device = *world.fixture.device;
    world.thread->PrepareFrame(world.events);
    // The elements are now drawn by hand, so the stack has to start from a known base rectangle.
    device.ResetScissorStack(0, 0, 1280, 720);
    RenderUIDrawContext context = world.thread->MakeDrawContext();
    // Draws whatever element has the handle, so push(2) further down pops, since element 2 was
    // spawned with false.
    auto push = [&](uint32_t handle)
    { world.thread->FindElement(ObjectId(handle))->Draw(*world.modules, context); };
    push(1);
    const ScissorRect outer = device.GetScissorStack().back();
    // Positions are scaled by 2/3, from 1920 x 1080 to 1280 x 720: 480 becomes 320, 270 becomes
    // 180, and 960 x 540 becomes 640 x 360. The tolerance of 1 allows for rounding to whole
    // pixels.
    EXPECT_NEAR(outer.x, 320, 1);
    EXPECT_NEAR(outer.y, 180, 1);
    EXPECT_NEAR(outer.width, 640, 1);
    EXPECT_NEAR(outer.height, 360, 1);
    push(3);
    const ScissorRect inner = device.GetScissorStack().back();
    // The nested rectangle ends at (640, 360) and the outer one starts at (320, 180), which leaves
    // 320 x 180. A nested scissor can only shrink the area.
    EXPECT_NEAR(inner.x, 320, 1);
    EXPECT_NEAR(inner.y, 180, 1);
    EXPECT_NEAR(inner.width, 320, 1);
    EXPECT_NEAR(inner.height, 180, 1);
    push(2);
    push(2);
    EXPECT_EQ(device.GetScissorStack().size(), 1u);

    // Partly off screen: clamped to the screen's edges.
    world.thread->UpdateScissor(ObjectId(1), At(-480, -270), 960, 540);
    push(1);
    const ScissorRect clamped = device.GetScissorStack().back();
    EXPECT_EQ(clamped.x, 0);
    EXPECT_EQ(clamped.y, 0);
    EXPECT_NEAR(clamped.width, 320, 1);
    EXPECT_NEAR(clamped.height, 180, 1);
}

} // namespace
