/*
 * Ties a complete render scene to a rectangle in the UI. The scene advances with the frame time,
 * does its offscreen work ahead of the main draw, and is then rendered into the output pixels that
 * the rectangle covers. Those pixels are worked out afresh at each draw from the stored placement,
 * so a moved rectangle or a resized output is picked up without touching the scene.
 */
#include "render/ui/RenderUI3DScene.h"

#include <cmath>

#include "render/Camera.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "render/scene/RenderScene.h"

RenderUI3DScene::RenderUI3DScene(RenderModules& modules, const Matrix& transform, float width,
                                 float height, int32_t sceneFlags, const Color& color)
    : m_transform(transform), m_width(width), m_height(height), m_color(color),
      m_sceneFlags(sceneFlags),
      m_scene(std::make_unique<RenderScene>(modules, static_cast<uint32_t>(sceneFlags)))
{
}

// Defined here because the header only forward-declares RenderScene, and deleting through the
// unique_ptr needs the complete type.
RenderUI3DScene::~RenderUI3DScene() = default;

void RenderUI3DScene::SetRectangle(const Matrix& transform, float width, float height,
                                   const Color& color)
{
    m_transform = transform;
    m_width = width;
    m_height = height;
    m_color = color;
}

void RenderUI3DScene::Update(float dt)
{
    m_scene->Update(dt);
}

void RenderUI3DScene::RenderOffscreen(RenderModules& modules, Camera& /*uiCamera*/)
{
    if (RenderInterface* device = modules.Device())
    {
        m_scene->Draw(*device);
    }
}

void RenderUI3DScene::EndFrame(RenderModules& /*modules*/)
{
    m_scene->RemoveFinishedEffects();
}

ScissorRect RenderUI3DScene::ComputeViewport(const Matrix& viewProjection, const Matrix& transform,
                                             float width, float height, int32_t outputWidth,
                                             int32_t outputHeight)
{
    const float x = transform.m[12];
    const float y = transform.m[13];
    const float z = transform.m[14];
    const Vector4 near = TransformVector4(Vector4(x, y, z, 1.0f), viewProjection);
    const Vector4 far = TransformVector4(Vector4(x + width, y + height, z, 1.0f), viewProjection);
    const auto w = static_cast<float>(outputWidth);
    const auto h = static_cast<float>(outputHeight);
    // Maps clip space, -1 to 1, to pixels; y is negated because clip y points up while pixel rows
    // count down. On a 1920 wide output, near x -0.5 gives 480 and far x 0.25 gives 1200, so the
    // width is 720.
    const int32_t x0 = TruncateToInt32((near.x / near.w * 0.5f + 0.5f) * w);
    const int32_t y0 = TruncateToInt32((near.y / near.w * -0.5f + 0.5f) * h);
    const int32_t x1 = TruncateToInt32((far.x / far.w * 0.5f + 0.5f) * w + 0.5f);
    const int32_t y1 = TruncateToInt32((far.y / far.w * -0.5f + 0.5f) * h + 0.5f);
    // In 64 bits: corners far off screen must not overflow the differences.
    int64_t left = x0;
    int64_t top = y0;
    int64_t rectWidth = std::llabs(int64_t{x1} - x0);
    int64_t rectHeight = std::llabs(int64_t{y1} - y0);
    if (left < 0)
    {
        // The part left of the output is cut from the width before left moves to 0: left -100 with
        // width 300 becomes left 0 with width 200.
        rectWidth += left;
        left = 0;
    }
    if (top < 0)
    {
        rectHeight += top;
        top = 0;
    }
    if (left + rectWidth > outputWidth)
    {
        // Goes negative when the rectangle starts past the right edge: left 2000 on a 1920 output
        // gives -80.
        rectWidth = outputWidth - left;
    }
    if (top + rectHeight > outputHeight)
    {
        rectHeight = outputHeight - top;
    }
    return ScissorRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                       static_cast<int32_t>(rectWidth), static_cast<int32_t>(rectHeight)};
}

void RenderUI3DScene::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    RenderInterface* device = modules.Device();
    if (device == nullptr || context.uiCamera == nullptr)
    {
        return;
    }
    const ScissorRect rect =
        ComputeViewport(UIViewProjection(*context.uiCamera), m_transform, m_width, m_height,
                        device->GetWidth(), device->GetHeight());
    m_scene->RenderToTarget(*device, rect.x, rect.y, rect.width, rect.height);
}
