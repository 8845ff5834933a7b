/*
 * Draws one textured rectangle in one of three ways: as the texture's own mesh under a cached
 * world matrix, as the current frame of a flipbook grid, or as a quad cut down by a mask. Updates
 * store values and raise flags; Draw acts on the flags, requesting the texture or rebuilding the
 * matrix when it next needs them. The flipbook and mask paths compute their corners afresh from
 * the transform and express orientation by reordering texture coordinates, whereas the mesh path
 * puts it into the matrix.
 */
#include "render/ui/RenderUITexture.h"

#include <cmath>

#include "core/ConsoleFileSystem.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderGlobals.h"
#include "render/scene/RenderModules.h"
#include "resources/TextureResource.h"

namespace
{

// Corner coordinates A, B, C, D are 0, 1, 2, 3.
constexpr int kCornerOrders[kTextureOrientationCount][4] = {
    {0, 1, 3, 2}, // as authored
    {1, 0, 2, 3}, // mirrored left to right
    {2, 3, 1, 0}, // mirrored top to bottom
    {3, 2, 0, 1}, // half a turn
    {2, 0, 1, 3}, // a quarter turn clockwise
    {3, 2, 0, 1}, // half a turn
    {1, 3, 2, 0}, // a quarter turn counter-clockwise
};

// Does not clamp t; DrawMasked limits its fraction to 0..1 before calling.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector2 Lerp(const Vector2& a, const Vector2& b, float t)
{
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// The id is looked up on first use and then kept; while it is still 0, the next call looks again.
uint32_t EmptyTextureId()
{
    static uint32_t id = 0;
    if (id == 0)
    {
        GetFilenameId(id, kEmptyUITexturePath);
    }
    return id;
}

} // namespace

RenderUITexture::RenderUITexture(uint32_t textureId, const Matrix& transform, float width,
                                 float height, const Color& color, int32_t orientation,
                                 int32_t blendType, bool flipbook, int32_t columns, int32_t rows,
                                 float period, int32_t maskMode, float maskAmount)
    : m_textureId(textureId), m_transform(transform), m_width(width), m_height(height),
      m_color(color), m_orientation(orientation), m_blendType(blendType), m_flipbook(flipbook),
      m_columns(columns), m_rows(rows), m_period(period), m_maskMode(maskMode),
      m_maskAmount(maskAmount)
{
}

// An orientation outside the table falls back to entry 0, so the returned pointer always refers to
// four valid indices.
const int* RenderUITexture::GetCornerOrder(int32_t orientation)
{
    if (orientation < 0 || orientation >= kTextureOrientationCount)
    {
        orientation = 0;
    }
    return kCornerOrders[orientation];
}

// The matrix is marked for rebuilding only when the transform differs. Colour is passed along at
// draw time and is no part of the matrix, so a fade costs no rebuild.
void RenderUITexture::ApplyUpdate(const Matrix& transform, const Color& color)
{
    if (!CompareTransforms(transform, m_transform))
    {
        m_transform = transform;
        m_worldMatrixChanged = true;
    }
    m_color = color;
}

// The flipbook grid, its period and the mask are not among the parameters and keep their values.
void RenderUITexture::ApplyFullUpdate(uint32_t textureId, const Matrix& transform, float width,
                                      float height, const Color& color, int32_t orientation,
                                      int32_t blendType)
{
    if (textureId != m_textureId)
    {
        m_textureId = textureId;
        m_textureChanged = true;
    }
    // Has to run before the assignments below, which overwrite the old values it compares with.
    if (!CompareTransforms(transform, m_transform) || width != m_width || height != m_height ||
        orientation != m_orientation)
    {
        m_worldMatrixChanged = true;
    }
    m_transform = transform;
    m_width = width;
    m_height = height;
    m_orientation = orientation;
    m_color = color;
    m_blendType = blendType;
}

// The stored blend type is left alone, so a texture that fades to alpha 0.5 and back to 1 is drawn
// opaque again.
int32_t RenderUITexture::BlendFor() const
{
    // Opaque drawing writes depth and ignores alpha: a fading texture must
    // blend.
    if (m_blendType == kBlendModeOpaque && m_color.a < 1.0f)
    {
        return kBlendModeAlpha;
    }
    return m_blendType;
}

void RenderUITexture::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    // A changed id replaces the old texture at once, so nothing is drawn until the new one is
    // ready.
    if (m_textureChanged)
    {
        const uint32_t id = m_textureId != 0 ? m_textureId : EmptyTextureId();
        m_texture = RequestResourceOf<TextureResource>(modules, ResourceType::Texture, id);
        m_textureChanged = false;
    }
    if (m_texture == nullptr || !m_texture->IsReady() || context.quadBatch == nullptr ||
        context.uiCamera == nullptr)
    {
        return;
    }
    // Tested before the mask, so a flipbook ignores the mask mode. It also leaves the matrix flag
    // raised, since it does not use the matrix.
    if (m_flipbook)
    {
        DrawFlipbook(context);
        return;
    }
    if (m_worldMatrixChanged)
    {
        // Applied from left to right: orientation first, then size, then placement, so width and
        // height scale the picture after it has been turned.
        m_worldMatrix = Matrix44Multiply(Matrix44Multiply(GetTextureOrientation(m_orientation),
                                                          MatrixScaling(m_width, m_height, 1.0f)),
                                         m_transform);
        m_worldMatrixChanged = false;
    }
    // A mode outside this range draws the whole mesh.
    if (m_maskMode >= kMaskCutTop && m_maskMode <= kMaskKeepLeft)
    {
        DrawMasked(context);
        return;
    }
    context.quadBatch->AddTextureMesh(m_texture->GetSplitMesh(), m_worldMatrix, m_color, Color(),
                                      1.0f, m_texture->GetShaderResourceView(), BlendFor(), 0.5f,
                                      0.0f);
}

