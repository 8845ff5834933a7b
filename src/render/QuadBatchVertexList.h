#pragma once
// One layer of a quad batch: textured quads and transformed meshes gathered
// into one vertex array, one array of 16-bit indices, and draw ranges keyed
// by texture view and blend mode, drawn through one vertex buffer and one
// index buffer.
//
// Rules:
//  - Ranges are consecutive and cover the index array exactly. Consecutive
//    adds with the same texture and blend mode extend one range, so each run
//    costs one draw call.
//  - Indices are 16-bit, so a list never holds more than 65536 vertices; an
//    add past that (or, for a fixed-size list, past its capacities) is
//    refused whole with a log line, and later adds that fit still succeed.
//  - A list drawn static is not added to afterwards: its buffers are
//    immutable copies made at its first draw. A dynamic list has buffers of
//    its capacity and uploads everything at each draw.
//
// Main thread only. Every context call takes the render interface's lock;
// the lock is not held while the state setters or the shader run.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "render/PodArray.h"
#include "render/SplitMesh.h"

class RenderInterface;
class RenderShader;

// 52 bytes: the vertex buffer stride.
struct QuadBatchVertex
{
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
    Vector2 uv1;     // second texture-coordinate set
    uint32_t color;  // packed: bytes R, G, B, A in memory
    uint32_t color1; // packed second colour
    uint32_t params; // four shader parameters packed like a colour
};
static_assert(sizeof(QuadBatchVertex) == 52, "the vertex layout is 52 bytes");

// The colour packing of vertex data: each channel clamped to [0, 1] (not a
// number counts as 0), times 255, truncated; red in the lowest byte. The
// same word as Color::ToAbgr, inline and branch-free for the hot path of
// adding quads.
inline uint32_t PackColor(float r, float g, float b, float a)
{
#if defined(__SSE2__) || defined(_M_X64)
    // max(v, 0) gives 0 for not-a-number: the second operand wins.
    __m128 v = _mm_max_ps(_mm_setr_ps(r, g, b, a), _mm_setzero_ps());
    v = _mm_mul_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_set1_ps(255.0f));
    __m128i bytes = _mm_cvttps_epi32(v);
    bytes = _mm_packs_epi32(bytes, bytes);
    bytes = _mm_packus_epi16(bytes, bytes);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
#else
    auto channel = [](float value)
    {
        float v = value > 0.0f ? value : 0.0f;
        v = v < 1.0f ? v : 1.0f;
        return static_cast<uint32_t>(v * 255.0f);
    };
    return channel(a) << 24 | channel(b) << 16 | channel(g) << 8 | channel(r);
#endif
}
inline uint32_t PackColor(const Color& c)
{
    return PackColor(c.r, c.g, c.b, c.a);
}

// Writes one quad's four vertices: corner k gets p[k], the normal, uv[k],
// uv1[k] and the packed colours and parameters. The same bytes as
// QuadBatchVertexList::AddQuad with one colour for all corners.
inline void WriteQuadVertices(QuadBatchVertex* v, const Vector3 (&p)[4], const Vector3& normal,
                              const Vector2 (&uv)[4], const Vector2 (&uv1)[4], uint32_t color,
                              uint32_t color1, uint32_t params)
{
#if defined(__SSE2__) || defined(_M_X64)
    // Each 52-byte vertex as three 16-byte stores and one 4-byte store:
    // (position, normal x), (normal y, z, uv), (uv1, colour, colour 1), params.
    const __m128 normalYZ = _mm_setr_ps(normal.y, normal.z, 0.0f, 0.0f);
    const __m128 colors =
        _mm_castsi128_ps(_mm_setr_epi32(0, 0, static_cast<int>(color), static_cast<int>(color1)));
    for (int k = 0; k < 4; ++k)
    {
        auto* out = reinterpret_cast<float*>(v + k);
        _mm_storeu_ps(out, _mm_setr_ps(p[k].x, p[k].y, p[k].z, normal.x));
        _mm_storeu_ps(out + 4, _mm_movelh_ps(normalYZ, _mm_setr_ps(uv[k].x, uv[k].y, 0.0f, 0.0f)));
        _mm_storeu_ps(out + 8, _mm_or_ps(_mm_setr_ps(uv1[k].x, uv1[k].y, 0.0f, 0.0f), colors));
        std::memcpy(out + 12, &params, sizeof(params));
    }
#else
    for (int k = 0; k < 4; ++k)
    {
        v[k] = QuadBatchVertex{p[k], normal, uv[k], uv1[k], color, color1, params};
    }
#endif
}

