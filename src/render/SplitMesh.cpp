/*
 * Loads a two-part triangle mesh, cuts it along straight lines and computes the matrix that fits
 * it to a texture's size. Reading checks each count against the bytes left and each triangle
 * against its part's vertex count, so clipping can index vertices by it. Both parts go separately
 * through the same reading and clipping steps and never share vertices or indices. Clipping builds
 * a new mesh and leaves the source as it was.
 */
#include "render/SplitMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/Stream.h"

namespace
{

// Bytes one vertex takes in the file: five 4-byte floats, three for the position and two for the
// uv.
constexpr int32_t kVertexBytes = 20;
constexpr int32_t kTriangleBytes = 6;
// A 16-bit index reaches 65535, so 65536 vertices can be addressed.
constexpr size_t kMaxPartVertices = 65536;

// Reads one part; false when the data is cut short. `dropped` counts the
// triangles refused for indices outside the part.
bool ReadPart(BinaryReader& reader, std::vector<SplitMeshVertex>& vertices,
              std::vector<SplitMeshTriangle>& triangles, int& dropped)
{
    const uint16_t vertexCount = reader.ReadUInt16();
    // Checked before the resize, so a damaged count cannot cause a large allocation: a count of 3
    // needs 60 bytes still unread.
    if (reader.Failed() || int64_t{vertexCount} * kVertexBytes > reader.BytesLeft())
    {
        return false;
    }
    vertices.resize(vertexCount);
    for (SplitMeshVertex& vertex : vertices)
    {
        vertex.position = ReadVector3(reader);
        vertex.uv = ReadVector2(reader);
    }
    const uint16_t triangleCount = reader.ReadUInt16();
    if (reader.Failed() || int64_t{triangleCount} * kTriangleBytes > reader.BytesLeft())
    {
        return false;
    }
    triangles.clear();
    triangles.reserve(triangleCount);
    for (uint16_t t = 0; t < triangleCount; ++t)
    {
        SplitMeshTriangle triangle;
        for (uint16_t& index : triangle.index)
        {
            index = reader.ReadUInt16();
        }
        // All three indices were read before this test, so a refused triangle still uses up its 6
        // bytes and the next one starts in the right place.
        if (triangle.index[0] < vertexCount && triangle.index[1] < vertexCount &&
            triangle.index[2] < vertexCount)
        {
            triangles.push_back(triangle);
        }
        else
        {
            ++dropped;
        }
    }
    return !reader.Failed();
}

} // namespace

uint32_t MakeEdgeKey(uint32_t i, uint32_t j)
{
    // Unique only while both indices are below 65536, as 16-bit ones are. Edges 7-3 and 3-7 both
    // give 3 * 65536 + 7 = 196615.
    return std::min(i, j) * 65536u + std::max(i, j);
}

void SplitMesh::Clear()
{
    innerVertices.clear();
    innerTriangles.clear();
    edgeVertices.clear();
    edgeTriangles.clear();
    skipTexelCorrection = false;
}

bool SplitMesh::Read(BinaryReader& reader)
{
    Clear();
    skipTexelCorrection = reader.ReadBoolean();
    int dropped = 0;
    // The inner part must be read first, as the edge part's counts start where the inner triangles
    // end. Both add to the same dropped count.
    if (reader.Failed() || !ReadPart(reader, innerVertices, innerTriangles, dropped) ||
        !ReadPart(reader, edgeVertices, edgeTriangles, dropped))
    {
        // The texture loader that called refuses the file and names it.
        Clear();
        return false;
    }
    if (dropped > 0)
    {
        Log(kLogInfo, kLogGraphics,
            "Split mesh: dropped %d triangles whose indices leave their part", dropped);
    }
    return true;
}

SplitMesh SplitMesh::SplitByPlane(const Vector2& normal, float offset) const
{
    SplitMesh result;
    ClipPart(innerVertices, innerTriangles, normal, offset, result.innerVertices,
             result.innerTriangles);
    ClipPart(edgeVertices, edgeTriangles, normal, offset, result.edgeVertices,
             result.edgeTriangles);
    return result;
}

