/*
 * Writes model files in memory, loads them through the manager on a recording GPU backend and
 * checks the vertex declaration, bones, buffers and sub-meshes, or that a malformed file is
 * refused and leaves nothing behind. Models made at run time take another path: they have no file,
 * wait until AreMaterialsReady() answers true and are then built by PrepareSubMeshes(). The last
 * tests cover draw arguments and the counting of instances. Tests that replace the shared texture
 * access put the default back before they end.
 */
#include "resources/ModelResource.h"

#include <gtest/gtest.h>

#include "RecordingRequester.h"
#include "ResourceTestWorld.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/ModelWriter.h"
#include "formats/ShaderWriter.h"
#include "resources/Material.h"
#include "resources/ModelInstance.h"
#include "resources/ShaderResource.h"

namespace restest
{
namespace
{

using formats::ModelDesc;

// Holds one model file and the shader it uses. After construction the model has settled, but it
// may be Failed as well as Ready, so tests check its state.
struct ModelWorld
{
    explicit ModelWorld(const ModelDesc& recipe)
        : world({{"Models/Test.Model", formats::WriteModelFile(recipe)},
                 {"Shaders/Model.Shader", formats::WriteShaderFile({ModelShaderDesc()})}})
    {
        model = static_cast<ModelResource*>(world.manager->GetResource(
            ResourceType::Model, ResourceTestWorld::IdOf(kTestModelPath)));
        world.LoadUntilSettled(model);
    }

    ResourceTestWorld world;
    // Belongs to the manager inside the world and is valid only as long as that is.
    ModelResource* model = nullptr;
};

TEST(ModelResource, VersionsAboveOneFail)
{
    // Covers both accepted versions, 0 and 1, and the first refused one, 2.
    for (uint8_t version : {0, 1, 2})
    {
        ModelDesc recipe;
        recipe.version = version;
        ModelWorld w(recipe);
        EXPECT_EQ(w.model->GetLoadState(),
                  version <= 1 ? ResourceLoadState::Ready : ResourceLoadState::Failed)
            << int(version);
    }
}

TEST(ModelResource, VertexCountChoosesTheIndexWidth)
{
    const struct
    {
        uint32_t vertices;
        int32_t width;
        // The cases lie on both sides of each limit. The vertex count decides, not the highest
        // index: 256 vertices already take 2 bytes although their highest index, 255, would fit in
        // one. The size is 1 shifted left by the width, so widths 0, 1 and 2 give 1, 2 and 4
        // bytes.
        int32_t size;
    } cases[] = {{255, 0, 1}, {256, 1, 2}, {65535, 1, 2}, {65536, 2, 4}};
    for (const auto& c : cases)
    {
        ModelDesc recipe;
        recipe.vertexCount = c.vertices;
        ModelWorld w(recipe);
        EXPECT_EQ(w.model->GetIndexWidth(), c.width) << c.vertices;
        EXPECT_EQ(w.model->GetIndexSize(), c.size) << c.vertices;
    }
}

TEST(ModelResource, DeclarationOffsetsStrideAndBones)
{
    ModelDesc recipe;
    // Each entry is an element type, a usage and a usage index. Offsets add up from the sizes:
    // position at 0 and normal at 12 with three floats each, the texture coordinate at 24 with
    // two, the color at 32 with four bytes, which makes a stride of 36.
    recipe.declaration = {{3, 0, 0}, {3, 1, 0}, {2, 2, 0}, {5, 4, 1}};
    recipe.boneIndices = {0, 1, 1};
    // Both bones share a name, and the lookup below must find the later one, index 1.
    recipe.bones = {{"hip", {}}, {"hip", {}}};
    // Set only on the second bone, so reading 5 back shows that matrices stay with their bones.
    recipe.bones[1].matrix[12] = 5.0f;
    ModelWorld w(recipe);
    ASSERT_EQ(w.model->GetLoadState(), ResourceLoadState::Ready);
    const auto& d = w.model->GetVertexDeclaration();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].offset, 12);
    EXPECT_EQ(d[2].offset, 24);
    EXPECT_EQ(d[2].semantic, kVertexSemanticTexCoord0);
    EXPECT_EQ(d[3].semantic, kVertexSemanticColor1);
    EXPECT_EQ(d[3].componentKind, kVertexComponentUnsignedByte);
    EXPECT_EQ(w.model->GetVertexStride(), 36);
    EXPECT_EQ(w.model->GetPositionOffset(), 0);
    EXPECT_EQ(w.model->GetNormalOffset(), 12);
    EXPECT_EQ(w.model->GetBoneIndices().size(), 3u);
    EXPECT_EQ(w.model->FindBone(HashName("hip")), 1);
    EXPECT_EQ(w.model->FindBone(HashName("knee")), -1);
    EXPECT_EQ(w.model->GetBoneMatrix(1).m[12], 5.0f);
}

