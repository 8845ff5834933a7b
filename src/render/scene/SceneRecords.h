#pragma once
// The scene's drawable records for 3D text, textured 3D sprites and draw
// buffers, and the off-screen indicator record. (Models, sprites and
// puppets have records of their own.)
//
// Resources are resolved by the scene when it spawns a record; a record
// whose font or texture is not ready adds nothing that frame, silently.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/scene/VisibleObjectBase.h"

class DrawBuffer;
class FontResource;
class TextureResource;
struct RenderModules;

// A text standing in the world. Glyph layouts grow downwards, so the stored
// matrix always has its second row (the Y axis) negated.
class Text3DInformation : public VisibleObjectBase
{
public:
    // `font` is the resource manager's and must outlive the record.
    Text3DInformation(FontResource* font, std::string text, const Matrix& world, float size,
                      float boxWidth, float boxHeight, int32_t hAlign, int32_t vAlign, int32_t flag,
                      const Color& color, float quadValue, ObjectId handle);

    bool IsVisible(const Frustum& /*frustum*/) const override { return true; }
    void AddToBatch(const Camera& camera, QuadBatch& batch) override;
    uint32_t GetRenderFlags() const override { return kRenderFlagTransparent; }
    bool IsBatched() const override { return true; }
    const Matrix& GetWorldMatrix() const override { return m_world; }

    // The box size travels as layout values 1 and 2.
    void SetPlacement(const Matrix& world, float boxWidth, float boxHeight, const Color& color,
                      float quadValue);
    void SetSize(float size) { m_size = size; }
    void SetText(std::string text) { m_text = std::move(text); }

    const std::string& GetText() const { return m_text; }
    float GetSize() const { return m_size; }
    const Color& GetColor() const { return m_color; }
    float GetBoxWidth() const { return m_boxWidth; }
    float GetBoxHeight() const { return m_boxHeight; }

private:
    FontResource* m_font;
    std::string m_text;
    Matrix m_world;
    float m_size;
    float m_boxWidth;
    float m_boxHeight;
    int32_t m_hAlign;
    int32_t m_vAlign;
    int32_t m_flag; // handed on; the text drawing does not use it
    Color m_color;
    float m_quadValue;
};

// A texture's mesh scaled to width x height, centred on the origin, placed
// by the world matrix.
class Sprite3DInformation : public VisibleObjectBase
{
public:
    Sprite3DInformation(TextureResource* texture, const Matrix& world, float width, float height,
                        const Color& color, ObjectId handle);

    bool IsVisible(const Frustum& /*frustum*/) const override { return true; }
    void AddToBatch(const Camera& camera, QuadBatch& batch) override;
    uint32_t GetRenderFlags() const override { return m_renderFlags; }
    bool IsBatched() const override { return true; }
    const Matrix& GetWorldMatrix() const override { return m_world; }

    // Stores them and rebuilds the corner matrix.
    void SetTransform(const Matrix& world, float width, float height, const Color& color);
    // Mesh layer: the quad batch's texture-mesh mode (0 opaque inside when
    // the colour is opaque, 3 all opaque, others all transparent).
    void SetSettings(uint32_t renderFlags, int32_t meshLayer)
    {
        m_renderFlags = renderFlags;
        m_meshLayer = meshLayer;
    }

    const Matrix& GetCornerMatrix() const { return m_cornerMatrix; }
    int32_t GetMeshLayer() const { return m_meshLayer; }

private:
    TextureResource* m_texture;
    Matrix m_world;
    float m_width = 0.0f;
    float m_height = 0.0f;
    Color m_color;
    Matrix m_cornerMatrix;
    uint32_t m_renderFlags = 1;
    int32_t m_meshLayer = 0;
};

class DrawBufferInformation : public VisibleObjectBase
{
public:
    // Takes the buffer (marking it attached); `modules` must outlive the
    // record.
    DrawBufferInformation(RenderModules* modules, std::unique_ptr<DrawBuffer> buffer,
                          const Matrix& world, uint32_t renderFlags, ObjectId handle);
    ~DrawBufferInformation() override;

    // The buffer's bounds moved by the world matrix meet the frustum.
    bool IsVisible(const Frustum& frustum) const override;
    void Draw(RenderInterface& device, const Camera& camera,
              const SceneLighting& lighting) override;
    void DrawDepth(RenderInterface& device, const Camera& camera) override;
    uint32_t GetRenderFlags() const override { return m_renderFlags; }
    bool IsBatched() const override { return false; }
    const Matrix& GetWorldMatrix() const override { return m_world; }

    void SetWorldMatrix(const Matrix& world) { m_world = world; }
    DrawBuffer& GetDrawBuffer() const { return *m_buffer; }

private:
    RenderModules* m_modules;
    std::unique_ptr<DrawBuffer> m_buffer;
    Matrix m_world;
    uint32_t m_renderFlags;
};

// A marker at the screen border pointing at a target outside the view: a
// marker quad and an arrow quad turned toward the target, both drawn just
// in front of the camera's near plane.
class Indicator3DRecord
{
public:
    Indicator3DRecord() = default;
    Indicator3DRecord(TextureResource* marker, TextureResource* arrow, float size, float edgeFactor,
                      const Vector3& position, const Color& color)
        : m_marker(marker), m_arrow(arrow), m_position(position), m_size(size),
          m_edgeFactor(edgeFactor), m_color(color)
    {
    }

    void SetPlacement(const Vector3& position, const Color& color)
    {
        m_position = position;
        m_color = color;
    }
    // Adds the marker (and the arrow) to the batch when the position is
    // outside the camera's view; nothing when it is inside, or straight
    // ahead or behind along the forward axis.
    void UpdateScreenPosition(QuadBatch& batch, const Camera& camera, float sizeMultiplier);

    const Vector3& GetPosition() const { return m_position; }
    const Color& GetColor() const { return m_color; }
    float GetSize() const { return m_size; }
    float GetEdgeFactor() const { return m_edgeFactor; }

private:
    TextureResource* m_marker = nullptr;
    TextureResource* m_arrow = nullptr;
    Vector3 m_position;
    float m_size = 0.05f;
    float m_edgeFactor = 0.8f;
    Color m_color;
    bool m_markerUVsReady = false;
    Vector2 m_markerUVs[4];
    bool m_arrowUVsReady = false;
    Vector2 m_arrowUVs[4];
};
