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
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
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

struct QuadBatchRange
{
    gpu::SampledView* texture = nullptr; // compared by identity
    int32_t blendMode = 0;
    int32_t first = 0; // first index
    int32_t end = 0;   // one past the last index
};

class QuadBatchVertexList
{
public:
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
    // The same with colours and parameters already packed.
    bool AddPackedQuad(const Vector3 (&positions)[4], const Vector3& normal, const Vector2 (&uv)[4],
                       const Vector2 (&uv1)[4], const uint32_t (&colors)[4], uint32_t color1,
                       uint32_t params, gpu::SampledView* texture, int32_t blendMode);

    // A mesh part moved by `matrix`; the normal is the matrix's Z row made
    // unit length. A mesh without vertices or triangles adds nothing;
    // triangles whose indices leave the mesh are skipped.
    bool AddMesh(const std::vector<SplitMeshVertex>& vertices,
                 const std::vector<SplitMeshTriangle>& triangles, const Matrix& matrix,
                 const Color& color, const Color& color1, float x, float y, float z,
                 gpu::SampledView* texture, int32_t blendMode);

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

    bool IsEmpty() const { return m_vertices.empty(); }
    const std::vector<QuadBatchVertex>& GetVertices() const { return m_vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    const std::vector<QuadBatchRange>& GetRanges() const { return m_ranges; }
    const std::string& GetName() const { return m_name; }
    gpu::Buffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    gpu::Buffer* GetIndexBuffer() const { return m_indexBuffer.get(); }

private:
    bool Refuse(int32_t vertexCount, int32_t indexCount, bool named) const;
    void ExtendRanges(gpu::SampledView* texture, int32_t blendMode, int32_t added);
    // Steps shared by Draw and DrawRange; false when there is nothing to draw
    // with.
    bool PrepareDraw(bool isStatic);
    void SetPerModeVariables(RenderShader* shader, int32_t blendMode, int32_t colorIndex,
                             int32_t distanceFieldIndex);

    RenderInterface* m_device;
    std::vector<QuadBatchVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<QuadBatchRange> m_ranges;
    std::vector<QuadBatchRange> m_sortedRanges;
    std::vector<uint16_t> m_sortedIndices;
    int32_t m_vertexCapacity;
    int32_t m_indexCapacity;
    bool m_growable;
    std::string m_name;
    gpu::Ref<gpu::Buffer> m_vertexBuffer;
    gpu::Ref<gpu::Buffer> m_indexBuffer;
};
