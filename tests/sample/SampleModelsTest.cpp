// The sample data's models and the longboat they dress, as the game runs
// them: every model file loads through the model reader to its last byte,
// with its geometry, the lit model shader and materials whose every
// parameter the shader has; the longboat's scene tree spawns the hull, the
// serpent, the shields its procedural dressing places and the mooring line,
// and moves them all when the boat sails; and the swinging bones of the
// warriors' capes and of the mooring line move on their own as the real
// puppets are stepped.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/AnimationModules.h"
#include "animation/AnimationResources.h"
#include "animation/PuppetInstance.h"
#include "animation/PuppetNode.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Thread.h"
#include "game/levels/DestinationTemplate.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/SceneElement.h"
#include "platform/gpu/RecordingBackend.h"
#include "platform/gpu/RecordingObjects.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/GameResourceManager.h"
#include "resources/Material.h"
#include "resources/ModelResource.h"
#include "resources/PuppetResource.h"
#include "resources/ShaderResource.h"
#include "sample/SampleWorld.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SceneryTestKit.h"
#include "tools/data/Models.h"
#include "tools/data/SampleTemplates.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr float kSampleModelsStep = 1.0f / 60.0f;

class WindowSize : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t) override {}
};

// The sample archive's resources on the recording device.
class SampleModelsTest : public SampleDataTest
{
protected:
    SampleModelsTest()
    {
        RegisterAnimationResources();
        InitializeVisualEffects();
        renderInterface = std::make_unique<RenderInterface>(&platform, &window, backend);
        modules.renderInterface = renderInterface.get();
        manager = std::make_unique<GameResourceManager>(modules);
    }
    ~SampleModelsTest() override { manager.reset(); }

    // Runs the manager until the resource is ready or failed.
    void Settle(ResourceObject* resource)
    {
        for (int i = 0; i < 4000 && resource != nullptr; ++i)
        {
            manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
            const ResourceLoadState state = resource->GetLoadState();
            if (state == ResourceLoadState::Ready || state == ResourceLoadState::Failed)
            {
                return;
            }
            Thread::Sleep(1);
        }
    }

    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    WindowSize platform;
    std::unique_ptr<RenderInterface> renderInterface;
    EngineModules modules;
    RenderThreadEventList events;
    std::unique_ptr<GameResourceManager> manager;
    AnimationModules animation;
};

template <class Parameter>
void ExpectKnownTo(ShaderResource& shader, const std::vector<Parameter>& parameters,
                   const std::string& model)
{
    for (const Parameter& parameter : parameters)
    {
        EXPECT_GE(shader.GetVariableIndex(parameter.name.c_str()), 0)
            << model << ": the shader has no " << parameter.name;
    }
}

