// Particles in play: one looping emitter launching 2,000 particles a second
// that live 1.5 to 2.5 seconds (about 4,000 alive, particles born and dying
// every frame), thrown out of a sphere, falling under drag and turbulence,
// fading and growing over their lives. Orientation 0 lays them along their
// motion; orientation 1 turns them to the camera and spins them.
//
// Every iteration runs, on the same scene, in turns so that none always finds
// the data warm from another:
// - the emitter's update (or draw);
// - the baseline: the emitter as it was before (BaselineParticles.h), its
//   records handed out by a pool shuffled as in play, launch for launch the
//   same particles (the generator is set back between the two);
// - the floor: the least any update (or draw) must do with the same memory
//   traffic: one plain pass over arrays of the same fields, reading and
//   writing each field the update reads and writes (for the draw: writing
//   the 220 bytes of each particle's four vertices and six indices).
// Before timing, the scene is checked: the emitter and the baseline hold
// the same particles, and particles are born and die every frame; the draw
// is checked to give the baseline's bytes. Figures per particle: ns_per_particle
// (the emitter), baseline_ns_per_particle, floor_ns_per_particle.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BaselineParticles.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/VisualEffectWriter.h"
#include "render/QuadBatch.h"
#include "support/BenchFloor.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/ParticlePool.h"
#include "visfx/Particles.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/TransformObjectBaseTemplate.h"

namespace
{

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 240;
constexpr uint32_t kShuffleSeed = 77;

std::unique_ptr<TransformObjectBaseTemplate> ReadEmitterTree(int32_t orientation)
{
    formats::FxRender particles("PART");
    formats::FxParticles& p = particles.particles;
    p.emissionRate = formats::FxFloatCurve::Constant(2000.0f);
    p.minLifetime = 1.5f;
    p.maxLifetime = 2.5f;
    p.shape.shapeKind = 3;
    p.shape.radius = 1.0f;
    p.launchSpeed = formats::FxFloatCurve::Constant(3.0f);
    p.turbulence = Vector3(0.5f, 0.5f, 0.5f);
    p.orientation = orientation;
    if (orientation != 0)
    {
        p.rotationSpeed = 1.0f;
        p.rotationSpeedVariance = 0.5f;
        p.rotationVariance = 3.0f;
    }
    p.sizeOverLife = formats::FxFloatCurve::Line(0.1f, 0.3f);
    p.alphaOverLife = formats::FxFloatCurve::Line(1.0f, 0.0f);
    p.colourOverLife =
        formats::FxVector3Curve::Line(Vector3(1.0f, 0.8f, 0.2f), Vector3(0.6f, 0.1f, 0.0f));
    particles.common.looping = true;
    particles.common.lifetimeMin = particles.common.lifetimeMax = 1000.0f;
    particles.common.alpha = formats::FxFloatCurve::Constant(1.0f);
    formats::FxTransform root("ROOT");
    root.renders.push_back(particles);
    formats::BigEndianWriter out;
    formats::WriteFxTransform(out, root, formats::kLatestEffectVersion);
    MemoryStream stream(out.Bytes().data(), static_cast<int32_t>(out.Size()));
    BinaryReaderEndianSwapped reader(stream);
    EffectReadContext context;
    context.version = formats::kLatestEffectVersion;
    return CreateTransformObjectTemplate(reader, context);
}

// The emitter and the baseline on one template and one transform, stepped
// frame by frame from the same generator state.
struct Scene
{
    explicit Scene(int32_t orientation) : tree(ReadEmitterTree(orientation))
    {
        SeedEffectRng();
        baseline::BaselinePool::Initialize(kShuffleSeed);
        const Rng before = GetEffectRng();
        root.reset(tree->CreateInstanceTree(1));
        particles = static_cast<Particles*>(root->GetRenderObject(0));
        GetEffectRng() = before;
        old = std::make_unique<baseline::BaselineParticles>(
            static_cast<const ParticlesTemplate*>(particles->GetTemplate()));
    }
    ~Scene()
    {
        old.reset();
        root.reset();
    }

