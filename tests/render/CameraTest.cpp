/*
 * Checks the camera's matrices, axes, frustum, viewport placement and user interface projection.
 * Setters change the inputs and mark the camera dirty, and a getter of derived data brings it up
 * to date and clears the mark, so the tests look at IsDirty before they call such a getter. Many
 * tests put the eye on the negative y axis, where right is +x and up is +z and the expected
 * numbers can be worked out by hand. Clip-space results are divided by w before they are compared.
 */
#include "render/Camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/MathsExpect.h"
#include "render/BoundingBox.h"

namespace
{

using fjtest::ExpectNear;

TEST(CameraTest, TheDefaultCameraLooksAtTheOriginWithZUp)
{
    const Camera camera;
    EXPECT_FALSE(camera.IsDirty());
    // From (10, 10, 10) to the origin each component of the unit direction has the same size, 1 /
    // sqrt(3).
    const float s = 1.0f / std::sqrt(3.0f);
    ExpectNear(camera.GetForward(), Vector3(-s, -s, -s));
    ExpectNear(camera.GetView(),
               MatrixLookAtRH(Vector3(10, 10, 10), Vector3::Zero, Vector3(0, 0, 1)));
    ExpectNear(camera.GetProjection(), MatrixPerspective(0.8726646f, 1.0f, 1.0f, 1000.0f));
    ExpectNear(camera.GetViewProjection(),
               Matrix44Multiply(camera.GetView(), camera.GetProjection()));
    // The axes are orthonormal and right-handed.
    EXPECT_NEAR(Length3(camera.GetRight()), 1.0f, 1e-6f);
    EXPECT_NEAR(Dot3(camera.GetRight(), camera.GetForward()), 0.0f, 1e-6f);
    // Right cross forward gives up only in a right-handed set; swapping the operands would give
    // the opposite sign.
    ExpectNear(camera.GetUpAxis(), Cross3(camera.GetRight(), camera.GetForward()));
    EXPECT_GT(camera.GetUpAxis().z, 0.0f);
    // The frustum holds the target but not the eye (in front of the near plane).
    EXPECT_TRUE(camera.GetFrustum().ContainsSphere(Vector3::Zero, 0.0f));
    EXPECT_FALSE(camera.GetFrustum().ContainsSphere(Vector3(10, 10, 10), 0.0f));
}

TEST(CameraTest, DerivedDataIsRecomputedOnlyAfterAChange)
{
    Camera camera;
    camera.SetPosition(Vector3(0, -10, 0));
    EXPECT_TRUE(camera.IsDirty());
    // This getter does the recomputation, which is why the flag is down on the next line.
    ExpectNear(camera.GetForward(), Vector3(0, 1, 0));
    EXPECT_FALSE(camera.IsDirty());
    camera.SetFieldOfViewDegrees(90.0f);
    EXPECT_NEAR(camera.GetFieldOfView(), 3.1415927f / 2.0f, 1e-7f);
    // Element 5 scales y by the cotangent of half the field of view, so 90 degrees gives cot(45) =
    // 1.
    EXPECT_NEAR(camera.GetProjection().m[5], 1.0f, 1e-5f) << "cot(45 degrees)";
    camera.SetDefaults();
    // SetDefaults leaves the derived data up to date by itself; no getter has run since the call.
    EXPECT_FALSE(camera.IsDirty());
    EXPECT_EQ(camera.GetPosition(), Vector3(10, 10, 10));
}

// One viewport rectangle on a screen, followed by the placement and aspects expected from it.
struct ViewportCase
{
    int32_t x, y, width, height, screenWidth, screenHeight;
    float scale, centerX, centerY, viewportAspect, projectionAspect;
};

TEST(CameraTest, SetViewportPlacesTheViewOnTheScreen)
{
    // The centre is in clip space, where y points up while viewport y runs down. For the last row
    // x is (640 + 320) / 1280 x 2 - 1 = 0.5 and y is 1 - (360 + 180) / 720 x 2 = -0.5. The scale
    // is the viewport's share of the screen, 640 / 1280 = 0.5.
    const ViewportCase cases[] = {
        {0, 0, 640, 360, 1280, 720, 0.5f, -0.5f, 0.5f, 16.0f / 9.0f, 16.0f / 9.0f},
        // 3 / 2 truncates to 1, so the centre is (0 + 1) / 4 x 2 - 1.
        {0, 0, 3, 3, 4, 4, 0.75f, -0.5f, 0.5f, 1.0f, 1.0f},
        {0, 0, 1280, 720, 1280, 720, 1.0f, 0.0f, 0.0f, 16.0f / 9.0f, 16.0f / 9.0f},
        {640, 360, 640, 360, 1280, 720, 0.5f, 0.5f, -0.5f, 16.0f / 9.0f, 16.0f / 9.0f},
    };
    for (const ViewportCase& c : cases)
    {
        Camera camera;
        ASSERT_TRUE(camera.SetViewport(c.x, c.y, c.width, c.height, c.screenWidth, c.screenHeight));
        EXPECT_TRUE(camera.IsDirty());
        EXPECT_FLOAT_EQ(camera.GetViewportScale(), c.scale);
        EXPECT_FLOAT_EQ(camera.GetViewportCenter().x, c.centerX);
        EXPECT_FLOAT_EQ(camera.GetViewportCenter().y, c.centerY);
        EXPECT_FLOAT_EQ(camera.GetViewportAspect(), c.viewportAspect);
        EXPECT_FLOAT_EQ(camera.GetProjectionAspect(), c.projectionAspect);
    }
}

TEST(CameraTest, AViewportWithoutASizeIsRefused)
{
    // Values are in SetViewport's argument order, and each row makes one of the four sizes zero or
    // negative.
    const int32_t cases[][6] = {
        {0, 0, 0, 360, 1280, 720}, {0, 0, 640, 0, 1280, 720},  {0, 0, 640, 360, 0, 720},
        {0, 0, 640, 360, 1280, 0}, {0, 0, -5, 360, 1280, 720}, {0, 0, 640, 360, 1280, -1},
    };
    for (const auto& c : cases)
    {
        Camera camera;
        EXPECT_FALSE(camera.SetViewport(c[0], c[1], c[2], c[3], c[4], c[5]));
        // A refused call must leave the camera as it was: not dirty, with the default aspect and
        // scale of 1.
        EXPECT_FALSE(camera.IsDirty());
        EXPECT_EQ(camera.GetViewportAspect(), 1.0f);
        EXPECT_EQ(camera.GetViewportScale(), 1.0f);
    }
}

TEST(CameraTest, APartialViewportShrinksTheImageToItsPlace)
{
    Camera camera;
    camera.SetPosition(Vector3(0, -10, 0));
    camera.SetViewport(640, 0, 640, 720, 1280, 720); // the right half of the screen
    // The target lands at the centre of that half in clip space.
    const Vector4 clip = TransformVector4(Vector4(0, 0, 0, 1), camera.GetViewProjection());
    // The half's centre is at pixel 640 + 320 = 960, and 960 / 1280 x 2 - 1 = 0.5.
    EXPECT_NEAR(clip.x / clip.w, 0.5f, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
}

TEST(CameraTest, MirrorFlipsOnlyTheHorizontalAxis)
{
    Camera camera;
    camera.SetPosition(Vector3(0, -10, 0)); // right is +x, up is +z
    // The point lies to the right of the view axis and above it, so both coordinates are non-zero
    // and a flip of either would show.
    const Vector4 plain = TransformVector4(Vector4(2, 0, 1, 1), camera.GetViewProjection());
    camera.SetMirror(true);
    const Vector4 mirrored = TransformVector4(Vector4(2, 0, 1, 1), camera.GetViewProjection());
    EXPECT_GT(plain.x / plain.w, 0.0f);
    EXPECT_NEAR(mirrored.x / mirrored.w, -plain.x / plain.w, 1e-6f);
    EXPECT_NEAR(mirrored.y / mirrored.w, plain.y / plain.w, 1e-6f);
}

TEST(CameraTest, SkewShearsXByYBeforeViewing)
{
    Camera skewed;
    skewed.SetSkew(0.5f);
    const Camera plain;
    // The skew adds 0.5 x y to x, so (0, 2, 0) is seen where an unskewed camera sees (1, 2, 0).
    ExpectNear(TransformCoord(Vector3(0, 2, 0), skewed.GetView()),
               TransformCoord(Vector3(1, 2, 0), plain.GetView()), 1e-4f);
    EXPECT_EQ(skewed.GetFrustum().GetSkew(), 0.5f);
}

TEST(CameraTest, AnOrthographicCameraUsesTheEyeDistanceWithoutAViewHeight)
{
    Camera camera;
    camera.SetPosition(Vector3(0, -20, 0));
    camera.SetPerspective(false);
    camera.SetAspects(2.0f, 2.0f);
    // With no view height set, the height is the eye's distance from the target, 20, and the width
    // is that times the aspect of 2, which is 40.
    ExpectNear(camera.GetProjection(), MatrixOrthographic(40.0f, 20.0f, 1.0f, 1000.0f));
    // The frustum's volume is 20 high: z = 9.9 is inside, 10.1 outside.
    EXPECT_TRUE(camera.GetFrustum().ContainsSphere(Vector3(0, 0, 9.9f), 0.0f));
    EXPECT_FALSE(camera.GetFrustum().ContainsSphere(Vector3(0, 0, 10.1f), 0.0f));
    EXPECT_TRUE(camera.GetFrustum().ContainsSphere(Vector3(19.9f, 0, 0), 0.0f));

    camera.SetViewHeight(4.0f);
    // An explicit view height replaces the distance: 4 high and 4 x 2 = 8 wide. The volume then
    // reaches only 2 above the axis, so z = 2.1 falls outside.
    ExpectNear(camera.GetProjection(), MatrixOrthographic(8.0f, 4.0f, 1.0f, 1000.0f));
    EXPECT_FALSE(camera.GetFrustum().ContainsSphere(Vector3(0, 0, 2.1f), 0.0f));
}

TEST(CameraTest, TheTargetProjectsToTheCentreOfTheUserInterface)
{
    Camera camera;
    camera.SetViewport(0, 0, 1920, 1080, 1920, 1080);
    const Vector2 ui = camera.ProjectToUI(0.0f, 0.0f);
    // The interface is 1080 units high whatever the aspect, so the centre is at 540 down and 16 /
    // 9 x 540 = 960 across.
    EXPECT_NEAR(ui.x, 16.0f / 9.0f * 540.0f, 1e-2f);
    EXPECT_NEAR(ui.y, 540.0f, 1e-2f);
    // A viewport on the left half measures its own width: 8/9 x 1080 units,
    // of which the target sits at a quarter (the half's centre in clip space
    // is at -0.5).
    camera.SetViewport(0, 0, 960, 1080, 1920, 1080);
    EXPECT_NEAR(camera.ProjectToUI(0.0f, 0.0f).x, 240.0f, 1e-2f);
}

TEST(CameraTest, BillboardRowsFaceTheCamera)
{
    Camera camera;
    camera.SetPosition(Vector3(0, -10, 0));
    const Matrix m = camera.GetBillboardMatrix(Vector3(1, 2, 3));
    ExpectNear(Vector3(m.m[0], m.m[1], m.m[2]), camera.GetRight());
    ExpectNear(Vector3(m.m[4], m.m[5], m.m[6]), camera.GetUpAxis());
    // The third row is the reversed view direction, not the direction from the billboard to the
    // eye, which would be along (-1, -12, -3) here.
    ExpectNear(Vector3(m.m[8], m.m[9], m.m[10]), Vector3(0, -1, 0));
    // The last row carries the position with w = 1, as row vectors need for a translation.
    EXPECT_EQ(Vector4(m.m[12], m.m[13], m.m[14], m.m[15]), Vector4(1, 2, 3, 1));
    EXPECT_EQ(m.m[3] + m.m[7] + m.m[11], 0.0f);
}

} // namespace