TEST_F(SampleModelsTest, EveryModelLoadsToItsLastByteWithTheLitShaderAndMaterialsItKnows)
{
    const uint32_t litShader = SampleData::IdOf(sample::kModelShader);
    fjtest::LogCapture log;
    const std::vector<sample::ModelEntry> models = sample::Models();
    ASSERT_EQ(models.size(), 6u);
    for (const sample::ModelEntry& entry : models)
    {
        SCOPED_TRACE(entry.path);
        auto* model = static_cast<ModelResource*>(
            manager->GetResource(ResourceType::Model, SampleData::IdOf(entry.path)));
        ASSERT_NE(model, nullptr);
        Settle(model);
        ASSERT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
        EXPECT_NE(model->GetVertexBuffer(), nullptr);
        EXPECT_NE(model->GetIndexBuffer(), nullptr);
        EXPECT_EQ(model->GetVertexStride(), 32) << "position, normal, texture coordinates";
        EXPECT_GE(model->GetNormalOffset(), 0) << "the lights need normals";
        EXPECT_GT(model->GetBoundingRadius(), 0.2f);
        ASSERT_FALSE(model->GetSubMeshes().empty());
        for (ModelSubMesh& part : model->GetSubMeshes())
        {
            ASSERT_NE(part.shader, nullptr);
            EXPECT_EQ(part.shader->GetFilenameId(), litShader);
            Settle(part.shader);
            ASSERT_TRUE(part.shader->IsReady());
            ASSERT_NE(part.material, nullptr);
            EXPECT_EQ(part.material->textures.size(), 1u);
            EXPECT_EQ(part.material->colors.size(), 1u);
            ExpectKnownTo(*part.shader, part.material->textures, entry.path);
            ExpectKnownTo(*part.shader, part.material->colors, entry.path);
            for (MaterialTextureParameter& texture : part.material->textures)
            {
                Settle(texture.value);
                EXPECT_TRUE(texture.value != nullptr && texture.value->IsReady()) << texture.name;
            }
            // Shaded by the scene's lights.
            for (const char* light : {"ambientColor", "directionalColor", "omniColors", "world"})
            {
                EXPECT_GE(part.shader->GetVariableIndex(light), 0) << light;
            }
        }

        // The file's last byte is the end of its last index: without it the
        // file is refused.
        ModelResource cut(&modules, 0, 0);
        EXPECT_EQ(cut.Load(entry.file.data(), static_cast<int32_t>(entry.file.size()) - 1),
                  ReadFileResult::ReadFailed);
    }

    // The serpent is skinned: every vertex on one of its two bones, both used.
    auto* serpent = static_cast<ModelResource*>(
        manager->GetResource(ResourceType::Model, SampleData::IdOf(sample::kSerpentModel)));
    ASSERT_NE(serpent, nullptr);
    EXPECT_EQ(serpent->GetBoneIndices().size(), serpent->GetVertexCount());
    EXPECT_EQ(serpent->FindBone(HashName(sample::kSerpentNeckBone)), 0);
    EXPECT_EQ(serpent->FindBone(HashName(sample::kSerpentHeadBone)), 1);
    const std::vector<uint8_t>& bones = serpent->GetBoneIndices();
    EXPECT_EQ(*std::min_element(bones.begin(), bones.end()), 0);
    EXPECT_EQ(*std::max_element(bones.begin(), bones.end()), 1);
    EXPECT_EQ(serpent->GetSourceVertices().size(),
              size_t{serpent->GetVertexCount()} * serpent->GetVertexStride());
    EXPECT_EQ(log.Text(), "");
}

// Every picture a destination's scenery asks for, its backdrop's and each of
// its chunks', is in the archive and loads as a texture, with nothing logged:
// a name the data builder never wrote would leave that scenery undrawn and
// say so only in the log.
TEST_F(SampleModelsTest, EveryTextureADestinationsSceneryNamesLoadsWithNothingLogged)
{
    fjtest::LogCapture log;
    GameTemplateLoader& loader = SampleData::Loader();
    std::map<uint32_t, std::string> textures;
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        const auto* destination = static_cast<const DestinationTemplate*>(
            loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(entry.path)));
        ASSERT_NE(destination, nullptr) << entry.path;
        fjtest::RecordingRenderBuffer buffer;
        destination->CollectPreloads(ObjectId(1), buffer, &loader);
        for (const fjtest::RecordedCommand& command : buffer.Commands())
        {
            if (command.name == "PreloadResourceMessage" &&
                command.ints[0] == static_cast<uint32_t>(PreloadResourceType::Texture))
            {
                textures.emplace(command.resource, entry.path);
            }
        }
    }
    ASSERT_GE(textures.size(), 10u) << "the destinations' scenery names hardly a picture";
    for (const auto& [id, destination] : textures)
    {
        auto* texture = manager->GetResource(ResourceType::Texture, id);
        ASSERT_NE(texture, nullptr) << destination;
        Settle(texture);
        EXPECT_EQ(texture->GetLoadState(), ResourceLoadState::Ready)
            << destination << ": texture " << std::hex << id << " did not load";
    }
    EXPECT_EQ(log.Text(), "");
}

