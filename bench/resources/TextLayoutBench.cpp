// Laying out a paragraph of text (escapes, wrapping in a box, alignment)
// with a font loaded through the resource manager; glyphs laid out per
// millisecond.
#include <string>

#include <benchmark/benchmark.h>

#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/FontWriter.h"
#include "resources/FontResource.h"
#include "resources/GameResourceManager.h"
#include "support/TempDir.h"

namespace
{

void BM_TextLayout(benchmark::State& state)
{
    fjtest::TempDir dir;
    formats::FontWriter font;
    for (uint32_t c = 32; c < 127; ++c)
    {
        font.Glyph(c, 8.0f + static_cast<float>(c % 5));
    }
    formats::ArchiveWriter archive;
    archive.AddStored("bench.fnt", font.Build());
    const std::string path = dir.File("data.torve");
    archive.WriteTo(path);
    InitFileSystemAt(path.c_str());
    {
        EngineModules modules;
        GameResourceManager manager(modules);
        uint32_t id = 0;
        GetFilenameId(id, "DATA:bench.fnt");
        auto* resource = static_cast<FontResource*>(manager.GetResource(ResourceType::Font, id));
        RenderThreadEventList events;
        for (int i = 0; i < 20 && !resource->IsReady(); ++i)
        {
            manager.LoadPending(1.0f, events);
        }

        std::string text;
        for (int i = 0; i < 12; ++i)
        {
            text += "The \\kFFFFCC00fjord\\k00000000 wind drives well-known longships past "
                    "the skerries, (quietly) toward the last harbour. ";
        }
        int64_t glyphs = 0;
        for (auto _ : state)
        {
            resource->LayoutText(text.c_str(), 10.0f, 600.0f, 400.0f, 1, 1,
                                 Color(1.0f, 1.0f, 1.0f, 1.0f));
            const TextLayout& layout = FontResource::GetTextLayout();
            for (int32_t l = 0; l < layout.lineCount; ++l)
            {
                glyphs += layout.lines[l].glyphCount;
            }
            benchmark::DoNotOptimize(layout.lineCount);
        }
        // Rate counters count per second.
        state.counters["glyphs_per_ms"] =
            benchmark::Counter(static_cast<double>(glyphs) / 1000.0, benchmark::Counter::kIsRate);
    }
    ShutdownFileSystem();
}
BENCHMARK(BM_TextLayout);

} // namespace