TEST(ModelResource, DeclarationWithoutNormalKeepsMinusOne)
{
    ModelDesc recipe;
    recipe.declaration = {{3, 0, 0}, {2, 3, 1}};
    ModelWorld w(recipe);
    // Minus one rather than 0, since 0 is a valid offset and here belongs to the position.
    EXPECT_EQ(w.model->GetNormalOffset(), -1);
    EXPECT_EQ(w.model->GetVertexDeclaration()[1].semantic, kVertexSemanticTexCoord1);
}

TEST(ModelResource, MalformedFilesAreRefusedWholly)
{
    ModelDesc badType;
    // This row and the next two each break one field of an otherwise accepted entry: the type, the
    // usage and the usage index.
    badType.declaration = {{7, 0, 0}};
    ModelDesc badUsage;
    badUsage.declaration = {{3, 9, 0}};
    ModelDesc badUsageIndex;
    badUsageIndex.declaration = {{2, 2, 2}};
    ModelDesc manyBones;
    manyBones.bones = {{"a", {}}};
    std::vector<uint8_t> bytes = formats::WriteModelFile(manyBones);
    // Counted from the end of the file: one bone takes 64 bytes of matrix, 1 of name and 2 of name
    // length, and the 4-byte count stands before them. Setting its highest byte turns a count of 1
    // into 0x40000001, far more bones than the file holds.
    bytes[bytes.size() - 1 - 64 - 2 - 4 + 3] = 0x40; // bone count high byte
    ModelDesc subMeshes;
    subMeshes.subMeshes = {TexturedSubMeshDesc()};
    std::vector<uint8_t> cut = formats::WriteModelFile(subMeshes);
    cut.resize(cut.size() - 10);

    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"element type", formats::WriteModelFile(badType)},
        {"usage", formats::WriteModelFile(badUsage)},
        {"usage index", formats::WriteModelFile(badUsageIndex)},
        {"bone count", bytes},
        {"cut short", cut},
    };
    for (const auto& [name, file] : cases)
    {
        ResourceTestWorld world({{"Models/Test.Model", file}});
        auto* model = static_cast<ModelResource*>(world.manager->GetResource(
            ResourceType::Model, ResourceTestWorld::IdOf(kTestModelPath)));
        world.LoadUntilSettled(model);
        EXPECT_EQ(model->GetLoadState(), ResourceLoadState::Failed) << name;
        // Parts parsed before the error must not remain, even when the fault lies in the last
        // section.
        EXPECT_TRUE(model->GetSubMeshes().empty()) << name;
        EXPECT_TRUE(model->GetVertexDeclaration().empty()) << name;
    }
}

