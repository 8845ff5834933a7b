/*
 * Checks the path from scene lights to one SceneLighting record. A directional light builds an
 * orthographic camera from its transform and extents and renders its shadow map through that
 * camera; FillSceneLighting then merges ambient, directional and visible omni lights. The shadow
 * map has to be rendered before the fill for its texture to reach the record. Extents that give no
 * camera also give no shadow pass.
 */
#include "render/SceneLights.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/MathsExpect.h"
#include "render/Camera.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"

namespace
{

using fjtest::ExpectNear;
using gpu::Op;
using rendertest::DeviceFixture;

// Fills in a light whose view is easy to work out by hand and returns the same reference, so that
// a test can change one more field in the same statement. Width and height differ, as do the two
// depths, so that a swap shows up; depthA is the far distance and depthB the near one.
SceneLight& MakeSun(SceneLight& light)
{
    // Looking down -z from (0, 0, 100), up +y.
    light.transform = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 100, 1);
    light.color = Color(1.0f, 0.5f, 0.25f, 0.75f);
    light.intensity = 2.0f;
    light.width = 40.0f;
    light.height = 20.0f;
    light.depthA = 500.0f;
    light.depthB = 10.0f;
    light.shadowMapSize = 256;
    light.shadowBias = 0.001f;
    return light;
}

TEST(SceneLightsTest, TheLightCameraIsOrthographicAlongTheLightsAxes)
{
    SceneLight light;
    MakeSun(light);
    Camera camera;
    ASSERT_TRUE(light.BuildCamera(camera));
    EXPECT_FALSE(camera.IsPerspective());
    EXPECT_EQ(camera.GetNear(), 10.0f);
    EXPECT_EQ(camera.GetFar(), 500.0f);
    EXPECT_EQ(camera.GetViewHeight(), 20.0f);
    EXPECT_EQ(camera.GetPosition(), Vector3(0, 0, 100));
    // The target lies one unit ahead of the position: 100 - 1 = 99.
    EXPECT_EQ(camera.GetTarget(), Vector3(0, 0, 99));
    ExpectNear(camera.GetForward(), Vector3(0, 0, -1));
    EXPECT_EQ(camera.GetProjectionAspect(), 2.0f) << "(40 x 256) / (20 x 256)";
    EXPECT_EQ(camera.GetViewportAspect(), 1.0f);
    ExpectNear(camera.GetProjection(), MatrixOrthographic(40.0f, 20.0f, 10.0f, 500.0f));
}

TEST(SceneLightsTest, ExtentsWithoutAViewAreRefused)
{
    // Each entry spoils one field of the valid sun, so a refusal has a single cause. The last two
    // go beyond both ends of the size in pixels, extent x map size: 1e30 x 256 fits no 32-bit
    // integer, and 0.001 x 256 = 0.256 is less than one pixel.
    const std::pair<const char*, void (*)(SceneLight&)> cases[] = {
        {"zero height", [](SceneLight& l) { l.height = 0.0f; }},
        {"negative width", [](SceneLight& l) { l.width = -4.0f; }},
        {"no shadow map", [](SceneLight& l) { l.shadowMapSize = 0; }},
        {"too large", [](SceneLight& l) { l.width = 1e30f; }},
        {"below a pixel", [](SceneLight& l) { l.height = 0.001f; }},
    };
    for (const auto& [what, spoil] : cases)
    {
        SceneLight light;
        MakeSun(light);
        spoil(light);
        Camera camera;
        EXPECT_FALSE(light.BuildCamera(camera)) << what;
    }
}

// Stands in for the code that draws the shadow casters. It draws nothing, counts the passes and
// keeps the far plane, which tells whether the light's own camera was handed over.
class DepthRecorder : public ShadowDepthRenderer
{
public:
    void RenderShadowDepth(RenderInterface& /*device*/, Camera& lightCamera) override
    {
        ++calls;
        far = lightCamera.GetFar();
    }
    int calls = 0;
    float far = 0.0f;
};

TEST(SceneLightsTest, TheShadowMapIsAnR32TargetClearedToWhite)
{
    DeviceFixture f;
    f.Create();
    SceneLight light;
    MakeSun(light);
    EXPECT_EQ(light.GetShadowTexture(), nullptr);
    DepthRecorder depth;
    light.RenderShadowMap(f.device.get(), depth);
    EXPECT_EQ(depth.calls, 1);
    EXPECT_EQ(depth.far, 500.0f);
    ASSERT_NE(light.GetShadowTexture(), nullptr);
    EXPECT_EQ(light.GetShadowMap()->GetWidth(), 256);
    EXPECT_EQ(light.GetShadowMap()->GetFormat(), gpu::Format::R32Float);
    const std::vector<gpu::Call> clears = f.backend.CallsOf(Op::ClearTarget);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args, (std::vector<double>{1, 1, 1, 1}));
    // The pass must unbind the map when it ends, since a texture cannot be sampled while it is
    // still the render target.
    EXPECT_FALSE(light.GetShadowMap()->IsBound());

    // The second frame reuses the target.
    const int made = f.backend.Count(Op::NewTexture);
    light.RenderShadowMap(f.device.get(), depth);
    EXPECT_EQ(f.backend.Count(Op::NewTexture), made);
    light.ReleaseRenderTarget();
    EXPECT_EQ(light.GetShadowTexture(), nullptr);

    // Two passes have run by now, so a count that stays at 2 shows that the third never started.
    light.height = 0.0f;
    light.RenderShadowMap(f.device.get(), depth);
    EXPECT_EQ(depth.calls, 2) << "no view, no pass";
}

