#pragma once
// A game view in the UI: the element owns a complete render scene (the
// level, a menu backdrop) and draws it into the pixel rectangle its UI
// rectangle covers on the output. The renderer context finds the scene by
// the element's handle for every scene command, flushes the UI quad batch
// before the element and resets depth and raster state around it, so the
// scene covers the UI drawn before it and lies under the UI drawn after.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/RenderInterfaceBase.h"
#include "render/ui/RenderUIElement.h"

class RenderScene;

class RenderUI3DScene : public RenderUIElement
{
public:
    // Makes the scene with the modules (which must outlive the element) and
    // the flags.
    RenderUI3DScene(RenderModules& modules, const Matrix& transform, float width, float height,
                    int32_t sceneFlags, const Color& color);
    ~RenderUI3DScene() override;

    RenderUIType GetType() const override { return kRenderUI3DScene; }
    void Update(float dt) override;
    // Shadow maps and effect layers.
    void RenderOffscreen(RenderModules& modules, Camera& uiCamera) override;
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;
    // Drops the scene's finished effects.
    void EndFrame(RenderModules& modules) override;

    void SetRectangle(const Matrix& transform, float width, float height, const Color& color);
    RenderScene& GetScene() const { return *m_scene; }
    int32_t GetSceneFlags() const { return m_sceneFlags; }

    // The output pixels the UI rectangle (transform's translation, width,
    // height) covers under `viewProjection` on an output of outputWidth x
    // outputHeight: the near corner truncated, the far one rounded, clipped
    // to the output. A width or height of 0 or less means nothing to draw.
    static ScissorRect ComputeViewport(const Matrix& viewProjection, const Matrix& transform,
                                       float width, float height, int32_t outputWidth,
                                       int32_t outputHeight);

private:
    Matrix m_transform;
    float m_width;
    float m_height;
    // Kept for the scene's draw, which does not use it.
    Color m_color;
    int32_t m_sceneFlags;
    std::unique_ptr<RenderScene> m_scene;
};
