#pragma once
// A list of 2D drawing elements (images, texts, textures) that game code
// fills once and the renderer turns into one static quad batch. Procedural
// level building fills one per chunk or background and hands it over in a
// spawn command; the scene's record owns it from then on and draws it with
// its world matrix.
//
// On its first draw the buffer asks for the resources its elements use;
// once every one of them has finished loading (ready or failed) it builds
// its geometry into a growable, lit quad batch, makes it static, and from
// then on only draws it. A resource that failed to load adds nothing (text
// still adds its rectangle to the bounds), for good.
//
// With sort mode 1 the elements are built in ascending order of their y
// translation; otherwise in insertion order. The element order is the
// drawing order of the batch's transparent layer.
//
// Main thread only. Adds happen before the buffer is handed over.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/BoundingBox.h"

class Camera;
class QuadBatch;
class RenderInterface;
class ResourceObject;
class ResourceRequester;
class ShaderSource;
struct SceneLighting;

// Keeps the part of an image's unit square where nx x + ny y + offset > 0.
struct CutLine
{
    float offset = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
};

class DrawBufferElement
{
public:
    DrawBufferElement(const Matrix& transform, float width, float height)
        : transform(transform), width(width), height(height)
    {
    }
    virtual ~DrawBufferElement() = default;

    // Asks for the element's resource and adds it to `resources` when there
    // is one.
    virtual void Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources) = 0;
    // Adds the element's geometry to the batch and grows the bounds.
    virtual void Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds) = 0;

    float sortKey = 0.0f;
    Matrix transform;
    float width;
    float height;
};

class ImageElement : public DrawBufferElement
{
public:
    ImageElement(const Matrix& transform, float width, float height, uint32_t texture,
                 const Color& color, const Color& color1, float param, int32_t blendMode,
                 std::vector<CutLine> cutLines);

    void Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources) override;
    void Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds) override;

    Matrix localScale;
    uint32_t texture;
    Color color;
    Color color1;
    float param;
    int32_t blendMode;
    std::vector<CutLine> cutLines;
};

class TextElement : public DrawBufferElement
{
public:
    TextElement(const Matrix& transform, float width, float height, std::string text, uint32_t font,
                float size, int32_t hAlign, int32_t vAlign, const Color& color, float param);

    void Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources) override;
    void Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds) override;

    std::string text;
    uint32_t font;
    float size;
    int32_t hAlign;
    int32_t vAlign;
    Color color;
    float param;
};

class TextureElement : public DrawBufferElement
{
public:
    TextureElement(const Matrix& transform, float width, float height, uint32_t texture,
                   const Color& color, const Color& color1, float param, int32_t blendMode,
                   const Matrix& textureMatrix);

    void Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources) override;
    void Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds) override;

    Matrix localScale; // kept; building does not use it
    uint32_t texture;
    Color color;
    Color color1;
    float param;
    int32_t blendMode;
    Matrix textureMatrix;
};

class DrawBuffer
{
public:
    DrawBuffer();
    ~DrawBuffer();
    DrawBuffer(const DrawBuffer&) = delete;
    DrawBuffer& operator=(const DrawBuffer&) = delete;

    void AddImage(const Matrix& transform, float width, float height, uint32_t texture,
                  const Color& color, const Color& color1, float param, int32_t blendMode);
    void AddClippedImage(const Matrix& transform, float width, float height, uint32_t texture,
                         const Color& color, const Color& color1, float param, int32_t blendMode,
                         const std::vector<CutLine>& cutLines);
    void AddText(const Matrix& transform, float width, float height, const std::string& text,
                 uint32_t font, float size, int32_t hAlign, int32_t vAlign, const Color& color,
                 float param);
    void AddTexture(const Matrix& transform, float width, float height, uint32_t texture,
                    const Color& color, const Color& color1, float param, int32_t blendMode,
                    const Matrix& textureMatrix);

    void MarkAttached() { m_attached = 1; }
    // 1 sorts the elements by y translation when building; other values keep
    // insertion order.
    void SetSortMode(int32_t mode) { m_sortMode = mode; }

    // Builds once every resource has finished loading; nothing once built,
    // and nothing while no element yields a resource.
    void Build(RenderInterface* device, ResourceRequester* requester, ShaderSource* shaders);
    // Build, then draw the batch (if built) with the world matrix.
    void Draw(RenderInterface* device, ResourceRequester* requester, ShaderSource* shaders,
              const Camera& camera, const Matrix& world, const SceneLighting& lighting);
    void DrawDepth(RenderInterface* device, ResourceRequester* requester, ShaderSource* shaders,
                   const Camera& camera, const Matrix& world);

    // In the buffer's own space; the empty box until built (which a
    // visibility test takes as huge, so the first draw happens).
    const BoundingBox& GetBounds() const { return m_bounds; }
    int32_t IsAttached() const { return m_attached; }
    bool IsBuilt() const { return m_quadBatch != nullptr; }
    QuadBatch* GetQuadBatch() const { return m_quadBatch.get(); }
    const std::vector<std::unique_ptr<DrawBufferElement>>& GetElements() const
    {
        return m_elements;
    }
    const std::set<ResourceObject*>& GetResources() const { return m_resources; }

private:
    int32_t m_attached = 0;
    std::vector<std::unique_ptr<DrawBufferElement>> m_elements;
    std::set<ResourceObject*> m_resources;
    std::unique_ptr<QuadBatch> m_quadBatch;
    BoundingBox m_bounds;
    int32_t m_sortMode = 0;
};
