// A frame of 500 sprites and 2,000 particles at 1280 x 720, drawn through the
// quad batch and the engine's QuadBatchShader on the OpenGL backend (the
// software rasterizer, so the frame rate is the CPU's), next to the floor: a
// full-screen copy pass over the same target with the engine's
// PostProcessFullScreen shader. Both run in every iteration, each timed to
// the end of its drawing (glFinish) on the wall clock (the frame waits on the
// rasterizer's threads, which the process's CPU time does not see), and the
// figures come as counters. Before timing, one frame and one copy pass are
// read back and checked: the copy shows the source's colour, the frame shows
// quads over a part of the target and the clear colour elsewhere.
//   fps        frames of quads per second (the goal: 60 or more)
//   frame_ms   milliseconds per frame of quads
//   floor_ms   milliseconds per copy pass
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "BenchmarkRun.h"
#include "core/Log.h"
#include "formats/ByteBuilder.h"
#include "formats/TextureWriter.h"
#include "platform/gl/GlApi.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "resources/TextureResource.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"

namespace
{

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 500;
constexpr int kParticles = 2000;

// A raw RGBA texture file of `size` x `size`: a disc with soft edges, white
// with the disc in alpha.
std::vector<uint8_t> DiscTexture(uint16_t size)
{
    std::vector<uint8_t> texels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const float dx = (x + 0.5f) / size - 0.5f;
            const float dy = (y + 0.5f) / size - 0.5f;
            const float alpha = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f, 0.0f, 1.0f);
            uint8_t* texel = &texels[(size_t(y) * size + x) * 4];
            texel[0] = 255;
            texel[1] = static_cast<uint8_t>(128 + x * 127 / size);
            texel[2] = static_cast<uint8_t>(128 + y * 127 / size);
            texel[3] = static_cast<uint8_t>(alpha * 255.0f);
        }
    }
    formats::ByteBuilder payload;
    payload.U16(size).U16(size).U16(1).Bytes(texels);
    return formats::TextureWriter().Build(1, payload.Get());
}

struct Quad
{
    float x, y, size, angle;
    Color color;
};

std::vector<Quad> MakeQuads(int count, float minSize, float maxSize, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Quad> quads(static_cast<size_t>(count));
    const float uiWidth = 1080.0f * kWidth / kHeight;
    for (Quad& q : quads)
    {
        q.x = unit(random) * uiWidth;
        q.y = unit(random) * 1080.0f;
        q.size = minSize + unit(random) * (maxSize - minSize);
        q.angle = unit(random) * 6.2831853f;
        q.color = Color(unit(random), unit(random), unit(random), 0.5f + 0.5f * unit(random));
    }
    return quads;
}

void AddQuads(QuadBatch& batch, gpu::SampledView* view, const std::vector<Quad>& quads,
              int32_t mode)
{
    for (const Quad& q : quads)
    {
        const float c = std::cos(q.angle) * q.size * 0.5f;
        const float s = std::sin(q.angle) * q.size * 0.5f;
        batch.AddQuad(view, Vector3(q.x - c + s, q.y - s - c, 0),
                      Vector3(q.x + c + s, q.y + s - c, 0), Vector3(q.x + c - s, q.y + s + c, 0),
                      Vector3(q.x - c - s, q.y - s + c, 0), Vector3(0, 0, -1), Vector2(0, 0),
                      Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), q.color, Color(), 1.0f, mode,
                      0.5f, 0.0f);
    }
}

