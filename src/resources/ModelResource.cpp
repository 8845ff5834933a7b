/*
 * Fills a model's vertex buffer, index buffer and sub-mesh list from a file or from run-time data,
 * then binds and draws them. For a file, ReadFile fetches the bytes and Load parses them strictly
 * in order, since the geometry at the end relies on the vertex count, stride, bone indices and
 * sub-meshes read before it. For run-time data, SetCustomModelData requests the textures,
 * AreMaterialsReady is polled, and PrepareSubMeshes builds the buffers and sets the load state.
 * When drawing, BindBuffers must come before DrawIndexed, and a skinned model also needs
 * UploadSkinnedVertices once its skinned copy has been written.
 */
#include "resources/ModelResource.h"

#include <algorithm>
#include <cstring>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MathsIO.h"
#include "core/MemoryStream.h"
#include "render/RenderInterface.h"
#include "resources/Material.h"
#include "resources/ModelInstance.h"
#include "resources/ShaderResource.h"

namespace
{

// Releases the file's bytes on both ways out of ReadFile, but only when data.owned is set; a
// buffer that is merely lent is left alone. The release is delete[], so an owned buffer must come
// from new[].
struct ModelResourceOwnedFileData
{
    FileData data;
    ~ModelResourceOwnedFileData()
    {
        if (data.owned)
        {
            delete[] data.data;
        }
    }
};

// The smallest sub-mesh record: four counts, an empty path and a material
// of six zero counts.
constexpr int64_t kMinSubMeshBytes = 16 + 1 + 24;
// The smallest bone: an empty name and the matrix.
constexpr int64_t kMinBoneBytes = 1 + 64;

uint32_t DepthShaderId()
{
    // The id is worked out on the first call and kept, so later models reuse it.
    static const uint32_t id = []
    {
        uint32_t value = 0;
        return GetFilenameId(value, ModelResource::kDepthShaderPath);
    }();
    return id;
}

} // namespace

// --- ModelSubMesh ---------------------------------------------------------

ModelSubMesh::ModelSubMesh() = default;
ModelSubMesh::~ModelSubMesh() = default;
ModelSubMesh::ModelSubMesh(ModelSubMesh&&) noexcept = default;
ModelSubMesh& ModelSubMesh::operator=(ModelSubMesh&&) noexcept = default;

// The material has to be read last, because it is handed the shader found just before it. Without
// a requester the shader stays null and the material is read with that null.
bool ModelSubMesh::Read(BinaryReader& reader, ResourceRequester* requester)
{
    firstVertex = reader.ReadUInt32();
    vertexCount = reader.ReadUInt32();
    firstIndex = reader.ReadUInt32();
    triangleCount = reader.ReadUInt32();
    uint32_t shaderId = 0;
    ReadFilenameId(shaderId, reader);
    // Checked before the id is used, so a record that is cut short requests no shader.
    if (reader.Failed())
    {
        return false;
    }
    shader =
        requester != nullptr
            ? static_cast<ShaderResource*>(requester->GetResource(ResourceType::Shader, shaderId))
            : nullptr;
    material = std::make_unique<Material>();
    return material->Read(reader, shader, requester);
}

// --- ModelResource --------------------------------------------------------

const char* VertexSemanticName(int32_t semantic)
{
    static const char* const kNames[] = {"POSITION",  "NORMAL", "TEXCOORD0",
                                         "TEXCOORD1", "COLOR0", "COLOR1"};
    // An unknown semantic gives an empty string rather than null, so the result can be used as
    // text without a check.
    return semantic >= 0 && semantic < 6 ? kNames[semantic] : "";
}

ModelResource::ModelResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

void ModelResource::RequestDepthShader()
{
    // The requester keeps the shader for its whole lifetime: one request is
    // enough, and a released shader comes back when the depth pass asks
    // IsReady.
    ResourceRequester* requester = GetRequester();
    // Without a requester the pointer stays null and the next call tries again.
    if (m_depthShader == nullptr && requester != nullptr)
    {
        m_depthShader = static_cast<ShaderResource*>(
            requester->GetResource(ResourceType::Shader, DepthShaderId()));
    }
}

