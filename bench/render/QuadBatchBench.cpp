// Quads through the quad batch: a frame's worth of textured quads added to
// a dynamic batch and flushed to the recording backend (packing, range
// merging, the write-discard upload and one indexed draw per range),
// against a plain memcpy of the same vertex bytes as the floor.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gpu/RecordingBackend.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "render/RenderShader.h"
#include "render/SceneLighting.h"

namespace
{

constexpr int kQuads = 4000;
// Quads come in runs that share a texture, as glyphs and sprite parts do.
constexpr int kRunLength = 40;

class BenchPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t /*kind*/) override {}
};

// A ready shader that does nothing, so the figure is the batch's own cost.
class BenchShader : public RenderShader
{
public:
    bool IsReady() override { return true; }
    int32_t GetVariableIndex(const char* /*name*/) override { return 0; }
    void SetWorldMatrix(const Matrix& /*world*/) override {}
    void SetCamera(const Camera& /*camera*/) override {}
    void SetLighting(const SceneLighting& /*lighting*/) override {}
    void Begin() override {}
    void End() override {}
    void SetTexture(int32_t /*index*/, gpu::SampledView* /*view*/) override {}
    void SetVariable(int32_t /*index*/, float /*value*/) override {}
    void SetVariable(int32_t /*index*/, const Color& /*value*/) override {}
    void CommitConstantBuffers() override {}
};

class BenchShaders : public ShaderSource
{
public:
    RenderShader* GetShader(uint32_t /*filenameId*/) override { return &m_shader; }

private:
    BenchShader m_shader;
};

struct QuadSource
{
    Vector3 p[4];
    Vector2 uv[4];
    Color color;
    gpu::SampledView* texture;
};

std::vector<QuadSource> MakeQuads()
{
    std::vector<QuadSource> quads(kQuads);
    for (int i = 0; i < kQuads; ++i)
    {
        const float x = static_cast<float>(i % 100);
        const float y = static_cast<float>(i / 100);
        QuadSource& q = quads[static_cast<size_t>(i)];
        q.p[0] = Vector3(x, y, 0);
        q.p[1] = Vector3(x + 1, y, 0);
        q.p[2] = Vector3(x + 1, y + 1, 0);
        q.p[3] = Vector3(x, y + 1, 0);
        q.uv[0] = Vector2(0, 0);
        q.uv[1] = Vector2(1, 0);
        q.uv[2] = Vector2(1, 1);
        q.uv[3] = Vector2(0, 1);
        q.color = Color(0.5f + 0.0001f * x, 0.25f, 0.75f, 1.0f);
        q.texture = reinterpret_cast<gpu::SampledView*>(
            static_cast<uintptr_t>(0x1000 + 0x100 * ((i / kRunLength) % 7)));
    }
    return quads;
}

// Items are quads: quads per millisecond is items_per_second / 1000.
void SetQuadsProcessed(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);
}

void BM_QuadBatchAddAndSubmit(benchmark::State& state)
{
    gpu::RecordingBackend backend;
    backend.SetCallLogEnabled(false);
    gpu::RecordingWindow window(1280, 720);
    BenchPlatform platform;
    RenderInterface device(&platform, &window, backend);
    BenchShaders shaders;
    QuadBatch batch(&device, &shaders, false, false);
    const Camera camera;
    const SceneLighting lighting;
    const std::vector<QuadSource> quads = MakeQuads();
    const Vector3 normal(0, 0, 1);
    const Color none;

    for (auto _ : state)
    {
        for (const QuadSource& q : quads)
        {
            batch.AddQuad(q.texture, q.p[0], q.p[1], q.p[2], q.p[3], normal, q.uv[0], q.uv[1],
                          q.uv[2], q.uv[3], q.color, none, 1.0f, kBlendModeAlpha, 0.5f, 0.0f);
        }
        batch.Flush(camera, lighting);
    }
    SetQuadsProcessed(state);
}
BENCHMARK(BM_QuadBatchAddAndSubmit);

// The adding half alone, to tell it from the upload and the draws.
void BM_QuadBatchAddOnly(benchmark::State& state)
{
    gpu::RecordingBackend backend;
    backend.SetCallLogEnabled(false);
    gpu::RecordingWindow window(1280, 720);
    BenchPlatform platform;
    RenderInterface device(&platform, &window, backend);
    BenchShaders shaders;
    QuadBatch batch(&device, &shaders, false, false);
    const std::vector<QuadSource> quads = MakeQuads();
    const Vector3 normal(0, 0, 1);
    const Color none;
    for (auto _ : state)
    {
        for (const QuadSource& q : quads)
        {
            batch.AddQuad(q.texture, q.p[0], q.p[1], q.p[2], q.p[3], normal, q.uv[0], q.uv[1],
                          q.uv[2], q.uv[3], q.color, none, 1.0f, kBlendModeAlpha, 0.5f, 0.0f);
        }
        batch.Clear();
    }
    SetQuadsProcessed(state);
}
BENCHMARK(BM_QuadBatchAddOnly);

// The floor: the same vertex bytes copied once.
void BM_MemcpyQuadVertexBytes(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kQuads) * 4 * sizeof(QuadBatchVertex);
    std::vector<uint8_t> source(bytes, 1);
    std::vector<uint8_t> dest(bytes);
    for (auto _ : state)
    {
        std::memcpy(dest.data(), source.data(), bytes);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetQuadsProcessed(state);
}
BENCHMARK(BM_MemcpyQuadVertexBytes);

} // namespace
