// One render step of a busy scene on the recording backend, CPU side only:
// 500 puppets of ten quads each (eight opaque inner parts and two
// transparent edges, as a puppet's images give) and a looping particle
// effect holding about 2,000 particles, through the scene's update,
// preparation and colour pass (post-effect mode 0).
//
// Each puppet draws from its kind's texture atlas; there are four kinds.
// Argument 0 spawns the kinds in blocks (a crowd of each), 1 interleaves
// them, so that every puppet starts a new texture run and a draw call.
//
// Every iteration also runs the floor on the same frame: each of the
// frame's quads written as its 220 bytes of vertices and indices and copied
// once more (as the upload does), the least any drawing of those quads must
// do. The two take turns going first. Before timing, the frame is checked:
// every puppet's ten quads and the effect's particles in the layers. The
// frames are timed with the backend's call log off, as the game runs it.
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "ResourceTestSupport.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ShaderWriter.h"
#include "formats/TextureWriter.h"
#include "formats/VisualEffectWriter.h"
#include "render/QuadBatch.h"
#include "render/scene/RenderModules.h"
#include "render/scene/RenderScene.h"
#include "resources/TextureResource.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

// Builds a scene of flat quad puppets and one looping effect, warms it up, then times whole scene
// steps against a plain loop that fills and copies equally many quads. SceneBenchWorld owns
// everything: its constructor writes the archive, loads the resources and spawns the objects, and
// Step runs one frame. The scene gets its puppets from QuadPuppetFactory, which picks each one's
// texture view and lends it a shared quad counter. BM_RenderSceneFrame takes one frame apart to
// count the particles, sizes its buffers from that count and reports both times as counters, since
// the benchmark's own time covers the two together.
constexpr int kPuppets = 500;
constexpr int kQuadsPerPuppet = 10;
constexpr int kTextures = 4;
constexpr float kDt = 1.0f / 60.0f;

// A puppet's worth of quads at its world position.
class QuadPuppet : public ScenePuppetInstance
{
public:
    // Keeps a pointer to the view and a reference to the factory's counter and owns neither, so
    // the texture and the factory must outlive the puppet.
    QuadPuppet(gpu::SampledView* atlas, size_t& drawnQuads) : m_atlas(atlas), m_drawn(drawnQuads) {}

    bool Update(float, bool) override { return false; }
    void UpdatePose(QuadBatch& batch) override
    {
        // Elements 12 to 14 of the matrix hold the translation; rotation and scale in it have no
        // effect on the quads.
        const Vector3 p(m_world.m[12], m_world.m[13], m_world.m[14]);
        for (int i = 0; i < kQuadsPerPuppet; ++i)
        {
            // Each quad is a unit square shifted 0.05 from the one before, so the last, i = 9,
            // starts at 0.45 and ends at 1.45.
            const Vector3 o = p + Vector3(0.05f * static_cast<float>(i), 0.0f, 0.0f);
            batch.AddQuad(m_atlas, o, o + Vector3(1, 0, 0), o + Vector3(1, 1, 0),
                          o + Vector3(0, 1, 0), Vector3(0, 0, -1), Vector2(0, 0), Vector2(1, 0),
                          Vector2(1, 1), Vector2(0, 1), m_color, Color(), 1.0f,
                          i < 8 ? kBlendModeOpaque : kBlendModeAlpha, 0.5f, 0.0f);
        }
        // Added on each pose update and not reset, so the total grows by ten per puppet and
        // update.
        m_drawn += kQuadsPerPuppet;
    }
    BoundingBox GetWorldBounds() const override
    {
        BoundingBox box;
        const Vector3 p(m_world.m[12], m_world.m[13], m_world.m[14]);
        box.AddPoint(p);
        // The quads reach 1.45 to the right and 1 up, so a box of 1.5 by 1 from the same corner
        // holds them all. Widen it if the quad count or the shift in UpdatePose grows.
        box.AddPoint(p + Vector3(1.5f, 1.0f, 0.0f));
        return box;
    }
    Node FindNodeByNameHash(uint32_t) const override { return nullptr; }
    // There are no nodes to look up, so whatever node is asked for gets the puppet's own matrix.
    Matrix GetNodeWorldMatrix(Node) const override { return m_world; }
    void SetAnimation(uint32_t, int32_t, float, int32_t) override {}
    void SetAnimationSpeedMultiplier(float, int32_t) override {}
    void SetTargetTime(float, int32_t) override {}
    void SetTime(float, int32_t) override {}
    void SetSkin(uint32_t, uint32_t) override {}
    void SetNodeLocalTransform(uint32_t, const PuppetTransform2D&) override {}
    void SetPassMask(uint32_t) override {}
    void SetWorldMatrix(const Matrix& world) override { m_world = world; }
    const Matrix& GetWorldMatrix() const override { return m_world; }
    // Of the three values only the colour reaches the quads; UpdatePose passes constants in the
    // other places, and the overlay and value are just handed back by their getters.
    void SetColors(const Color& color, const Color& overlay, float value) override
    {
        m_color = color;
        m_overlay = overlay;
        m_value = value;
    }
    const Color& GetColor() const override { return m_color; }
    const Color& GetOverlayColor() const override { return m_overlay; }
    float GetValue() const override { return m_value; }

private:
    gpu::SampledView* m_atlas;
    size_t& m_drawn;
    Matrix m_world;
    Color m_color;
    Color m_overlay;
    float m_value = 1.0f;
};

