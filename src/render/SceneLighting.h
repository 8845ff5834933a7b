#pragma once
// The lighting of one draw: one ambient colour, at most one shadow-casting
// directional light and at most eight omni lights, as the shaders' engine
// variables take them ("ambientColor", "directionalTransform",
// "directionalDirection", "directionalColor", "directionalDepthTexture",
// "directionalShadowBias", "nrOmnis", "omniPositions", "omniColors",
// "omniFalloffs"). A scene resets and fills one from its lights before it
// draws a camera's view.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"

class Camera;
class OmniLight;

struct SceneLighting
{
    static constexpr int kMaxOmnis = 8;

    SceneLighting() { Reset(); }

    // Ambient white, no directional colour, no omni lights.
    void Reset();

    // Adds an omni light (its position, the given colour, radius and falloff)
    // while fewer than eight are set; later ones are dropped.
    void AddOmni(const OmniLight& light, const Color& color, float radius, float falloff);

    // The directional light as seen through its light camera: the camera's
    // view-projection, its forward direction (with the shadow map size in w),
    // the colour, the shadow map view and the bias.
    void SetDirectional(const Camera& lightCamera, const Color& color,
                        gpu::SampledView* depthTexture, int32_t shadowMapSize, float bias);

    Color ambientColor;
    Matrix directionalTransform;
    Vector4 directionalDirection;
    Color directionalColor;
    gpu::SampledView* directionalDepthTexture = nullptr; // not owned
    float directionalShadowBias = 0.0002f;
    int32_t omniCount = 0;
    Vector4 omniPositions[kMaxOmnis]; // x, y, z, radius
    Color omniColors[kMaxOmnis];
    Vector4 omniFalloffs[kMaxOmnis]; // falloff in x
};
