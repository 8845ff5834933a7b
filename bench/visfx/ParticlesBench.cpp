// Particles: the per-frame update and the drawing of 5,000 live particles
// (the whole particle pool) of one emitter, each measured per particle.
// Every iteration also runs the floor on the same records: a plain walk of
// the list that only ages each record, tests it for death and integrates
// its position, the least any particle update must do. The two take turns
// going first, so neither always finds the records warm from the other.
#include <memory>

#include <benchmark/benchmark.h>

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

constexpr int kParticles = ParticlePool::kCapacity;
constexpr float kDt = 1.0f / 60.0f;

// A root with one emitter whose particles live for ever, spin and fall
// under drag and turbulence; it emits nothing by itself.
std::unique_ptr<TransformObjectBaseTemplate> ReadEmitterTree(int32_t orientation)
{
    formats::FxRender particles("PART");
    formats::FxParticles& p = particles.particles;
    p.emissionRate = formats::FxFloatCurve::Constant(0.0f);
    p.minLifetime = p.maxLifetime = 1e9f;
    p.rotationSpeed = 1.0f;
    p.turbulence = Vector3(0.5f, 0.5f, 0.5f);
    p.orientation = orientation;
    p.sizeOverLife = formats::FxFloatCurve::Line(0.1f, 0.3f);
    p.alphaOverLife = formats::FxFloatCurve::Line(1.0f, 0.5f);
    particles.common.looping = true;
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

struct FullEmitter
{
    std::unique_ptr<TransformObjectBaseTemplate> tree;
    std::unique_ptr<TransformObjectBase> root;
    Particles* particles = nullptr;

    explicit FullEmitter(int32_t orientation) : tree(ReadEmitterTree(orientation))
    {
        SeedEffectRng();
        root.reset(tree->CreateInstanceTree(1));
        particles = static_cast<Particles*>(root->GetRenderObject(0));
        // The emitter's colour and alpha, then a full pool.
        particles->Update(kDt, root.get(), nullptr, 0.0f, nullptr);
        for (int i = 0; i < kParticles; ++i)
        {
            particles->EmitParticle(Matrix::Identity, Vector3(), 2.0f, 1.0f);
        }
        particles->Update(kDt, root.get(), nullptr, 0.0f, nullptr);
    }
};

// The floor: the least any update must do over the same list of records,
// walked the same way: age each one, test it for death and integrate its
// position. (Nothing dies here: the particles live for ever.)
void PlainLoop(int32_t first)
{
    ParticleRecord* records = ParticlePool::Records();
    int32_t dead = 0;
    for (int32_t i = first; i >= 0; i = records[i].next)
    {
        ParticleRecord& r = records[i];
        r.age += kDt;
        dead += r.age > r.lifetime ? 1 : 0;
        r.position = r.position + r.velocity * kDt;
    }
    benchmark::DoNotOptimize(dead);
    benchmark::ClobberMemory();
}

template <class Work>
void MeasureAgainstFloor(benchmark::State& state, FullEmitter& emitter, Work work)
{
    fjtest::MeasureAgainstFloor(state, kParticles, "particle", work,
                                [&] { PlainLoop(emitter.particles->GetFirstParticle()); });
}

void BM_ParticleUpdate(benchmark::State& state)
{
    FullEmitter emitter(static_cast<int32_t>(state.range(0)));
    if (emitter.particles->CountParticles() != kParticles)
    {
        state.SkipWithError("the particle pool was not free");
        return;
    }
    MeasureAgainstFloor(
        state, emitter,
        [&] { emitter.particles->Update(kDt, emitter.root.get(), nullptr, 0.5f, nullptr); });
}
BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(1)->ArgName("orientation");

void BM_ParticleDraw(benchmark::State& state)
{
    FullEmitter emitter(static_cast<int32_t>(state.range(0)));
    if (emitter.particles->CountParticles() != kParticles)
    {
        state.SkipWithError("the particle pool was not free");
        return;
    }
    // Growable, so that a whole pool's quads fit.
    QuadBatch batch(nullptr, nullptr, false, true);
    const Matrix frame(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -20, 0, 1);
    MeasureAgainstFloor(state, emitter,
                        [&]
                        {
                            batch.Clear();
                            emitter.particles->DrawParticles(batch, frame, emitter.root.get());
                        });
}
BENCHMARK(BM_ParticleDraw)->Arg(0)->Arg(1)->ArgName("orientation");

} // namespace
