#pragma once
// A texture shown in the UI: static art, button images and every other
// textured rectangle of the front end. Three ways to draw it:
//  - plain: the texture's own mesh through an orientation, stretched over
//    (0, 0)..(width, height) and placed by the transform;
//  - flipbook: one quad whose texture coordinates step through a grid of
//    frames, following the UI time (so flipbooks of one period run in step);
//  - mask (modes 1 to 4): one quad cut back from its top or left edge, for
//    wipes and fill bars.
//
// Values from commands are taken as they come: an orientation outside 0..6
// is orientation 0; a flipbook without frames or with a period that is not
// above 0, and a masked quad of zero width or height, draw nothing.
//
// Main thread only.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ui/RenderUIElement.h"

class TextureResource;

// The texture shown for texture id 0.
inline constexpr const char* kEmptyUITexturePath = "DATA:UI\\Textures\\Empty.png";

enum TextureMaskMode : int32_t
{
    kMaskNone = 0,
    kMaskCutTop = 1,
    kMaskKeepTop = 2,
    kMaskCutLeft = 3,
    kMaskKeepLeft = 4,
};

class RenderUITexture : public RenderUIElement
{
public:
    RenderUITexture(uint32_t textureId, const Matrix& transform, float width, float height,
                    const Color& color, int32_t orientation, int32_t blendType, bool flipbook,
                    int32_t columns, int32_t rows, float period, int32_t maskMode,
                    float maskAmount);

    RenderUIType GetType() const override { return kRenderUITexture; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    // The update commands. Each marks the world matrix (or the texture) to
    // be rebuilt only when a value really changes.
    void ApplyUpdate(const Matrix& transform, const Color& color);
    void ApplyFullUpdate(uint32_t textureId, const Matrix& transform, float width, float height,
                         const Color& color, int32_t orientation, int32_t blendType);
    void SetMaskAmount(float amount) { m_maskAmount = amount; }

    bool IsWorldMatrixChanged() const { return m_worldMatrixChanged; }
    bool IsTextureChanged() const { return m_textureChanged; }
    const Matrix& GetWorldMatrix() const { return m_worldMatrix; }
    TextureResource* GetTexture() const { return m_texture; }
    int32_t GetOrientation() const { return m_orientation; }

    // The orientation's permutation of the corner coordinates A (0, 0),
    // B (1, 0), C (0, 1), D (1, 1): entry i is the coordinate corner i gets.
    // Outside 0..6, orientation 0's.
    static const int* GetCornerOrder(int32_t orientation);

private:
    int32_t BlendFor() const;
    void DrawFlipbook(RenderUIDrawContext& context);
    void DrawMasked(RenderUIDrawContext& context);

    uint32_t m_textureId;
    Matrix m_transform;
    bool m_worldMatrixChanged = true;
    Matrix m_worldMatrix;
    float m_width;
    float m_height;
    Color m_color;
    int32_t m_orientation;
    int32_t m_blendType;
    TextureResource* m_texture = nullptr;
    bool m_textureChanged = true;
    bool m_flipbook;
    int32_t m_columns;
    int32_t m_rows;
    float m_period;
    int32_t m_maskMode;
    float m_maskAmount;
};
