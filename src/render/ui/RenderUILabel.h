#pragma once
// The three render UI elements that draw without the skin (or with it only
// as a fall-back):
//  - RenderUILabel lays its text out with a font resource;
//  - RenderUIRenderablePanel stretches a texture over a rectangle as a
//    nine-slice panel (corners keep their size, edges and centre stretch);
//  - RenderUIScissor opens (enabled) or closes (disabled) a clipping
//    rectangle between the elements drawn before and after it. The renderer
//    context flushes the UI quad batch before each scissor element, so that
//    quads added earlier keep the clipping they were added under.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ui/RenderUIElement.h"

class FontResource;
class TextureResource;

// Draws only once its font has loaded. The font is requested at the first
// draw and again whenever an update has changed the font id since.
class RenderUILabel : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUILabel; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    std::string text;
    Matrix transform;
    float width = 0.0f;
    float height = 0.0f;
    Color color;
    uint32_t fontId = 0;
    float textSize = 0.0f;
    int32_t horizontalAlignment = 0; // 0 left, 1 centre, 2 right
    int32_t verticalAlignment = 0;   // 0 top, 1 centre, 2 bottom
    FontResource* font = nullptr;

private:
    uint32_t m_resolvedFontId = 0;
};

class RenderUIRenderablePanel : public RenderUIElement
{
public:
    // Blend types as the quad batch defines them.
    RenderUIRenderablePanel(const Matrix& transform, float width, float height, const Color& color,
                            uint32_t textureId, float splitU, float splitV, float borderWidth,
                            float borderHeight, int32_t cornerBlend, int32_t edgeBlend,
                            int32_t centreBlend);

    RenderUIType GetType() const override { return kRenderUIRenderablePanel; }
    // Without a loaded texture (texture id 0 among the reasons) the skin's
    // panel operation draws it instead.
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    void SetRectangle(const Matrix& transform, float width, float height, const Color& color)
    {
        m_transform = transform;
        m_width = width;
        m_height = height;
        m_color = color;
    }

    // The texture grid, u in {0, split u, 1 - split u, 1} by v likewise,
    // row by row; built once from the first loaded texture.
    const Vector2* GetSliceCoordinates() const { return m_sliceCoords; }
    bool AreSliceCoordinatesBuilt() const { return m_sliceCoordsBuilt; }

private:
    Matrix m_transform;
    float m_width;
    float m_height;
    Color m_color;
    int32_t m_style = 0;
    uint32_t m_textureId;
    float m_splitU;
    float m_splitV;
    float m_borderWidth;
    float m_borderHeight;
    int32_t m_cornerBlend;
    int32_t m_edgeBlend;
    int32_t m_centreBlend;
    Vector2 m_sliceCoords[16];
    bool m_textureChanged = true;
    bool m_sliceCoordsBuilt = false;
    TextureResource* m_texture = nullptr;
};

class RenderUIScissor : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIScissor; }
    // Enabled: pushes the rectangle its corners cover on screen (clamped to
    // the screen; the render interface clips it to the rectangle below it).
    // Disabled: pops the last rectangle.
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    // Only the translation row is used.
    Matrix transform;
    float width = 0.0f;
    float height = 0.0f;
    bool enabled = false;
};