namespace
{

// Corners run clockwise from the top left, as TransformRectCorners writes them; uv[i] belongs to
// p[i].
struct TexturedQuad
{
    Vector3 p[4];
    Vector2 uv[4];
};

} // namespace

void RenderUITexture::DrawFlipbook(RenderUIDrawContext& context)
{
    // A grid without frames or a period that is not a positive length has
    // no frame to show.
    if (m_columns < 1 || m_rows < 1 || !(m_period > 0.0f) || !std::isfinite(m_period))
    {
        return;
    }
    if (!IsRectOnScreen(m_transform, m_width, m_height, *context.uiCamera))
    {
        return;
    }
    // Computed in 64 bits because columns times rows can exceed an int32.
    const int64_t frames = int64_t{m_columns} * m_rows;
    const double t = std::fmod(static_cast<double>(context.uiTime), static_cast<double>(m_period));
    // With 4 columns, 2 rows, a period of 2 and a UI time of 5.5, t is 1.5 and the index 6: row 1,
    // column 2, so u runs from 0.5 to 0.75 and v from 0.5 to 1. The remainder keeps the index in
    // the grid if rounding reaches the frame count.
    int64_t index = static_cast<int64_t>(t * static_cast<double>(frames) / m_period) % frames;
    if (index < 0)
    {
        index += frames; // a negative UI time never occurs, but keep the frame in the grid
    }
    const auto row = static_cast<int32_t>(index / m_columns);
    const auto column = static_cast<int32_t>(index % m_columns);
    const float left = static_cast<float>(column) / static_cast<float>(m_columns);
    const float right = left + 1.0f / static_cast<float>(m_columns);
    const float top = static_cast<float>(row) / static_cast<float>(m_rows);
    const float bottom = top + 1.0f / static_cast<float>(m_rows);

    const Matrix& uvTransform = m_texture->GetUVTransform();
    // Stored row by row (A, B, C, D), unlike the clockwise positions; the corner order translates
    // between the two. For a quarter turn clockwise, {2, 0, 1, 3}, the top-left position receives
    // C, the frame's bottom-left.
    const Vector2 coords[4] = {
        TransformCoord2D(Vector2(left, top), uvTransform),
        TransformCoord2D(Vector2(right, top), uvTransform),
        TransformCoord2D(Vector2(left, bottom), uvTransform),
        TransformCoord2D(Vector2(right, bottom), uvTransform),
    };
    const int* order = GetCornerOrder(m_orientation);
    Vector3 p[4];
    TransformRectCorners(m_transform, m_width, m_height, p);
    const Vector3 normal(m_transform.m[8], m_transform.m[9], m_transform.m[10]);
    context.quadBatch->AddQuad(m_texture->GetShaderResourceView(), p[0], p[1], p[2], p[3], normal,
                               coords[order[0]], coords[order[1]], coords[order[2]],
                               coords[order[3]], m_color, Color(), 1.0f, BlendFor(), 0.5f, 0.0f);
}

