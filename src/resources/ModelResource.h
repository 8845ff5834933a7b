#pragma once
// A triangle mesh drawn in sub-meshes, each with its own shader and
// material, with a vertex declaration, a bounding sphere and named bones.
//
// Two origins:
//  - a model file of the archive, through the resource manager. The file
//    holds the declaration, sub-meshes (shader path and material each) and
//    bones, but no vertex or index data.
//
// Every model draws its depth passes with the one depth shader, which it
// requests when it reads its file or takes its run-time data, never while
// it is being constructed (see ResourceRequester).
//  - a CustomModelData built at run time (CreateCustomModelResource). Such a
//    model lives outside the manager and belongs to its creator; it waits in
//    WaitingForDependencies until the textures of its parameters are ready,
//    and the renderer's draw then builds it (AreMaterialsReady,
//    PrepareSubMeshes), which makes it Ready, or Failed when the data has no
//    vertices. A failed model reports its materials as never ready.
//
// Model file (little-endian): version u8 (<= 1); bounding centre 3 f32,
// radius f32; vertex count u32 (chooses the index width); a second count u32
// (unused); sub-mesh count u32; declaration (element count u8, each {type
// u8: 2, 3, 4 floats or 5 four bytes; usage u8: 0 position, 1 normal, 2 or 3
// texture coordinate, 4 or 5 colour; usage index u8, 0 or 1}); bone-index
// flag u8 and, when set, one u8 per vertex; sub-meshes {first vertex, vertex
// count, first index, triangle count: u32; shader path string; material
// record}; bone count i32 and bones {name string, bind matrix 16 f32}.
// Then, optionally, the geometry: a u8 flag and, when it is set, an index
// count u32, vertex count x stride bytes of vertices in the declaration's
// layout, and the indices (u16, or u32 for 65536 vertices or more). A file
// that ends after its bones (or with the flag clear) has no geometry and
// draws nothing. Anything outside these values, or cut short, refuses the
// file; so does an index past the vertices or a sub-mesh whose triangles
// run past the indices.
//
// Skinning: a model with geometry and bone indices keeps a copy of its
// vertices as read (the source) and a second one that a skinned draw
// writes (SkinVertices in the renderer), and its vertex buffer is dynamic:
// UploadSkinnedVertices hands the second copy to the device before each
// skinned draw. Instances share the model, so each draw skins and uploads
// again.
//
// Main thread only. Context calls take the device lock; buffer creation does
// not.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "resources/CustomModelData.h"
#include "resources/ModelSubMesh.h"
#include "resources/ResourceObject.h"
#include "resources/VertexElement.h"

class BinaryReader;
class MemoryStream;
class ShaderResource;

// What a run-time model keeps until (and after) it is built.
struct CustomModelSource
{
    std::vector<ResourceObject*> textures; // the requester's; null entries kept
    CustomModelData data;
    bool prepared = false; // UVs already mapped into the textures
    ResourceRequester* requester = nullptr;
};

class ModelInstance;

class ModelResource : public ResourceObject
{
public:
    static constexpr const char* kDepthShaderPath = "DATA:Shaders/ModelDepthShader.Shader";
    static constexpr float kCustomModelRadius = 100000.0f;

    ModelResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~ModelResource() override;

    ResourceType GetType() const override { return ResourceType::Model; }
    bool AreDependenciesReady() override { return true; }
    // Releases the buffers only; sub-meshes, materials and bones stay.
    void UnloadData() override;
    ReadFileResult ReadFile() override;
    // Reads a model file from memory: what ReadFile does once it has the
    // file's bytes.
    ReadFileResult Load(const uint8_t* data, int32_t size);

    // Reads a declaration, filling offsets, stride and the position and
    // normal offsets. False for an element type, usage or usage index
    // outside the format.
    bool ReadVertexDeclaration(BinaryReader& reader);

    // Binds the buffers (with the index format that matches the index size)
    // and the triangle-list topology.
    void BindBuffers();
    // Commits the current shader's constant buffers, then draws
    // 3 x triangleCount indices from firstIndex.
    void DrawIndexed(uint32_t triangleCount, uint32_t firstIndex);
    void CreateBuffers(MemoryStream& vertexStream, MemoryStream& indexStream);

