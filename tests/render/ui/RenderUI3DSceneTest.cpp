/*
 * Checks the UI element that shows a 3D scene inside a rectangle of the UI. ComputeViewport is
 * tested directly, as a function from a UI rectangle and a view-projection matrix to output
 * pixels. The other tests go through the render thread: they look scenes up by handle, remove them
 * and run whole frames. Scene lookups are cached, so removal and clearing must also drop the
 * cached entry.
 */
#include "render/ui/RenderUI3DScene.h"

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "render/scene/RenderScene.h"

namespace
{

using uitest::At;
using uitest::UIWorld;

TEST(RenderUI3DSceneTest, TheViewportIsThePixelRectangleOfTheUIRectangleClippedToTheOutput)
{
    UIWorld world; // 1280 x 720: the UI is 1920 x 1080 units
    world.thread->PrepareFrame(world.events);
    const Matrix viewProjection = UIViewProjection(world.thread->GetUICamera());
    struct Case
    {
        const char* name;
        float x, y, width, height;
        ScissorRect expected;
    };
    // One UI unit is 1280 / 1920 = 2/3 of a pixel, so 480 maps to 320 and 270 to 180. The second
    // case spans pixels -320 to 320 and keeps 0 to 320 after clipping.
    const Case cases[] = {
        {"centred", 480, 270, 960, 540, {320, 180, 640, 360}},
        {"partly left of the output", -480, 270, 960, 540, {0, 180, 320, 360}},
        {"past the bottom right", 1440, 810, 960, 540, {960, 540, 320, 180}},
        {"whole screen", 0, 0, 1920, 1080, {0, 0, 1280, 720}},
        {"zero width", 480, 270, 0, 540, {320, 180, 0, 360}},
    };
    for (const Case& c : cases)
    {
        const ScissorRect r = RenderUI3DScene::ComputeViewport(viewProjection, At(c.x, c.y),
                                                               c.width, c.height, 1280, 720);
        EXPECT_NEAR(r.x, c.expected.x, 1) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1) << c.name;
        EXPECT_NEAR(r.width, c.expected.width, 1) << c.name;
        EXPECT_NEAR(r.height, c.expected.height, 1) << c.name;
    }
    // The near corner is truncated and the far one rounded: with clip space
    // equal to UI space on a 100 x 100 output, corners at pixels 25.7 and
    // 65.6 on both axes give 25 and 66.
    const ScissorRect exact = RenderUI3DScene::ComputeViewport(
        Matrix::Identity, At(-0.486f, 0.486f), 0.798f, -0.798f, 100, 100);
    // Along x, (-0.486 + 1) / 2 x 100 = 25.7 and (0.312 + 1) / 2 x 100 = 65.6. The size is 66 - 25
    // = 41, whereas rounding the 39.9 between them would lose a pixel. The height passed in is
    // negative because clip-space y grows upward.
    EXPECT_EQ(exact.x, 25);
    EXPECT_EQ(exact.y, 25);
    EXPECT_EQ(exact.width, 41);
    EXPECT_EQ(exact.height, 41);
    // Far outside, the arithmetic stays defined and the rectangle empty.
    const ScissorRect far =
        RenderUI3DScene::ComputeViewport(viewProjection, At(-1e30f, 0), 10, 10, 1280, 720);
    EXPECT_LE(far.width, 0);
}

TEST(RenderUI3DSceneTest, FindSceneCachesAndForgetsARemovedScene)
{
    UIWorld world;
    world.thread->Spawn3DScene(ObjectId(5), At(0, 0), 1920, 1080, 0, Color());
    world.thread->SpawnButton(ObjectId(6), "b", At(0, 0), 1, 1, Color(), 0, 0, 0);
    auto* element = static_cast<RenderUI3DScene*>(world.thread->FindElement(ObjectId(5)));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(world.thread->FindScene(ObjectId(5)), &element->GetScene());
    EXPECT_EQ(world.thread->FindScene(ObjectId(5)), &element->GetScene()) << "from the cache";
    EXPECT_EQ(world.thread->FindScene(ObjectId(6)), nullptr) << "not a scene";
    EXPECT_EQ(world.thread->FindScene(ObjectId(7)), nullptr);
    EXPECT_EQ(world.thread->FindScene(ObjectId(0)), nullptr);

    // The failed lookups above may have displaced the cached entry, so the scene is looked up
    // again right before its removal. A stale entry would then return a pointer to a destroyed
    // scene.
    world.thread->FindScene(ObjectId(5));
    world.thread->RemoveUIElement(ObjectId(5));
    EXPECT_EQ(world.thread->FindScene(ObjectId(5)), nullptr);

    world.thread->Spawn3DScene(ObjectId(8), At(0, 0), 100, 100, 0, Color());
    world.thread->FindScene(ObjectId(8));
    world.thread->ClearAll();
    EXPECT_EQ(world.thread->FindScene(ObjectId(8)), nullptr);
}

TEST(RenderUI3DSceneTest, ASceneElementRunsItsSceneThroughTheFrame)
{
    UIWorld world;
    world.thread->Spawn3DScene(ObjectId(5), At(0, 0), 960, 540, 0, Color());
    world.thread->UpdatePriority(ObjectId(5), 1);
    // Shrinks the scene to zero width and moves it partly off the left side, so the frames below
    // must cope with an empty viewport, leave scissoring off at the end and keep the scene
    // findable.
    world.thread->Update3DScene(ObjectId(5), At(-200, 0), 0, 540, Color());
    for (int frame = 0; frame < 3; ++frame)
    {
        world.Frame(1.0f / 60.0f, 1.0f / 60.0f);
    }
    EXPECT_EQ(world.fixture.device->GetCurrentRasterMode(), kRasterNoScissor);
    EXPECT_NE(world.thread->FindScene(ObjectId(5)), nullptr);
}

} // namespace