void RenderUITexture::DrawMasked(RenderUIDrawContext& context)
{
    // The mask is measured against the size it cuts: without one there is
    // nothing to keep (and the fraction would divide by zero).
    const bool vertical = m_maskMode == kMaskCutTop || m_maskMode == kMaskKeepTop;
    const float extent = vertical ? m_height : m_width;
    if (m_width == 0.0f || m_height == 0.0f || !std::isfinite(extent))
    {
        return;
    }
    // Tests the uncut rectangle, so it can pass even when the part left by the mask is off screen.
    if (!IsRectOnScreen(m_transform, m_width, m_height, *context.uiCamera))
    {
        return;
    }
    const Matrix& uvTransform = m_texture->GetUVTransform();
    const Vector2 coords[4] = {
        TransformCoord2D(Vector2(0.0f, 0.0f), uvTransform),
        TransformCoord2D(Vector2(1.0f, 0.0f), uvTransform),
        TransformCoord2D(Vector2(0.0f, 1.0f), uvTransform),
        TransformCoord2D(Vector2(1.0f, 1.0f), uvTransform),
    };
    const int* order = GetCornerOrder(m_orientation);
    TexturedQuad q;
    TransformRectCorners(m_transform, m_width, m_height, q.p);
    for (int i = 0; i < 4; ++i)
    {
        // Orientation is settled before the cut, so "top" and "left" mean edges of the rectangle,
        // not of the authored picture.
        q.uv[i] = coords[order[i]];
    }
    // The amount is in the same units as the size: 30 on a height of 120 gives f = 0.25.
    float f = m_maskAmount / extent;
    f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; // a NaN amount keeps nothing
    const TexturedQuad in = q;
    // Each case moves two corners along their edges, with the same f for position and texture
    // coordinate, so the picture is cropped in place and not squeezed.
    switch (m_maskMode)
    {
    // The upper corners slide down: with height 120 and amount 30 the quad covers y 30 to 120.
    case kMaskCutTop:
        q.p[0] = Lerp(in.p[0], in.p[3], f);
        q.p[1] = Lerp(in.p[1], in.p[2], f);
        q.uv[0] = Lerp(in.uv[0], in.uv[3], f);
        q.uv[1] = Lerp(in.uv[1], in.uv[2], f);
        break;
    // The lower corners move instead, leaving y 0 to 30 for the same numbers.
    case kMaskKeepTop:
        q.p[3] = Lerp(in.p[0], in.p[3], f);
        q.p[2] = Lerp(in.p[1], in.p[2], f);
        q.uv[3] = Lerp(in.uv[0], in.uv[3], f);
        q.uv[2] = Lerp(in.uv[1], in.uv[2], f);
        break;
    // The left corners slide right: width 200 and amount 50 leave x 50 to 200.
    case kMaskCutLeft:
        q.p[0] = Lerp(in.p[0], in.p[1], f);
        q.p[3] = Lerp(in.p[3], in.p[2], f);
        q.uv[0] = Lerp(in.uv[0], in.uv[1], f);
        q.uv[3] = Lerp(in.uv[3], in.uv[2], f);
        break;
    // The right corners are drawn in, leaving x 0 to 50 for those numbers.
    default: // kMaskKeepLeft
        q.p[1] = Lerp(in.p[0], in.p[1], f);
        q.p[2] = Lerp(in.p[3], in.p[2], f);
        q.uv[1] = Lerp(in.uv[0], in.uv[1], f);
        q.uv[2] = Lerp(in.uv[3], in.uv[2], f);
        break;
    }
    const Vector3 normal(m_transform.m[8], m_transform.m[9], m_transform.m[10]);
    context.quadBatch->AddQuad(m_texture->GetShaderResourceView(), q.p[0], q.p[1], q.p[2], q.p[3],
                               normal, q.uv[0], q.uv[1], q.uv[2], q.uv[3], m_color, Color(), 1.0f,
                               BlendFor(), 0.5f, 0.0f);
}
