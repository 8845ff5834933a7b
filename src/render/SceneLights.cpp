/*
 * Turns a scene's light records into shadow maps and into the lighting of one view. BuildCamera
 * derives the light's camera from its transform and extents, and both RenderShadowMap and
 * FillSceneLighting use it, so the map is drawn and looked up with the same projection.
 * RenderShadowMap has to run before FillSceneLighting, or the lighting gets a null or earlier
 * shadow map.
 */
#include "render/SceneLights.h"

#include <algorithm>
#include <cmath>

#include "render/Camera.h"
#include "render/Frustum.h"
#include "render/RenderTarget.h"

namespace
{

// A pixel count from a world extent times the map size; false when it is
// not a usable size (below one pixel, not a number, or beyond int32).
bool PixelSize(float extent, int32_t size, int32_t& out)
{
    // Done in double because a float holds whole numbers exactly only up to 16777216.
    const double pixels = static_cast<double>(extent) * size;
    // Written as a negation so that NaN, which fails every ordered comparison, is rejected too.
    if (!(pixels >= 1.0) || pixels > 2147483647.0)
    {
        return false;
    }
    out = static_cast<int32_t>(pixels);
    return true;
}

} // namespace

// Defined here because destroying the unique_ptr needs the full RenderTarget type, which the
// header only declares.
SceneLight::SceneLight() = default;

SceneLight::~SceneLight() = default;

bool SceneLight::BuildCamera(Camera& camera) const
{
    camera.SetDefaults();
    const Vector3 position(transform.m[12], transform.m[13], transform.m[14]);
    const Vector3 forward(transform.m[8], transform.m[9], transform.m[10]);
    const Vector3 up(transform.m[4], transform.m[5], transform.m[6]);
    camera.SetPosition(position);
    camera.SetTarget(position + forward);
    camera.SetUp(up);
    camera.SetPerspective(false);
    camera.SetViewHeight(height);
    const float aspect = width / height;
    camera.SetAspects(aspect, aspect);
    camera.SetNear(std::min(depthA, depthB));
    camera.SetFar(std::max(depthA, depthB));

    // For example, a width of 40 and a height of 20 with a map size of 1024 give a screen of 40960
    // x 20480.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    if (shadowMapSize < 1 || !PixelSize(width, shadowMapSize, screenWidth) ||
        !PixelSize(height, shadowMapSize, screenHeight))
    {
        return false;
    }
    return camera.SetViewport(0, 0, shadowMapSize, shadowMapSize, screenWidth, screenHeight);
}

void SceneLight::RenderShadowMap(RenderInterface* device, ShadowDepthRenderer& depth)
{
    Camera camera;
    // Checked before the target is created, so a light without a valid view never allocates a map.
    if (!BuildCamera(camera) || !device)
    {
        return;
    }
    if (!m_shadowMap)
    {
        m_shadowMap = std::make_unique<RenderTarget>(device);
    }
    m_shadowMap->Resize(shadowMapSize, shadowMapSize, RenderTarget::kFormatR32Float, 1);
    // R32 float keeps only red, so white stores 1, the same value Bind clears depth to: texels
    // that nothing covers read as farthest.
    m_shadowMap->Bind(Color(1.0f, 1.0f, 1.0f, 1.0f));
    depth.RenderShadowDepth(*device, camera);
    m_shadowMap->Unbind();
}

gpu::SampledView* SceneLight::GetShadowTexture() const
{
    return m_shadowMap ? m_shadowMap->GetTexture() : nullptr;
}

void SceneLight::ReleaseRenderTarget()
{
    // A SceneLighting filled earlier holds the view as a plain pointer and must not be used after
    // this.
    m_shadowMap.reset();
}

bool OmniLight::IsVisible(const Frustum& frustum) const
{
    return frustum.ContainsSphere(position, radius);
}

void FillSceneLighting(SceneLighting& lighting, bool lit,
                       std::span<const AmbientLight* const> ambientLights,
                       std::span<const SceneLight* const> directionalLights,
                       std::span<const OmniLight* const> omniLights, const Frustum& frustum,
                       float omniMultiplier)
{
    lighting.Reset();
    if (!lit)
    {
        return;
    }

    // Replaces the white from Reset, so a lit scene without ambient lights gets black.
    Color ambient(0.0f, 0.0f, 0.0f, 0.0f);
    for (const AmbientLight* light : ambientLights)
    {
        ambient =
            ambient + Color(light->color.r * light->intensity, light->color.g * light->intensity,
                            light->color.b * light->intensity, light->color.a);
    }
    lighting.ambientColor = ambient;

    if (!directionalLights.empty())
    {
        const SceneLight& light = *directionalLights.front();
        const Color color(light.color.r * light.intensity, light.color.g * light.intensity,
                          light.color.b * light.intensity, light.color.a);
        Camera camera;
        light.BuildCamera(camera);
        lighting.SetDirectional(camera, color, light.GetShadowTexture(), light.shadowMapSize,
                                light.shadowBias);
    }

    for (const OmniLight* light : omniLights)
    {
        // Lights outside the frustum are skipped before AddOmni, so they do not use up its limited
        // slots.
        if (light->IsVisible(frustum))
        {
            lighting.AddOmni(*light, light->color * (light->intensity * omniMultiplier),
                             light->radius, light->falloff);
        }
    }
}
