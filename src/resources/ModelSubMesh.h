#pragma once
// One draw of a model: a range of vertices and triangles, the shader it is
// drawn with (the resource manager's) and its own material. Destroying a
// sub-mesh deletes its material.
#include <cstdint>
#include <memory>

class BinaryReader;
class Material;
class ResourceRequester;
class ShaderResource;

struct ModelSubMesh
{
    ModelSubMesh();
    ~ModelSubMesh();
    ModelSubMesh(ModelSubMesh&&) noexcept;
    ModelSubMesh& operator=(ModelSubMesh&&) noexcept;

    // Reads one sub-mesh record of a model file: the four counts, the shader
    // path (the shader comes from the requester) and the material record.
    // False when the reader failed.
    bool Read(BinaryReader& reader, ResourceRequester* requester);

    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0; // counted in indices
    uint32_t triangleCount = 0;
    ShaderResource* shader = nullptr;   // not owned; may be null
    std::unique_ptr<Material> material; // may be null
};