// Three positions (stride 12) and one triangle, skinned when asked.
ModelDesc TriangleWithGeometry(bool skinned)
{
    ModelDesc recipe;
    recipe.vertexCount = 3;
    formats::SubMeshDesc part;
    part.vertexCount = 3;
    part.triangleCount = 1;
    recipe.subMeshes = {part};
    if (skinned)
    {
        // Three entries, all naming bone 0, the only bone there is.
        recipe.boneIndices = {0, 0, 0};
        recipe.bones = {{"root", {}}};
    }
    recipe.geometry = true;
    // Nine floats make 36 bytes, the size expected of the copy that a skinned model keeps.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(positions);
    recipe.vertexBytes.assign(bytes, bytes + sizeof(positions));
    recipe.indices = {0, 1, 2};
    return recipe;
}

TEST(ModelResource, GeometryAfterTheBonesBecomesItsBuffers)
{
    for (bool skinned : {false, true})
    {
        ModelWorld w(TriangleWithGeometry(skinned));
        ASSERT_EQ(w.model->GetLoadState(), ResourceLoadState::Ready) << skinned;
        gpu::Buffer* vertices = w.model->GetVertexBuffer();
        gpu::Buffer* indices = w.model->GetIndexBuffer();
        ASSERT_NE(vertices, nullptr);
        ASSERT_NE(indices, nullptr);
        // A skinned model rewrites its vertices every draw and keeps both
        // copies of them; the rest are read once.
        EXPECT_EQ(vertices->GetDesc().usage, skinned ? gpu::Usage::Dynamic : gpu::Usage::Immutable);
        EXPECT_EQ(w.model->GetSourceVertices().size(), skinned ? 36u : 0u);
        EXPECT_EQ(*gpu::RecordingBackend::ContentsOf(vertices),
                  TriangleWithGeometry(skinned).vertexBytes);
        // Below 65536 vertices the device gets 16-bit indices.
        EXPECT_EQ(*gpu::RecordingBackend::ContentsOf(indices),
                  (std::vector<uint8_t>{0, 0, 1, 0, 2, 0}));

        // Released, the buffers and copies go; read again, they are back.
        w.world.manager->UnloadResource(w.model->GetFilenameId());
        EXPECT_EQ(w.model->GetVertexBuffer(), nullptr);
        EXPECT_TRUE(w.model->GetSourceVertices().empty());
        // Asking also queues the released model again, so the updates that follow can read it.
        EXPECT_FALSE(w.model->IsReady());
        w.world.LoadUntilSettled(w.model);
        EXPECT_NE(w.model->GetVertexBuffer(), nullptr);
        EXPECT_EQ(w.model->GetSourceVertices().size(), skinned ? 36u : 0u);
    }

    // Geometry that does not hold together refuses the file.
    ModelDesc pastVertices = TriangleWithGeometry(true);
    // Vertices are numbered 0 to 2, so 3 is the first index out of range.
    pastVertices.indices = {0, 1, 3};
    ModelDesc pastIndices = TriangleWithGeometry(true);
    // Two triangles need 6 indices and the file holds 3.
    pastIndices.subMeshes[0].triangleCount = 2;
    ModelDesc notTriangles = TriangleWithGeometry(true);
    // Two indices are not a multiple of 3.
    notTriangles.indices = {0, 1};
    std::vector<uint8_t> cut = formats::WriteModelFile(TriangleWithGeometry(true));
    // Even a single missing byte at the end of the file must refuse it.
    cut.pop_back();
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"an index past the vertices", formats::WriteModelFile(pastVertices)},
        {"a sub-mesh past the indices", formats::WriteModelFile(pastIndices)},
        {"an index count not of triangles", formats::WriteModelFile(notTriangles)},
        {"cut short", cut},
    };
    for (const auto& [name, file] : cases)
    {
        ResourceTestWorld world({{"Models/Test.Model", file}});
        auto* model = static_cast<ModelResource*>(world.manager->GetResource(
            ResourceType::Model, ResourceTestWorld::IdOf(kTestModelPath)));
        world.LoadUntilSettled(model);
        EXPECT_EQ(model->GetLoadState(), ResourceLoadState::Failed) << name;
        EXPECT_EQ(model->GetVertexBuffer(), nullptr) << name;
    }
}

