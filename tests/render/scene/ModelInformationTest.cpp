/*
 * Checks model records from the vertex arithmetic up to drawing. SkinVertices is tested on plain
 * byte arrays first; the record tests then load a model, set bone matrices by hashed name, and
 * look at the palette, culling, shader overrides and the vertices that reach the device. Instances
 * of a model share one vertex buffer, so each draw has to skin it afresh. The last test covers a
 * custom model, which builds its device objects when first drawn.
 */
#include "render/scene/ModelInformation.h"

#include <cstring>

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "core/Hash.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/Camera.h"
#include "render/scene/RenderScene.h"
#include "resources/CustomModelData.h"
#include "resources/ModelResource.h"
#include "resources/ShaderParameterTable.h"
#include "resources/ShaderResource.h"

namespace
{

// Six floats without padding, 24 bytes in all. The normal starts at byte 12, which is the offset
// the tests hand to SkinVertices.
struct Vertex
{
    float position[3];
    float normal[3];
};

std::vector<uint8_t> Bytes(const std::vector<Vertex>& vertices)
{
    std::vector<uint8_t> bytes(vertices.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    return bytes;
}

// Copies the bytes out, because a byte array promises no alignment for a Vertex.
Vertex VertexAt(const std::vector<uint8_t>& bytes, size_t i)
{
    Vertex v;
    std::memcpy(&v, bytes.data() + i * sizeof(Vertex), sizeof(Vertex));
    return v;
}

TEST(SkinVertices, MovesPositionsTurnsNormalsAndLeavesBonesPastThePalette)
{
    const std::vector<Vertex> source = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}}, {{2, 2, 2}, {0, 0, 1}}};
    std::vector<uint8_t> target(source.size() * sizeof(Vertex), 0);
    // Bone 0 moves by (10, 0, 0); bone 1 turns a quarter about z; vertex 2
    // names bone 7 of a palette of two.
    const Matrix palette[2] = {MatrixTranslation(10, 0, 0), MatrixRotationZ(1.5707964f)};
    const uint8_t bones[3] = {0, 1, 7};
    SkinVertices(Bytes(source), target, 3, sizeof(Vertex), 0, 12, bones, palette);

    EXPECT_FLOAT_EQ(VertexAt(target, 0).position[0], 11.0f);
    EXPECT_FLOAT_EQ(VertexAt(target, 0).normal[1], 1.0f); // no translation for normals
    // The quarter turn takes (0, 1, 0) to (-1, 0, 0), and the normal (1, 0, 0) to (0, 1, 0). The
    // tolerance allows for the rounded angle.
    EXPECT_NEAR(VertexAt(target, 1).position[0], -1.0f, 1e-6f);
    EXPECT_NEAR(VertexAt(target, 1).normal[1], 1.0f, 1e-6f);
    const Vertex kept = VertexAt(target, 2);
    EXPECT_FLOAT_EQ(kept.position[0], 2.0f);
    EXPECT_FLOAT_EQ(kept.position[2], 2.0f);
    EXPECT_FLOAT_EQ(kept.normal[2], 1.0f);
}

// A buffer that is too short stops the whole call, not just the vertices that do not fit. The 0xAB
// filling shows any write: a skinned first vertex would have x = 11, whose bytes do not contain
// that value.
TEST(SkinVertices, RefusesBuffersShorterThanTheCounts)
{
    const std::vector<Vertex> source = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}}};
    std::vector<uint8_t> target(sizeof(Vertex), 0xAB); // room for one only
    const Matrix palette[1] = {MatrixTranslation(10, 0, 0)};
    const uint8_t bones[2] = {0, 0};
    SkinVertices(Bytes(source), target, 2, sizeof(Vertex), 0, 12, bones, palette);
    EXPECT_EQ(target[0], 0xAB);
    // Too few bone indices, and no position, change nothing either.
    std::vector<uint8_t> full(2 * sizeof(Vertex), 0xAB);
    SkinVertices(Bytes(source), full, 2, sizeof(Vertex), 0, 12, std::span(bones, 1), palette);
    // An offset of -1 says that the layout has no position.
    SkinVertices(Bytes(source), full, 2, sizeof(Vertex), -1, 12, bones, palette);
    EXPECT_EQ(full[0], 0xAB);
}

// SetUp only fetches the model. Each test decides when to load it, since one needs it unloaded at
// first.
class ModelRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = static_cast<ModelResource*>(world.resources.manager->GetResource(
            ResourceType::Model, scenetest::IdOf(scenetest::kModel)));
    }

    scenetest::SceneWorld world;
    ModelResource* model = nullptr;
};

