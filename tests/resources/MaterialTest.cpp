/*
 * Checks that a material binds its values only once the shader and the texture they need are
 * ready, and that an empty record is accepted. The first test loads a model and its shader through
 * the manager and counts the views bound on a recording GPU backend; the second reads a record
 * straight from memory.
 */
#include "resources/Material.h"

#include <gtest/gtest.h>

#include "ResourceTestWorld.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ModelWriter.h"
#include "formats/ShaderWriter.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"

namespace restest
{
namespace
{

using formats::ModelDesc;

TEST(MaterialTest, AppliesOnceTheShaderAndTextureAreReady)
{
    ModelDesc recipe;
    recipe.subMeshes = {TexturedSubMeshDesc()};
    formats::MaterialDesc& m = recipe.subMeshes[0].material;
    m.colors.push_back({"tint", {0.1f, 0.2f, 0.3f, 0.4f}});
    // The shader has no variable of this name, so its index stays -1 even after Apply().
    m.vector2s.push_back({"missing", {1, 2}});
    m.textures.push_back({"diffuse", ""}); // names no texture
    ResourceTestWorld world(
        {{"Models/Test.Model", formats::WriteModelFile(recipe)},
         {"Shaders/Model.Shader", formats::WriteShaderFile({ModelShaderDesc()})}});
    // Texture access is shared state: FakeView lets a fake resource serve as a texture, and the
    // default is put back at the end for later tests.
    SetTextureAccess({&FakeView, nullptr});
    auto* model = static_cast<ModelResource*>(
        world.manager->GetResource(ResourceType::Model, ResourceTestWorld::IdOf(kTestModelPath)));
    // Only the model's file is read: its shader is still loading.
    world.manager->LoadPending(0.0f, world.events);
    world.manager->LoadPending(0.0f, world.events);
    auto& subMesh = model->GetSubMeshes();
    if (!subMesh.empty() && subMesh[0].shader && !subMesh[0].shader->IsReady())
    {
        subMesh[0].material->Apply();
        EXPECT_EQ(subMesh[0].material->floats[0].variableIndex, -1);
    }
    world.LoadUntilSettled(model);
    ModelSubMesh& s = model->GetSubMeshes()[0];
    world.LoadUntilSettled(s.shader);
    ASSERT_TRUE(s.shader->IsReady());
    FakeResource* texture = world.Texture("DATA:Textures/Rock.png", ResourceLoadState::Queued);
    world.backend.ClearCalls();
    s.shader->Begin();
    s.material->Apply();
    EXPECT_EQ(s.material->floats[0].variableIndex, 0);
    EXPECT_EQ(s.material->vector2s[0].variableIndex, -1);
    // The texture is still queued, so nothing is bound although the shader is ready and its
    // variables are resolved.
    EXPECT_EQ(world.backend.CallsOf(gpu::Op::BindSampledViews).size(), 0u);

    texture->SetLoadState(ResourceLoadState::Ready);
    s.material->Apply();
    EXPECT_EQ(world.backend.CallsOf(gpu::Op::BindSampledViews).size(), 1u);
    SetTextureAccess(DefaultTextureAccess());
}

TEST(MaterialTest, EmptyRecordAndVertexInputNames)
{
    Material material;
    const std::vector<uint8_t> record = formats::WriteMaterialRecord({});
    MemoryStream in(record.data(), int32_t(record.size()));
    BinaryReader reader(in);
    EXPECT_TRUE(material.Read(reader, nullptr, nullptr));
    EXPECT_TRUE(material.floats.empty() && material.textures.empty());
    // With no entries and no shader behind it, applying the material must simply return.
    material.Apply();

    EXPECT_EQ(VertexInputFromName("v_uv1"), kVertexInputUV1);
    // The lookup is case-sensitive.
    EXPECT_EQ(VertexInputFromName("V_UV1"), kVertexInputNone);
    // Index 6 is the last one with a name.
    EXPECT_EQ(VertexInputName(7), nullptr);
    EXPECT_STREQ(VertexInputName(6), "v_selfIllumination");
}

} // namespace
} // namespace restest