    // A frame: the generator's state before it, from which both updates
    // start, in either order.
    void BeginFrame() { m_start = GetEffectRng(); }
    void UpdateNew()
    {
        GetEffectRng() = m_start;
        particles->Update(kDt, root.get(), nullptr, 0.5f, nullptr);
    }
    void UpdateOld()
    {
        GetEffectRng() = m_start;
        old->Update(kDt, root.get(), nullptr, 0.5f, nullptr);
    }
    void Step()
    {
        BeginFrame();
        UpdateNew();
        UpdateOld();
    }

    // Empty when the two hold the same particles, newest first.
    std::string CheckSame() const
    {
        const int32_t count = particles->CountParticles();
        if (count != old->CountParticles())
        {
            return "the emitter holds " + std::to_string(count) + " particles, the baseline " +
                   std::to_string(old->CountParticles());
        }
        int32_t k = 0;
        for (int32_t i = old->GetFirstParticle(); i >= 0; i = baseline::BaselinePool::Get(i).next)
        {
            const ParticleRecord a = particles->GetParticle(k++);
            const ParticleRecord& b = baseline::BaselinePool::Get(i);
            if (a.seed != b.seed || a.lifetime != b.lifetime ||
                std::memcmp(&a.position, &b.position, sizeof(a.position)) != 0 ||
                std::memcmp(&a.color, &b.color, sizeof(a.color)) != 0 || a.halfSize != b.halfSize ||
                a.stretch != b.stretch || a.cosineTerm != b.cosineTerm)
            {
                return "particle " + std::to_string(k - 1) + " differs from the baseline's";
            }
        }
        return {};
    }

    std::unique_ptr<TransformObjectBaseTemplate> tree;
    std::unique_ptr<TransformObjectBase> root;
    Particles* particles = nullptr;
    std::unique_ptr<baseline::BaselineParticles> old;

private:
    Rng m_start{0};
};

// Warms the scene up and checks it: a steady crowd, born and dying every
// frame, the same in the emitter and the baseline.
std::string WarmUpAndCheck(Scene& scene)
{
    int32_t calmFrames = 0;
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
    {
        const int32_t before = scene.particles->CountParticles();
        const ParticleRecord newest =
            before > 0 ? scene.particles->GetParticle(0) : ParticleRecord{};
        scene.Step();
        const int32_t after = scene.particles->CountParticles();
        // The births are the particles newer than the frame's old newest;
        // the deaths what the count lacks.
        int32_t births = after;
        for (int32_t k = 0; k < after; ++k)
        {
            const ParticleRecord r = scene.particles->GetParticle(k);
            if (before > 0 && r.seed == newest.seed && r.lifetime == newest.lifetime)
            {
                births = k;
                break;
            }
        }
        const int32_t deaths = before + births - after;
        if (frame >= 180 && (births < 20 || deaths < 1))
        {
            ++calmFrames;
        }
    }
    const int32_t count = scene.particles->CountParticles();
    if (count < 3000 || count > ParticlePool::kCapacity)
    {
        return "the scene holds " + std::to_string(count) + " particles, not about 4000";
    }
    if (calmFrames > 0)
    {
        return std::to_string(calmFrames) + " steady frames without births and deaths";
    }
    return scene.CheckSame();
}

// Arrays of the fields an update reads and writes, as many as the scene's
// particles.
struct FieldArrays
{
    explicit FieldArrays(const Particles& particles)
    {
        const int32_t n = particles.CountParticles();
        for (auto* field : All())
        {
            field->resize(static_cast<size_t>(n));
        }
        for (int32_t i = 0; i < n; ++i)
        {
            const ParticleRecord r = particles.GetParticle(i);
            const auto k = static_cast<size_t>(i);
            px[k] = r.position.x;
            py[k] = r.position.y;
            pz[k] = r.position.z;
            vx[k] = r.velocity.x;
            vy[k] = r.velocity.y;
            vz[k] = r.velocity.z;
            age[k] = r.age;
            lifetime[k] = r.lifetime;
            rotation[k] = r.rotation;
            spin[k] = r.rotationSpeed;
            sizeFactor[k] = r.sizeFactor;
            scale[k] = r.emitterScale;
            launchR[k] = r.launchColor.r;
            launchG[k] = r.launchColor.g;
            launchB[k] = r.launchColor.b;
            launchA[k] = r.launchColor.a;
            launchValue[k] = r.launchValue;
            halfSize[k] = r.halfSize;
        }
    }
    std::vector<std::vector<float>*> All()
    {
        return {&px,          &py,   &pz,         &vx,    &vy,      &vz,      &age,     &lifetime,
                &rotation,    &spin, &sizeFactor, &scale, &launchR, &launchG, &launchB, &launchA,
                &launchValue, &life, &r,          &g,     &b,       &a,       &value,   &halfSize,
                &width,       &dx,   &dy,         &dz,    &stretch};
    }
    std::vector<float> px, py, pz, vx, vy, vz, age, lifetime, rotation, spin, sizeFactor, scale;
    std::vector<float> launchR, launchG, launchB, launchA, launchValue;
    std::vector<float> life, r, g, b, a, value, halfSize, width, dx, dy, dz, stretch;
};

// The update floor: every field the update reads, read, and every field it
// writes, written, in one plain pass with the least arithmetic.
void UpdateFloor(FieldArrays& f)
{
    const size_t n = f.px.size();
    int32_t dead = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const float age = f.age[i] + kDt;
        f.age[i] = age;
        dead += age > f.lifetime[i] ? 1 : 0;
        f.vx[i] -= f.vx[i] * 0.01f;
        f.vy[i] -= f.vy[i] * 0.01f;
        f.vz[i] -= 0.05f;
        f.px[i] += f.vx[i] * kDt;
        f.py[i] += f.vy[i] * kDt;
        f.pz[i] += f.vz[i] * kDt;
        f.rotation[i] += f.spin[i] * kDt;
        f.life[i] = age * 0.5f;
        f.r[i] = f.launchR[i] * 0.9f;
        f.g[i] = f.launchG[i] * 0.9f;
        f.b[i] = f.launchB[i] * 0.9f;
        f.a[i] = f.launchA[i] * 0.9f;
        f.value[i] = f.launchValue[i];
        f.halfSize[i] = f.sizeFactor[i] * f.scale[i] * 0.1f;
        f.width[i] = 1.0f;
        f.dx[i] = f.vx[i];
        f.dy[i] = f.vy[i];
        f.dz[i] = f.vz[i];
        f.stretch[i] = f.scale[i];
    }
    benchmark::DoNotOptimize(dead);
    benchmark::ClobberMemory();
}

