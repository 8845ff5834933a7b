/*
 * Draws text, nine-slice panels and clipping changes for the UI pass. The label and the panel look
 * up their resource while drawing and skip or fall back until it has loaded, so they can be drawn
 * every frame from the start. Both end in the shared quad batch, while the scissor element changes
 * the device's clipping stack instead, turning its UI rectangle into pixels through the camera's
 * view-projection.
 */
#include "render/ui/RenderUILabel.h"

#include <algorithm>

#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderUIWidgets.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

void RenderUILabel::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    // Resolving comes before the other checks, so a label that is still off screen already gets
    // its font requested.
    FontResource* resolved = ResolveFont(modules, fontId, font, m_resolvedFontId);
    if (resolved == nullptr || !resolved->IsReady() || context.quadBatch == nullptr ||
        context.uiCamera == nullptr)
    {
        return;
    }
    if (!IsRectOnScreen(transform, width, height, *context.uiCamera))
    {
        return;
    }
    resolved->DrawText(text.c_str(), transform, textSize, width, height, horizontalAlignment,
                       verticalAlignment, color, Color(), 1.0f, *context.quadBatch);
}

RenderUIRenderablePanel::RenderUIRenderablePanel(const Matrix& transform, float width, float height,
                                                 const Color& color, uint32_t textureId,
                                                 float splitU, float splitV, float borderWidth,
                                                 float borderHeight, int32_t cornerBlend,
                                                 int32_t edgeBlend, int32_t centreBlend)
    : m_transform(transform), m_width(width), m_height(height), m_color(color),
      m_textureId(textureId), m_splitU(splitU), m_splitV(splitV), m_borderWidth(borderWidth),
      m_borderHeight(borderHeight), m_cornerBlend(cornerBlend), m_edgeBlend(edgeBlend),
      m_centreBlend(centreBlend)
{
}

void RenderUIRenderablePanel::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (context.quadBatch == nullptr || context.uiCamera == nullptr)
    {
        return;
    }
    // The flag starts true and is cleared here, so the request goes out once, at the first draw
    // that has a batch and a camera. With id 0 the pointer stays null and the skin draws the
    // panel.
    if (m_textureChanged)
    {
        if (m_textureId != 0)
        {
            m_texture =
                RequestResourceOf<TextureResource>(modules, ResourceType::Texture, m_textureId);
        }
        m_textureChanged = false;
    }
    if (m_texture == nullptr || !m_texture->IsReady())
    {
        if (context.skin != nullptr)
        {
            context.skin->DrawPanel(modules, UIViewProjection(*context.uiCamera),
                                    *context.quadBatch, m_transform, m_width, m_height, m_color,
                                    m_style);
        }
        return;
    }
    // Must follow the readiness check, as the texture supplies the UV transform. The grid depends
    // on the splits and the texture but not on the rectangle, so SetRectangle leaves it valid. A
    // split u of 0.25 gives the columns 0, 0.25, 0.75 and 1.
    if (!m_sliceCoordsBuilt)
    {
        const float us[4] = {0.0f, m_splitU, 1.0f - m_splitU, 1.0f};
        const float vs[4] = {0.0f, m_splitV, 1.0f - m_splitV, 1.0f};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                m_sliceCoords[row * 4 + column] =
                    TransformCoord2D(Vector2(us[column], vs[row]), m_texture->GetUVTransform());
            }
        }
        m_sliceCoordsBuilt = true;
    }
    // Half the size is the limit so that opposite borders cannot cross: a width of 20 with a
    // border of 16 gives x = 0, 10, 10, 20, an empty centre column, instead of 0, 16, 4, 20.
    const float bx = std::min(m_borderWidth, m_width / 2.0f);
    const float by = std::min(m_borderHeight, m_height / 2.0f);
    const float xs[4] = {0.0f, bx, m_width - bx, m_width};
    const float ys[4] = {0.0f, by, m_height - by, m_height};
    Vector3 positions[16];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            positions[row * 4 + column] =
                TransformCoord(Vector3(xs[column], ys[row], 0.0f), m_transform);
        }
    }
    const Vector3 normal(m_transform.m[8], m_transform.m[9], m_transform.m[10]);
    gpu::SampledView* view = m_texture->GetShaderResourceView();
    // Row by row: corner, edge, corner; edge, centre, edge; corner, edge,
    // corner.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Index of the cell's top-left point in the 4 x 4 grid; +1, +5 and +4 continue
            // clockwise. Row 1, column 2 gives i = 6 and the corners 6, 7, 11, 10.
            const int i = row * 4 + column;
            const bool edgeRow = row == 1;
            const bool edgeColumn = column == 1;
            int32_t blend = m_cornerBlend;
            if (edgeRow && edgeColumn)
            {
                blend = m_centreBlend;
            }
            else if (edgeRow || edgeColumn)
            {
                blend = m_edgeBlend;
            }
            context.quadBatch->AddQuad(
                view, positions[i], positions[i + 1], positions[i + 5], positions[i + 4], normal,
                m_sliceCoords[i], m_sliceCoords[i + 1], m_sliceCoords[i + 5], m_sliceCoords[i + 4],
                m_color, Color(), 1.0f, blend, 0.5f, 0.0f);
        }
    }
}

void RenderUIScissor::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    RenderInterface* device = modules.Device();
    if (device == nullptr || context.uiCamera == nullptr)
    {
        return;
    }
    // Closing needs no rectangle, so it returns before any projection; the size and transform of a
    // disabled element are not read.
    if (!enabled)
    {
        device->PopScissor();
        return;
    }
    const Matrix viewProjection = UIViewProjection(*context.uiCamera);
    const Vector4 topLeft(transform.m[12], transform.m[13], transform.m[14], transform.m[15]);
    const Vector4 bottomRight(transform.m[12] + width, transform.m[13] + height, transform.m[14],
                              transform.m[15]);
    const Vector4 a = TransformVector4(topLeft, viewProjection);
    const Vector4 b = TransformVector4(bottomRight, viewProjection);
    // Maps -1..1 to 0..1 and clamps: -1 gives 0, 0 gives 0.5, and 3 gives 1.
    auto unit = [](float ndc)
    {
        const float value = ndc * 0.5f + 0.5f;
        return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN becomes 0
    };
    // Upward y: "top" is the larger value for a rectangle the right way up.
    const float left = unit(a.x / a.w);
    const float top = unit(a.y / a.w);
    const float right = unit(b.x / b.w);
    const float bottom = unit(b.y / b.w);
    const int32_t w = device->GetWidth();
    const int32_t h = device->GetHeight();
    const auto truncW = [w](float f) { return TruncateToInt32(static_cast<float>(w) * f); };
    const auto truncH = [h](float f) { return TruncateToInt32(static_cast<float>(h) * f); };
    // Pixel y runs downwards, hence the subtraction from h. On 1920 x 1080 with left 0.25, right
    // 0.75, top 0.75 and bottom 0.25 this pushes x 480, y 270, width 960, height 540. Edges are
    // truncated before they are subtracted, so rectangles that share an edge meet on the same
    // pixel.
    device->PushScissor(truncW(left), h - truncH(top), truncW(right) - truncW(left),
                        truncH(top) - truncH(bottom));
}
