// Quads through the quad batch: a frame's worth of textured quads added to
// a dynamic batch, quad by quad (AddQuad) and as runs written in place
// (ReserveQuads), and the same flushed to the recording backend (packing,
// range merging, the write-discard upload and one indexed draw per range).
// Each runs in the same iterations as its floor, which does the same memory
// traffic with the least work: each quad's 220 bytes of vertices and
// indices written from its source (and, for the flush, copied once more, as
// the upload does). The batch is checked before timing: every quad in, one
// range per run of a texture, the run's bytes equal to the quad-by-quad ones.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gpu/RecordingBackend.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "render/RenderShader.h"
#include "render/SceneLighting.h"
#include "render/SplitMesh.h"
#include "support/BenchFloor.h"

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

constexpr int kRuns = kQuads / kRunLength;

// A recording device with ready shaders that do nothing, so the figure is
// the batch's own cost.
struct BenchDevice
{
    BenchDevice() { backend.SetCallLogEnabled(false); }
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    BenchPlatform platform;
    RenderInterface device{&platform, &window, backend};
    BenchShaders shaders;
};

const Vector3 kNormal(0, 0, 1);

void AddQuadByQuad(QuadBatch& batch, const std::vector<QuadSource>& quads)
{
    const Color none;
    for (const QuadSource& q : quads)
    {
        batch.AddQuad(q.texture, q.p[0], q.p[1], q.p[2], q.p[3], kNormal, q.uv[0], q.uv[1], q.uv[2],
                      q.uv[3], q.color, none, 1.0f, kBlendModeAlpha, 0.5f, 0.0f);
    }
}

// The same quads as runs of one texture, each reserved at once and written
// in place.
void AddRuns(QuadBatch& batch, const std::vector<QuadSource>& quads)
{
    const uint32_t none = PackColor(Color());
    const uint32_t params = PackColor(1.0f, 0.5f, 0.0f, 0.0f);
    for (size_t first = 0; first < quads.size(); first += kRunLength)
    {
        int32_t room = 0;
        QuadBatchVertex* v = batch.ReserveQuads(kBlendModeAlpha, kRunLength, room);
        for (int32_t i = 0; i < room; ++i)
        {
            const QuadSource& q = quads[first + static_cast<size_t>(i)];
            WriteQuadVertices(v + 4 * i, q.p, kNormal, q.uv, q.uv, PackColor(q.color), none,
                              params);
        }
        batch.CommitQuads(quads[first].texture, kBlendModeAlpha, room);
    }
}

// The floor: each quad's four vertices and six indices written from its
// source, 220 bytes.
struct FloorBuffers
{
    std::vector<QuadBatchVertex> vertices = std::vector<QuadBatchVertex>(4 * kQuads);
    std::vector<uint16_t> indices = std::vector<uint16_t>(6 * kQuads);
    std::vector<QuadBatchVertex> uploadedVertices = std::vector<QuadBatchVertex>(4 * kQuads);
    std::vector<uint16_t> uploadedIndices = std::vector<uint16_t>(6 * kQuads);