ModelResource::~ModelResource()
{
    m_source.reset();
    ReleaseBuffers();
    SetLoadState(ResourceLoadState::Unloaded);
}

// The instance keeps a plain pointer to this model, so it must be destroyed before the model is.
ModelInstance* ModelResource::CreateInstanceData()
{
    ++m_instanceCount;
    return new ModelInstance(this);
}

void ModelResource::DestroyInstanceData(ModelInstance* instance)
{
    // A null instance was never counted, so it takes nothing off the count.
    if (!instance)
    {
        return;
    }
    // Pass only instances made by this same model: one from another model would lower the wrong
    // count.
    --m_instanceCount;
    delete instance;
}

void ModelResource::ReleaseBuffers()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    // A file model gets its stride back from ReadVertexDeclaration when it is loaded again.
    m_vertexStride = 0;
    // The vertex copies go with the buffers: a reload reads them again.
    m_sourceVertices = {};
    m_skinnedVertices = {};
}

void ModelResource::UnloadData()
{
    ReleaseBuffers();
    SetLoadState(ResourceLoadState::Unloaded);
}

// Keeps a reload from mixing old and new data, and a refused file from leaving half-read parts
// behind. The offsets go back to -1, which ReadGeometry takes to mean that there is no position
// element. The bounds and index size keep their values until Load writes them, and the instance
// count, depth shader and run-time source are not touched.
void ModelResource::ClearFileData()
{
    m_declaration.clear();
    m_subMeshes.clear();
    m_boneIndices.clear();
    m_boneMap.clear();
    m_boneMatrices.clear();
    m_positionOffset = -1;
    m_normalOffset = -1;
    m_vertexStride = 0;
    m_vertexCount = 0;
    m_sourceVertices = {};
    m_skinnedVertices = {};
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

ReadFileResult ModelResource::ReadFile()
{
    // Requested before the read, so it happens even when the file cannot be read. Load does not do
    // this: a caller that goes straight to Load gets no depth shader from it.
    RequestDepthShader();
    ConsoleFileSystem* fileSystem = GetFileSystem();
    ModelResourceOwnedFileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file.data))
    {
        return ReadFileResult::ReadFailed;
    }
    return Load(static_cast<const uint8_t*>(file.data.data), file.data.size);
}

