// Reads arbitrary bytes as the split mesh of a texture file, then clips it
// by a line taken from the input. Every triangle kept must index its own
// part, before and after clipping, and a refused mesh is left empty.
#include <cstdint>
#include <cstring>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/SplitMesh.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_render_split_mesh
{

namespace
{

void CheckPart(const std::vector<SplitMeshVertex>& vertices,
               const std::vector<SplitMeshTriangle>& triangles)
{
    for (const SplitMeshTriangle& t : triangles)
    {
        for (uint16_t index : t.index)
        {
            fjtest::FuzzCheck(index < vertices.size());
        }
    }
}

} // namespace

FJ_FUZZ_TARGET(render_split_mesh)
{
    // The first 12 bytes (when present) choose the clipping line.
    float line[3] = {1.0f, 0.0f, -0.5f};
    if (size >= sizeof(line))
    {
        std::memcpy(line, data, sizeof(line));
        data += sizeof(line);
        size -= sizeof(line);
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    SplitMesh mesh;
    if (!mesh.Read(reader))
    {
        fjtest::FuzzCheck(mesh.innerVertices.empty() && mesh.edgeVertices.empty());
        fjtest::FuzzCheck(mesh.innerTriangles.empty() && mesh.edgeTriangles.empty());
        return 0;
    }
    CheckPart(mesh.innerVertices, mesh.innerTriangles);
    CheckPart(mesh.edgeVertices, mesh.edgeTriangles);
    const SplitMesh cut = mesh.SplitByPlane(Vector2(line[0], line[1]), line[2]);
    CheckPart(cut.innerVertices, cut.innerTriangles);
    CheckPart(cut.edgeVertices, cut.edgeTriangles);
    fjtest::FuzzCheck(!cut.skipTexelCorrection);
    return 0;
}

} // namespace fjfuzz_render_split_mesh