    void Write(const std::vector<QuadSource>& quads)
    {
        for (size_t i = 0; i < quads.size(); ++i)
        {
            const QuadSource& q = quads[i];
            const uint32_t colour = static_cast<uint32_t>(q.color.r * 255.0f);
            QuadBatchVertex* v = &vertices[4 * i];
            for (int k = 0; k < 4; ++k)
            {
                v[k] = QuadBatchVertex{q.p[k], kNormal, q.uv[k], q.uv[k], colour, 0, colour};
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
    // What the upload adds: one more copy of both arrays.
    void Upload()
    {
        std::memcpy(uploadedVertices.data(), vertices.data(),
                    vertices.size() * sizeof(QuadBatchVertex));
        std::memcpy(uploadedIndices.data(), indices.data(), indices.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
};

// Empty when the batch holds the frame: every quad in the transparent list,
// one range per run.
std::string CheckFrame(QuadBatch& batch)
{
    const QuadBatchVertexList& list = batch.GetTransparentList();
    if (list.GetVertices().size() != 4u * kQuads || list.GetIndices().size() != 6u * kQuads ||
        list.GetRanges().size() != static_cast<size_t>(kRuns))
    {
        return "the batch holds " + std::to_string(list.GetVertices().size() / 4) + " quads in " +
               std::to_string(list.GetRanges().size()) + " ranges";
    }
    return {};
}

std::vector<uint8_t> VertexBytes(QuadBatch& batch)
{
    const auto& vertices = batch.GetTransparentList().GetVertices();
    const auto* bytes = reinterpret_cast<const uint8_t*>(vertices.data());
    return std::vector<uint8_t>(bytes, bytes + vertices.size() * sizeof(QuadBatchVertex));
}

// Checks both ways of adding against each other before any timing.
std::string CheckAdds(const std::vector<QuadSource>& quads)
{
    QuadBatch byQuad(nullptr, nullptr, false, false);
    QuadBatch byRun(nullptr, nullptr, false, false);
    AddQuadByQuad(byQuad, quads);
    AddRuns(byRun, quads);
    std::string fault = CheckFrame(byQuad);
    if (fault.empty())
    {
        fault = CheckFrame(byRun);
    }
    if (fault.empty() && VertexBytes(byQuad) != VertexBytes(byRun))
    {
        fault = "runs written in place differ from the quads added one by one";
    }
    return fault;
}

void BM_QuadBatchAddAndSubmit(benchmark::State& state)
{
    BenchDevice bench;
    QuadBatch batch(&bench.device, &bench.shaders, false, false);
    const Camera camera;
    const SceneLighting lighting;
    const std::vector<QuadSource> quads = MakeQuads();
    std::string fault = CheckAdds(quads);
    if (fault.empty())
    {
        AddQuadByQuad(batch, quads);
        fault = CheckFrame(batch);
        batch.Flush(camera, lighting);
    }
    if (fault.empty() && !batch.GetTransparentList().IsEmpty())
    {
        fault = "the flush left quads behind";
    }
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    FloorBuffers floor;
    fjtest::MeasureAgainstFloor(
        state, kQuads, "quad",
        [&]
        {
            AddQuadByQuad(batch, quads);
            batch.Flush(camera, lighting);
        },
        [&]
        {
            floor.Write(quads);
            floor.Upload();
        });
}
BENCHMARK(BM_QuadBatchAddAndSubmit);

// The adding half alone, quad by quad, to tell it from the upload and the
// draws.
void BM_QuadBatchAddOnly(benchmark::State& state)
{
    QuadBatch batch(nullptr, nullptr, false, false);
    const std::vector<QuadSource> quads = MakeQuads();
    const std::string fault = CheckAdds(quads);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    FloorBuffers floor;
    fjtest::MeasureAgainstFloor(
        state, kQuads, "quad",
        [&]
        {
            batch.Clear();
            AddQuadByQuad(batch, quads);
        },
        [&] { floor.Write(quads); });
}
BENCHMARK(BM_QuadBatchAddOnly);

// The same quads as runs reserved at once and written in place.
void BM_QuadBatchReservedRuns(benchmark::State& state)
{
    QuadBatch batch(nullptr, nullptr, false, false);
    const std::vector<QuadSource> quads = MakeQuads();
    const std::string fault = CheckAdds(quads);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    FloorBuffers floor;
    fjtest::MeasureAgainstFloor(
        state, kQuads, "quad",
        [&]
        {
            batch.Clear();
            AddRuns(batch, quads);
        },
        [&] { floor.Write(quads); });
}
BENCHMARK(BM_QuadBatchReservedRuns);

} // namespace

namespace
{

// Puppet images: each image node of a puppet adds its texture's split mesh,
// moved by the node's matrix (QuadBatch::AddTextureMesh): an inner part of
// four vertices and two triangles (opaque when the tint is) and an edge ring
// of eight vertices and eight triangles. 200 puppets of ten images, against
// the floor: the same vertices and indices written from the same corners.
// A growable batch, so that 2000 images' edges fit one layer.
constexpr int kImages = 2000;

SplitMesh ImageMesh()
{
    SplitMesh mesh;
    const float inner[4][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}};
    const float outer[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& p : inner)
    {
        mesh.innerVertices.push_back({Vector3(p[0], p[1], 0.0f), Vector2(p[0], p[1])});
        mesh.edgeVertices.push_back({Vector3(p[0], p[1], 0.0f), Vector2(p[0], p[1])});
    }
    for (const auto& p : outer)
    {
        mesh.edgeVertices.push_back({Vector3(p[0], p[1], 0.0f), Vector2(p[0], p[1])});
    }
    mesh.innerTriangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    for (uint16_t k = 0; k < 4; ++k)
    {
        const auto next = static_cast<uint16_t>((k + 1) % 4);
        mesh.edgeTriangles.push_back(
            {{k, static_cast<uint16_t>(4 + k), static_cast<uint16_t>(4 + next)}});
        mesh.edgeTriangles.push_back({{k, static_cast<uint16_t>(4 + next), next}});
    }
    return mesh;
}

void BM_PuppetImageParts(benchmark::State& state)
{
    const SplitMesh mesh = ImageMesh();
    std::vector<Matrix> matrices(kImages);
    for (int i = 0; i < kImages; ++i)
    {
        matrices[static_cast<size_t>(i)] =
            MatrixTranslation(static_cast<float>(i % 100) * 0.5f, static_cast<float>(i / 100),
                              0.01f * static_cast<float>(i % 10));
    }
    auto* atlas = reinterpret_cast<gpu::SampledView*>(uintptr_t{0x1000});
    const Color tint(1.0f, 0.9f, 0.8f, 1.0f);
    const Color overlay(0.1f, 0.0f, 0.0f, 0.5f);
    QuadBatch batch(nullptr, nullptr, true, true);
    auto draw = [&]
    {
        batch.Clear();
        for (const Matrix& m : matrices)
        {
            batch.AddTextureMesh(mesh, m, tint, overlay, 1.0f, atlas, kBlendModeAlpha, 0.5f, 0.0f);
        }
    };
    draw();
    const size_t innerVertices = batch.GetOpaqueList().GetVertices().size();
    const size_t edgeVertices = batch.GetTransparentList().GetVertices().size();
    if (innerVertices != 4u * kImages || edgeVertices != 8u * kImages ||
        batch.GetOpaqueList().GetIndices().size() != 6u * kImages ||
        batch.GetTransparentList().GetIndices().size() != 24u * kImages)
    {
        state.SkipWithError("the images did not all reach the batch's two layers");
        return;
    }
    // The floor: the same twelve vertices and thirty indices an image adds,
    // written from the same corners.
    std::vector<QuadBatchVertex> vertices(12u * kImages);
    std::vector<uint16_t> indices(30u * kImages);
    auto floor = [&]
    {
        for (size_t i = 0; i < matrices.size(); ++i)
        {
            const Vector3 at(matrices[i].m[12], matrices[i].m[13], matrices[i].m[14]);
            QuadBatchVertex* v = &vertices[12 * i];
            for (int k = 0; k < 12; ++k)
            {
                const SplitMeshVertex& source = k < 4
                                                    ? mesh.innerVertices[static_cast<size_t>(k)]
                                                    : mesh.edgeVertices[static_cast<size_t>(k - 4)];
                v[k] =
                    QuadBatchVertex{source.position + at, Vector3(0, 0, 1), source.uv,  source.uv,
                                    0xFFE6CCFFu,          0x7F00001Au,      0x00007FFFu};
            }
            uint16_t* index = &indices[30 * i];
            const auto base = static_cast<uint16_t>(12 * i);
            for (int t = 0; t < 10; ++t)
            {
                const SplitMeshTriangle& triangle =
                    t < 2 ? mesh.innerTriangles[static_cast<size_t>(t)]
                          : mesh.edgeTriangles[static_cast<size_t>(t - 2)];
                for (int k = 0; k < 3; ++k)
                {
                    index[3 * t + k] = static_cast<uint16_t>(base + triangle.index[k]);
                }
            }
        }
        benchmark::ClobberMemory();
    };
    fjtest::MeasureAgainstFloor(state, kImages, "image", draw, floor);
}
BENCHMARK(BM_PuppetImageParts);

} // namespace
