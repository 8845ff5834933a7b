// The render-side UI on the OpenGL backend: an element placed at the top
// left of UI space lands at the top left of the UI pass's image and, after
// the letterboxing blit through the FXAA shader, of the back buffer.
#include <memory>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "formats/ByteBuilder.h"
#include "formats/TextureWriter.h"
#include "render/RenderTarget.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "render/ui/RenderUITexture.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"

namespace gltest
{
namespace
{

std::vector<uint8_t> WhiteTexture()
{
    formats::ByteBuilder payload;
    payload.U16(1).U16(1).U16(1).Bytes({255, 255, 255, 255});
    return formats::TextureWriter().Build(1, payload.Get());
}

bool IsRed(const fjtest::RgbaImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* t = image.At(x, y);
    return t[0] > 200 && t[1] < 50 && t[2] < 50;
}

TEST(GlRenderUITest, AnElementAtTheTopLeftOfUISpaceLandsAtTheTopLeft)
{
    GlRenderWorld world(TestWindow(), {{"Textures\\White.tex", WhiteTexture()}});
    ASSERT_TRUE(world.IsOpen()) << "no OpenGL render interface";
    RenderInterface& ri = world.Interface();
    gpu::GlContext* context = world.Context();
    ASSERT_NE(context, nullptr);
    context->TakeErrorCount();

    RenderModules modules(&world.Modules());
    modules.antiAliasLevel = 0;
    {
        RenderThread thread(&modules, &world);
        // A quarter of the 1080-unit height, square, at UI (0, 0): one
        // single-frame flipbook quad in red.
        thread.SpawnTexture(ObjectId(1), GlRenderWorld::IdOf("Textures\\White.tex"),
                            MatrixTranslation(0.0f, 0.0f, 0.0f), 270.0f, 270.0f,
                            Color(1.0f, 0.0f, 0.0f, 1.0f), 0, kBlendModeAlpha, true, 1, 1, 1.0f, 0,
                            0.0f);
        thread.UpdatePriority(ObjectId(1), 1);
        RenderThreadEventList events;
        for (int frame = 0; frame < 3; ++frame) // the first frames request the resources
        {
            ASSERT_TRUE(world.LoadAll());
            thread.UpdateUIElements(0.0f, 0.0f);
            thread.PrepareFrame(events);
            ri.ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
            thread.DrawFrame();
            thread.EndFrame();
        }

        gpu::GlContext::Pixels pixels;
        ASSERT_TRUE(context->ReadTexture(thread.GetOffscreenTarget().GetTexture()->GetResource(), 0,
                                         pixels));
        const fjtest::RgbaImage ui{pixels.width, pixels.height, std::move(pixels.rgba)};
        ASSERT_EQ(ui.width, 64u);
        EXPECT_TRUE(IsRed(ui, 2, 2)) << "top left";
        EXPECT_TRUE(IsRed(ui, 13, 13));
        EXPECT_FALSE(IsRed(ui, 61, 2)) << "top right";
        EXPECT_FALSE(IsRed(ui, 2, 61)) << "bottom left";
        EXPECT_FALSE(IsRed(ui, 20, 2));

        gpu::GlContext::Pixels back;
        ASSERT_TRUE(context->ReadTexture(ri.GetBackBufferView()->GetResource(), 0, back));
        const fjtest::RgbaImage screen{back.width, back.height, std::move(back.rgba)};
        EXPECT_TRUE(IsRed(screen, 2, 2)) << "the blit keeps the top left";
        EXPECT_FALSE(IsRed(screen, 61, 2));
        EXPECT_FALSE(IsRed(screen, 2, 61));
    }
    EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
}

} // namespace
} // namespace gltest
