#pragma once
// The quad batch: collects the textured quads, meshes and triangles that UI
// widgets, sprites, puppet images, effects, text and draw buffers emit,
// routes each by blend mode to one of three layers, and draws the layers
// with the matching shaders: the opaque layer with depth writes, the
// transparent layer after it without, the distortion layer in a pass of its
// own, and the opaque layer again in depth-only passes.
//
// A batch is dynamic (filled each frame and emptied by its owner's flushes)
// or static (built once by a draw buffer, then MakeStatic, then only drawn,
// from immutable buffers).
//
// Shaders load asynchronously: until a pass's shader is ready that pass
// draws nothing, while adds keep working (a flush still empties the lists).
//
// Blend modes: 0 alpha (premultiplied), 1 multiply, 2 additive, 3 opaque,
// 4 distance-field text, 5 distortion. 3 goes to the opaque layer, 5 to the
// distortion layer, every other value to the transparent layer.
//
// Main thread only.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "render/QuadBatchVertexList.h"
#include "render/RenderStateDesc.h"

class Camera;
class RenderInterface;
class RenderShader;
class ShaderSource;
struct SceneLighting;
struct SplitMesh;

// 20 bytes.
struct TriangleVertex
{
    Vector3 position;
    uint32_t color; // packed like QuadBatchVertex::color
    float value;
};
static_assert(sizeof(TriangleVertex) == 20, "the triangle vertex layout is 20 bytes");

// What one caller added to a batch, kept so that a later pass of the same
// frame can add it again without building it anew (QuadBatch::KeepAdded).
struct QuadBatchKept
{
    QuadBatchStretch opaque;
    QuadBatchStretch transparent;
    QuadBatchStretch distort;
};

class QuadBatch
{
public:
    struct Mark
    {
        QuadBatchVertexList::Mark opaque;
        QuadBatchVertexList::Mark transparent;
        QuadBatchVertexList::Mark distort;
        size_t triangles = 0;
    };

    static constexpr int32_t kTriangleCapacity = 1000;

    // Lit batches draw with the lighting shaders; growable batches are for
    // draw buffers, which make them static.
    QuadBatch(RenderInterface* device, ShaderSource* shaders, bool lit, bool growable);
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // One colour for all corners; the second UV set equals the first; params
    // (x, y, z, 0). Corners in order around the quad.
    void AddQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                 const Vector3& p3, const Vector3& normal, const Vector2& uv0, const Vector2& uv1,
                 const Vector2& uv2, const Vector2& uv3, const Color& color, const Color& color1,
                 float x, int32_t blendMode, float y, float z);
    void AddQuadWithSecondUV(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                             const Vector3& p2, const Vector3& p3, const Vector3& normal,
                             const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                             const Vector2& uv3, const Vector2& secondUv0, const Vector2& secondUv1,
                             const Vector2& secondUv2, const Vector2& secondUv3, float w,
                             const Color& color, const Color& color1, float x, int32_t blendMode,
                             float y, float z);
    // The fast path for a run of quads of one texture and blend mode: see
    // QuadBatchVertexList::ReserveQuads. The reserved vertices stay valid
    // until the commit; nothing else may be added to the batch meanwhile.
    QuadBatchVertex* ReserveQuads(int32_t blendMode, int32_t count, int32_t& room)
    {
        return ListFor(blendMode).ReserveQuads(count, room);
    }
    void CommitQuads(gpu::SampledView* view, int32_t blendMode, int32_t count)
    {
        ListFor(blendMode).CommitQuads(count, view, blendMode);
    }
    void RefuseQuad(int32_t blendMode) { ListFor(blendMode).RefuseQuad(); }

    // One colour per corner.
    void AddGradientQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                         const Vector3& p2, const Vector3& p3, const Vector3& normal,
                         const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                         const Vector2& uv3, const Color& c0, const Color& c1, const Color& c2,
                         const Color& c3, const Color& color1, float x, int32_t blendMode, float y,
                         float z);
    void AddGradientQuadWithSecondUV(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                                     const Vector3& p2, const Vector3& p3, const Vector3& normal,
                                     const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                                     const Vector2& uv3, const Vector2& secondUv0,
                                     const Vector2& secondUv1, const Vector2& secondUv2,
                                     const Vector2& secondUv3, float w, const Color& c0,
                                     const Color& c1, const Color& c2, const Color& c3,
                                     const Color& color1, float x, int32_t blendMode, float y,
                                     float z);

    // Both parts of a texture's split mesh, moved by `matrix`. Mode 0: the
    // inner part goes opaque (as mode 3) when the colour's alpha is at least
    // 1, else transparent; the edge part transparent (mode 0). Mode 3: both
    // opaque. Any other mode: both transparent with that mode.
    void AddTextureMesh(const SplitMesh& mesh, const Matrix& matrix, const Color& color,
                        const Color& color1, float x, gpu::SampledView* view, int32_t blendMode,
                        float y, float z);
    Mark GetMark() const
    {
        return Mark{m_opaque->GetMark(), m_transparent->GetMark(), m_distort->GetMark(),
                    m_triangles.size()};
    }
    // Copies what was added since `from` into `out`: false when it cannot be
    // added again as it was (an add was refused, a list emptied, or
    // triangles added, whose silent limit a copy would not keep).
    bool KeepAdded(const Mark& from, QuadBatchKept& out) const;
    // Adds what KeepAdded kept, as the adds would have; false, and nothing
    // added, when a list has no room for its part.
    bool AddKept(const QuadBatchKept& kept);

    // Dropped silently once the triangle list holds 997 vertices.
    void AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Color& c0,
                     const Color& c1, const Color& c2, float value);

    void Draw(const Matrix& world, const Camera& camera, const SceneLighting& lighting);
    void DrawDepth(const Matrix& world, const Camera& camera);
    void DrawDistort(const Camera& camera);

    // Draw (identity world) and empty the lists.
    void Flush(const Camera& camera, const SceneLighting& lighting);
    void FlushDepth(const Camera& camera);
    void FlushDistort(const Camera& camera);
    // Empties the opaque, transparent and triangle lists.
    void Clear();
    void ClearDistort();
    // Sorts the opaque layer for fewest state changes and freezes the batch.
    void MakeStatic();

    bool IsStatic() const { return m_static; }
    QuadBatchVertexList& GetOpaqueList() { return *m_opaque; }
    QuadBatchVertexList& GetTransparentList() { return *m_transparent; }
    QuadBatchVertexList& GetDistortList() { return *m_distort; }
    const std::vector<TriangleVertex>& GetTriangles() const { return m_triangles; }
    RenderShader* GetQuadShader() const { return m_quadShader; }
    RenderShader* GetTriangleShader() const { return m_triangleShader; }
    RenderShader* GetDepthShader() const { return m_depthShader; }
    RenderShader* GetDistortShader() const { return m_distortShader; }