// The hull as the model file holds it, read back from the device's vertex
// and index buffers: its triangles as corner positions.
std::vector<std::array<Vector3, 3>> HullTriangles(ModelResource& model)
{
    std::vector<std::array<Vector3, 3>> triangles;
    auto* vertices = dynamic_cast<gpu::RecordingBuffer*>(model.GetVertexBuffer());
    auto* indices = dynamic_cast<gpu::RecordingBuffer*>(model.GetIndexBuffer());
    if (vertices == nullptr || indices == nullptr)
    {
        ADD_FAILURE() << "the hull's buffers are not the recording device's";
        return triangles;
    }
    const size_t stride = static_cast<size_t>(model.GetVertexStride());
    const auto corner = [&](size_t index)
    {
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        if ((index + 1) * stride <= vertices->Bytes().size())
        {
            std::memcpy(xyz, vertices->Bytes().data() + index * stride, sizeof(xyz));
        }
        return Vector3(xyz[0], xyz[1], xyz[2]);
    };
    // Fewer than 65536 vertices: 16-bit indices.
    const size_t count = indices->Bytes().size() / 2;
    for (size_t i = 0; i + 2 < count; i += 3)
    {
        uint16_t at[3];
        std::memcpy(at, indices->Bytes().data() + i * 2, sizeof(at));
        triangles.push_back({corner(at[0]), corner(at[1]), corner(at[2])});
    }
    return triangles;
}