class QuadPuppetFactory : public SceneInstanceFactory
{
public:
    std::unique_ptr<SceneSpriteInstance> CreateSprite(ResourceObject&, VisualEffectList&,
                                                      RenderScene&) override
    {
        // The bench scene spawns no sprites, so there is nothing to build here.
        return nullptr;
    }
    std::unique_ptr<ScenePuppetInstance> CreatePuppet(ResourceObject&, VisualEffectList&,
                                                      RenderScene&) override
    {
        // In blocks, the multiplication comes before the integer division: puppet 124 gives 496 /
        // 500 = 0 and puppet 125 gives 500 / 500 = 1, so each kind gets 125 puppets in a row.
        // Interleaved, the kinds run 0, 1, 2, 3, 0 and so on. The block formula stays below
        // kTextures only while made is below kPuppets.
        const size_t kind = interleaved ? made % kTextures : made * kTextures / kPuppets;
        ++made;
        return std::make_unique<QuadPuppet>(views[kind], drawnQuads);
    }

    // One view for each kind, indexed by CreatePuppet, so all four must be in place before the
    // first puppet is spawned.
    std::vector<gpu::SampledView*> views;
    bool interleaved = false;
    size_t made = 0;
    size_t drawnQuads = 0;
};

// Builds a small 4 by 4 raw image; the caller passes a different seed for each atlas.
std::vector<uint8_t> Texture(uint8_t seed)
{
    formats::TextureWriter writer;
    return writer.Build(TextureResource::kPayloadRaw,
                        formats::TextureWriter::RawRgba(4, 4, 1, seed));
}

// A looping emitter of 1,000 particles a second living 2 seconds each.
std::vector<uint8_t> ParticleEffect()
{
    formats::FxFile file;
    formats::FxRender particles("PART");
    particles.particles.emissionRate = formats::FxFloatCurve::Constant(1000.0f);
    // Equal limits give every particle the same life, which makes the steady count simple to work
    // out: 1,000 a second for 2 seconds is 2,000 alive.
    particles.particles.minLifetime = particles.particles.maxLifetime = 2.0f;
    particles.particles.sizeOverLife = formats::FxFloatCurve::Constant(0.2f);
    particles.common.texture = "DATA:Textures/Part0.tex";
    particles.common.looping = true;
    // The emitter's own life of 1,000 seconds is far longer than the 2.5 seconds of warm-up.
    particles.common.lifetimeMin = particles.common.lifetimeMax = 1000.0f;
    particles.common.alpha = formats::FxFloatCurve::Constant(1.0f);
    file.source.renders.push_back(particles);
    return file.Build();
}

// Walked twice by SceneBenchWorld, first to write a file at each path and then to load it, so a
// path added here is covered in both places.
const char* const kShaderFiles[] = {"Shaders/QuadBatchShader.shader",
                                    "Shaders/QuadBatchShaderWithLighting.shader",
                                    "Shaders/QuadBatchDepthShader.shader",
                                    "Shaders/TriangleBatchShader.shader",
                                    "Shaders/TriangleBatchShaderWithLighting.shader",
                                    "Shaders/QuadBatchShaderDistort.shader"};