void SplitMesh::ClipPart(const std::vector<SplitMeshVertex>& vertices,
                         const std::vector<SplitMeshTriangle>& triangles, const Vector2& normal,
                         float offset, std::vector<SplitMeshVertex>& outVertices,
                         std::vector<SplitMeshTriangle>& outTriangles)
{
    // The outputs are emptied before the inputs are read, so they must be different vectors from
    // the inputs.
    outVertices.clear();
    outTriangles.clear();
    // Only the sign of this value and the ratio of two such values are used, so the normal need
    // not have unit length.
    auto side = [&](const SplitMeshVertex& v)
    { return normal.x * v.position.x + normal.y * v.position.y + offset; };

    // The new index of every kept vertex; -1 for the vertices outside.
    std::vector<int32_t> newIndex(vertices.size(), -1);
    // This pass runs before any cut is made, which puts the kept vertices first. It also makes
    // newIndex the inside test for the triangles below.
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        if (side(vertices[i]) > 0.0f)
        {
            newIndex[i] = static_cast<int32_t>(outVertices.size());
            outVertices.push_back(vertices[i]);
        }
    }

    // Maps an edge, keyed by its old indices, to the new index of its cut vertex. Neighbouring
    // triangles then share that vertex, and rounding cannot open a gap between them.
    std::unordered_map<uint32_t, int32_t> cutVertices;
    for (const SplitMeshTriangle& triangle : triangles)
    {
        // Callers can pass vectors that never went through Read, and a bad index would run past
        // the end of newIndex.
        if (triangle.index[0] >= vertices.size() || triangle.index[1] >= vertices.size() ||
            triangle.index[2] >= vertices.size())
        {
            continue;
        }
        // Room for two entries from each of the three edges. A line crosses at most two edges of a
        // triangle, so no more than four are filled.
        int32_t polygon[6];
        int count = 0;
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t a = triangle.index[k];
            const uint16_t b = triangle.index[(k + 1) % 3];
            const bool aInside = newIndex[a] >= 0;
            const bool bInside = newIndex[b] >= 0;
            if (aInside)
            {
                polygon[count++] = newIndex[a];
            }
            // The start vertex went in just before, so the cut follows it and the polygon keeps
            // the triangle's winding.
            if (aInside != bInside)
            {
                const uint32_t key = MakeEdgeKey(a, b);
                auto found = cutVertices.find(key);
                if (found == cutVertices.end())
                {
                    const SplitMeshVertex& va = vertices[a];
                    const SplitMeshVertex& vb = vertices[b];
                    const float da = std::fabs(side(va));
                    const float db = std::fabs(side(vb));
                    // The share of the way from a to b at which the line is met: distances 1 and 3
                    // give 0.25. One end is strictly inside, so the sum is not zero.
                    const float f = Clamp(da / (db + da), 0.0f, 1.0f);
                    SplitMeshVertex cut;
                    cut.position = va.position + (vb.position - va.position) * f;
                    cut.uv = va.uv + (vb.uv - va.uv) * f;
                    found =
                        cutVertices.emplace(key, static_cast<int32_t>(outVertices.size())).first;
                    outVertices.push_back(cut);
                }
                polygon[count++] = found->second;
            }
        }
        // Fans the convex polygon out from its first corner: three corners give one triangle, four
        // give (0, 1, 2) and (0, 2, 3), and a triangle wholly outside gives none.
        for (int i = 1; i + 1 < count; ++i)
        {
            // Indices stay 16-bit: a part that would outgrow them loses the
            // triangles that cannot be addressed.
            if (static_cast<size_t>(std::max({polygon[0], polygon[i], polygon[i + 1]})) >=
                kMaxPartVertices)
            {
                continue;
            }
            SplitMeshTriangle out;
            out.index[0] = static_cast<uint16_t>(polygon[0]);
            out.index[1] = static_cast<uint16_t>(polygon[i]);
            out.index[2] = static_cast<uint16_t>(polygon[i + 1]);
            outTriangles.push_back(out);
        }
    }
}

Matrix SplitMesh::GetTexelCorrection(int32_t width, int32_t height) const
{
    if (skipTexelCorrection)
    {
        return Matrix::Identity;
    }
    // An axis of fewer than 2 texels has no texel centres to spread to the
    // edges, and its scale would divide by nearly nothing or flip the mesh:
    // that axis stays as it is while the other is still corrected.
    float offset[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    const int32_t sizes[2] = {width, height};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (sizes[axis] >= 2)
        {
            const auto n = static_cast<float>(sizes[axis]);
            // With 64 texels the first centre, 0.5 / 64, shifts to 0 and the last to 63 / 64. The
            // scale 64 / 62.95 then takes the last to about 1.0008, just past the edge.
            offset[axis] = -0.5f / n;
            scale[axis] = n / (n - 1.05f);
        }
    }
    return Matrix44Multiply(MatrixTranslation(offset[0], offset[1], 0.0f),
                            MatrixScaling(scale[0], scale[1], 1.0f));
}