// The palette is sized by the model's bones, which are unknown until it has loaded. A matrix set
// earlier is not remembered and has to be set again.
TEST_F(ModelRecordTest, BoneMatricesSetBeforeLoadingAreLost)
{
    ModelInformation record(model, nullptr, Matrix::Identity, 0, ObjectId(1));
    record.SetBoneMatrix(HashName("Arm"), MatrixTranslation(0, 3, 0));
    EXPECT_TRUE(record.GetBonePalette().empty());

    world.resources.LoadUntilSettled(model);
    ASSERT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
    record.SetBoneMatrix(HashName("Arm"), MatrixTranslation(0, 3, 0));
    // A name the model does not have is ignored; the palette keeps its two entries.
    record.SetBoneMatrix(HashName("Nowhere"), MatrixTranslation(9, 9, 9));
    ASSERT_EQ(record.GetBonePalette().size(), 2u);
    // Bind (x + 2) first, then the given matrix.
    EXPECT_FLOAT_EQ(record.GetBonePalette()[1].m[12], 2.0f);
    // The arm's point moves 2 along x by the bind and then 3 along y by the given matrix, so the
    // translation reads (2, 3). Bone 0 was never set and stays the identity.
    EXPECT_FLOAT_EQ(record.GetBonePalette()[1].m[13], 3.0f);
    EXPECT_TRUE(CompareTransforms(record.GetBonePalette()[0], Matrix::Identity));
}

TEST_F(ModelRecordTest, CullsWithTheUnscaledRadiusAndKeepsTheInverse)
{
    world.resources.LoadUntilSettled(model);
    const Matrix world2 = Matrix44Multiply(MatrixScaling(10, 10, 10), MatrixTranslation(0, 0, 30));
    ModelInformation record(model, nullptr, world2, 0, ObjectId(1));
    // A matrix times its inverse has to give the identity, within rounding.
    const Matrix product = Matrix44Multiply(world2, record.GetInverseWorldMatrix());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(product.m[i], Matrix::Identity.m[i], 1e-5f) << i;
    }
    Camera camera;
    camera.SetPosition(Vector3(0, 0, 0));
    camera.SetTarget(Vector3(0, 0, 1));
    camera.SetUp(Vector3(0, 1, 0));
    camera.SetFar(28.5f);
    camera.Update();
    // The far plane at 28.5 cuts a sphere of radius 1 at 30 off; scaled by
    // 10 it would reach.
    EXPECT_FALSE(record.IsVisible(camera.GetFrustum()));
    // The sphere's near side is at 30 - 1 = 29, beyond a far plane of 28.5 but inside one of 29.5.
    // With the scaled radius of 10 it would start at 20 and pass both times.
    camera.SetFar(29.5f);
    camera.Update();
    EXPECT_TRUE(record.IsVisible(camera.GetFrustum()));
}

TEST_F(ModelRecordTest, EveryDrawAndDepthDrawSkinsTheVerticesItHandsTheDevice)
{
    world.resources.LoadUntilSettled(model);
    ASSERT_NE(model->GetDepthShader(), nullptr);
    // The model's shaders are loaded separately from the model, and a depth draw without a ready
    // depth shader uploads nothing.
    world.resources.LoadUntilSettled(model->GetDepthShader());
    ASSERT_TRUE(model->GetDepthShader()->IsReady());
    ShaderResource* shader = model->GetSubMeshes()[0].shader;
    world.resources.LoadUntilSettled(shader);
    gpu::Buffer* buffer = model->GetVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    // Returns a copy of the buffer's contents, so a later draw cannot change what was already
    // read.
    auto drawn = [&] { return *gpu::RecordingBackend::ContentsOf(buffer); };

    // Two instances of the model: one bent (its arm turned a quarter about
    // z after the bind's move of 2 along x), one left in the bind pose.
    ModelInformation bent(model, nullptr, Matrix::Identity, kRenderFlagDepthPasses, ObjectId(1));
    ModelInformation still(model, nullptr, Matrix::Identity, kRenderFlagDepthPasses, ObjectId(2));
    bent.SetBoneMatrix(HashName("Root"), MatrixTranslation(0, 0, 5));
    bent.SetBoneMatrix(HashName("Arm"), MatrixRotationZ(1.5707964f));
    Camera camera;
    SceneLighting lighting;
    RenderInterface& device = *world.resources.renderInterface;

    // A shadow pass and a colour pass in one frame skin (and upload) twice.
    const int maps = gpu::RecordingBackend::MapCountOf(buffer);
    bent.DrawDepth(device, camera);
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(buffer), maps + 1);
    bent.Draw(device, camera, lighting);
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(buffer), maps + 2);
    // Vertex 0 (bone 0) moved by the root's (0, 0, 5), its normal kept;
    // vertex 1 (bone 1) moved 2 along x, then turned: (0, 1, 0) -> (2, 1, 0)
    // -> (-1, 2, 0), its normal (1, 0, 0) turned to (0, 1, 0); vertex 2
    // names a bone past the palette and stays as modelled.
    const std::vector<uint8_t> bytes = drawn();
    ASSERT_EQ(bytes.size(), 3u * sizeof(Vertex));
    const Vertex v0 = VertexAt(bytes, 0);
    const Vertex v1 = VertexAt(bytes, 1);
    const Vertex v2 = VertexAt(bytes, 2);
    EXPECT_FLOAT_EQ(v0.position[2], 5.0f);
    EXPECT_FLOAT_EQ(v0.normal[1], 1.0f);
    EXPECT_NEAR(v1.position[0], -1.0f, 1e-5f);
    EXPECT_NEAR(v1.position[1], 2.0f, 1e-5f);
    EXPECT_NEAR(v1.normal[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v1.normal[1], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v2.position[0], 2.0f);
    EXPECT_FLOAT_EQ(v2.normal[2], 1.0f);
    EXPECT_FLOAT_EQ(VertexAt(model->GetSourceVertices(), 1).position[1], 1.0f); // kept as modelled

    // The other instance draws from the same buffer in its own pose.
    still.Draw(device, camera, lighting);
    // Bones that were never set leave the vertices as modelled, so the result equals the source
    // bytes exactly. Anything left over from the bent instance would show here.
    EXPECT_EQ(drawn(), model->GetSourceVertices());
    EXPECT_EQ(still.GetBonePalette().size(), 2u); // sized by the first skinned draw
    model->GetDepthShader()->SetLoadState(ResourceLoadState::Failed);
    const int before = gpu::RecordingBackend::MapCountOf(buffer);
    // Returns before skinning, so even the upload is saved and the map count stays the same.
    bent.DrawDepth(device, camera); // no depth shader: nothing
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(buffer), before);
}

