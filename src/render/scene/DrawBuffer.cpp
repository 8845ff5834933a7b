/*
 * Turns a list of 2D elements into one quad batch and draws that batch with a world matrix. The
 * Add methods append elements. Draw and DrawDepth both go through DrawBuffer::Build, which gathers
 * the resources the elements name, returns early while one of them is still loading, and then lets
 * each element write its geometry and bounds. Elements keep resource ids, not pointers, so each
 * looks its resource up again when it builds. The existence of m_quadBatch is the "done" mark:
 * once it is set, later calls skip straight to drawing.
 */
#include "render/scene/DrawBuffer.h"

#include <algorithm>

#include "render/QuadBatch.h"
#include "render/SplitMesh.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace
{

// Looks a resource up and casts it to its class. Id 0 means "no resource" and is answered with
// null without asking the requester. The type comparison is what makes the unchecked static_cast
// valid, so Resource must be the class that belongs to `type`, or ResourceObject itself as in
// PrepareResource.
template <class Resource>
Resource* Request(ResourceRequester* requester, ResourceType type, uint32_t id)
{
    if (requester == nullptr || id == 0)
    {
        return nullptr;
    }
    ResourceObject* resource = requester->GetResource(type, id);
    if (resource == nullptr || resource->GetType() != type)
    {
        return nullptr;
    }
    return static_cast<Resource*>(resource);
}

// Records the resource whether or not it has loaded, since DrawBuffer::Build waits on the set.
// Being a set, it holds a texture shared by many elements once.
void PrepareResource(ResourceRequester* requester, ResourceType type, uint32_t id,
                     std::set<ResourceObject*>& resources)
{
    if (ResourceObject* resource = Request<ResourceObject>(requester, type, id))
    {
        resources.insert(resource);
    }
}

// The texture of an element when it is there and ready.
TextureResource* ReadyTexture(ResourceRequester* requester, uint32_t id)
{
    auto* texture = Request<TextureResource>(requester, ResourceType::Texture, id);
    return texture != nullptr && texture->IsReady() ? texture : nullptr;
}

} // namespace

ImageElement::ImageElement(const Matrix& transform, float width, float height, uint32_t texture,
                           const Color& color, const Color& color1, float param, int32_t blendMode,
                           std::vector<CutLine> cutLines)
    : DrawBufferElement(transform, width, height), localScale(MatrixScaling(width, height, 1.0f)),
      texture(texture), color(color), color1(color1), param(param), blendMode(blendMode),
      cutLines(std::move(cutLines))
{
}

void ImageElement::Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources)
{
    PrepareResource(requester, ResourceType::Texture, texture, resources);
}

// Cuts the texture's split mesh by each line in turn, then adds it with one combined matrix. A
// texture that is not ready adds neither geometry nor bounds.
void ImageElement::Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds)
{
    TextureResource* resource = ReadyTexture(requester, texture);
    if (resource == nullptr)
    {
        return;
    }
    const SplitMesh& own = resource->GetSplitMesh();
    SplitMesh cut;
    const SplitMesh* mesh = &own;
    // Each line cuts what the previous ones left, so the result is the intersection of all half
    // planes. With (nx 1, ny 0, offset -0.25) and then (nx -1, ny 0, offset 0.75), the first keeps
    // x > 0.25 and the second x < 0.75, leaving the middle half. The texture's own mesh is never
    // changed, because the result goes into the local `cut`.
    for (const CutLine& line : cutLines)
    {
        cut = mesh->SplitByPlane(Vector2(line.nx, line.ny), line.offset);
        mesh = &cut;
    }
    // The correction is taken from the uncut mesh, so cutting an image does not shift or rescale
    // the part that remains.
    const Matrix correction = own.GetTexelCorrection(resource->GetWidth(), resource->GetHeight());
    // Applied left to right: texel correction in the unit square, then scaling to width and
    // height, then placement.
    const Matrix m = Matrix44Multiply(Matrix44Multiply(correction, localScale), transform);
    batch.AddTextureMesh(*mesh, m, color, color1, param, resource->GetShaderResourceView(),
                         blendMode, 0.5f, 0.0f);
    // The bounds take the whole unit square, cut or not, so a clipped image may report a larger
    // box than it fills. The corners are 0 and 1 because m already contains the size.
    const Vector3 corners[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const Vector3& corner : corners)
    {
        bounds.AddPoint(TransformCoord(corner, m));
    }
}