private:
    QuadBatchVertexList& ListFor(int32_t blendMode)
    {
        if (blendMode == kBlendModeOpaque)
        {
            return *m_opaque;
        }
        if (blendMode == kBlendModeDistort)
        {
            return *m_distort;
        }
        return *m_transparent;
    }

    RenderInterface* m_device;
    std::unique_ptr<QuadBatchVertexList> m_opaque;
    std::vector<TriangleVertex> m_triangles;
    std::unique_ptr<QuadBatchVertexList> m_transparent;
    std::unique_ptr<QuadBatchVertexList> m_distort;
    RenderShader* m_quadShader = nullptr;
    int32_t m_textureIndex = -1;
    int32_t m_colorIndex = -1;
    int32_t m_distanceFieldIndex = -1;
    RenderShader* m_depthShader = nullptr;
    RenderShader* m_triangleShader = nullptr;
    RenderShader* m_distortShader = nullptr;
    int32_t m_distortTextureIndex = -1;
    int32_t m_distortColorIndex = -1;
    bool m_static = false;
};

// The common add, inline: text, sprites and effects add thousands of quads
// a frame through it.
inline void QuadBatch::AddQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                               const Vector3& p2, const Vector3& p3, const Vector3& normal,
                               const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                               const Vector2& uv3, const Color& color, const Color& color1, float x,
                               int32_t blendMode, float y, float z)
{
    // The common form, written straight into the list: one colour for all
    // corners, the second UV set equal to the first. What every corner
    // shares is read once, before the first store (the stores could alias
    // the arguments); each corner's own values are read as it is written.
    const Vector3 n = normal;
    const uint32_t packed = PackColor(color);
    const uint32_t packed1 = PackColor(color1);
    const uint32_t params = PackColor(x, y, z, 0.0f);
    QuadBatchVertex* v = ListFor(blendMode).AppendQuad(view, blendMode);
    if (!v)
    {
        return;
    }
#if defined(__SSE2__) || defined(_M_X64)
    // Each 52-byte vertex as three 16-byte stores and one 4-byte store:
    // (position, normal x), (normal y, z, uv), (uv1, colour, colour 1), params.
    const __m128 normalYZ = _mm_setr_ps(n.y, n.z, 0.0f, 0.0f);
    const __m128 colors =
        _mm_castsi128_ps(_mm_setr_epi32(0, 0, static_cast<int>(packed), static_cast<int>(packed1)));
    auto write = [&](QuadBatchVertex* vertex, const Vector3& p, const Vector2& t)
    {
        auto* out = reinterpret_cast<float*>(vertex);
        const __m128 uv = _mm_setr_ps(t.x, t.y, 0.0f, 0.0f);
        _mm_storeu_ps(out, _mm_setr_ps(p.x, p.y, p.z, n.x));
        _mm_storeu_ps(out + 4, _mm_movelh_ps(normalYZ, uv));
        _mm_storeu_ps(out + 8, _mm_or_ps(uv, colors));
        std::memcpy(out + 12, &params, sizeof(params));
    };
    write(v, p0, uv0);
    write(v + 1, p1, uv1);
    write(v + 2, p2, uv2);
    write(v + 3, p3, uv3);
#else
    v[0] = QuadBatchVertex{p0, n, uv0, uv0, packed, packed1, params};
    v[1] = QuadBatchVertex{p1, n, uv1, uv1, packed, packed1, params};
    v[2] = QuadBatchVertex{p2, n, uv2, uv2, packed, packed1, params};
    v[3] = QuadBatchVertex{p3, n, uv3, uv3, packed, packed1, params};
#endif
}