// Counts are checked against the bytes left before memory is sized by them, so a corrupt count is
// refused instead of causing a huge allocation. The declaration's count is a single byte and needs
// no such check. The load state is not changed here; the caller gets the result.
ReadFileResult ModelResource::Load(const uint8_t* data, int32_t size)
{
    // A reload reads the file again from scratch.
    ClearFileData();
    MemoryStream stream(data, size);
    BinaryReader reader(stream);
    ResourceRequester* requester = GetRequester();

    auto refuse = [this]
    {
        ClearFileData();
        return ReadFileResult::ReadFailed;
    };

    const int32_t version = reader.ReadByte();
    // Versions 0 and 1 are both accepted and read the same way.
    if (reader.Failed() || version > 1)
    {
        return refuse();
    }
    m_boundingCenter = ReadVector3(reader);
    m_boundingRadius = reader.ReadSingle();
    const uint32_t vertexCount = reader.ReadUInt32();
    m_vertexCount = vertexCount;
    reader.ReadUInt32(); // a second count nothing uses
    const uint32_t subMeshCount = reader.ReadUInt32();
    if (reader.Failed())
    {
        return refuse();
    }

    // The width is 0, 1 or 2 for indices of 1, 2 or 4 bytes: 255 vertices give size 1, 256 give
    // size 2 and 65536 give size 4. ReadGeometry goes by the vertex count instead and has no
    // 1-byte form.
    if (vertexCount < 256)
    {
        m_indexWidth = 0;
        m_indexSize = 1;
    }
    else if (vertexCount < 65536)
    {
        m_indexWidth = 1;
        m_indexSize = 2;
    }
    else
    {
        m_indexWidth = 2;
        m_indexSize = 4;
    }

    if (!ReadVertexDeclaration(reader))
    {
        return refuse();
    }

    const int32_t hasBoneIndices = reader.ReadByte();
    if (reader.Failed())
    {
        return refuse();
    }
    // There is one byte per vertex, so the vertex count is also the byte count. A non-empty list
    // is what later makes ReadGeometry treat the model as skinned.
    if (hasBoneIndices != 0)
    {
        if (vertexCount > reader.BytesLeft())
        {
            return refuse();
        }
        m_boneIndices.resize(vertexCount);
        reader.ReadBytes(m_boneIndices.data(), static_cast<int32_t>(vertexCount));
    }

    // A record takes at least 41 bytes, so 10 sub-meshes need 410 bytes left. The product is
    // 64-bit because a 32-bit one could wrap round and pass.
    if (static_cast<int64_t>(subMeshCount) * kMinSubMeshBytes > reader.BytesLeft())
    {
        return refuse();
    }
    m_subMeshes.resize(subMeshCount);
    for (ModelSubMesh& subMesh : m_subMeshes)
    {
        if (!subMesh.Read(reader, requester))
        {
            return refuse();
        }
    }

    const int32_t boneCount = reader.ReadInt32();
    // The count is signed, so a negative one must be refused before the cast to size_t. At 65
    // bytes or more per bone, 100 bones need at least 6500 bytes left.
    if (reader.Failed() || boneCount < 0 ||
        static_cast<int64_t>(boneCount) * kMinBoneBytes > reader.BytesLeft())
    {
        return refuse();
    }
    m_boneMatrices.resize(static_cast<size_t>(boneCount));
    for (int32_t i = 0; i < boneCount; ++i)
    {
        const std::string name = reader.ReadString();
        // Bones are found by name hash but stored by position. If two names share a hash, the
        // later index replaces the earlier one in the map, while both matrices stay.
        m_boneMap[HashName(name.c_str())] = i;
        m_boneMatrices[static_cast<size_t>(i)] = ReadMatrix(reader);
    }
    // One check covers the whole loop above: its length is already bounded, and bones read after a
    // failure are thrown away by refuse.
    if (reader.Failed() || !ReadGeometry(reader))
    {
        return refuse();
    }
    return ReadFileResult::ReadDone;
}

bool ModelResource::ReadGeometry(BinaryReader& reader)
{
    // Ending here is valid: with no bytes left, or a flag of 0, the file is accepted and both
    // buffers stay null.
    if (reader.BytesLeft() <= 0 || reader.ReadByte() == 0)
    {
        return !reader.Failed();
    }
    const uint32_t indexCount = reader.ReadUInt32();
    const bool wideIndices = m_vertexCount >= 65536;
    // For 1000 vertices of stride 32 and 300 indices, this asks for 32000 + 600 = 32600 bytes. The
    // sums are 64-bit so that large counts cannot wrap.
    const int64_t indexBytes = int64_t{indexCount} * (wideIndices ? 4 : 2);
    const int64_t vertexBytes = int64_t{m_vertexCount} * m_vertexStride;
    // The stride and position offset come from the declaration, so geometry without a position
    // element is refused. The index count must make whole triangles; zero passes.
    if (reader.Failed() || m_vertexStride <= 0 || m_positionOffset < 0 || indexCount % 3 != 0 ||
        vertexBytes + indexBytes > reader.BytesLeft())
    {
        return false;
    }
    std::vector<uint8_t> vertices(static_cast<size_t>(vertexBytes));
    reader.ReadBytes(vertices.data(), static_cast<int32_t>(vertexBytes));
    // The device takes 16-bit indices below 65536 vertices (8-bit ones do
    // not exist there), 32-bit ones above.
    MemoryStream indexStream;
    BinaryWriter indexWriter(indexStream);
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        const uint32_t index = wideIndices ? reader.ReadUInt32() : reader.ReadUInt16();
        // Tested before the index is narrowed: below 65536 vertices, an index that passes fits in
        // 16 bits.
        if (index >= m_vertexCount)
        {
            return false;
        }
        wideIndices ? indexWriter.WriteUInt32(index)
                    : indexWriter.WriteUInt16(static_cast<uint16_t>(index));
    }
    for (const ModelSubMesh& part : m_subMeshes)
    {
        // Needs 64 bits: 3 x 1431655766 would wrap to 2 in 32 bits and pass. A part with first
        // index 30 and 10 triangles needs at least 60 indices.
        if (uint64_t{part.firstIndex} + 3 * uint64_t{part.triangleCount} > indexCount)
        {
            return false;
        }
    }
    if (reader.Failed())
    {
        return false;
    }

    const bool skinned = !m_boneIndices.empty();
    EngineModules* modules = GetEngineModules();
    gpu::Device* device =
        modules && modules->renderInterface ? modules->renderInterface->GetDevice() : nullptr;
    // Without a device, or with no vertices or no indices, no buffer is made but the file is still
    // accepted.
    if (device != nullptr && vertexBytes > 0 && indexCount > 0)
    {
        gpu::BufferDesc desc;
        desc.byteWidth = static_cast<uint32_t>(vertexBytes);
        // A skinned model rewrites its vertices every draw.
        desc.usage = skinned ? gpu::Usage::Dynamic : gpu::Usage::Immutable;
        desc.cpuAccess = skinned ? static_cast<uint32_t>(gpu::kCpuWrite) : 0u;
        desc.bindFlags = gpu::kBindVertexBuffer;
        gpu::SubresourceData vertexData;
        vertexData.data = vertices.data();
        m_vertexBuffer = device->NewBuffer(desc, &vertexData);
        desc.byteWidth = static_cast<uint32_t>(indexStream.GetLength());
        // desc still holds the vertex buffer's settings, so usage and CPU access must be set
        // again: skinning rewrites vertices, not indices.
        desc.usage = gpu::Usage::Immutable;
        desc.cpuAccess = 0;
        desc.bindFlags = gpu::kBindIndexBuffer;
        gpu::SubresourceData indexData;
        indexData.data = indexStream.GetBuffer();
        m_indexBuffer = device->NewBuffer(desc, &indexData);
    }
    if (skinned)
    {
        // The copy must come before the move, and both after NewBuffer, which is given a pointer
        // into vertices. The two copies start out equal and are kept even when there is no device.
        m_skinnedVertices = vertices;
        m_sourceVertices = std::move(vertices);
    }
    return true;
}

