// The post-effect chain on the recording backend, with the engine's own
// post-effect shader files loaded through a resource manager: the passes each
// mode draws (target, shader, textures, in order), what it writes into the
// shaders, the target sizes, the blur taps, the grading tables, and the
// fall-backs when targets or shaders are missing.
#include "render/scene/PostEffectChain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/Rng.h"
#include "formats/ArchiveWriter.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "render/scene/RenderModules.h"
#include "resources/GameResourceManager.h"
#include "resources/ShaderResource.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "support/TestPaths.h"

namespace
{

using Chain = PostEffectChain;

constexpr int64_t kCalendarSeconds = 1'700'000'123;

class WindowPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t /*kind*/) override {}
};

// A colour-grading table file of edge 16 with one ARGB word everywhere.
std::vector<uint8_t> UniformLutFile(uint32_t argb)
{
    std::vector<uint8_t> bytes = {1, 16, 0, 0, 0};
    for (int i = 0; i < 16 * 16 * 16; ++i)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<uint8_t>(argb >> shift));
        }
    }
    return bytes;
}

uint32_t PostEffectChainIdOf(const std::string& dataPath)
{
    uint32_t id = 0;
    return GetFilenameId(id, dataPath.c_str());
}

const char* const kRedLut = "DATA:Grading\\Red.lut";
const char* const kBlueLut = "DATA:Grading\\Blue.lut";

// What the chain's scene hands it: every call noted, with the position in
// the backend's call log at which it came.
struct SceneCallbacks : ScenePostEffectManagerCallbacks
{
    explicit SceneCallbacks(gpu::RecordingBackend& backend) : backend(backend) {}

    void RenderPass(RenderInterface* /*device*/, int32_t x, int32_t y, int32_t width,
                    int32_t height, uint32_t passMask) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "pass 0x%x", passMask);
        Note(text);
        rectangles.push_back({x, y, width, height});
    }
    void RenderDistortion(RenderInterface* /*device*/, int32_t x, int32_t y, int32_t width,
                          int32_t height) override
    {
        Note("distortion");
        rectangles.push_back({x, y, width, height});
    }
    void RenderShadowDepth(RenderInterface* /*device*/, Camera& /*camera*/) override
    {
        Note("shadow");
    }
    void RenderDepth(RenderInterface* /*device*/, int32_t, int32_t, int32_t, int32_t,
                     uint32_t) override
    {
        Note("depth");
    }

    void Note(const std::string& text) { notes.push_back({backend.Calls().size(), text}); }

    gpu::RecordingBackend& backend;
    std::vector<std::pair<size_t, std::string>> notes;
    std::vector<std::array<int32_t, 4>> rectangles;
};

class PostEffectChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.SetCalendarSeconds(kCalendarSeconds);
        formats::ArchiveWriter archive;
        for (const auto& entry : std::filesystem::directory_iterator(fjtest::ShaderDir()))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            archive.AddStored("Shaders\\" + entry.path().filename().string(),
                              {std::istreambuf_iterator<char>(in), {}});
        }
        archive.AddStored("Grading\\Red.lut", UniformLutFile(0xFFFF0000u));
        archive.AddStored("Grading\\Blue.lut", UniformLutFile(0xFF0000FFu));
        const std::string path = folder.File("data.torve");
        archive.WriteTo(path);
        ASSERT_TRUE(InitFileSystemAt(path.c_str()));

        device = std::make_unique<RenderInterface>(&platform, &window, backend);
        engine.renderInterface = device.get();
        manager = std::make_unique<GameResourceManager>(engine);
        engine.resourceManager = manager.get();
        modules = std::make_unique<RenderModules>(&engine);
        modules->antiAliasLevel = 0;
        chain = std::make_unique<Chain>(modules.get());
        ASSERT_TRUE(LoadAll());
        NameShaders();

        output = std::make_unique<RenderTarget>(device.get());
        ASSERT_TRUE(output->Resize(320, 180, RenderTarget::kFormatColor, 1));
    }

    void TearDown() override
    {
        chain.reset();
        output.reset();
        manager.reset();
        ShutdownFileSystem();
    }

    bool LoadAll()
    {
        for (int frame = 0; frame < 200; ++frame)
        {
            manager->LoadPending(GameResourceManager::kBackgroundBudgetSeconds, events);
            events.clear();
            if (manager->GetLoadQueue().empty() && manager->GetDependencyList().empty())
            {
                return true;
            }
        }
        return false;
    }

    // The pixel shader object of each pass, found by beginning the shader.
    void NameShaders()
    {
        static const char* const kNames[Chain::kPassCount] = {"FullScreen",
                                                              "FullScreenAlpha",
                                                              "Distort",
                                                              "DistortAndTint",
                                                              "BlurHAndTint",
                                                              "BlurV",
                                                              "DistortTintAndBloom",
                                                              "DistortAndColorGrade",
                                                              "ColorGrade",
                                                              "DistortColorGradeAndBloom",
                                                              "ColorGradeAndBloom",
                                                              "DownscaleThreshold"};
        for (int32_t pass = 0; pass < Chain::kPassCount; ++pass)
        {
            ShaderResource* shader = chain->GetShader(Chain::Pass(pass));
            ASSERT_NE(shader, nullptr);
            ASSERT_TRUE(shader->IsReady()) << kNames[pass];
            backend.ClearCalls();
            shader->Begin();
            shader->End();
            const std::vector<gpu::Call> binds = backend.CallsOf(gpu::Op::BindPixelShader);
            ASSERT_EQ(binds.size(), 1u);
            names[binds[0].objects[0]] = kNames[pass];
        }
    }

    // Names the chain's targets (by their target and sampled views), the
    // output and the grading texture.
    void NameTargets()
    {
        targetNames.clear();
        static const char* const kTargets[Chain::kTargetCount] = {
            "scene",  "distortion", "bloomA", "bloomB",   "layer1",
            "layer2", "blur1",      "blur2",  "blurred1", "blurred2"};
        for (int32_t t = 0; t < Chain::kTargetCount; ++t)
        {
            const RenderTarget& target = chain->GetTarget(Chain::Target(t));
            if (target.IsReady())
            {
                targetNames[target.GetTargetView()] = kTargets[t];
                targetNames[target.GetTexture()] = kTargets[t];
            }
        }
        targetNames[output->GetTargetView()] = "output";
        targetNames[chain->GetGradingTextures().GetView()] = "grading";
    }

    std::string NameOf(const void* object) const
    {
        for (const auto* map : {&targetNames, &names})
        {
            auto found = map->find(object);
            if (found != map->end())
            {
                return found->second;
            }
        }
        return object ? "?" : "none";
    }

    // Draws the scene into (x, y, w, h) of the output and gives what the
    // chain did, one line per callback or draw: "what -> target", a draw
    // followed by the textures bound to the pixel stage, by slot.
    std::vector<std::string> Draw(int32_t x = 0, int32_t y = 0, int32_t width = 320,
                                  int32_t height = 180)
    {
        output->Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        backend.ClearCalls();
        callbacks = std::make_unique<SceneCallbacks>(backend);
        chain->Apply(device.get(), x, y, width, height, Color(0.2f, 0.3f, 0.4f, 1.0f), *callbacks);
        const std::vector<gpu::Call> calls = backend.Calls();
        output->Unbind();
        NameTargets();

        std::vector<std::string> trace;
        const void* target = output->GetTargetView();
        const void* shader = nullptr;
        std::array<const void*, 32> slots{};
        size_t note = 0;
        for (size_t i = 0; i <= calls.size(); ++i)
        {
            for (; note < callbacks->notes.size() && callbacks->notes[note].first == i; ++note)
            {
                trace.push_back(callbacks->notes[note].second + " -> " + NameOf(target));
            }
            if (i == calls.size())
            {
                break;
            }
            const gpu::Call& call = calls[i];
            switch (call.op)
            {
            case gpu::Op::SetTargets:
                target = call.objects.empty() ? nullptr : call.objects[0];
                break;
            case gpu::Op::BindPixelShader:
                shader = call.objects[0];
                break;
            case gpu::Op::BindSampledViews:
                if (call.args[0] == static_cast<double>(static_cast<uint32_t>(gpu::Stage::Pixel)))
                {
                    for (size_t k = 0; k < call.objects.size(); ++k)
                    {
                        slots[size_t(call.args[1]) + k] = call.objects[k];
                    }
                }
                break;
            case gpu::Op::Draw:
            {
                std::string line = NameOf(shader) + " -> " + NameOf(target) + " (";
                bool first = true;
                for (const void* view : slots)
                {
                    if (view != nullptr)
                    {
                        line += (first ? "" : ", ") + NameOf(view);
                        first = false;
                    }
                }
                trace.push_back(line + ")");
                break;
            }
            default:
                break;
            }
        }
        return trace;
    }

    // The floats a shader's variable holds (as many as it declares).
    std::vector<float> Values(Chain::Pass pass, const char* name)
    {
        ShaderResource* shader = chain->GetShader(pass);
        const int32_t index = shader->GetVariableIndex(name);
        const ShaderParameterTable* table = shader->GetParameterTable();
        if (index < 0 || (index & ShaderParameterTable::kResourceBit) != 0)
        {
            return {};
        }
        const ShaderParameterTable::Binding& binding =
            table->GetValues()[size_t(index)].bindings.at(0);
        std::vector<float> values(size_t(binding.size) / sizeof(float));
        std::memcpy(values.data(), binding.buffer->GetBytes() + binding.offset,
                    values.size() * sizeof(float));
        return values;
    }
    float Value(Chain::Pass pass, const char* name)
    {
        const std::vector<float> values = Values(pass, name);
        return values.empty() ? NAN : values[0];
    }

    fjtest::TestClock clock;
    fjtest::TempDir folder;
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    WindowPlatform platform;
    std::unique_ptr<RenderInterface> device;
    EngineModules engine;
    std::unique_ptr<GameResourceManager> manager;
    RenderThreadEventList events;
    std::unique_ptr<RenderModules> modules;
    std::unique_ptr<Chain> chain;
    std::unique_ptr<RenderTarget> output;
    std::unique_ptr<SceneCallbacks> callbacks;
    std::map<const void*, std::string> names;       // shaders
    std::map<const void*, std::string> targetNames; // of the last draw
};