using Clock = std::chrono::steady_clock;

// Runs the three in turns, each iteration starting with the next one, and
// reports their nanoseconds per item: over all iterations, and the medians
// of the iterations (which a time slice lost to another process on a shared
// machine does not move).
// `begin` readies an iteration (untimed) and gives its item count.
template <class Work, class Baseline, class Floor, class Begin>
void MeasureThree(benchmark::State& state, const std::string& unit, Work work, Baseline old,
                  Floor floor, Begin begin)
{
    double seconds[3] = {0.0, 0.0, 0.0};
    std::vector<double> each[3];
    double count = 0.0;
    int turn = 0;
    for (auto _ : state)
    {
        const double items = static_cast<double>(begin());
        count += items;
        for (int k = 0; k < 3; ++k)
        {
            const int which = (turn + k) % 3;
            const auto start = Clock::now();
            if (which == 0)
            {
                work();
            }
            else if (which == 1)
            {
                old();
            }
            else
            {
                floor();
            }
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            seconds[which] += took;
            each[which].push_back(took * 1e9 / std::max(items, 1.0));
        }
        turn = (turn + 1) % 3;
    }
    const double perItem = 1e9 / std::max(count, 1.0);
    state.counters["ns_per_" + unit] = seconds[0] * perItem;
    state.counters["baseline_ns_per_" + unit] = seconds[1] * perItem;
    state.counters["floor_ns_per_" + unit] = seconds[2] * perItem;
    state.counters["per_floor"] = seconds[0] / std::max(seconds[2], 1e-12);
    state.counters["baseline_per_work"] = seconds[1] / std::max(seconds[0], 1e-12);
    const double median[3] = {fjtest::Median(each[0]), fjtest::Median(each[1]),
                              fjtest::Median(each[2])};
    state.counters["median_ns_per_" + unit] = median[0];
    state.counters["baseline_median_ns_per_" + unit] = median[1];
    state.counters["floor_median_ns_per_" + unit] = median[2];
    state.counters["median_per_floor"] = median[0] / std::max(median[2], 1e-12);
    state.counters["baseline_median_per_work"] = median[1] / std::max(median[0], 1e-12);
    state.SetItemsProcessed(static_cast<int64_t>(count));
}

