#pragma once
// The light records a scene keeps in its handle maps, and how a scene turns
// them into the SceneLighting of one view:
//  - SceneLight: the directional light; it renders its own shadow map
//    (an R32 float target) through an orthographic light camera.
//  - OmniLight: a point light with a radius and a falloff.
//  - AmbientLight: a colour and an intensity, summed over all of them.
//
// Main thread only; the shadow pass uses the device lock through the render
// target.
#include <cstdint>
#include <memory>
#include <span>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/SceneLighting.h"

class Camera;
class Frustum;
class RenderInterface;
class RenderTarget;

// What draws the depth of the scene's depth-writing objects as the light
// camera sees them: the scene's post-effect callbacks implement it.
class ShadowDepthRenderer
{
public:
    virtual ~ShadowDepthRenderer() = default;
    virtual void RenderShadowDepth(RenderInterface& device, Camera& lightCamera) = 0;
};

class SceneLight
{
public:
    SceneLight();
    ~SceneLight();
    SceneLight(const SceneLight&) = delete;
    SceneLight& operator=(const SceneLight&) = delete;

    // The light's camera: from the transform's translation along its forward
    // axis (row 2) with its up axis (row 1); orthographic, height x width,
    // near and far the smaller and larger depth distance; viewport size x
    // size on a screen of (width x size, height x size). False when the
    // extents or the map size give no valid view (none below a pixel, or too
    // large); the camera then keeps the parts that could be set.
    bool BuildCamera(Camera& camera) const;

    // Renders the shadow map: creates the target on first use, sizes it
    // (size x size, R32 float, one sample), binds it cleared to white, has
    // `depth` draw into it with the light camera, and unbinds. A light whose
    // extents give no valid view renders nothing.
    void RenderShadowMap(RenderInterface* device, ShadowDepthRenderer& depth);
    // The shadow map's sampled view; null before the first render.
    gpu::SampledView* GetShadowTexture() const;
    // Destroys the shadow map (the light was removed or the scene cleared).
    void ReleaseRenderTarget();
    bool IsVisible() const { return true; }
    RenderTarget* GetShadowMap() const { return m_shadowMap.get(); }

    Matrix transform; // row 1 up axis, row 2 forward axis, row 3 position
    Color color;
    float intensity = 1.0f;
    float width = 0.0f; // orthographic extent
    float height = 0.0f;
    float depthA = 0.0f; // the two depth distances, in either order
    float depthB = 0.0f;
    int32_t shadowMapSize = 0; // pixels per side
    float shadowBias = 0.0002f;

private:
    std::unique_ptr<RenderTarget> m_shadowMap;
};

class OmniLight
{
public:
    // True when the light's sphere reaches into the frustum.
    bool IsVisible(const Frustum& frustum) const;

    Vector3 position;
    Color color;
    float intensity = 1.0f;
    float radius = 0.0f;
    float falloff = 0.0f;
};

struct AmbientLight
{
    Color color;
    float intensity = 1.0f;
};

// Fills `lighting` for one view. The lights come in the scene's handle order.
//  1. Reset.
//  2. An unlit scene stops here (ambient white, nothing else).
//  3. Ambient: the sum of (r, g, b) x intensity and a over all ambient lights,
//     from (0, 0, 0, 0).
//  4. Directional: the first SceneLight, colour (r, g, b) x intensity with a
//     kept, through its light camera and shadow map.
//  5. Omni: each light whose sphere meets `frustum`, colour x intensity x
//     `omniMultiplier` (all four channels); the first eight count.
void FillSceneLighting(SceneLighting& lighting, bool lit,
                       std::span<const AmbientLight* const> ambientLights,
                       std::span<const SceneLight* const> directionalLights,
                       std::span<const OmniLight* const> omniLights, const Frustum& frustum,
                       float omniMultiplier);