TextElement::TextElement(const Matrix& transform, float width, float height, std::string text,
                         uint32_t font, float size, int32_t hAlign, int32_t vAlign,
                         const Color& color, float param)
    : DrawBufferElement(transform, width, height), text(std::move(text)), font(font), size(size),
      hAlign(hAlign), vAlign(vAlign), color(color), param(param)
{
}

void TextElement::Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources)
{
    PrepareResource(requester, ResourceType::Font, font, resources);
}

// The bounds are added outside the readiness check, so a text whose font failed still counts for
// visibility.
void TextElement::Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds)
{
    auto* resource = Request<FontResource>(requester, ResourceType::Font, font);
    if (resource != nullptr && resource->IsReady())
    {
        resource->DrawText(text.c_str(), transform, size, width, height, hAlign, vAlign, color,
                           Color(0.0f, 0.0f, 0.0f, 0.0f), param, batch);
    }
    // Text uses no local scale, so the corners carry width and height themselves, unlike the unit
    // corners of an image.
    const Vector3 corners[4] = {{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}};
    for (const Vector3& corner : corners)
    {
        bounds.AddPoint(TransformCoord(corner, transform));
    }
}

TextureElement::TextureElement(const Matrix& transform, float width, float height, uint32_t texture,
                               const Color& color, const Color& color1, float param,
                               int32_t blendMode, const Matrix& textureMatrix)
    : DrawBufferElement(transform, width, height), localScale(MatrixScaling(width, height, 1.0f)),
      texture(texture), color(color), color1(color1), param(param), blendMode(blendMode),
      textureMatrix(textureMatrix)
{
}

void TextureElement::Prepare(ResourceRequester* requester, std::set<ResourceObject*>& resources)
{
    PrepareResource(requester, ResourceType::Texture, texture, resources);
}

// Adds one plain quad without the texture's split mesh. The corners go from (0, height) by way of
// (width, height) and (width, 0) to the origin, and the uv pairs below must keep that order: v
// grows as y falls.
void TextureElement::Build(ResourceRequester* requester, QuadBatch& batch, BoundingBox& bounds)
{
    TextureResource* resource = ReadyTexture(requester, texture);
    if (resource == nullptr)
    {
        return;
    }
    const Vector3 c0 = TransformCoord(Vector3(0, height, 0), transform);
    const Vector3 c1 = TransformCoord(Vector3(width, height, 0), transform);
    const Vector3 c2 = TransformCoord(Vector3(width, 0, 0), transform);
    const Vector3 c3 = TransformCoord(Vector3(0, 0, 0), transform);
    // A texture without texels has no half texel to step in by.
    const float w = static_cast<float>(resource->GetWidth());
    const float h = static_cast<float>(resource->GetHeight());
    // Half a texel in uv units. A texture 256 wide gives e = 0.5 / 256 = 0.00195, so u runs from
    // 0.00195 to 0.99805, which is from the centre of the first texel to the centre of the last.
    const float e = w > 0.0f ? 0.5f / w : 0.0f;
    const float f = h > 0.0f ? 0.5f / h : 0.0f;
    // The inset is applied before the texture matrix, so a matrix that scales uv scales the inset
    // as well.
    const Vector2 uv0 = TransformCoord2D(Vector2(e, f), textureMatrix);
    const Vector2 uv1 = TransformCoord2D(Vector2(1.0f - e, f), textureMatrix);
    const Vector2 uv2 = TransformCoord2D(Vector2(1.0f - e, 1.0f - f), textureMatrix);
    const Vector2 uv3 = TransformCoord2D(Vector2(e, 1.0f - f), textureMatrix);
    // The third row of the transform is where the local z axis ends up. It is not normalised here,
    // so a scaled transform gives a scaled normal.
    const Vector3 normal(transform.m[8], transform.m[9], transform.m[10]);
    batch.AddQuad(resource->GetShaderResourceView(), c0, c1, c2, c3, normal, uv0, uv1, uv2, uv3,
                  color, color1, param, blendMode, 0.5f, 0.0f);
    bounds.AddPoint(c0);
    bounds.AddPoint(c1);
    bounds.AddPoint(c2);
    bounds.AddPoint(c3);
}

DrawBuffer::DrawBuffer() = default;