Camera UiCamera()
{
    const float aspect = float(kWidth) / float(kHeight);
    const float distance = 540.0f / std::tan(0.5235988f * 0.5f);
    Camera camera;
    camera.SetPosition(Vector3(540.0f * aspect, 540.0f, -distance));
    camera.SetTarget(Vector3(540.0f * aspect, 540.0f, 0.0f));
    camera.SetUp(Vector3(0.0f, -1.0f, 0.0f));
    camera.SetFieldOfView(0.5235988f);
    camera.SetNear(distance - 150.0f);
    camera.SetFar(distance + 150.0f);
    camera.SetAspects(aspect, aspect);
    return camera;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_QuadFrameOnOpenGl(benchmark::State& state)
{
    SDL_Window* window = gltest::TestWindow(kWidth, kHeight);
    gltest::GlRenderWorld world(window, {{"Textures\\Sprite.tex", DiscTexture(64)},
                                         {"Textures\\Particle.tex", DiscTexture(16)}});
    if (!world.IsOpen())
    {
        state.SkipWithError("no OpenGL 4.5 context");
        return;
    }
    RenderInterface& ri = world.Interface();
    auto* sprite = static_cast<TextureResource*>(world.Manager().GetResource(
        ResourceType::Texture, gltest::GlRenderWorld::IdOf("Textures\\Sprite.tex")));
    auto* particle = static_cast<TextureResource*>(world.Manager().GetResource(
        ResourceType::Texture, gltest::GlRenderWorld::IdOf("Textures\\Particle.tex")));
    QuadBatch batch(&ri, &world, false, false);
    RenderShader* copy = world.Shader("PostProcessFullScreen");
    copy->IsReady();
    if (!world.LoadAll())
    {
        state.SkipWithError("the shaders or textures did not load");
        return;
    }
    const int32_t copyTexture = copy->GetVariableIndex("TextureMap");
    const std::vector<Quad> sprites = MakeQuads(kSprites, 40.0f, 120.0f, 1);
    const std::vector<Quad> particles = MakeQuads(kParticles, 8.0f, 30.0f, 2);
    const Camera camera = UiCamera();
    const SceneLighting lighting;

    RenderTarget target(&ri);
    RenderTarget source(&ri);
    target.Resize(kWidth, kHeight, 0, 1);
    source.Resize(kWidth, kHeight, 0, 1);
    source.Bind(Color(0.3f, 0.2f, 0.1f, 1.0f));
    source.Unbind();
    gpu::GlShared& shared = world.Context()->GetShared();
    auto finish = [&shared]
    {
        shared.Enter();
        glFinish();
    };
    finish();

    // One of each, read back and checked before any timing.
    const auto drawFrame = [&]
    {
        target.Bind(Color(0.1f, 0.1f, 0.2f, 1.0f));
        AddQuads(batch, sprite->GetShaderResourceView(), sprites, kBlendModeAlpha);
        AddQuads(batch, particle->GetShaderResourceView(), particles, kBlendModeAdditive);
        batch.Flush(camera, lighting);
        target.Unbind();
        finish();
    };
    const auto copyPass = [&]
    {
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        copy->Begin();
        copy->SetTexture(copyTexture, source.GetTexture());
        copy->CommitConstantBuffers();
        {
            ContextLock lock;
            ri.LockContext(lock);
            lock.GetContext()->BindVertexLayout(nullptr);
            lock.GetContext()->SetTopology(gpu::Topology::TriangleList);
            lock.GetContext()->Draw(3, 0);
        }
        copy->End();
        target.Unbind();
        finish();
    };
    const auto read = [&]
    {
        gpu::GlContext::Pixels pixels;
        world.Context()->ReadTarget(target.GetTargetView(), pixels);
        return pixels;
    };
    const auto near = [](const uint8_t* texel, int r, int g, int b)
    {
        return std::abs(texel[0] - r) <= 2 && std::abs(texel[1] - g) <= 2 &&
               std::abs(texel[2] - b) <= 2;
    };
    copyPass();
    gpu::GlContext::Pixels copied = read();
    const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    if (copied.rgba.size() != static_cast<size_t>(kWidth) * kHeight * 4 ||
        !near(&copied.rgba[centre], 77, 51, 26))
    {
        state.SkipWithError("the copy pass does not show the source's colour");
        return;
    }
    drawFrame();
    gpu::GlContext::Pixels drawn = read();
    size_t covered = 0;
    for (size_t i = 0; i + 3 < drawn.rgba.size(); i += 4)
    {
        covered += near(&drawn.rgba[i], 26, 26, 51) ? 0 : 1;
    }
    const double share = static_cast<double>(covered) / (static_cast<double>(kWidth) * kHeight);
    if (!(share > 0.1 && share < 0.99))
    {
        state.SkipWithError("the frame does not show its quads over the clear colour");
        return;
    }

    double frames = 0.0;
    double floors = 0.0;
    bool frameFirst = false;
    for (auto _ : state)
    {
        // The floor (one full-screen pass) and the frame (sprites and
        // particles added, drawn and finished), taking turns going first.
        const auto start = std::chrono::steady_clock::now();
        if (frameFirst)
        {
            drawFrame();
        }
        else
        {
            copyPass();
        }
        const auto middle = std::chrono::steady_clock::now();
        if (frameFirst)
        {
            copyPass();
        }
        else
        {
            drawFrame();
        }
        const double first = std::chrono::duration<double>(middle - start).count();
        const double second = Seconds(middle);
        frames += frameFirst ? first : second;
        floors += frameFirst ? second : first;
        state.SetIterationTime(first + second);
        frameFirst = !frameFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = n / frames;
    state.counters["frame_ms"] = 1000.0 * frames / n;
    state.counters["floor_ms"] = 1000.0 * floors / n;
}
BENCHMARK(BM_QuadFrameOnOpenGl)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const int status = fjbench::RunBenchmarks(argc, argv);
    gltest::CloseTestWindow();
    return status;
}
