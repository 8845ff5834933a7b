/*
 * Places and draws four kinds of scene record: texts, flat sprites, draw buffers and edge-of-view
 * indicators. Texts and sprites work out their matrix when placed, then add themselves to the
 * batch they are handed once their font or texture is ready. A draw buffer record owns its buffer
 * and draws directly through it, after a bounds test by the caller. An indicator recomputes its
 * place from the camera on every call.
 */
#include "render/scene/SceneRecords.h"

#include <algorithm>
#include <cmath>

#include "render/BoundingBox.h"
#include "render/Camera.h"
#include "render/Frustum.h"
#include "render/QuadBatch.h"
#include "render/scene/DrawBuffer.h"
#include "render/scene/RenderModules.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace
{

constexpr Color kNoColor(0.0f, 0.0f, 0.0f, 0.0f);
constexpr Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Flips the local y axis only; the translation stays, so the origin does not move. With an
// identity matrix the point (0, 2, 0) lands on (0, -2, 0).
Matrix WithYAxisNegated(const Matrix& world)
{
    Matrix m = world;
    m.m[4] = -m.m[4];
    m.m[5] = -m.m[5];
    m.m[6] = -m.m[6];
    return m;
}

// The order matches the corners of AddIndicatorQuad: up-left takes (0, 0) and down-right takes (1,
// 1), before the texture's own UV transform.
void CornerUVs(TextureResource& texture, Vector2 (&uvs)[4])
{
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        uvs[i] = TransformCoord2D(corners[i], texture.GetUVTransform());
    }
}

// One quad around `centre` spanned by the side and up axes, corners in the
// order up-left, up-right, down-right, down-left.
void AddIndicatorQuad(QuadBatch& batch, TextureResource& texture, const Vector3& centre,
                      const Vector3& side, const Vector3& up, float half, const Vector3& normal,
                      const Vector2 (&uvs)[4], const Color& color)
{
    const Vector3 u = up * half;
    const Vector3 s = side * half;
    batch.AddQuad(texture.GetShaderResourceView(), centre + u - s, centre + u + s, centre - u + s,
                  centre - u - s, normal, uvs[0], uvs[1], uvs[2], uvs[3], color, kNoColor, 1.0f,
                  kBlendModeAlpha, 0.5f, 0.0f);
}

} // namespace

Text3DInformation::Text3DInformation(FontResource* font, std::string text, const Matrix& world,
                                     float size, float boxWidth, float boxHeight, int32_t hAlign,
                                     int32_t vAlign, int32_t flag, const Color& color,
                                     float quadValue, ObjectId handle)
    : VisibleObjectBase(handle), m_font(font), m_text(std::move(text)),
      m_world(WithYAxisNegated(world)), m_size(size), m_boxWidth(boxWidth), m_boxHeight(boxHeight),
      m_hAlign(hAlign), m_vAlign(vAlign), m_flag(flag), m_color(color), m_quadValue(quadValue)
{
}

void Text3DInformation::SetPlacement(const Matrix& world, float boxWidth, float boxHeight,
                                     const Color& color, float quadValue)
{
    // Expects the unflipped matrix, as the constructor does; passing the stored one back would
    // undo the flip.
    m_world = WithYAxisNegated(world);
    m_boxWidth = boxWidth;
    m_boxHeight = boxHeight;
    m_color = color;
    m_quadValue = quadValue;
}

void Text3DInformation::AddToBatch(const Camera& /*camera*/, QuadBatch& batch)
{
    if (m_font == nullptr || !m_font->IsReady())
    {
        return;
    }
    m_font->DrawText(m_text.c_str(), m_world, m_size, m_boxWidth, m_boxHeight, m_hAlign, m_vAlign,
                     m_color, kNoColor, m_quadValue, batch);
}

Sprite3DInformation::Sprite3DInformation(TextureResource* texture, const Matrix& world, float width,
                                         float height, const Color& color, ObjectId handle)
    : VisibleObjectBase(handle), m_texture(texture)
{
    SetTransform(world, width, height, color);
}

void Sprite3DInformation::SetTransform(const Matrix& world, float width, float height,
                                       const Color& color)
{
    m_world = world;
    m_width = width;
    m_height = height;
    m_color = color;
    // Scales first, then shifts by half the size, then applies the world matrix, which centres the
    // unit square on the world origin. For width 4 and height 2, (0, 0) becomes (-2, -1) and (1,
    // 1) becomes (2, 1). Must be rebuilt whenever the matrix or size changes.
    m_cornerMatrix =
        Matrix44Multiply(Matrix44Multiply(MatrixScaling(width, height, 1.0f),
                                          MatrixTranslation(-width / 2.0f, -height / 2.0f, 0.0f)),
                         world);
}

