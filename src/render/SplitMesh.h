#pragma once
// The two-part mesh every texture carries, in the texture's unit square: an
// inner part that can be drawn opaque with depth writes when the tint is
// fully opaque, and an edge part that is always drawn transparent. Image
// elements cut it along straight lines before drawing it.
//
// Rule: every triangle index is below the vertex count of its own part.
// Read enforces it on file data (dropping the triangles that break it), and
// clipping keeps it.
//
// File form (little-endian, no version; embedded in texture files):
//   skipTexelCorrection u8 (non-zero: true)
//   inner vertex count u16, that many (x, y, z, u, v as float32)
//   inner triangle count u16, that many (three u16)
//   edge vertex count u16, vertices; edge triangle count u16, triangles
#include <cstdint>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;

struct SplitMeshVertex
{
    Vector3 position; // x and y in the texture's unit square
    Vector2 uv;
};
static_assert(sizeof(SplitMeshVertex) == 20, "file and memory layouts are the same");

struct SplitMeshTriangle
{
    uint16_t index[3] = {0, 0, 0};

    bool operator==(const SplitMeshTriangle&) const = default;
};

// (smaller index x 65536) + larger index: one key per undirected edge.
uint32_t MakeEdgeKey(uint32_t i, uint32_t j);

struct SplitMesh
{
    std::vector<SplitMeshVertex> innerVertices;
    std::vector<SplitMeshTriangle> innerTriangles;
    std::vector<SplitMeshVertex> edgeVertices;
    std::vector<SplitMeshTriangle> edgeTriangles;
    // When false, image elements enlarge the mesh by half a texel on every
    // side (GetTexelCorrection) before drawing it.
    bool skipTexelCorrection = false;

    void Clear();

    // Replaces the contents with what the reader yields. Counts are checked
    // against the bytes left before anything is allocated; a mesh cut short
    // leaves the mesh empty and returns false. Triangles whose indices fall
    // outside their part are dropped with a log line.
    bool Read(BinaryReader& reader);

    // Both parts clipped to the half-plane normal.x x + normal.y y + offset > 0.
    // The result never skips the texel correction.
    SplitMesh SplitByPlane(const Vector2& normal, float offset) const;

    // One part clipped to the half-plane (z ignored; a point on the line is
    // outside). Kept vertices come first in their order, then the new ones;
    // a cut edge shared by two triangles gets one new vertex; windings keep.
    static void ClipPart(const std::vector<SplitMeshVertex>& vertices,
                         const std::vector<SplitMeshTriangle>& triangles, const Vector2& normal,
                         float offset, std::vector<SplitMeshVertex>& outVertices,
                         std::vector<SplitMeshTriangle>& outTriangles);

    // The half-texel correction for a texture of width x height texels:
    // Translation(-0.5 / W, -0.5 / H, 0) x Scaling(W / (W - 1.05), H / (H - 1.05), 1),
    // so that texel centres land on the unit square's edges. The identity when
    // the mesh skips the correction; an axis of fewer than 2 texels keeps
    // offset 0 and scale 1 there, where the scale would divide by nearly
    // nothing or flip.
    Matrix GetTexelCorrection(int32_t width, int32_t height) const;
};