void ModelResource::UploadSkinnedVertices()
{
    EngineModules* modules = GetEngineModules();
    if (!m_vertexBuffer || m_skinnedVertices.empty() || modules == nullptr ||
        modules->renderInterface == nullptr)
    {
        return;
    }
    // Declared ahead of the mapping so that the lock object outlives the Unmap call below.
    ContextLock lock;
    modules->renderInterface->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    gpu::MappedData mapped;
    // WriteDiscard gives up the buffer's old contents, so the full vertex array is written each
    // time, not just the changed part.
    if (context == nullptr ||
        !context->Map(m_vertexBuffer.get(), 0, gpu::MapKind::WriteDiscard, mapped) ||
        mapped.data == nullptr)
    {
        return;
    }
    // The smaller of the two sizes is copied, so a skinned copy whose size was changed through
    // GetSkinnedVertices cannot run past the buffer.
    std::memcpy(mapped.data, m_skinnedVertices.data(),
                std::min<size_t>(m_skinnedVertices.size(), m_vertexBuffer->GetDesc().byteWidth));
    context->Unmap(m_vertexBuffer.get(), 0);
}

// Elements are packed without gaps, each starting where the one before ends. Three floats of
// position, three of normal and two of texture coordinate get offsets 0, 12 and 24, and a stride
// of 32.
bool ModelResource::ReadVertexDeclaration(BinaryReader& reader)
{
    const int32_t count = reader.ReadByte();
    if (reader.Failed())
    {
        return false;
    }
    m_declaration.assign(static_cast<size_t>(count), VertexElement());
    int32_t offset = 0;
    for (VertexElement& element : m_declaration)
    {
        const int32_t type = reader.ReadByte();
        const int32_t usage = reader.ReadByte();
        const int32_t usageIndex = reader.ReadByte();
        if (reader.Failed())
        {
            return false;
        }
        element.offset = static_cast<uint16_t>(offset);
        // For these types the type number is also the float count, so type 3 takes 4 x 3 = 12
        // bytes.
        if (type >= 2 && type <= 4)
        {
            element.componentKind = kVertexComponentFloat;
            element.componentCount = type;
            offset += 4 * type;
        }
        else if (type == 5)
        {
            element.componentKind = kVertexComponentUnsignedByte;
            element.componentCount = 4;
            offset += 4;
        }
        else
        {
            return false;
        }
        switch (usage)
        {
        case 0:
            element.semantic = kVertexSemanticPosition;
            // If several elements are positions, the offset of the last one is kept; normals work
            // the same way.
            m_positionOffset = element.offset;
            break;
        case 1:
            element.semantic = kVertexSemanticNormal;
            m_normalOffset = element.offset;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        {
            // Only texture coordinates and colours use the index, so it is not checked for a
            // position or normal.
            if (usageIndex > 1)
            {
                return false;
            }
            const bool texture = usage <= 3;
            // Usages 2 and 3 both mean texture coordinates, 4 and 5 both mean colours, and the
            // index picks the first or second set: usage 5 with index 1 gives the second colour.
            // This relies on the two values of each kind being consecutive.
            element.semantic = static_cast<VertexSemantic>(
                (texture ? kVertexSemanticTexCoord0 : kVertexSemanticColor0) + usageIndex);
            break;
        }
        default:
            return false;
        }
    }
    // The offset has now moved past the last element, which makes it the size of a vertex. An
    // empty declaration gives 0, and ReadGeometry then refuses any geometry that follows.
    m_vertexStride = offset;
    return true;
}

