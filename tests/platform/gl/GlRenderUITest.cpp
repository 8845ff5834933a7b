// The render-side UI on the OpenGL backend: an element placed at the top
// left of UI space lands at the top left of the UI pass's image and, after
// the letterboxing blit through the FXAA shader, of the back buffer; where
// two elements overlap, the one drawn later is what the image shows.
#include <memory>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "formats/ByteBuilder.h"
#include "formats/TextureWriter.h"
#include "render/RenderTarget.h"
#include "render/scene/PostEffectChain.h"
#include "render/scene/RenderModules.h"
#include "render/scene/RenderScene.h"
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

bool IsGreen(const fjtest::RgbaImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* t = image.At(x, y);
    return t[0] < 50 && t[1] > 200 && t[2] < 50;
}

TEST(GlRenderUITest, WhereTwoElementsOverlapTheLaterOneIsSeen)
{
    GlRenderWorld world(TestWindow(), {{"Textures\\White.tex", WhiteTexture()}});
    ASSERT_TRUE(world.IsOpen()) << "no OpenGL render interface";
    RenderInterface& ri = world.Interface();
    gpu::GlContext* context = world.Context();
    ASSERT_NE(context, nullptr);
    context->TakeErrorCount();
    RenderModules modules(&world.Modules());
    modules.antiAliasLevel = 0;

    // On the 64 x 64 output UI space is 1080 x 1080 units. A red square at
    // UI (0, 0) and, drawn after it and lifted toward the viewer as the game
    // side lifts every later element, a green one at (270, 270): they
    // overlap on pixels 16 to 31. Opaque quads are drawn first with depth
    // writes, blended ones after them without.
    struct Case
    {
        const char* name;
        int32_t firstBlend, secondBlend;
    } const cases[] = {
        {"opaque over opaque", kBlendModeOpaque, kBlendModeOpaque},
        {"blended over opaque", kBlendModeOpaque, kBlendModeAlpha},
        {"opaque over blended", kBlendModeAlpha, kBlendModeOpaque},
        {"blended over blended", kBlendModeAlpha, kBlendModeAlpha},
    };
    const uint32_t white = GlRenderWorld::IdOf("Textures\\White.tex");
    for (const Case& c : cases)
    {
        RenderThread thread(&modules, &world);
        thread.SpawnTexture(ObjectId(1), white, MatrixTranslation(0.0f, 0.0f, 0.0f), 540.0f, 540.0f,
                            Color(1.0f, 0.0f, 0.0f, 1.0f), 0, c.firstBlend, true, 1, 1, 1.0f, 0,
                            0.0f);
        thread.SpawnTexture(ObjectId(2), white, MatrixTranslation(270.0f, 270.0f, 0.001f), 540.0f,
                            540.0f, Color(0.0f, 1.0f, 0.0f, 1.0f), 0, c.secondBlend, true, 1, 1,
                            1.0f, 0, 0.0f);
        thread.UpdatePriority(ObjectId(1), 1);
        thread.UpdatePriority(ObjectId(2), 2);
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
        EXPECT_TRUE(IsRed(ui, 8, 8)) << c.name << ": only the first";
        EXPECT_TRUE(IsGreen(ui, 20, 20)) << c.name << ": the overlap";
        EXPECT_TRUE(IsGreen(ui, 28, 28)) << c.name << ": the overlap";
        EXPECT_TRUE(IsGreen(ui, 40, 40)) << c.name << ": only the second";
    }
    EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
}

TEST(GlRenderUITest, AThreeDSceneCoversWhatCameBeforeItAndIsCoveredByWhatFollows)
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
        // Red over the top half; then an empty scene over the whole output,
        // which its post effects fill with its blue clear colour; then green
        // over the bottom right quarter, lifted as later elements are.
        const uint32_t white = GlRenderWorld::IdOf("Textures\\White.tex");
        thread.SpawnTexture(ObjectId(1), white, MatrixTranslation(0.0f, 0.0f, 0.0f), 1080.0f,
                            540.0f, Color(1.0f, 0.0f, 0.0f, 1.0f), 0, kBlendModeOpaque, true, 1, 1,
                            1.0f, 0, 0.0f);
        thread.Spawn3DScene(ObjectId(2), MatrixTranslation(0.0f, 0.0f, 0.001f), 1080.0f, 1080.0f, 0,
                            Color(1.0f, 1.0f, 1.0f, 1.0f));
        RenderScene* scene = thread.FindScene(ObjectId(2));
        ASSERT_NE(scene, nullptr);
        scene->SetClearColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
        scene->SetPostEffectMode(PostEffectChain::kModeDistort);
        thread.SpawnTexture(ObjectId(3), white, MatrixTranslation(540.0f, 540.0f, 0.002f), 540.0f,
                            540.0f, Color(0.0f, 1.0f, 0.0f, 1.0f), 0, kBlendModeOpaque, true, 1, 1,
                            1.0f, 0, 0.0f);
        for (uint32_t handle = 1; handle <= 3; ++handle)
        {
            thread.UpdatePriority(ObjectId(handle), static_cast<int32_t>(handle));
        }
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
        ASSERT_EQ(scene->GetPostEffectChain().GetMode(), PostEffectChain::kModeDistort)
            << "the scene's targets failed";
        gpu::GlContext::Pixels pixels;
        ASSERT_TRUE(context->ReadTexture(thread.GetOffscreenTarget().GetTexture()->GetResource(), 0,
                                         pixels));
        const fjtest::RgbaImage ui{pixels.width, pixels.height, std::move(pixels.rgba)};
        ASSERT_EQ(ui.width, 64u);
        auto isBlue = [&](uint32_t x, uint32_t y)
        {
            const uint8_t* t = ui.At(x, y);
            return t[0] < 50 && t[1] < 50 && t[2] > 200;
        };
        EXPECT_TRUE(isBlue(8, 8)) << "the scene over what came before";
        EXPECT_TRUE(isBlue(56, 24)) << "the scene over what came before";
        EXPECT_TRUE(isBlue(8, 56)) << "the scene alone";
        EXPECT_TRUE(IsGreen(ui, 40, 40)) << "what follows over the scene";
        EXPECT_TRUE(IsGreen(ui, 56, 56)) << "what follows over the scene";
    }
    EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
}

} // namespace
} // namespace gltest