// What every vertex of a mesh shares: its packed colours and parameters
// and the unit normal of its matrix's Z row. Computed once for both parts of
// a split mesh.
struct MeshLook
{
    uint32_t color = 0;
    uint32_t color1 = 0;
    uint32_t params = 0; // (x, y, z, 0)
    Vector3 normal;

    static MeshLook Of(const Matrix& matrix, const Color& color, const Color& color1, float x,
                       float y, float z);
};

struct QuadBatchRange
{
    gpu::SampledView* texture = nullptr; // compared by identity
    int32_t blendMode = 0;
    int32_t first = 0; // first index
    int32_t end = 0;   // one past the last index
};

// What one caller added to a list between two marks, kept to be added
// again: its vertices, its indices counted from its first vertex, and its
// runs of texture and blend mode (first and end counted from its first
// index).
struct QuadBatchStretch
{
    PodArray<QuadBatchVertex> vertices;
    PodArray<uint16_t> indices;
    std::vector<QuadBatchRange> ranges;
};

class QuadBatchVertexList
{
public:
    // Where a list stood: its sizes and how many adds it had refused.
    struct Mark
    {
        size_t vertices = 0;
        size_t indices = 0;
        uint32_t refusals = 0;
    };

    static constexpr uint32_t kStride = sizeof(QuadBatchVertex);
    static constexpr int32_t kMaxVertices = 65536;
    static constexpr int32_t kReservedRanges = 100;

    QuadBatchVertexList(RenderInterface* device, const char* name, int32_t vertexCapacity,
                        int32_t indexCapacity, bool growable);
    ~QuadBatchVertexList();
    QuadBatchVertexList(const QuadBatchVertexList&) = delete;
    QuadBatchVertexList& operator=(const QuadBatchVertexList&) = delete;

    // Four corners in order around the quad; triangles (0, 1, 2), (0, 2, 3).
    // False when refused.
    bool AddQuad(const Vector3 (&positions)[4], const Vector3& normal, const Vector2 (&uv)[4],
                 const Vector2 (&uv1)[4], const Color (&colors)[4], const Color& color1, float x,
                 float y, float z, float w, gpu::SampledView* texture, int32_t blendMode);
    // Makes room for one quad (its six indices and its range) and returns
    // its four vertices for the caller to fill, or null when refused. The
    // quad batch fills them in place, which keeps adding cheap.
    QuadBatchVertex* AppendQuad(gpu::SampledView* texture, int32_t blendMode)
    {
        const size_t base = m_vertices.size();
        if (!Fits(4, 6))
        {
            LogRefusal(true);
            return nullptr;
        }
        QuadBatchVertex* vertices = m_vertices.Grow(4);
        uint16_t* index = m_indices.Grow(6);
        const auto b = static_cast<uint16_t>(base);
        index[0] = b;
        index[1] = static_cast<uint16_t>(b + 1);
        index[2] = static_cast<uint16_t>(b + 2);
        index[3] = b;
        index[4] = static_cast<uint16_t>(b + 2);
        index[5] = static_cast<uint16_t>(b + 3);
        ExtendRanges(texture, blendMode, 6);
        return vertices;
    }

    // The fast path for a run of quads of one texture and blend mode (an
    // emitter's particles, a puppet's parts): room for up to `count` quads
    // at once, four vertices each, for the caller to write in place
    // (WriteQuadVertices), then CommitQuads with how many it wrote, which
    // adds their indices and range. `room` receives how many fit (as many as
    // AddQuad would have taken one by one); null when none does. Nothing is
    // part of the list before the commit.
    QuadBatchVertex* ReserveQuads(int32_t count, int32_t& room);
    void CommitQuads(int32_t count, gpu::SampledView* texture, int32_t blendMode);
    // A quad that found no room: the overflow message AddQuad gives.
    void RefuseQuad() const { LogRefusal(true); }

    Mark GetMark() const { return Mark{m_vertices.size(), m_indices.size(), m_refusals}; }
    // Copies what was added since `from` into `out`. False when an add was
    // refused meanwhile (the stretch is then not what the adds asked for)
    // or the list was emptied.
    bool CopyStretch(const Mark& from, QuadBatchStretch& out) const;
    // Whether AppendStretch would take the stretch whole.
    bool FitsStretch(const QuadBatchStretch& stretch) const
    {
        return Fits(stretch.vertices.size(), stretch.indices.size());
    }
    // Adds a copied stretch as its adds would have (runs merge with the
    // list's last one alike); false, and nothing added, when it does not fit.
    bool AppendStretch(const QuadBatchStretch& stretch);