// The material and the override write the same parameter, so the order decides: applied the other
// way round, the material's 0.5 would be left.
TEST_F(ModelRecordTest, OverridesAreAppliedAfterTheMaterial)
{
    world.resources.LoadUntilSettled(model);
    ShaderResource* shader = model->GetSubMeshes()[0].shader;
    ASSERT_NE(shader, nullptr);
    world.resources.LoadUntilSettled(shader);
    ASSERT_TRUE(shader->IsReady());
    ModelInformation record(model, nullptr, Matrix::Identity, 0, ObjectId(1));
    record.RegisterShaderVariable(4, "gloss");
    record.FindOverride(4)->SetFloat(0.75f);
    Camera camera;
    SceneLighting lighting;
    record.Draw(*world.resources.renderInterface, camera, lighting);
    // The material set 0.5; the override, applied later, wins.
    float value = 0.0f;
    // "gloss" is read from the start of the shader's first parameter buffer.
    std::memcpy(&value, shader->GetParameterTable()->GetBuffers()[0]->GetBytes(), sizeof(value));
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_EQ(record.FindOverride(4)->GetIndexCache().size(), 1u);
}

} // namespace

namespace
{

// The record keeps the custom data after building, so it can rebuild its buffers when the device
// objects have been released.
TEST(CustomModelRecord, BuiltOnFirstDrawReleasedAndBuiltAgain)
{
    scenetest::SceneWorld world;
    RenderScene& scene = *world.scene;
    world.Load(ResourceType::Shader, "DATA:Shaders/Model.Shader");
    world.Load(ResourceType::Texture, scenetest::kTexture);
    CustomModelData data;
    data.AddPart(scenetest::IdOf("DATA:Shaders/Model.Shader"));
    for (int i = 0; i < 3; ++i)
    {
        // Puts the three corners at x = 0, 1 and 2, all in part 0; the triangle below refers to
        // them by their order of adding.
        data.AddVertex(0, Vector3(static_cast<float>(i), 0, 0));
    }
    data.AddTriangle(0, 0, 1, 2);
    data.SetFloatParameter(0, "gloss", 1.0f);
    scene.SpawnCustomModel(ObjectId(1), data, MatrixTranslation(0, 0, 5), 0);
    ModelInformation* record = scene.FindModel(ObjectId(1));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsCustom());
    // Spawning only stores the data; nothing is on the device yet.
    EXPECT_FALSE(record->GetModel().IsInLoadState(ResourceLoadState::Ready));

    // The scene needs a current camera before the next line may dereference it.
    world.AddCamera();
    Camera& camera = *scene.GetCurrentCamera();
    SceneLighting lighting;
    RenderInterface& device = *world.resources.renderInterface;
    record->Draw(device, camera, lighting);
    EXPECT_TRUE(record->GetModel().IsInLoadState(ResourceLoadState::Ready));
    EXPECT_NE(record->GetModel().GetVertexBuffer(), nullptr);

    // Drops the vertex buffer but not the record, so the same pointer is used for the second draw.
    scene.ReleaseDeviceObjects();
    EXPECT_EQ(record->GetModel().GetVertexBuffer(), nullptr);
    record->Draw(device, camera, lighting);
    EXPECT_NE(record->GetModel().GetVertexBuffer(), nullptr);
    scene.RemoveModel(ObjectId(1));
    EXPECT_EQ(scene.FindModel(ObjectId(1)), nullptr);
}

} // namespace