using Trace = std::vector<std::string>;

const Trace kScene = {"pass 0x7fffffff -> scene", "distortion -> distortion"};
const Trace kBloom = {"DownscaleThreshold -> bloomA (scene)", "BlurV -> bloomB (bloomA)",
                      "BlurHAndTint -> bloomA (bloomB)"};
const Trace kLayers = {"pass 0x1002 -> layer1",
                       "BlurV -> blur1 (layer1)",
                       "BlurV -> blurred1 (blur1)",
                       "pass 0x1004 -> layer2",
                       "BlurV -> blur2 (layer2)",
                       "BlurV -> blurred2 (blur2)",
                       "FullScreen -> scene (blurred1)",
                       "pass 0x3001 -> scene",
                       "FullScreenAlpha -> scene (blurred2)"};

Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(PostEffectChainTest, EachModeDrawsItsPassesInOrder)
{
    struct Case
    {
        int32_t mode;
        float bloomMix;
        Trace expected;
    };
    const Case cases[] = {
        {0, 0.0f, {"pass 0x7fffffff -> output"}},
        {1, 0.0f, Join({kScene, {"Distort -> output (scene, distortion)"}})},
        {2, 0.0f, Join({kScene, {"DistortAndTint -> output (scene, distortion)"}})},
        {3, 0.0f,
         Join({kScene, kBloom, {"DistortTintAndBloom -> output (scene, distortion, bloomA)"}})},
        {4, 0.0f,
         Join({kScene,
               kBloom,
               {"DistortColorGradeAndBloom -> output (scene, distortion, bloomA, grading)"}})},
        {5, 0.0f, Join({kLayers, {"ColorGrade -> output (scene, grading)"}})},
        {5, 0.5f,
         Join({kLayers, kBloom, {"ColorGradeAndBloom -> output (scene, bloomA, grading)"}})},
        // Modes the chain does not have draw directly.
        {6, 0.0f, {"pass 0x7fffffff -> output"}},
        {-1, 0.0f, {"pass 0x7fffffff -> output"}},
    };
    for (const Case& c : cases)
    {
        chain->SetMode(c.mode);
        chain->SetBloomParameters(0.25f, 3.0f, c.bloomMix, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(Draw(), c.expected) << "mode " << c.mode << ", bloom mix " << c.bloomMix;
        EXPECT_EQ(chain->GetMode(), c.mode >= 0 && c.mode <= 5 ? c.mode : 0);
    }
}

// Every callback gets the rectangle the scene is drawn into; the direct mode
// asks for depth testing and writing and makes no target.
TEST_F(PostEffectChainTest, DirectModeDrawsIntoTheOutputAndLeavesTheTargetsAlone)
{
    const int texturesBefore = backend.Count(gpu::Op::NewTexture);
    const Trace trace = Draw(100, 50, 640, 360);
    EXPECT_EQ(trace, Trace{"pass 0x7fffffff -> output"});
    EXPECT_EQ(callbacks->rectangles, (std::vector<std::array<int32_t, 4>>{{100, 50, 640, 360}}));
    EXPECT_EQ(backend.Count(gpu::Op::NewTexture), texturesBefore);
    for (int32_t t = 0; t < Chain::kTargetCount; ++t)
    {
        EXPECT_FALSE(chain->GetTarget(Chain::Target(t)).IsReady()) << t;
    }
    EXPECT_EQ(device->GetCurrentState().depthTest, 1);
    EXPECT_EQ(device->GetCurrentState().depthWrite, 1);

    chain->SetMode(5);
    Draw(100, 50, 640, 360);
    for (const auto& rectangle : callbacks->rectangles)
    {
        EXPECT_EQ(rectangle, (std::array<int32_t, 4>{100, 50, 640, 360}));
    }

    // An empty rectangle draws nothing and keeps the mode.
    EXPECT_TRUE(Draw(0, 0, 0, 720).empty());
    EXPECT_EQ(chain->GetMode(), 5);
}

TEST_F(PostEffectChainTest, TargetSizesFollowTheRectangleMultiplierAndDividers)
{
    struct Case
    {
        int32_t mode;
        float multiplier;
        float bloomDivider;
        int32_t width, height;
        std::array<int32_t, 2> scene, distortion, bloom, layer;
    };
    const Case cases[] = {
        {3, 2.0f, 2.0f, 1000, 500, {2000, 1000}, {500, 250}, {1000, 500}, {0, 0}},
        {5, 2.0f, 2.0f, 1000, 500, {2000, 1000}, {0, 0}, {1000, 500}, {1280, 666}},
        // Mode 5 caps bloom and layers at 1280 x 720.
        {5, 1.0f, 1.0f, 2000, 1100, {2000, 1100}, {0, 0}, {1280, 720}, {1280, 720}},
        {4, 1.0f, 4.0f, 640, 360, {640, 360}, {160, 90}, {160, 90}, {0, 0}},
        // Tiny rectangles keep reduced targets of one pixel.
        {3, 1.0f, 2.0f, 3, 1, {3, 1}, {1, 1}, {1, 1}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " x" + std::to_string(c.multiplier));
        chain = std::make_unique<Chain>(modules.get());
        chain->SetMode(c.mode);
        chain->SetTargetSizeMultiplier(c.multiplier);
        chain->SetBloomDivider(c.bloomDivider);
        chain->SetBloomParameters(0.25f, 3.0f, 1.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
        Draw(0, 0, c.width, c.height);
        EXPECT_EQ(chain->GetMode(), c.mode);
        auto size = [&](Chain::Target t)
        {
            const RenderTarget& target = chain->GetTarget(t);
            return std::array<int32_t, 2>{target.GetWidth(), target.GetHeight()};
        };
        EXPECT_EQ(size(Chain::kTargetScene), c.scene);
        EXPECT_EQ(size(Chain::kTargetDistortion), c.distortion);
        EXPECT_EQ(size(Chain::kTargetBloomA), c.bloom);
        EXPECT_EQ(size(Chain::kTargetBloomB), c.bloom);
        EXPECT_EQ(size(Chain::kTargetLayer1), c.layer);
        EXPECT_EQ(size(Chain::kTargetLayerBlur2), c.layer);
    }
}

TEST_F(PostEffectChainTest, SceneAndLayerTargetsTakeTheAntiAliasSamples)
{
    const std::pair<int32_t, int32_t> cases[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {9, 8}};
    for (const auto& [level, samples] : cases)
    {
        modules->antiAliasLevel = level;
        chain = std::make_unique<Chain>(modules.get());
        chain->SetMode(5);
        Draw(0, 0, 64, 32);
        EXPECT_EQ(chain->GetTarget(Chain::kTargetScene).GetSampleCount(), samples) << level;
        EXPECT_EQ(chain->GetTarget(Chain::kTargetLayer2).GetSampleCount(), samples) << level;
        EXPECT_EQ(chain->GetTarget(Chain::kTargetLayerBlur2).GetSampleCount(), 1) << level;
        EXPECT_EQ(chain->GetTarget(Chain::kTargetBlurredLayer2).GetSampleCount(), 1) << level;
    }
}

// Dividers below 1 would make reduced targets larger than the scene (and a
// divider of 0 an endless size).
TEST_F(PostEffectChainTest, DividersBelowOneCountAsOne)
{
    for (const float divider : {0.25f, 0.0f, -2.0f, NAN})
    {
        chain = std::make_unique<Chain>(modules.get());
        chain->SetMode(3);
        chain->SetBloomDivider(divider);
        chain->SetDistortionDivider(divider);
        EXPECT_EQ(chain->GetBloomDivider(), 1.0f) << divider;
        EXPECT_EQ(chain->GetDistortionDivider(), 1.0f) << divider;
        Draw(0, 0, 100, 50);
        EXPECT_EQ(chain->GetTarget(Chain::kTargetBloomA).GetWidth(), 100) << divider;
        EXPECT_EQ(chain->GetTarget(Chain::kTargetDistortion).GetHeight(), 50) << divider;
    }
    chain->SetBloomDivider(1.5f);
    EXPECT_EQ(chain->GetBloomDivider(), 1.5f);
}

TEST_F(PostEffectChainTest, BlurTapsAreASymmetricNormalisedGaussian)
{
    std::array<Vector4, Chain::kSampleOffsetCount> taps{};
    Chain::BuildSampleOffsets(0.5f, 0.25f, 3.0f, taps);
    float sum = taps[0].z;
    EXPECT_EQ(taps[0].x, 0.0f);
    EXPECT_EQ(taps[0].y, 0.0f);
    for (int k = 1; k <= 7; ++k)
    {
        const Vector4& plus = taps[size_t(2 * k - 1)];
        const Vector4& minus = taps[size_t(2 * k)];
        const float texels = 2.0f * float(k) - 0.5f;
        EXPECT_FLOAT_EQ(plus.x, texels * 0.5f);
        EXPECT_FLOAT_EQ(plus.y, texels * 0.25f);
        EXPECT_FLOAT_EQ(minus.x, -plus.x);
        EXPECT_FLOAT_EQ(minus.y, -plus.y);
        EXPECT_EQ(plus.z, minus.z);
        EXPECT_EQ(plus.w, 0.0f);
        // Weights from k, not from the texel offset, falling off outwards.
        const float expected = std::exp(-float(k * k) / 18.0f);
        EXPECT_NEAR(plus.z / taps[0].z, expected, 1e-5f);
        EXPECT_LT(plus.z, k == 1 ? taps[0].z : taps[size_t(2 * k - 3)].z);
        sum += plus.z + minus.z;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
}

// A deviation of 0 or less would give weights of 0 / 0; it becomes a blur
// that keeps the image as it is.
TEST_F(PostEffectChainTest, ABlurDeviationOfZeroOrLessKeepsTheCentreTap)
{
    chain->SetMode(3);
    for (const float deviation : {0.0f, -1.0f, NAN})
    {
        chain->SetBloomParameters(0.25f, deviation, 0.5f, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_GT(chain->GetBloomBlurDeviation(), 0.0f) << deviation;
        Draw();
        const std::vector<float> taps = Values(Chain::kPassBlurHAndTint, "SampleOffsets");
        ASSERT_EQ(taps.size(), 60u);
        EXPECT_NEAR(taps[2], 1.0f, 1e-6f) << deviation;
        for (size_t i = 6; i < taps.size(); i += 4)
        {
            EXPECT_EQ(taps[i], 0.0f) << deviation << " tap " << i / 4;
        }
    }
    // Too wide for any weight to remain: the centre alone.
    std::array<Vector4, Chain::kSampleOffsetCount> taps{};
    Chain::BuildSampleOffsets(1.0f, 0.0f, INFINITY, taps);
    EXPECT_EQ(taps[0].z, 1.0f);
    EXPECT_EQ(taps[14].z, 0.0f);
}

// The bloom blurs step one texel of the bloom targets; the layer blurs one
// texel of the layers, with their own deviation.
TEST_F(PostEffectChainTest, BlurPassesStepOneTexelOfTheirTargets)
{
    chain->SetMode(3);
    chain->SetBloomParameters(0.3f, 2.0f, 0.5f, Color(0.5f, 0.25f, 1.0f, 1.0f));
    Draw(0, 0, 800, 400);
    std::array<Vector4, Chain::kSampleOffsetCount> expected{};
    Chain::BuildSampleOffsets(1.0f / 400.0f, 0.0f, 2.0f, expected);
    const std::vector<float> taps = Values(Chain::kPassBlurHAndTint, "SampleOffsets");
    ASSERT_EQ(taps.size(), 60u);
    for (size_t i = 0; i < 15; ++i)
    {
        EXPECT_FLOAT_EQ(taps[i * 4], expected[i].x) << i;
        EXPECT_FLOAT_EQ(taps[i * 4 + 1], 0.0f) << i;
        EXPECT_FLOAT_EQ(taps[i * 4 + 2], expected[i].z) << i;
    }
    EXPECT_EQ(Values(Chain::kPassBlurHAndTint, "BloomColor"),
              (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(Value(Chain::kPassDownscaleThreshold, "BloomThreshold"), 0.3f);
    // The vertical bloom pass went first; BlurV still holds its taps.
    Chain::BuildSampleOffsets(0.0f, 1.0f / 200.0f, 2.0f, expected);
    EXPECT_FLOAT_EQ(Values(Chain::kPassBlurV, "SampleOffsets")[1 * 4 + 1], expected[1].y);

    // Mode 5 without bloom: the last blur is layer 2's horizontal one.
    chain->SetMode(5);
    chain->SetBloomParameters(0.3f, 2.0f, 0.0f, Color(0.5f, 0.25f, 1.0f, 1.0f));
    chain->SetLayerBlur(2.5f, 7.0f);
    Draw(0, 0, 900, 450);
    Chain::BuildSampleOffsets(1.0f / 600.0f, 0.0f, 2.5f, expected);
    const std::vector<float> layerTaps = Values(Chain::kPassBlurV, "SampleOffsets");
    EXPECT_FLOAT_EQ(layerTaps[1 * 4], expected[1].x);
    EXPECT_FLOAT_EQ(layerTaps[1 * 4 + 2], expected[1].z);

    // The layer blur is at least 1; its second value is kept, never read.
    chain->SetLayerBlur(0.5f, 0.2f);
    EXPECT_EQ(chain->GetLayerBlurDeviation(), 1.0f);
    EXPECT_EQ(chain->GetLayerBlurSecondValue(), 1.0f);
}

TEST_F(PostEffectChainTest, CompositesReceiveTheChainsValues)
{
    chain->SetDistortAmount(0.75f);
    chain->SetColourTint(Vector3(1.0f, 0.5f, 0.25f), 0.8f, 0.1f, 1.2f);
    chain->SetBloomParameters(0.25f, 3.0f, 0.6f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    chain->SetVignetteParameters(0.8f, 0.2f, 0.6f);
    chain->SetVignetteOverride(0.4f, 0.6f, 1.0f, 0.25f);
    chain->SetFilmGrainAmount(0.1f);
    chain->SetChromaticAberrationParameters(1.5f, 2.5f, 0.7f);
    chain->SetOneOffAberration(0.05f);

    chain->SetMode(3);
    Draw();
    const Chain::Pass tint = Chain::kPassDistortTintAndBloom;
    EXPECT_FLOAT_EQ(Value(tint, "DistortAmount"), 0.75f);
    EXPECT_FLOAT_EQ(Value(tint, "BloomMixAmount"), 0.6f);
    const Matrix matrix = BuildColorAdjustMatrix(Color(1.0f, 0.5f, 0.25f, 1.0f), 0.8f, 0.1f, 1.2f);
    EXPECT_EQ(Values(tint, "ColourTintMatrix"), std::vector<float>(matrix.m, matrix.m + 16));
    // A quarter of the way from the base vignette to the override.
    EXPECT_FLOAT_EQ(Value(tint, "VignetteRadius"), 0.7f);
    EXPECT_FLOAT_EQ(Value(tint, "VignetteSoftness"), 0.3f);
    EXPECT_FLOAT_EQ(Value(tint, "VignetteOpacity"), 0.7f);

    // Mode 4: a new grain seed every draw, from the clock-seeded generator.
    Rng grain(0);
    grain.Seed(uint32_t(kCalendarSeconds % 100000000));
    chain->SetMode(4);
    const Chain::Pass grade = Chain::kPassDistortColorGradeAndBloom;
    for (int frame = 0; frame < 2; ++frame)
    {
        Draw();
        EXPECT_FLOAT_EQ(Value(grade, "FilmGrainSeed"), grain.NextFloat()) << frame;
    }
    EXPECT_FLOAT_EQ(Value(grade, "FilmGrainAmount"), 0.1f);
    EXPECT_FLOAT_EQ(Value(grade, "ChromaticAberrationInnerAmount"), 2.0f);
    EXPECT_FLOAT_EQ(Value(grade, "ChromaticAberrationOuterAmount"), 3.0f);
    EXPECT_FLOAT_EQ(Value(grade, "ChromaticAberrationCurvePower"), 0.7f);
    EXPECT_FLOAT_EQ(Value(grade, "VignetteRadius"), 0.7f);
    EXPECT_FLOAT_EQ(Value(grade, "DistortAmount"), 0.75f);

    // Mode 5 without bloom neither grains nor aberrates: the generator does
    // not move.
    chain->SetBloomParameters(0.25f, 3.0f, 0.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    chain->SetMode(5);
    Draw();
    EXPECT_FLOAT_EQ(Value(Chain::kPassColorGrade, "VignetteSoftness"), 0.3f);
    chain->SetMode(4);
    Draw();
    EXPECT_FLOAT_EQ(Value(grade, "FilmGrainSeed"), grain.NextFloat());
}

// The first texel of the grading texture's last upload: (0, 0, 0) maps to it.
std::array<uint8_t, 4> FirstTexel(const Chain& chain)
{
    const std::vector<uint8_t>& bytes = chain.GetGradingTextures().GetBytes();
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}
// The texel of (1, 1, 1).
std::array<uint8_t, 4> LastTexel(const Chain& chain)
{
    const std::vector<uint8_t>& bytes = chain.GetGradingTextures().GetBytes();
    const size_t last = bytes.size() - 4;
    return {bytes[last], bytes[last + 1], bytes[last + 2], bytes[last + 3]};
}

TEST_F(PostEffectChainTest, GradingTablesFadeInAndOverridesMixByWeight)
{
    using Texel = std::array<uint8_t, 4>;
    chain->SetMode(4);
    chain->SetColorGradingLUT(PostEffectChainIdOf(kRedLut), 0.0f);
    // Not before a draw in a grading mode.
    EXPECT_EQ(LastTexel(*chain), (Texel{255, 255, 255, 255}));
    Draw();
    EXPECT_TRUE(LoadAll());
    Draw();
    EXPECT_EQ(chain->GetCurrentLUTId(), PostEffectChainIdOf(kRedLut));
    // Rate 0: the whole table at once.
    EXPECT_EQ(LastTexel(*chain), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(FirstTexel(*chain), (Texel{255, 0, 0, 255}));

    // The same id again changes nothing, not even the rate.
    chain->SetColorGradingLUT(PostEffectChainIdOf(kRedLut), 0.5f);
    Draw();
    EXPECT_EQ(chain->GetRequestedLUTId(), 0u);
    EXPECT_EQ(chain->GetCurrentBlendRate(), 0.0f);

    // A new table at rate 0.5 moves halfway each frame.
    chain->SetColorGradingLUT(PostEffectChainIdOf(kBlueLut), 0.5f);
    Draw();
    EXPECT_TRUE(LoadAll());
    Draw();
    EXPECT_EQ(FirstTexel(*chain), (Texel{127, 0, 127, 255}));
    Draw();
    EXPECT_EQ(FirstTexel(*chain), (Texel{63, 0, 191, 255}));

    // An override mixes by weight without touching the working table.
    chain->SetColorGradingOverride(PostEffectChainIdOf(kRedLut), 1.0f);
    Draw();
    EXPECT_EQ(FirstTexel(*chain), (Texel{255, 0, 0, 255}));
    chain->SetColorGradingOverride(PostEffectChainIdOf(kRedLut), 0.0f);
    Draw();
    EXPECT_EQ(FirstTexel(*chain).at(2), 239);

    // Modes without grading leave the tables alone.
    chain->SetMode(3);
    Draw();
    EXPECT_EQ(FirstTexel(*chain).at(2), 239);
}

// An id the manager holds as another kind of resource has no table: the
// request stays and is asked again at every draw, the table in force stays.
TEST_F(PostEffectChainTest, AGradingTableWithoutResourceIsRequestedAgain)
{
    const uint32_t notATable = PostEffectChainIdOf("DATA:Shaders\\PostProcessFullScreen.shader");
    chain->SetMode(5);
    chain->SetColorGradingLUT(notATable, 0.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        Draw();
        EXPECT_EQ(chain->GetRequestedLUTId(), notATable);
        EXPECT_EQ(chain->GetCurrentLUTId(), 0u);
    }
    EXPECT_EQ(LastTexel(*chain), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

// A target that cannot be made ends the frame's drawing for the scene and
// switches to the direct mode until the next SetMode.
TEST_F(PostEffectChainTest, ATargetThatCannotBeMadeFallsBackToDirectDrawing)
{
    struct Case
    {
        int32_t mode;
        int skipTextures; // textures made before the one that fails (colour + depth each)
        Trace expected;
    };
    const Case cases[] = {
        {1, 0, {}},
        {1, 2, {"pass 0x7fffffff -> scene"}},
        {3, 4, kScene},
        {3, 6, kScene}, // the second bloom target: neither is drawn
        {5, 0, {}},
        {5, 2, {"pass 0x1002 -> layer1"}},
        {5, 4, {"pass 0x1002 -> layer1", "BlurV -> blur1 (layer1)"}},
        {5, 6, {"pass 0x1002 -> layer1", "BlurV -> blur1 (layer1)", "BlurV -> blurred1 (blur1)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", skip " + std::to_string(c.skipTextures));
        chain = std::make_unique<Chain>(modules.get());
        chain->SetMode(c.mode);
        chain->SetBloomParameters(0.25f, 3.0f, 1.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
        backend.FailNext(gpu::Op::NewTexture, 1, c.skipTextures);
        EXPECT_EQ(Draw(), c.expected);
        EXPECT_EQ(chain->GetMode(), 0);
        EXPECT_EQ(Draw(), Trace{"pass 0x7fffffff -> output"});
        chain->SetMode(c.mode);
        EXPECT_EQ(chain->GetMode(), c.mode);
    }
}

// Until every shader has loaded the chain asks again at each draw; a pass
// whose shader is missing is skipped and the others still run.
TEST_F(PostEffectChainTest, PassesWaitForTheirShaders)
{
    ShaderResource* distort = chain->GetShader(Chain::kPassDistort);
    manager->ReleaseResource(distort, true);
    ASSERT_FALSE(distort->IsInLoadState(ResourceLoadState::Ready));

    chain = std::make_unique<Chain>(modules.get());
    chain->SetMode(1);
    EXPECT_EQ(Draw(), kScene);
    EXPECT_FALSE(chain->AreParametersReady());

    ASSERT_TRUE(LoadAll());
    names.clear();
    NameShaders();
    EXPECT_EQ(Draw(), Join({kScene, {"Distort -> output (scene, distortion)"}}));
    EXPECT_TRUE(chain->AreParametersReady());
    EXPECT_FLOAT_EQ(Value(Chain::kPassDistort, "DistortAmount"), 0.5f);
}

// Without a render interface or resource manager no target can be made: the
// first frame draws nothing, the next ones draw directly.
TEST(PostEffectChainAloneTest, WithoutDeviceOrManagerTheSceneDrawsDirectly)
{
    gpu::RecordingBackend backend;
    RenderModules modules(nullptr);
    Chain chain(&modules);
    chain.SetMode(4);
    SceneCallbacks callbacks(backend);
    chain.Apply(nullptr, 0, 0, 320, 200, Color(), callbacks);
    EXPECT_TRUE(callbacks.notes.empty());
    chain.Apply(nullptr, 0, 0, 320, 200, Color(), callbacks);
    ASSERT_EQ(callbacks.notes.size(), 1u);
    EXPECT_EQ(callbacks.notes[0].second, "pass 0x7fffffff");
    EXPECT_EQ(chain.GetMode(), 0);
    EXPECT_FALSE(chain.AreParametersReady());
}

} // namespace