struct SceneBenchWorld
{
    explicit SceneBenchWorld(bool interleaved)
    {
        factory.interleaved = interleaved;
        InitializeVisualEffects();
        // One description, with a single 16-byte buffer and a single texture, is written to all
        // the shader paths.
        formats::ShaderProgramDesc program;
        program.buffers.push_back({0, 16, 2, {{"interpolationColor", 0, 16}}});
        program.textures.push_back({"TextureMap", 0, 2, 0});
        for (const char* path : kShaderFiles)
        {
            archive.Add(path, formats::WriteShaderFile({program}));
        }
        for (int i = 0; i < kTextures; ++i)
        {
            archive.Add("Textures/Part" + std::to_string(i) + ".tex",
                        Texture(static_cast<uint8_t>(i)));
        }
        archive.Add("Effects/Sparks.fx", ParticleEffect());
        // CreatePuppet ignores the resource it is given, so the content of this entry has no say
        // in what is drawn.
        archive.Add("Puppets/Crowd.puppet", {0});
        archive.Open();
        resources.Create();
        modules = std::make_unique<RenderModules>(&resources.modules);
        for (int i = 0; i < kTextures; ++i)
        {
            const std::string path = "DATA:Textures/Part" + std::to_string(i) + ".tex";
            auto* texture = static_cast<TextureResource*>(
                resources.manager->GetResource(ResourceType::Texture, FilenameIdOf(path.c_str())));
            resources.LoadUntilSettled(texture);
            // Read after the load has settled, because the factory keeps this pointer and does not
            // ask the texture again.
            factory.views.push_back(texture->GetShaderResourceView());
        }
        for (const char* path : kShaderFiles)
        {
            const std::string full = std::string("DATA:") + path;
            resources.LoadUntilSettled(
                resources.manager->GetResource(ResourceType::Shader, FilenameIdOf(full.c_str())));
        }
        // Loaded before the effect is spawned, so that the warm-up steps go to emitting particles
        // and not to waiting for the file.
        const uint32_t effect = FilenameIdOf("DATA:Effects/Sparks.fx");
        resources.LoadUntilSettled(
            resources.manager->GetResource(ResourceType::VisualEffect, effect));
        // Must be set before the SpawnPuppet calls below, which rely on this factory for their
        // instances. The pointer is not owned; the factory is a member of this struct.
        modules->instances = &factory;

        scene = std::make_unique<RenderScene>(*modules, kRenderSceneLit);
        scene->SpawnCamera(ObjectId(1), Vector3(0, 0, -40), Vector3(0, 0, 0), Vector3(0, 1, 0));
        scene->SpawnAmbientLight(ObjectId(2), Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f);
        const uint32_t puppet = FilenameIdOf("DATA:Puppets/Crowd.puppet");
        for (int i = 0; i < kPuppets; ++i)
        {
            // Lays the puppets out in 20 rows of 25: x runs from -20 to 18.4 and y from -10 to 9.
            // Puppet 26 lands at x = -18.4, y = -9. The depth cycles through seven values from 0
            // to 0.6.
            const float x = static_cast<float>(i % 25) * 1.6f - 20.0f;
            const float y = static_cast<float>(i / 25) * 1.0f - 10.0f;
            // The ids run from 100 to 599, clear of 1, 2 and 3 used by the camera, the light and
            // the effect.
            scene->SpawnPuppet(ObjectId(100 + static_cast<uint32_t>(i)), puppet,
                               MatrixTranslation(x, y, static_cast<float>(i % 7) * 0.1f),
                               Color(1.0f, 1.0f, 1.0f, 1.0f), Color(), 1.0f, false, 1);
        }
        scene->SpawnVisFX(ObjectId(3), effect, Matrix::Identity, Vector3(), Matrix::Identity,
                          Vector3(), 0.0f, 1);
        // Run the emitter to its steady state.
        for (int i = 0; i < 150; ++i)
        {
            // 150 steps of 1/60 second make 2.5 seconds, longer than a particle's 2, so by the end
            // particles die as fast as they are born.
            Step();
        }
    }

    ~SceneBenchWorld()
    {
        // The scene goes first, while the resources and modules it was built on still exist, and
        // then the manager, ahead of the remaining members.
        scene.reset();
        resources.manager.reset();
    }

    // Runs one frame in the order the scene needs: advance it, drop finished effects, fill the
    // layers in Draw, then consume them in RenderToTarget. This whole sequence is what the
    // benchmark times as work.
    void Step()
    {
        RenderInterface& device = *resources.renderInterface;
        scene->Update(kDt);
        scene->RemoveFinishedEffects();
        scene->Draw(device);
        scene->RenderToTarget(device, 0, 0, 1280, 720);
        // Drops the calls recorded for this frame, so that they do not pile up over the warm-up
        // steps, which run before the log is switched off.
        resources.backend.ClearCalls();
    }