void ModelResource::BindBuffers()
{
    EngineModules* modules = GetEngineModules();
    if (modules == nullptr || modules->renderInterface == nullptr)
    {
        return;
    }
    ContextLock lock;
    modules->renderInterface->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (context == nullptr)
    {
        return;
    }
    // Models of 65536 vertices or more are built with 32-bit indices.
    const gpu::Format format = m_indexSize == 4 ? gpu::Format::R32Uint : gpu::Format::R16Uint;
    // Size 1 is bound as 16-bit too, because ReadGeometry stores the indices of a small file model
    // that way: 200 vertices give size 1 but 16-bit indices.
    context->BindIndexBuffer(m_indexBuffer.get(), format, 0);
    gpu::Buffer* vertexBuffer = m_vertexBuffer.get();
    const uint32_t stride = static_cast<uint32_t>(m_vertexStride);
    const uint32_t offset = 0;
    context->BindVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    context->SetTopology(gpu::Topology::TriangleList);
}

void ModelResource::DrawIndexed(uint32_t triangleCount, uint32_t firstIndex)
{
    if (ShaderResource* shader = ShaderResource::GetCurrent())
    {
        // Must come before the draw, so that the draw sees the shader's current values.
        shader->CommitConstantBuffers();
    }
    EngineModules* modules = GetEngineModules();
    if (modules == nullptr || modules->renderInterface == nullptr)
    {
        return;
    }
    ContextLock lock;
    modules->renderInterface->LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        // firstIndex counts indices, not triangles: 10 triangles from index 30 draw indices 30 to
        // 59. The last argument is a base vertex of 0, so indices count from the start of the
        // vertex buffer and not from a sub-mesh's firstVertex.
        context->DrawIndexed(3 * triangleCount, firstIndex, 0);
    }
}

// The buffers are immutable, so both streams must be complete when this is called. Without a
// device both pointers end up null.
void ModelResource::CreateBuffers(MemoryStream& vertexStream, MemoryStream& indexStream)
{
    EngineModules* modules = GetEngineModules();
    gpu::Device* device =
        modules && modules->renderInterface ? modules->renderInterface->GetDevice() : nullptr;
    auto create = [device](MemoryStream& stream, uint32_t bind) -> gpu::Ref<gpu::Buffer>
    {
        if (device == nullptr)
        {
            return nullptr;
        }
        gpu::BufferDesc desc;
        desc.byteWidth = static_cast<uint32_t>(stream.GetLength());
        desc.usage = gpu::Usage::Immutable;
        desc.bindFlags = bind;
        gpu::SubresourceData initial;
        initial.data = stream.GetBuffer();
        return device->NewBuffer(desc, &initial);
    };
    // Dropped first, so that this model does not hold the old and the new buffer at once.
    m_vertexBuffer.reset();
    m_vertexBuffer = create(vertexStream, gpu::kBindVertexBuffer);
    m_indexBuffer.reset();
    m_indexBuffer = create(indexStream, gpu::kBindIndexBuffer);
}