// Whether a triangle, seen from above, covers the point (one seen edge on
// covers nothing).
bool CoversFromAbove(const std::array<Vector3, 3>& t, float x, float y)
{
    const float area =
        (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
    if (std::fabs(area) < 1e-6f)
    {
        return false;
    }
    const auto side = [&](const Vector3& a, const Vector3& b)
    { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
    const float d0 = side(t[0], t[1]);
    const float d1 = side(t[1], t[2]);
    const float d2 = side(t[2], t[0]);
    return (d0 >= 0.0f && d1 >= 0.0f && d2 >= 0.0f) || (d0 <= 0.0f && d1 <= 0.0f && d2 <= 0.0f);
}

// The hull is whole: looked down into from above, everything its rails
// enclose, from the stern post to the bow post, is planked (a deck or its
// bottom), so that no sea shows through it where the lanes' deck ends short
// of its ends; the lanes' deck lies within its sides; and its shields, as
// the longboat's dressing hangs them, each hang against its near side, none
// out in the air beyond where the hull narrows towards its posts.
TEST_F(SampleModelsTest, TheLongboatsHullIsWholeAndItsShieldsHangOnIt)
{
    auto* model = static_cast<ModelResource*>(
        manager->GetResource(ResourceType::Model, SampleData::IdOf(sample::kLongboatModel)));
    ASSERT_NE(model, nullptr);
    Settle(model);
    ASSERT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
    const std::vector<std::array<Vector3, 3>> triangles = HullTriangles(*model);
    ASSERT_FALSE(triangles.empty());
    // The hull's near and far rails at `x`: the outermost corners there.
    const auto rails = [&](float x, float& nearY, float& farY)
    {
        nearY = 1e9f;
        farY = -1e9f;
        for (const auto& t : triangles)
        {
            for (const Vector3& p : t)
            {
                if (std::fabs(p.x - x) < 0.3f)
                {
                    nearY = std::min(nearY, p.y);
                    farY = std::max(farY, p.y);
                }
            }
        }
    };
    std::string holes;
    for (float x = sample::kLongboatStern + 0.5f; x < sample::kLongboatBow - 0.5f; x += 0.25f)
    {
        float nearY = 0.0f;
        float farY = 0.0f;
        rails(x, nearY, farY);
        ASSERT_LT(nearY, farY) << "no hull at x " << x;
        for (float y = nearY + 0.3f; y < farY - 0.3f; y += 0.2f)
        {
            const bool covered =
                std::any_of(triangles.begin(), triangles.end(),
                            [&](const auto& t) { return CoversFromAbove(t, x, y); });
            if (!covered)
            {
                holes += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(holes, "") << "the sea shows through the hull at";
    // The lanes' deck, from -1 to 9 along it and across its four lanes (a
    // metre either side of lanes 0 and 3), lies within its sides.
    for (float x = -1.0f; x <= 9.0f; x += 0.5f)
    {
        float nearY = 0.0f;
        float farY = 0.0f;
        rails(x, nearY, farY);
        EXPECT_LE(nearY, -1.0f) << "the deck pokes out of the near side at x " << x;
        EXPECT_GE(farY, 7.0f) << "the deck pokes out of the far side at x " << x;
    }

    // The shields as the dressing places them, in the boat's own frame.
    const std::vector<uint8_t> bytes = sample::LongboatSceneTree();
    std::unique_ptr<SceneElementTree> tree = fjtest::LoadSceneTree(bytes, SampleData::Loader());
    ASSERT_NE(tree, nullptr);
    ProceduralResultObject result(0.0f, 10.0f, 11.0f, 6, 1);
    fjtest::RecordingRenderBuffer buffer;
    SceneSpawnContext context(7);
    result.Spawn(ObjectId(3), buffer);
    tree->Spawn(context, result);
    result.Build();
    int32_t shields = 0;
    for (const fjtest::RecordedCommand& command : buffer.Named("SpawnModelMessage"))
    {
        if (command.resource != SampleData::IdOf(sample::kShieldModel))
        {
            continue;
        }
        ++shields;
        const float x = command.transform.m[12];
        const float y = command.transform.m[13];
        float nearY = 0.0f;
        float farY = 0.0f;
        rails(x, nearY, farY);
        // Outside the hull, a shield's depth at most from its side.
        EXPECT_LE(y, nearY) << "a shield inside the hull at x " << x;
        EXPECT_LT(nearY - y, 0.4f) << "a shield hangs in the air at x " << x;
    }
    EXPECT_GT(shields, 4);
}

TEST_F(SampleModelsTest, TheLongboatSpawnsItsModelsAndLineAndCarriesThemAsItSails)
{
    fjtest::LogCapture log;
    fjtest::ReadOutcome outcome;
    bool complete = false;
    const std::vector<uint8_t> bytes = sample::LongboatSceneTree();
    std::unique_ptr<SceneElementTree> tree =
        fjtest::LoadSceneTree(bytes, SampleData::Loader(), &outcome, &complete);
    ASSERT_TRUE(complete);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.consumed, static_cast<int32_t>(bytes.size()));

    // As a placed chunk holds its scenery: one column, flags by layer.
    ProceduralResultObject result(0.0f, 10.0f, 11.0f, 6, 1);
    fjtest::RecordingRenderBuffer buffer;
    SceneSpawnContext context(7);
    result.Spawn(ObjectId(3), buffer);
    tree->Spawn(context, result);
    result.Build();

    std::map<uint32_t, int> spawned;
    for (const fjtest::RecordedCommand& command : buffer.Named("SpawnModelMessage"))
    {
        ++spawned[command.resource];
        EXPECT_EQ(command.ints[0], 6u) << "opaque and in the depth passes";
    }
    EXPECT_EQ(spawned[SampleData::IdOf(sample::kLongboatModel)], 1);
    EXPECT_EQ(spawned[SampleData::IdOf(sample::kSerpentModel)], 1);
    // A shield about a metre along the rail, from one end of its straight
    // middle to the other.
    EXPECT_EQ(spawned[SampleData::IdOf(sample::kShieldModel)], 9);
    EXPECT_EQ(spawned.size(), 3u);
    const int models = buffer.Count("SpawnModelMessage");
    // Every model is shown in the lanes' layer.
    ASSERT_EQ(buffer.Count("SetModelFlagsMessage"), models);
    for (const fjtest::RecordedCommand& flags : buffer.Named("SetModelFlagsMessage"))
    {
        EXPECT_EQ(flags.ints[0], 1u);
    }
    const std::vector<fjtest::RecordedCommand> lines = buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].resource, SampleData::IdOf(sample::kMooringLinePuppet));
    // Stood up: the puppet's up is the world's.
    EXPECT_NEAR(lines[0].transform.m[6], 1.0f, 1e-5f);

    // The shields hang in a row along the near rail, facing the camera.
    std::vector<float> along;
    for (const fjtest::RecordedCommand& command : buffer.Named("SpawnModelMessage"))
    {
        if (command.resource == SampleData::IdOf(sample::kShieldModel))
        {
            along.push_back(command.transform.m[12]);
            EXPECT_LT(command.transform.m[13], -1.0f);
            EXPECT_NEAR(command.transform.m[0], 1.0f, 1e-4f);
            EXPECT_NEAR(command.transform.m[10], 1.0f, 1e-4f);
        }
    }
    std::sort(along.begin(), along.end());
    ASSERT_EQ(along.size(), 9u);
    for (size_t i = 0; i < along.size(); ++i)
    {
        EXPECT_NEAR(along[i], -0.2f + static_cast<float>(i) * 8.2f / 8.0f, 1e-3f);
    }

    // The boat sails: everything it shows goes with it.
    buffer.Clear();
    result.SetTransform(MatrixTranslation(4.0f, 0.0f, 0.0f));
    result.Update(ObjectId(3), buffer);
    EXPECT_EQ(buffer.Count("UpdateModelMessage"), models);
    EXPECT_EQ(buffer.Count("UpdatePuppetMessage"), 1);
    for (const fjtest::RecordedCommand& command : buffer.Named("UpdateModelMessage"))
    {
        EXPECT_GT(command.transform.m[12], 2.4f);
    }
    EXPECT_EQ(log.Text(), "");
}

// A bone's state in a pose, by its name.
const NodePoseInfo* NodeStateOf(const PuppetInstance& puppet, const char* name)
{
    for (const NodePoseInfo* state : puppet.GetPose().GetBoneStates())
    {
        if (state->node->GetNameHash() == HashName(name))
        {
            return state;
        }
    }
    return nullptr;
}

struct Range
{
    float low = 1e9f;
    float high = -1e9f;
    void Add(float v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    float Span() const { return high - low; }
};

float Degrees(float radians)
{
    return radians * 57.29578f;
}

// The swinging bones are a Verlet chain hung from the bone above them: as
// the real puppet plays, their points move on their own, so that the cloth
// or line does not turn as one with what carries it.
TEST_F(SampleModelsTest, CapesAndTheMooringLineSwingAsTheirPuppetsPlay)
{
    struct Case
    {
        const char* puppet;
        const char* animation;
        const char* carrier; // the bone that carries the chain
        const char* end;     // the chain's last bone
    };
    const Case cases[] = {
        {"DATA:Puppets\\Players\\Fighter_Shield.puppet", "Run", "Torso", "Cape2"},
        {"DATA:Puppets\\Players\\Fighter_Axe.puppet", "Attack01", "Torso", "Cape2"},
        {sample::kMooringLinePuppet, "Idle", "Post", "Line4"},
    };
    fjtest::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.puppet);
        auto* resource = static_cast<PuppetResource*>(
            manager->GetResource(ResourceType::Puppet, SampleData::IdOf(c.puppet)));
        ASSERT_NE(resource, nullptr);
        Settle(resource);
        ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
        PuppetInstance puppet(resource, animation, nullptr, nullptr);
        puppet.SetAnimation(HashName(c.animation), kPuppetPlayLoop, 0.0f, 0);
        Range tailX, tailY, bend;
        for (int32_t i = 0; i < 240; ++i)
        {
            puppet.Update(kSampleModelsStep, false);
            const NodePoseInfo* carrier = NodeStateOf(puppet, c.carrier);
            const NodePoseInfo* end = NodeStateOf(puppet, c.end);
            ASSERT_TRUE(carrier != nullptr && end != nullptr);
            ASSERT_TRUE(end->dynamic && end->dynamicsInitialised);
            if (i < 60)
            {
                continue; // let it hang first
            }
            tailX.Add(end->tail.x);
            tailY.Add(end->tail.y);
            // Turned with its carrier, this would stay the same.
            bend.Add(Degrees(
                std::remainder(end->transform.angle - carrier->transform.angle, 6.2831853f)));
        }
        EXPECT_GT(tailX.Span(), 0.02f) << "the chain's end does not move";
        EXPECT_GT(bend.Span(), 3.0f) << "the chain turns as one with " << c.carrier;
        EXPECT_TRUE(std::isfinite(tailX.Span()) && std::isfinite(tailY.Span()));
    }
    EXPECT_EQ(log.Text(), "");
}

} // namespace