    // Members are destroyed in reverse order, so the later ones may refer to the earlier: the
    // modules to the resources, and the scene to the modules and the factory.
    restest::ArchiveFixture archive;
    restest::ResourceWorld resources;
    std::unique_ptr<RenderModules> modules;
    QuadPuppetFactory factory;
    std::unique_ptr<RenderScene> scene;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_RenderSceneFrame(benchmark::State& state)
{
    SceneBenchWorld world(state.range(0) != 0);
    // The particles of the frame, counted from the effect layer before the
    // colour pass empties it.
    world.scene->Update(kDt);
    // Done by hand instead of through Step, because the layer has to be read between Draw, which
    // fills it, and RenderToTarget.
    world.scene->Draw(*world.resources.renderInterface);
    const size_t particles =
        world.scene->GetEffectLayerBatch(1)->GetTransparentList().GetVertices().size() / 4;
    world.scene->RenderToTarget(*world.resources.renderInterface, 0, 0, 1280, 720);
    // The expected count is about 2,000; the lower limit leaves room for variation yet catches an
    // effect that failed to load or emit.
    if (particles < 1500)
    {
        state.SkipWithError("the effect did not reach its particle count");
        return;
    }
    if (world.factory.made != static_cast<size_t>(kPuppets) || world.factory.drawnQuads == 0)
    {
        state.SkipWithError("the puppets were not all made and drawn");
        return;
    }
    // With 2,000 particles this is 5,000 + 2,000 = 7,000 quads.
    const size_t quads = static_cast<size_t>(kPuppets * kQuadsPerPuppet) + particles;
    std::vector<Vector3> centres(quads);
    for (size_t i = 0; i < quads; ++i)
    {
        centres[i] = Vector3(static_cast<float>(i % 50), static_cast<float>(i / 50), 0.0f);
    }
    // The buffers are allocated before the loop, so the floor's time holds writing and copying but
    // no allocation.
    std::vector<QuadBatchVertex> vertices(4 * quads);
    std::vector<uint16_t> indices(6 * quads);
    std::vector<QuadBatchVertex> uploadedVertices(4 * quads);
    std::vector<uint16_t> uploadedIndices(6 * quads);

    // The game runs the recording backend with its call log off.
    world.resources.backend.SetCallLogEnabled(false);

    double workSeconds = 0.0;
    double floorSeconds = 0.0;
    // Flipped after each iteration, so that neither side always runs on the caches the other has
    // just left behind.
    bool floorFirst = false;
    for (auto _ : state)
    {
        auto floor = [&]
        {
            const auto start = Clock::now();
            for (size_t i = 0; i < quads; ++i)
            {
                const Vector3& c = centres[i];
                QuadBatchVertex* v = &vertices[4 * i];
                for (int k = 0; k < 4; ++k)
                {
                    // Goes round the square: (0,0), (1,0), (1,1), (0,1) for k = 0 to 3, the same
                    // order in which UpdatePose passes its corners.
                    const Vector2 corner(k == 1 || k == 2 ? 1.0f : 0.0f, k < 2 ? 0.0f : 1.0f);
                    v[k] = QuadBatchVertex{c + Vector3(corner.x, corner.y, 0.0f),
                                           Vector3(0, 0, -1),
                                           corner,
                                           corner,
                                           0xFFFFFFFFu,
                                           0,
                                           0x007F00FFu};
                }
                // Two triangles share the diagonal from corner 0 to corner 2: quad 1 has base 4
                // and gives 4, 5, 6 and 4, 6, 7. Sixteen bits suffice for up to 16,384 quads;
                // 7,000 quads need 28,000 vertices.
                const auto base = static_cast<uint16_t>(4 * i);
                uint16_t* index = &indices[6 * i];
                index[0] = base;
                index[1] = static_cast<uint16_t>(base + 1);
                index[2] = static_cast<uint16_t>(base + 2);
                index[3] = base;
                index[4] = static_cast<uint16_t>(base + 2);
                index[5] = static_cast<uint16_t>(base + 3);
            }
            std::memcpy(uploadedVertices.data(), vertices.data(),
                        vertices.size() * sizeof(QuadBatchVertex));
            std::memcpy(uploadedIndices.data(), indices.data(), indices.size() * sizeof(uint16_t));
            // A compiler barrier for memory writes, placed before the clock is read so that the
            // copies belong to the measured time.
            benchmark::ClobberMemory();
            floorSeconds += Seconds(start, Clock::now());
        };
        if (floorFirst)
        {
            floor();
        }
        const auto start = Clock::now();
        world.Step();
        workSeconds += Seconds(start, Clock::now());
        if (!floorFirst)
        {
            floor();
        }
        floorFirst = !floorFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    // Seconds summed over the run become milliseconds per frame: 0.5 s over 100 iterations gives
    // 5.
    state.counters["ms_per_frame"] = workSeconds * 1e3 / iterations;
    state.counters["floor_ms_per_frame"] = floorSeconds * 1e3 / iterations;
    state.counters["particles"] = static_cast<double>(particles);
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_RenderSceneFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("interleaved")
    ->Unit(benchmark::kMillisecond);

} // namespace