TEST(ModelResource, SubMeshesGetTheirShaderAndMaterial)
{
    ModelDesc recipe;
    recipe.subMeshes = {TexturedSubMeshDesc()};
    ModelWorld w(recipe);
    ASSERT_EQ(w.model->GetSubMeshes().size(), 1u);
    ModelSubMesh& s = w.model->GetSubMeshes()[0];
    EXPECT_EQ(s.triangleCount, 1u);
    ASSERT_NE(s.shader, nullptr);
    ASSERT_NE(s.material, nullptr);
    EXPECT_EQ(s.material->floats.size(), 1u);
    ASSERT_EQ(s.material->textures.size(), 1u);
    EXPECT_EQ(s.material->textures[0].value->GetType(), ResourceType::Texture);
    // The recipe does not name this shader; the model asks for it by itself.
    EXPECT_NE(w.model->GetDepthShader(), nullptr);
}

TEST(ModelResource, RequestsTheDepthShaderOnceBuiltNeverWhileConstructed)
{
    RecordingRequester requester;
    // A level other than 0, so that the run-time model below can be seen to take it from the
    // requester.
    requester.stackLevel = 3;
    EngineModules modules;
    modules.resourceManager = &requester;
    const std::pair<ResourceType, uint32_t> depthShader{
        ResourceType::Shader, ResourceTestWorld::IdOf(ModelResource::kDepthShaderPath)};

    ModelResource model(&modules, 77u, 0);
    // The manager refuses requests made while it creates a resource, so a request from the
    // constructor would be lost.
    EXPECT_TRUE(requester.requests.empty()) << "the manager may be creating this very model";
    model.ReadFile(); // no such file: refused, but the shader is asked for first
    ASSERT_EQ(requester.requests.size(), 1u);
    EXPECT_EQ(requester.requests[0], depthShader);

    requester.requests.clear();
    const std::unique_ptr<ModelResource> runTime =
        CreateCustomModelResource(&modules, CustomModelData());
    // A run-time model is not created by the manager and has no file to read, so its depth shader
    // is requested during creation.
    ASSERT_EQ(requester.requests.size(), 1u);
    EXPECT_EQ(requester.requests[0], depthShader);
    EXPECT_EQ(runTime->GetStackLevel(), 3);
}

TEST(ModelResource, DrawIndexedCommitsAndDrawsThreeIndicesPerTriangle)
{
    ModelWorld w({});
    // Drops the calls recorded while the model was loading, so only the draw is counted.
    w.world.backend.ClearCalls();
    w.model->DrawIndexed(2, 6);
    const auto calls = w.world.backend.CallsOf(gpu::Op::DrawIndexed);
    ASSERT_EQ(calls.size(), 1u);
    // One of the two sixes is 2 triangles times 3 indices; the other is the second argument,
    // passed on unchanged.
    EXPECT_EQ(calls[0].args[0], 6.0);
    EXPECT_EQ(calls[0].args[1], 6.0);
}

CustomModelData TexturedQuad(uint32_t textureId)
{
    CustomModelData data;
    data.AddPart(ResourceTestWorld::IdOf("DATA:Shaders/Model.Shader"));
    for (int i = 0; i < 4; ++i)
    {
        // All vertices get the texture coordinate (1, 1), so a scale applied to it later can be
        // read off directly.
        data.SetVertexUV(0, data.AddVertex(0, Vector3(float(i), 0, 0)), Vector2(1, 1));
    }
    data.AddTriangle(0, 0, 1, 2);
    data.SetTextureParameter(0, "diffuse", textureId);
    data.SetFloatParameter(0, "gloss", 1.0f);
    return data;
}

// Stands in for the transform a texture may bring with it, and reports one for whatever resource
// it is asked about.
bool HalfScale(ResourceObject*, Matrix& transform)
{
    transform = MatrixScaling(0.5f, 0.5f, 1.0f);
    return true;
}