    // The vertices as read (empty without geometry or bone indices) and the
    // copy a skinned draw writes, both vertex count x stride bytes.
    const std::vector<uint8_t>& GetSourceVertices() const { return m_sourceVertices; }
    std::vector<uint8_t>& GetSkinnedVertices() { return m_skinnedVertices; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    // Writes the skinned copy into the dynamic vertex buffer (under the
    // device lock). Nothing without one.
    void UploadSkinnedVertices();

    // Bone index of a name hash, or -1.
    int32_t FindBone(uint32_t nameHash) const;
    // Unchecked: `bone` must come from FindBone.
    const Matrix& GetBoneMatrix(int32_t bone) const
    {
        return m_boneMatrices[static_cast<size_t>(bone)];
    }
    size_t GetBoneCount() const { return m_boneMatrices.size(); }
    int32_t GetVertexStride() const { return m_vertexStride; }

    void SetCustomModelData(const CustomModelData& data);
    // True when every texture of the run-time source is ready. False for a
    // model without a source (read from a file, or whose build failed).
    bool AreMaterialsReady();
    void PrepareSubMeshes();

    // Inspection.
    int32_t GetIndexWidth() const { return m_indexWidth; }
    int32_t GetIndexSize() const { return m_indexSize; }
    const std::vector<VertexElement>& GetVertexDeclaration() const { return m_declaration; }
    std::vector<ModelSubMesh>& GetSubMeshes() { return m_subMeshes; }
    const Vector3& GetBoundingCenter() const { return m_boundingCenter; }
    float GetBoundingRadius() const { return m_boundingRadius; }
    void SetBoundingRadius(float radius) { m_boundingRadius = radius; }
    const std::vector<uint8_t>& GetBoneIndices() const { return m_boneIndices; }
    int32_t GetPositionOffset() const { return m_positionOffset; }
    int32_t GetNormalOffset() const { return m_normalOffset; }
    // Null until the file is read or the run-time data is set, and without a
    // requester.
    ShaderResource* GetDepthShader() const { return m_depthShader; }
    const CustomModelSource* GetCustomModelSource() const { return m_source.get(); }
    gpu::Buffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    gpu::Buffer* GetIndexBuffer() const { return m_indexBuffer.get(); }
    int32_t GetInstanceCount() const { return m_instanceCount; }
    // A new instance of this model, counted until it is destroyed here.
    ModelInstance* CreateInstanceData();
    // Destroys an instance this model handed out; null is ignored.
    void DestroyInstanceData(ModelInstance* instance);

private:
    void RequestDepthShader();
    void ReleaseBuffers();
    void ClearFileData();
    // The optional geometry after the bones; false refuses the file.
    bool ReadGeometry(BinaryReader& reader);

    int32_t m_indexWidth = 0;
    int32_t m_indexSize = 1;
    std::vector<VertexElement> m_declaration;
    int32_t m_vertexStride = 0;
    std::vector<ModelSubMesh> m_subMeshes;
    int32_t m_instanceCount = 0;
    Vector3 m_boundingCenter;
    float m_boundingRadius = 0.0f;
    uint32_t m_vertexCount = 0;
    std::vector<uint8_t> m_sourceVertices;
    std::vector<uint8_t> m_skinnedVertices;
    std::vector<uint8_t> m_boneIndices;
    std::map<uint32_t, int32_t> m_boneMap;
    std::vector<Matrix> m_boneMatrices;
    int32_t m_positionOffset = -1;
    int32_t m_normalOffset = -1;
    std::unique_ptr<CustomModelSource> m_source;
    ShaderResource* m_depthShader = nullptr;
    gpu::Ref<gpu::Buffer> m_vertexBuffer;
    gpu::Ref<gpu::Buffer> m_indexBuffer;
};

// A model of run-time data, outside the manager's cache, owned by the
// caller; WaitingForDependencies until PrepareSubMeshes builds it.
std::unique_ptr<ModelResource> CreateCustomModelResource(EngineModules* engineModules,
                                                         const CustomModelData& data);