    // A mesh part moved by `matrix`; the normal is the matrix's Z row made
    // unit length. A mesh without vertices or triangles adds nothing;
    // triangles whose indices leave the mesh are skipped.
    bool AddMesh(const std::vector<SplitMeshVertex>& vertices,
                 const std::vector<SplitMeshTriangle>& triangles, const Matrix& matrix,
                 const Color& color, const Color& color1, float x, float y, float z,
                 gpu::SampledView* texture, int32_t blendMode);
    // The same with what its vertices share already packed (MeshLook::Of).
    bool AddMesh(const std::vector<SplitMeshVertex>& vertices,
                 const std::vector<SplitMeshTriangle>& triangles, const Matrix& matrix,
                 const MeshLook& look, gpu::SampledView* texture, int32_t blendMode);

    // Empties the list; capacities and device buffers stay.
    void Clear();
    // Reorders the index triples by blend mode, then texture, and merges the
    // ranges, so that each pair costs one draw call. Vertices do not move.
    void SortRanges();

    // One draw call per range, with the range's blend mode, texture and
    // per-mode shader variables (indices below 0 are not set). The caller
    // has begun `shader`.
    void Draw(bool isStatic, RenderShader* shader, int32_t textureIndex, int32_t colorIndex,
              int32_t distanceFieldIndex);
    // One draw call over all ranges, no per-range state (depth passes).
    void DrawRange(bool isStatic, RenderShader* shader);

    void CreateBuffers(bool isStatic);
    void UploadBuffers();
    void ReleaseBuffers();

    // What the live lists hold in their vertex and index arrays, in bytes:
    // `reserved` the room they have, `peak` the most each held at a draw or
    // a clear, summed. Lists are sized for the busiest frame of any scene,
    // and most layers draw far less. Safe from any thread.
    struct Room
    {
        int32_t lists = 0;
        uint64_t reserved = 0;
        uint64_t peak = 0;
    };
    static Room AllRoom();

    bool IsEmpty() const { return m_vertices.empty(); }
    const PodArray<QuadBatchVertex>& GetVertices() const { return m_vertices; }
    const PodArray<uint16_t>& GetIndices() const { return m_indices; }
    const std::vector<QuadBatchRange>& GetRanges() const { return m_ranges; }
    const std::string& GetName() const { return m_name; }
    gpu::Buffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    gpu::Buffer* GetIndexBuffer() const { return m_indexBuffer.get(); }

private:
    // Whether that many more vertices and indices may be added: at most
    // 65536 vertices, and a fixed-size list stays below both capacities.
    bool Fits(size_t vertexCount, size_t indexCount) const
    {
        return m_vertices.size() + vertexCount <= m_vertexLimit &&
               m_indices.size() + indexCount <= m_indexLimit;
    }
    // The overflow message, with the list's name for quads.
    void LogRefusal(bool named) const;
    void ExtendRanges(gpu::SampledView* texture, int32_t blendMode, int32_t added)
    {
        const auto count = static_cast<int32_t>(m_indices.size());
        if (!m_ranges.empty() && m_ranges.back().texture == texture &&
            m_ranges.back().blendMode == blendMode)
        {
            m_ranges.back().end = count;
        }
        else
        {
            m_ranges.push_back(QuadBatchRange{texture, blendMode, count - added, count});
        }
    }
    // Steps shared by Draw and DrawRange; false when there is nothing to draw
    // with.
    bool PrepareDraw(bool isStatic);
    void SetPerModeVariables(RenderShader* shader, int32_t blendMode, int32_t colorIndex,
                             int32_t distanceFieldIndex);

    RenderInterface* m_device;
    PodArray<QuadBatchVertex> m_vertices;
    PodArray<uint16_t> m_indices;
    std::vector<QuadBatchRange> m_ranges;
    std::vector<QuadBatchRange> m_sortedRanges;
    PodArray<uint16_t> m_sortedIndices;
    int32_t m_vertexCapacity;
    int32_t m_indexCapacity;
    // The most vertices and indices the list may hold (see Fits).
    size_t m_vertexLimit;
    size_t m_indexLimit;
    bool m_growable;
    std::string m_name;
    // Adds refused so far; logging one counts it.
    mutable uint32_t m_refusals = 0;
    gpu::Ref<gpu::Buffer> m_vertexBuffer;
    gpu::Ref<gpu::Buffer> m_indexBuffer;
    // The most bytes the vertex and index arrays held at a draw or a clear.
    uint64_t m_peakBytes = 0;
    // Called at every draw and clear.
    void NotePeak();
};