int32_t ModelResource::FindBone(uint32_t nameHash) const
{
    auto it = m_boneMap.find(nameHash);
    return it == m_boneMap.end() ? -1 : it->second;
}

// Replaces any earlier source together with its prepared flag, so new data gets its UVs mapped
// afresh. Requesting the textures here gives AreMaterialsReady something to wait for.
void ModelResource::SetCustomModelData(const CustomModelData& data)
{
    RequestDepthShader();
    m_source = std::make_unique<CustomModelSource>();
    m_source->data = data;
    m_source->requester = GetRequester();
    ResourceRequester* requester = m_source->requester;
    for (const CustomModelPart& part : data.GetParts())
    {
        for (const CustomModelParameter& parameter : part.parameters)
        {
            if (parameter.type == kCustomParameterTexture)
            {
                m_source->textures.push_back(
                    requester != nullptr
                        ? requester->GetResource(ResourceType::Texture, parameter.textureFileId)
                        : nullptr);
            }
        }
    }
}

bool ModelResource::AreMaterialsReady()
{
    if (!m_source)
    {
        return false;
    }
    // A source with no textures is ready at once.
    for (ResourceObject* texture : m_source->textures)
    {
        // A parameter that names no texture has nothing to wait for.
        if (texture != nullptr && !texture->IsReady())
        {
            return false;
        }
    }
    return true;
}

// Call this once AreMaterialsReady has returned true. The UV pass runs a single time and skips a
// texture that is not ready, so an early call would leave those UVs unmapped for good.
void ModelResource::PrepareSubMeshes()
{
    if (!m_source)
    {
        return;
    }
    ResourceRequester* requester = m_source->requester;
    CustomModelData& data = m_source->data;
    // The transform is applied to the stored UVs themselves, so a second pass would apply it
    // twice. Later calls go straight to building the buffers.
    if (!m_source->prepared)
    {
        const TextureAccess& access = GetTextureAccess();
        for (int32_t p = 0; p < data.GetPartCount(); ++p)
        {
            for (const CustomModelParameter& parameter :
                 data.GetParts()[static_cast<size_t>(p)].parameters)
            {
                if (parameter.type != kCustomParameterTexture || requester == nullptr)
                {
                    continue;
                }
                ResourceObject* texture =
                    requester->GetResource(ResourceType::Texture, parameter.textureFileId);
                Matrix transform;
                if (texture != nullptr && texture->IsReady() && access.getUVTransform != nullptr &&
                    access.getUVTransform(texture, transform))
                {
                    data.TransformUVs(p, transform);
                }
            }
        }
        m_source->prepared = true;
    }

    MemoryStream vertexStream;
    MemoryStream indexStream;
    data.BuildBuffers(requester, m_vertexStride, m_declaration, vertexStream, m_boundingCenter,
                      m_boundingRadius, indexStream, m_indexWidth, m_indexSize, m_subMeshes, 7);
    if (vertexStream.GetLength() > 0)
    {
        CreateBuffers(vertexStream, indexStream);
        SetLoadState(ResourceLoadState::Ready);
    }
    else
    {
        // data refers into m_source, so the reset has to come after its last use. With the source
        // gone, further calls to this method return at once.
        m_source.reset();
        SetLoadState(ResourceLoadState::Failed);
    }
}

std::unique_ptr<ModelResource> CreateCustomModelResource(EngineModules* engineModules,
                                                         const CustomModelData& data)
{
    ResourceRequester* requester =
        engineModules != nullptr ? engineModules->resourceManager : nullptr;
    // The model gets the id 0, not that of a file, and stack level 0 when there is no requester.
    auto model = std::make_unique<ModelResource>(
        engineModules, 0, requester != nullptr ? requester->GetCurrentStackLevel() : 0);
    model->SetBoundingRadius(ModelResource::kCustomModelRadius);
    model->SetCustomModelData(data);
    model->SetLoadState(ResourceLoadState::WaitingForDependencies);
    return model;
}
