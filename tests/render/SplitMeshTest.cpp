/*
 * Checks a mesh of two parts, inner and edge, each with its own vertices and with triangles whose
 * 16-bit indices count from that part's first vertex. Helpers write the file form into memory and
 * read it back, so that cut or false data is easy to make. The other tests cover clipping by a
 * line in the xy plane, the order-free edge keys and the texel correction matrix. The clip tests
 * cut the same unit quad, so results can be worked out by hand.
 */
#include "render/SplitMesh.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"

namespace
{

using fjtest::ExpectNear;

// Here u follows x while v runs against y: V(1, 1) has uv (1, 0).
SplitMeshVertex V(float x, float y)
{
    return SplitMeshVertex{Vector3(x, y, 0), Vector2(x, 1.0f - y)};
}

SplitMeshTriangle T(uint16_t a, uint16_t b, uint16_t c)
{
    SplitMeshTriangle t;
    t.index[0] = a;
    t.index[1] = b;
    t.index[2] = c;
    return t;
}

// The corners go round from the origin, and both triangles share the diagonal 0-2, so a cut across
// it has to serve both.
const std::vector<SplitMeshVertex> kQuad = {V(0, 0), V(1, 0), V(1, 1), V(0, 1)};
const std::vector<SplitMeshTriangle> kQuadTriangles = {T(0, 1, 2), T(0, 2, 3)};

// Writes the file form of a mesh part.
void WritePart(BinaryWriter& writer, const std::vector<SplitMeshVertex>& vertices,
               const std::vector<SplitMeshTriangle>& triangles)
{
    // The count field has 16 bits, so the cast would wrap beyond 65535 entries; the parts used
    // here are tiny.
    writer.WriteUInt16(static_cast<uint16_t>(vertices.size()));
    for (const SplitMeshVertex& v : vertices)
    {
        writer.WriteSingle(v.position.x);
        writer.WriteSingle(v.position.y);
        writer.WriteSingle(v.position.z);
        writer.WriteSingle(v.uv.x);
        writer.WriteSingle(v.uv.y);
    }
    writer.WriteUInt16(static_cast<uint16_t>(triangles.size()));
    for (const SplitMeshTriangle& t : triangles)
    {
        for (uint16_t i : t.index)
        {
            writer.WriteUInt16(i);
        }
    }
}

// The layout is one flag byte, the inner part, then the edge part. An empty part still takes four
// bytes for its two zero counts.
std::vector<uint8_t> MeshFile(bool skip, const std::vector<SplitMeshVertex>& inner,
                              const std::vector<SplitMeshTriangle>& innerTriangles,
                              const std::vector<SplitMeshVertex>& edge,
                              const std::vector<SplitMeshTriangle>& edgeTriangles)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteByte(skip ? 1 : 0);
    WritePart(writer, inner, innerTriangles);
    WritePart(writer, edge, edgeTriangles);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

bool ReadMesh(const std::vector<uint8_t>& bytes, SplitMesh& mesh)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    return mesh.Read(reader);
}

TEST(SplitMeshTest, ReadsBothPartsAndTheFlag)
{
    SplitMesh mesh;
    ASSERT_TRUE(ReadMesh(MeshFile(true, kQuad, kQuadTriangles, {}, {}), mesh));
    EXPECT_TRUE(mesh.skipTexelCorrection);
    ASSERT_EQ(mesh.innerVertices.size(), 4u);
    EXPECT_EQ(mesh.innerVertices[2].position, Vector3(1, 1, 0));
    EXPECT_EQ(mesh.innerVertices[2].uv, Vector2(1, 0));
    EXPECT_EQ(mesh.innerTriangles, kQuadTriangles);
    EXPECT_TRUE(mesh.edgeVertices.empty()) << "zero counts read as an empty part";
    EXPECT_TRUE(mesh.edgeTriangles.empty());

    // Reading replaces everything.
    ASSERT_TRUE(ReadMesh(MeshFile(false, {}, {}, kQuad, {T(3, 2, 1)}), mesh));
    EXPECT_FALSE(mesh.skipTexelCorrection);
    EXPECT_TRUE(mesh.innerVertices.empty());
    EXPECT_EQ(mesh.edgeTriangles, (std::vector<SplitMeshTriangle>{T(3, 2, 1)}));
}