TEST(ModelResource, RunTimeModelWaitsForItsTexturesThenBuilds)
{
    ResourceTestWorld world({});
    SetTextureAccess({&FakeView, &HalfScale});
    const uint32_t textureId = ResourceTestWorld::IdOf("DATA:Textures/Water.png");
    FakeResource* texture = world.Texture("DATA:Textures/Water.png", ResourceLoadState::Queued);
    // The test owns this model, not the manager. It is declared after the world and so destroyed
    // before it.
    std::unique_ptr<ModelResource> model(
        CreateCustomModelResource(&world.modules, TexturedQuad(textureId)));
    EXPECT_EQ(model->GetLoadState(), ResourceLoadState::WaitingForDependencies);
    EXPECT_EQ(model->GetBoundingRadius(), ModelResource::kCustomModelRadius);
    for (int draw = 0; draw < 3; ++draw)
    {
        // Asking again while the texture is still queued must neither build the model nor make it
        // fail.
        EXPECT_FALSE(model->AreMaterialsReady());
    }
    EXPECT_EQ(model->GetVertexBuffer(), nullptr);

    texture->SetLoadState(ResourceLoadState::Ready);
    ASSERT_TRUE(model->AreMaterialsReady());
    // Called only after the materials are ready, because the texture's transform goes into the
    // vertices when they are built.
    model->PrepareSubMeshes();
    EXPECT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
    ASSERT_NE(model->GetVertexBuffer(), nullptr);
    // Three floats of position and two of texture coordinate: 12 plus 8 bytes.
    EXPECT_EQ(model->GetVertexStride(), 20);
    // The coordinate (1, 1) scaled by one half, exactly once.
    EXPECT_EQ(model->GetCustomModelSource()->data.GetUV(0, 0), Vector2(0.5f, 0.5f));
    ASSERT_EQ(model->GetSubMeshes().size(), 1u);
    EXPECT_NE(model->GetSubMeshes()[0].material, nullptr);
    SetTextureAccess(DefaultTextureAccess());
}

TEST(ModelResource, RunTimeModelWithoutVerticesFailsAndStaysUnready)
{
    ResourceTestWorld world({});
    CustomModelData empty;
    empty.AddPart(0);
    std::unique_ptr<ModelResource> model(CreateCustomModelResource(&world.modules, empty));
    // There is no texture to wait for, so the model counts as ready to build; only the build finds
    // that it has no vertices.
    ASSERT_TRUE(model->AreMaterialsReady());
    model->PrepareSubMeshes();
    EXPECT_EQ(model->GetLoadState(), ResourceLoadState::Failed);
    // Later draws ask again; a failed model must answer, not crash.
    EXPECT_FALSE(model->AreMaterialsReady());
    model->PrepareSubMeshes();
    EXPECT_EQ(model->GetLoadState(), ResourceLoadState::Failed);
}

} // namespace
} // namespace restest

namespace
{

TEST(ModelResource, InstancesAreCountedAndStartAtIdentity)
{
    // Works without modules because the constructor makes no requests.
    ModelResource model(nullptr, 77u, 0);
    ModelInstance* first = model.CreateInstanceData();
    ModelInstance* second = model.CreateInstanceData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(model.GetInstanceCount(), 2);
    EXPECT_EQ(first->GetModel(), &model);
    // A default Matrix is the identity.
    EXPECT_TRUE(CompareTransforms(first->m_world, Matrix()));
    EXPECT_TRUE(first->m_bonePalette.empty());

    model.DestroyInstanceData(first);
    EXPECT_EQ(model.GetInstanceCount(), 1);
    model.DestroyInstanceData(nullptr); // never counted, takes nothing off
    EXPECT_EQ(model.GetInstanceCount(), 1);
    model.DestroyInstanceData(second);
    EXPECT_EQ(model.GetInstanceCount(), 0);
}

} // namespace