// Defined here rather than in the header because destroying the unique_ptr needs the full
// QuadBatch type, which the header just forward declares.
DrawBuffer::~DrawBuffer() = default;

// An image without cut lines is an ImageElement with an empty list, so its build uses the
// texture's own mesh directly.
void DrawBuffer::AddImage(const Matrix& transform, float width, float height, uint32_t texture,
                          const Color& color, const Color& color1, float param, int32_t blendMode)
{
    m_elements.push_back(std::make_unique<ImageElement>(transform, width, height, texture, color,
                                                        color1, param, blendMode,
                                                        std::vector<CutLine>()));
}

void DrawBuffer::AddClippedImage(const Matrix& transform, float width, float height,
                                 uint32_t texture, const Color& color, const Color& color1,
                                 float param, int32_t blendMode,
                                 const std::vector<CutLine>& cutLines)
{
    m_elements.push_back(std::make_unique<ImageElement>(transform, width, height, texture, color,
                                                        color1, param, blendMode, cutLines));
}

void DrawBuffer::AddText(const Matrix& transform, float width, float height,
                         const std::string& text, uint32_t font, float size, int32_t hAlign,
                         int32_t vAlign, const Color& color, float param)
{
    m_elements.push_back(std::make_unique<TextElement>(transform, width, height, text, font, size,
                                                       hAlign, vAlign, color, param));
}

void DrawBuffer::AddTexture(const Matrix& transform, float width, float height, uint32_t texture,
                            const Color& color, const Color& color1, float param, int32_t blendMode,
                            const Matrix& textureMatrix)
{
    m_elements.push_back(std::make_unique<TextureElement>(transform, width, height, texture, color,
                                                          color1, param, blendMode, textureMatrix));
}

// Called on every draw and returns at the first condition not yet met, so the work is spread over
// as many draws as loading takes.
void DrawBuffer::Build(RenderInterface* device, ResourceRequester* requester, ShaderSource* shaders)
{
    // Runs again on each draw until some element yields a resource. From then on the set is fixed,
    // and it alone decides how long the build waits.
    if (m_resources.empty() && !m_elements.empty() && !m_quadBatch)
    {
        for (const auto& element : m_elements)
        {
            element->Prepare(requester, m_resources);
        }
    }
    if (m_resources.empty() || m_quadBatch)
    {
        return;
    }
    // One unfinished resource holds back the whole buffer: with three images and one texture still
    // loading, nothing is drawn yet. Finished includes failed, so a broken file cannot block the
    // others forever.
    for (ResourceObject* resource : m_resources)
    {
        if (!resource->HasFinishedLoading())
        {
            return;
        }
    }
    m_quadBatch = std::make_unique<QuadBatch>(device, shaders, true, true);
    if (m_sortMode == 1)
    {
        for (const auto& element : m_elements)
        {
            // Element 13 is the y translation. The key is copied before sorting so that the
            // comparison stays a plain float compare.
            element->sortKey = element->transform.m[13];
        }
        // The sort is stable, so elements at the same height keep their insertion order: y values
        // 5, 2, 5 become 2, first 5, second 5. It reorders m_elements itself, which GetElements
        // then shows.
        std::stable_sort(m_elements.begin(), m_elements.end(),
                         [](const auto& a, const auto& b) { return a->sortKey < b->sortKey; });
    }
    for (const auto& element : m_elements)
    {
        element->Build(requester, *m_quadBatch, m_bounds);
    }
    // Must follow the last element, since the batch is treated as finished geometry from here on.
    m_quadBatch->MakeStatic();
}

void DrawBuffer::Draw(RenderInterface* device, ResourceRequester* requester, ShaderSource* shaders,
                      const Camera& camera, const Matrix& world, const SceneLighting& lighting)
{
    // The draw that finds the last resource loaded also builds and shows the batch; earlier ones
    // draw nothing.
    Build(device, requester, shaders);
    if (m_quadBatch)
    {
        m_quadBatch->Draw(world, camera, lighting);
    }
}

void DrawBuffer::DrawDepth(RenderInterface* device, ResourceRequester* requester,
                           ShaderSource* shaders, const Camera& camera, const Matrix& world)
{
    // The depth pass can be the one that builds. Whichever pass comes first does the work, and the
    // other finds the batch in place.
    Build(device, requester, shaders);
    if (m_quadBatch)
    {
        m_quadBatch->DrawDepth(world, camera);
    }
}
