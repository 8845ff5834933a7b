// Loading 4 MiB textures from an archive through the resource manager on the
// recording device, next to reading the same archive entry alone; MB/s of
// file bytes.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkRun.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/TextureWriter.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/GameResourceManager.h"
#include "resources/TextureResource.h"
#include "support/TempDir.h"

namespace
{

// Measures how fast a texture goes from an archive to a ready resource, with a plain read of the
// same bytes for comparison. GetArchive builds the archive and opens the file system on first use,
// and all three benchmarks share it. LoadTexture sets up its own device and manager, then
// requests, loads and unloads one texture per iteration. NullPlatform gives the device a fixed
// window size to work with.
class NullPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 64;
        height = 64;
    }
    void SetFullscreenMode(int32_t) override {}
};

struct Archive
{
    // A member, so that the directory lives as long as the archive written into it.
    fjtest::TempDir dir;
    int64_t rgbaSize = 0;
    int64_t bc3Size = 0;

    Archive()
    {
        formats::TextureWriter writer;
        formats::ArchiveWriter archive;
        // Both payloads come to 4 MiB: 1024 x 1024 pixels at 4 bytes here, and 2048 x 2048 at 1
        // byte for DXT5, which packs 4 x 4 pixels into 16 bytes. The recorded sizes are those of
        // the whole built files.
        const auto rgba = writer.Build(1, formats::TextureWriter::RawRgba(1024, 1024, 1));
        const auto bc3 = writer.Build(5, formats::TextureWriter::Dds("DXT5", 2048, 2048, 1, 1));
        rgbaSize = static_cast<int64_t>(rgba.size());
        bc3Size = static_cast<int64_t>(bc3.size());
        archive.AddStored("rgba.tex", rgba);
        archive.AddStored("bc3.tex", bc3);
        const std::string path = dir.File("data.torve");
        archive.WriteTo(path);
        InitFileSystemAt(path.c_str());
    }
};

Archive& GetArchive()
{
    // Built once, on the first call, so the file system is opened a single time however many
    // benchmarks run.
    static Archive archive;
    return archive;
}

void LoadTexture(benchmark::State& state, const char* path, int64_t bytes)
{
    gpu::RecordingBackend backend;
    backend.SetCallLogEnabled(false);
    gpu::RecordingWindow window(64, 64);
    NullPlatform platform;
    RenderInterface renderInterface(&platform, &window, backend);
    EngineModules modules;
    modules.renderInterface = &renderInterface;
    GameResourceManager manager(modules);
    RenderThreadEventList events;
    const uint32_t id = FilenameIdOf(path);
    for (auto _ : state)
    {
        ResourceObject* texture = manager.GetResource(ResourceType::Texture, id);
        // Finished also covers a failed load, which is why IsReady is asked separately afterwards.
        while (!texture->HasFinishedLoading())
        {
            manager.LoadPending(1.0f, events);
        }
        if (!texture->IsReady())
        {
            state.SkipWithError("texture failed to load");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Without this the next GetResource could find the texture already loaded, and the
        // iteration would measure a lookup.
        manager.UnloadResource(id);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LoadRgbaTexture4MiB(benchmark::State& state)
{
    // The size argument calls GetArchive before LoadTexture starts, so the file system is open by
    // the time the manager asks for the file.
    LoadTexture(state, "DATA:rgba.tex", GetArchive().rgbaSize);
}
BENCHMARK(BM_LoadRgbaTexture4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBc3Texture4MiB(benchmark::State& state)
{
    LoadTexture(state, "DATA:bc3.tex", GetArchive().bc3Size);
}
BENCHMARK(BM_LoadBc3Texture4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the entry used by the RGBA benchmark, so the gap between the two is the cost of everything
// beyond the read.
void BM_ArchiveReadAlone4MiB(benchmark::State& state)
{
    const int64_t bytes = GetArchive().rgbaSize;
    const uint32_t id = FilenameIdOf("DATA:rgba.tex");
    for (auto _ : state)
    {
        FileData data;
        GetFileSystem()->ReadFile(id, data);
        benchmark::DoNotOptimize(data.data);
        // The caller owns the buffer ReadFile hands back; freeing it each time keeps 4 MiB from
        // being left behind per iteration.
        delete[] data.data;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ArchiveReadAlone4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return fjbench::RunBenchmarks(argc, argv);
}
