/*
 * Fills the fixed-size lighting values of one draw. Reset returns every field to its neutral
 * value, AddOmni appends at omniCount, and SetDirectional overwrites the directional fields as a
 * group, so each new fill has to begin with Reset.
 */
#include "render/SceneLighting.h"

#include "render/Camera.h"
#include "render/SceneLights.h"

void SceneLighting::Reset()
{
    ambientColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    directionalTransform = Matrix::Identity;
    directionalDirection = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    directionalColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    directionalDepthTexture = nullptr;
    directionalShadowBias = 0.0002f;
    omniCount = 0;
    // Clears all the slots, not just those below omniCount, so nothing from an earlier fill stays
    // in the arrays.
    for (int i = 0; i < kMaxOmnis; ++i)
    {
        omniPositions[i] = Vector4::Zero;
        omniColors[i] = Color::TransparentBlack;
        omniFalloffs[i] = Vector4::Zero;
    }
}

void SceneLighting::AddOmni(const OmniLight& light, const Color& color, float radius, float falloff)
{
    if (omniCount >= kMaxOmnis)
    {
        return;
    }
    // omniCount is both the number of lights held and the index of the next free slot.
    omniPositions[omniCount] = Vector4(light.position, radius);
    omniColors[omniCount] = color;
    omniFalloffs[omniCount] = Vector4(falloff, 0.0f, 0.0f, 0.0f);
    ++omniCount;
}

void SceneLighting::SetDirectional(const Camera& lightCamera, const Color& color,
                                   gpu::SampledView* depthTexture, int32_t shadowMapSize,
                                   float bias)
{
    directionalTransform = lightCamera.GetViewProjection();
    const Vector3& forward = lightCamera.GetForward();
    directionalDirection = Vector4(forward, static_cast<float>(shadowMapSize));
    directionalColor = color;
    directionalDepthTexture = depthTexture;
    directionalShadowBias = bias;
}