void Sprite3DInformation::AddToBatch(const Camera& /*camera*/, QuadBatch& batch)
{
    if (m_texture == nullptr || !m_texture->IsReady())
    {
        return;
    }
    batch.AddTextureMesh(m_texture->GetSplitMesh(), m_cornerMatrix, m_color, kNoColor, 1.0f,
                         m_texture->GetShaderResourceView(), m_meshLayer, 0.5f, 0.0f);
}

DrawBufferInformation::DrawBufferInformation(RenderModules* modules,
                                             std::unique_ptr<DrawBuffer> buffer,
                                             const Matrix& world, uint32_t renderFlags,
                                             ObjectId handle)
    : VisibleObjectBase(handle), m_modules(modules), m_buffer(std::move(buffer)), m_world(world),
      m_renderFlags(renderFlags)
{
    // The buffer must not be null. The parameter has already been moved from, so the member is
    // used.
    m_buffer->MarkAttached();
}

DrawBufferInformation::~DrawBufferInformation() = default;

bool DrawBufferInformation::IsVisible(const Frustum& frustum) const
{
    return frustum.ContainsBox(BoundingBox::Transform(m_buffer->GetBounds(), m_world));
}

void DrawBufferInformation::Draw(RenderInterface& device, const Camera& camera,
                                 const SceneLighting& lighting)
{
    m_buffer->Draw(&device, m_modules->Resources(), &m_modules->shaders, camera, m_world, lighting);
}

void DrawBufferInformation::DrawDepth(RenderInterface& device, const Camera& camera)
{
    m_buffer->DrawDepth(&device, m_modules->Resources(), &m_modules->shaders, camera, m_world);
}

// Adds the marker and arrow quads for a position outside the view, on a plane just past the near
// distance, in the direction of the target as seen from the eye.
void Indicator3DRecord::UpdateScreenPosition(QuadBatch& batch, const Camera& camera,
                                             float sizeMultiplier)
{
    const float outside = camera.GetFrustum().GetMaxPlaneDistance(m_position);
    if (outside <= 0.0f)
    {
        return;
    }
    const Vector3& eye = camera.GetPosition();
    const Vector3& forward = camera.GetForward();
    const Vector3& side = camera.GetRight();
    const Vector3& up = camera.GetUpAxis();
    const Vector3 v = m_position - eye;
    const float f = Dot3(v, up);
    const float g = Dot3(v, side);
    const float length = std::sqrt(f * f + g * g);
    // A target exactly on the view axis has no sideways direction to divide by; the negated test
    // also rejects NaN.
    if (!(length > 0.0f))
    {
        return;
    }
    const float o = f / length;
    const float m = g / length;
    const float distance = camera.GetNear() * 1.05f;
    const float halfHeight = std::tan(camera.GetFieldOfView() / 2.0f) * distance;
    const float halfWidth = camera.GetViewportAspect() * halfHeight;
    // Distance along the direction (m, o) to the nearer edge of the view rectangle. With half
    // width 2, half height 1, m 0.8 and o 0.6, the candidates are 2.5 and 1.67, so the top edge is
    // hit first. A zero component gives infinity and the other edge wins.
    const float t = std::min(std::fabs(halfHeight / o), std::fabs(halfWidth / m));
    const Vector3 shakenEye = TransformCoord(eye, MatrixInverse(camera.GetShakeTransform()));
    // An edge factor of 1 puts the centre right on the edge; smaller values pull it inwards.
    const Vector3 centre = shakenEye + forward * distance + up * (t * o * m_edgeFactor) +
                           side * (t * m * m_edgeFactor);
    const float r = std::clamp(outside / 20.0f, 0.0f, 1.0f);
    // Shrinks with distance outside the view: factor 1.2 at the edge, 1.0 at 10 units, 0.8 from 20
    // units on. Using the half width keeps the size proportional to the view.
    const float half = m_size * halfWidth * sizeMultiplier * (1.2f - 0.4f * r);
    const Vector3 normal = -forward;

    if (m_marker != nullptr && m_marker->IsReady())
    {
        // Worked out once, on the first draw with a ready texture, then reused.
        if (!m_markerUVsReady)
        {
            CornerUVs(*m_marker, m_markerUVs);
            m_markerUVsReady = true;
        }
        AddIndicatorQuad(batch, *m_marker, centre, side, up, half, normal, m_markerUVs, kWhite);
    }
    if (m_arrow != nullptr && m_arrow->IsReady())
    {
        if (!m_arrowUVsReady)
        {
            CornerUVs(*m_arrow, m_arrowUVs);
            m_arrowUVsReady = true;
        }
        // The extra eighth of a turn leaves the arrow unturned when the target is up and to the
        // right in equal parts; a target straight to the right gives 45 degrees. Only the arrow
        // turns and takes the record's colour.
        const float theta = std::atan2(-o, m) + 0.7853982f;
        const Matrix turn = MatrixRotationAxis(forward, theta);
        AddIndicatorQuad(batch, *m_arrow, centre, TransformNormal(side, turn),
                         TransformNormal(up, turn), half, normal, m_arrowUVs, m_color);
    }
}