TEST(SplitMeshTest, TrianglesOutsideTheirPartAreDropped)
{
    SplitMesh mesh;
    // Bad triangles do not fail the read. Index 4 is one past the four inner vertices, and the
    // edge part has a single vertex, so its index 1 is out of range although the inner part has a
    // vertex 1.
    ASSERT_TRUE(ReadMesh(
        MeshFile(false, kQuad, {T(0, 1, 2), T(0, 4, 1), T(3, 2, 65535)}, {V(0, 0)}, {T(0, 0, 1)}),
        mesh));
    EXPECT_EQ(mesh.innerTriangles, (std::vector<SplitMeshTriangle>{T(0, 1, 2)}));
    EXPECT_TRUE(mesh.edgeTriangles.empty());
}

TEST(SplitMeshTest, AMeshCutShortIsRefusedAndLeftEmpty)
{
    // A vertex takes 20 bytes and a triangle 6, so the file has 1 + 96 + 84 = 181 bytes. The cuts
    // fall before the flag, after it, after the first vertex count, inside the second vertex and
    // inside the last triangle count.
    const std::vector<uint8_t> whole = MeshFile(true, kQuad, kQuadTriangles, kQuad, {});
    for (size_t length : {size_t{0}, size_t{1}, size_t{3}, size_t{40}, whole.size() - 1})
    {
        SplitMesh mesh;
        // Data put in beforehand shows that a failed read also clears what the mesh held.
        mesh.innerVertices = kQuad;
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadMesh(cut, mesh)) << length;
        EXPECT_TRUE(mesh.innerVertices.empty());
        EXPECT_TRUE(mesh.edgeVertices.empty());
        EXPECT_FALSE(mesh.skipTexelCorrection);
    }
    // A count far beyond the bytes left allocates nothing and fails.
    const std::vector<uint8_t> lying = {0, 0xFF, 0xFF, 1, 2, 3};
    // The count claims 65535 vertices of 20 bytes, about 1.3 MB, while three bytes follow it.
    SplitMesh mesh;
    EXPECT_FALSE(ReadMesh(lying, mesh));
}

TEST(SplitMeshTest, ClippingTheUnitQuadKeepsTheRightHalf)
{
    std::vector<SplitMeshVertex> vertices;
    std::vector<SplitMeshTriangle> triangles;
    // The kept side is where the dot product of normal and position plus the offset is above zero,
    // here x - 0.5 > 0.
    SplitMesh::ClipPart(kQuad, kQuadTriangles, Vector2(1, 0), -0.5f, vertices, triangles);
    ASSERT_EQ(vertices.size(), 5u);
    // Kept vertices come first in their old order, then one new vertex for each cut edge: 0-1, 2-0
    // and 2-3. The diagonal is cut once for both triangles, hence five vertices and not six.
    const Vector3 expected[] = {{1, 0, 0}, {1, 1, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}};
    for (size_t i = 0; i < 5; ++i)
    {
        ExpectNear(vertices[i].position, expected[i]);
    }
    ExpectNear(vertices[3].uv, Vector2(0.5f, 0.5f));
    // Old vertices 1 and 2 are now 0 and 1. Triangle 0, 1, 2 keeps two corners, which leaves a
    // four-sided piece and so two triangles; 0, 2, 3 keeps one corner and stays a single triangle.
    EXPECT_EQ(triangles, (std::vector<SplitMeshTriangle>{T(2, 0, 1), T(2, 1, 3), T(3, 1, 4)}));
}

TEST(SplitMeshTest, LinesThatKeepAllOrNothing)
{
    std::vector<SplitMeshVertex> vertices;
    std::vector<SplitMeshTriangle> triangles;
    SplitMesh::ClipPart(kQuad, kQuadTriangles, Vector2(1, 0), 5.0f, vertices, triangles);
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(triangles, kQuadTriangles);
    // The output vectors still hold the first call's result, so the call must replace it and not
    // append.
    SplitMesh::ClipPart(kQuad, kQuadTriangles, Vector2(1, 0), -5.0f, vertices, triangles);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(triangles.empty());
}