void BM_ParticleUpdate(benchmark::State& state)
{
    Scene scene(static_cast<int32_t>(state.range(0)));
    const std::string fault = WarmUpAndCheck(scene);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    FieldArrays fields(*scene.particles);
    // Each frame the emitter and the baseline start from the same generator
    // state, whichever goes first.
    MeasureThree(
        state, "particle", [&] { scene.UpdateNew(); }, [&] { scene.UpdateOld(); },
        [&] { UpdateFloor(fields); },
        [&]
        {
            scene.BeginFrame();
            return scene.particles->CountParticles();
        });
    // Frame after frame they must still agree.
    const std::string after = scene.CheckSame();
    if (!after.empty())
    {
        state.SkipWithError(("after the run: " + after).c_str());
    }
    state.counters["particles"] = scene.particles->CountParticles();
}

// The draw floor: each particle's four vertices and six indices, 220 bytes,
// written from its position and size.
void DrawFloor(const FieldArrays& f, std::vector<QuadBatchVertex>& vertices,
               std::vector<uint16_t>& indices)
{
    const size_t n = f.px.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float h = f.halfSize[i];
        const uint32_t colour = static_cast<uint32_t>(f.launchR[i] * 255.0f);
        QuadBatchVertex* v = &vertices[4 * i];
        for (int k = 0; k < 4; ++k)
        {
            const float sx = (k == 1 || k == 2) ? h : -h;
            const float sy = k < 2 ? h : -h;
            v[k] = QuadBatchVertex{Vector3(f.px[i] + sx, f.py[i], f.pz[i] + sy),
                                   Vector3(),
                                   Vector2(k == 1 || k == 2 ? 1.0f : 0.0f, k < 2 ? 0.0f : 1.0f),
                                   Vector2(),
                                   colour,
                                   0,
                                   colour};
        }
        const auto base = static_cast<uint16_t>(4 * i);
        uint16_t* index = &indices[6 * i];
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = base;
        index[4] = static_cast<uint16_t>(base + 2);
        index[5] = static_cast<uint16_t>(base + 3);
    }
    benchmark::ClobberMemory();
}

void BM_ParticleDraw(benchmark::State& state)
{
    Scene scene(static_cast<int32_t>(state.range(0)));
    std::string fault = WarmUpAndCheck(scene);
    // Growable, so that every particle's quad fits.
    QuadBatch batch(nullptr, nullptr, false, true);
    QuadBatch oldBatch(nullptr, nullptr, false, true);
    const Matrix frame(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -20, 0, 1);
    auto draw = [&]
    {
        batch.Clear();
        scene.particles->DrawParticles(batch, frame, scene.root.get());
    };
    auto drawOld = [&]
    {
        oldBatch.Clear();
        scene.old->DrawParticles(oldBatch, frame, scene.root.get());
    };
    draw();
    drawOld();
    const auto& got = batch.GetTransparentList().GetVertices();
    const auto& want = oldBatch.GetTransparentList().GetVertices();
    const size_t quads = got.size() / 4;
    if (fault.empty() &&
        (quads < 3000 || got.size() != want.size() ||
         std::memcmp(got.data(), want.data(), got.size() * sizeof(QuadBatchVertex)) != 0))
    {
        fault = "the draw gave " + std::to_string(quads) +
                " quads, not the baseline's bytes or not about 4000";
    }
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    FieldArrays fields(*scene.particles);
    std::vector<QuadBatchVertex> vertices(4 * fields.px.size());
    std::vector<uint16_t> indices(6 * fields.px.size());
    MeasureThree(
        state, "particle", draw, drawOld, [&] { DrawFloor(fields, vertices, indices); },
        [&] { return quads; });
    state.counters["quads"] = static_cast<double>(quads);
}

BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(1)->ArgName("orientation");
BENCHMARK(BM_ParticleDraw)->Arg(0)->Arg(1)->ArgName("orientation");

} // namespace