TEST(SceneLightsTest, AnUnlitSceneKeepsWhiteAmbientOnly)
{
    const AmbientLight red{Color(1.0f, 0.0f, 0.0f, 1.0f), 0.5f};
    const AmbientLight* ambients[] = {&red};
    SceneLighting lighting;
    FillSceneLighting(lighting, false, ambients, {}, {}, Frustum(), 1.0f);
    EXPECT_EQ(lighting.ambientColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(lighting.omniCount, 0);
    EXPECT_EQ(lighting.directionalColor, Color());
}

TEST(SceneLightsTest, AmbientLightsAddUpWithTheirAlpha)
{
    const AmbientLight red{Color(1.0f, 0.0f, 0.0f, 1.0f), 0.5f};
    const AmbientLight green{Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f};
    const AmbientLight* ambients[] = {&red, &green};
    SceneLighting lighting;
    FillSceneLighting(lighting, true, ambients, {}, {}, Frustum(), 1.0f);
    // Intensity scales the colour but not the alpha: red gives 1 x 0.5, green 1 x 1, and the two
    // alphas add up to 2.
    EXPECT_EQ(lighting.ambientColor, Color(0.5f, 1.0f, 0.0f, 2.0f));
    // The same record is filled again, so the old sum must not carry over.
    FillSceneLighting(lighting, true, {}, {}, {}, Frustum(), 1.0f);
    EXPECT_EQ(lighting.ambientColor, Color()) << "a lit scene without ambient lights is dark";
}

TEST(SceneLightsTest, TheFirstDirectionalLightCastsTheShadow)
{
    DeviceFixture f;
    f.Create();
    SceneLight sun;
    MakeSun(sun);
    DepthRecorder depth;
    // Without this pass the sun has no shadow texture, and the pointer comparison below would also
    // hold for a record that was given none.
    sun.RenderShadowMap(f.device.get(), depth);
    SceneLight other;
    // Were this light used instead, red would come out as 9 and not 2.
    MakeSun(other).intensity = 9.0f;
    const SceneLight* lights[] = {&sun, &other};
    SceneLighting lighting;
    FillSceneLighting(lighting, true, {}, lights, {}, Frustum(), 1.0f);

    EXPECT_EQ(lighting.directionalColor, Color(2.0f, 1.0f, 0.5f, 0.75f));
    Camera camera;
    sun.BuildCamera(camera);
    ExpectNear(lighting.directionalTransform, camera.GetViewProjection());
    // The w part carries the shadow map size, 256.
    ExpectNear(lighting.directionalDirection, Vector4(0, 0, -1, 256));
    EXPECT_EQ(lighting.directionalDepthTexture, sun.GetShadowTexture());
    EXPECT_EQ(lighting.directionalShadowBias, 0.001f);
}

TEST(SceneLightsTest, VisibleOmniLightsInHandleOrderUpToEight)
{
    Camera camera;
    const Frustum& frustum = camera.GetFrustum();
    // Sized up front, because pointers to the elements are kept and growth would move them.
    std::vector<OmniLight> lights(12);
    std::vector<const OmniLight*> pointers;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        lights[i].position = Vector3(0.1f * static_cast<float>(i), 0, 0);
        lights[i].color = Color(1.0f, 0.5f, 0.0f, 1.0f);
        lights[i].intensity = 2.0f;
        lights[i].radius = 1.0f + static_cast<float>(i);
        lights[i].falloff = 0.25f;
        pointers.push_back(&lights[i]);
    }
    lights[1].position = Vector3(500, 500, 500); // behind the camera, out of view
    SceneLighting lighting;
    FillSceneLighting(lighting, true, {}, {}, pointers, frustum, 0.5f);
    // With light 1 out of view, the slots take lights 0 and 2 to 8. Light i has radius 1 + i, so w
    // tells which light a slot holds: 3 is light 2, 9 is light 8.
    ASSERT_EQ(lighting.omniCount, 8);
    EXPECT_EQ(lighting.omniPositions[0], Vector4(0, 0, 0, 1));
    EXPECT_EQ(lighting.omniPositions[1].w, 3.0f) << "light 1 was skipped";
    EXPECT_EQ(lighting.omniPositions[7].w, 9.0f);
    EXPECT_EQ(lighting.omniColors[0], Color(1.0f, 0.5f, 0.0f, 1.0f)) << "x intensity x multiplier";
    EXPECT_EQ(lighting.omniFalloffs[4].x, 0.25f);
}

} // namespace