TEST(SplitMeshTest, AVertexOnTheLineIsOutsideAndTheCutLandsOnIt)
{
    // x > 0 keeps vertices 1 and 2; vertices 0 and 3 lie on the line, so
    // each cut edge gets a new vertex that lands exactly on them (f = 1 from
    // the inside side, 0 from the outside side).
    std::vector<SplitMeshVertex> vertices;
    std::vector<SplitMeshTriangle> triangles;
    SplitMesh::ClipPart(kQuad, kQuadTriangles, Vector2(1, 0), 0.0f, vertices, triangles);
    ASSERT_EQ(vertices.size(), 5u);
    EXPECT_EQ(vertices[2].position, Vector3(0, 0, 0)); // edge 0-1
    EXPECT_EQ(vertices[3].position, Vector3(0, 0, 0)); // edge 2-0
    EXPECT_EQ(vertices[4].position, Vector3(0, 1, 0)); // edge 2-3
    // Vertices 2 and 3 coincide, so T(2, 1, 3) has no area, yet it stays in the list.
    EXPECT_EQ(triangles, (std::vector<SplitMeshTriangle>{T(2, 0, 1), T(2, 1, 3), T(3, 1, 4)}));
}

TEST(SplitMeshTest, SplitByPlaneClipsBothPartsAndAlwaysCorrects)
{
    SplitMesh mesh;
    mesh.innerVertices = kQuad;
    mesh.innerTriangles = kQuadTriangles;
    mesh.edgeVertices = kQuad;
    mesh.edgeTriangles = {T(0, 1, 2)};
    mesh.skipTexelCorrection = true;
    const SplitMesh half = mesh.SplitByPlane(Vector2(0, 1), -0.5f); // y > 0.5
    EXPECT_FALSE(half.skipTexelCorrection);
    // Triangle 0, 1, 2 has one corner above 0.5 and gives one piece; 0, 2, 3 has two and gives
    // two.
    EXPECT_EQ(half.innerTriangles.size(), 3u);
    EXPECT_EQ(half.edgeTriangles.size(), 1u);
    for (const SplitMeshVertex& v : half.innerVertices)
    {
        // Cut vertices lie on the line itself, so exactly 0.5 must pass.
        EXPECT_GE(v.position.y, 0.5f);
    }
    // Broken triangles given directly are skipped, not followed.
    mesh.edgeTriangles = {T(0, 9, 2)};
    EXPECT_TRUE(mesh.SplitByPlane(Vector2(0, 1), -0.5f).edgeTriangles.empty());
}

TEST(SplitMeshTest, EdgeKeysAreOrderFree)
{
    // The smaller index goes into the upper 16 bits: 3 x 65536 + 7 = 196615 for either order.
    EXPECT_EQ(MakeEdgeKey(3, 7), 3u * 65536u + 7u);
    EXPECT_EQ(MakeEdgeKey(7, 3), MakeEdgeKey(3, 7));
    EXPECT_EQ(MakeEdgeKey(65535, 0), 65535u);
}

TEST(SplitMeshTest, TheHalfTexelCorrectionWidensTheUnitSquare)
{
    SplitMesh mesh;
    // On an axis of n texels, t becomes (n x t - 0.5) / (n - 1.05). With 64 texels, 0 goes to
    // about -0.008 and 1 to about 1.009.
    const Matrix m = mesh.GetTexelCorrection(64, 64);
    ExpectNear(TransformCoord(Vector3(0, 0, 0), m), Vector3(-0.5f / 62.95f, -0.5f / 62.95f, 0));
    ExpectNear(TransformCoord(Vector3(1, 1, 0), m), Vector3(63.5f / 62.95f, 63.5f / 62.95f, 0));

    // An axis of fewer than 2 texels stays unchanged (no flip, no blow-up);
    // the other axis is still corrected.
    const float wide = 63.5f / 62.95f;
    const float low = -0.5f / 62.95f;
    struct Case
    {
        int32_t width, height;
        Vector3 origin, corner;
    };
    // With one texel the divisor would be 1 - 1.05 = -0.05, sending 0 to 10 and 1 to -10. Two
    // texels give 0.95, the smallest divisor in use.
    const Case cases[] = {
        {1, 64, {0, low, 0}, {1, wide, 0}},  {64, 1, {low, 0, 0}, {wide, 1, 0}},
        {1, 1, {0, 0, 0}, {1, 1, 0}},        {0, 0, {0, 0, 0}, {1, 1, 0}},
        {-3, 64, {0, low, 0}, {1, wide, 0}}, {2, 1, {-0.5f / 0.95f, 0, 0}, {1.5f / 0.95f, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Matrix t = mesh.GetTexelCorrection(c.width, c.height);
        ExpectNear(TransformCoord(Vector3(0, 0, 0), t), c.origin);
        ExpectNear(TransformCoord(Vector3(1, 1, 0), t), c.corner);
    }
    mesh.skipTexelCorrection = true;
    EXPECT_TRUE(CompareTransforms(mesh.GetTexelCorrection(64, 64), Matrix::Identity));
}

} // namespace
