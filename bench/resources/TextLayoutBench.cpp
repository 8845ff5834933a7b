// Laying out a paragraph of text (escapes, wrapping in a box, alignment)
// with a font loaded through the resource manager; glyphs laid out per
// millisecond. Before timing it checks the layout: the font loaded, several
// lines, none wider than the box, and every letter of the text laid out
// (the colour escapes are not); it stops on a wrong one.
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
        int64_t letters = 0;
        int64_t characters = 0;
        for (int i = 0; i < 12; ++i)
        {
            const std::string sentence =
                "The \\kFFFFCC00fjord\\k00000000 wind drives well-known longships past "
                "the skerries, (quietly) toward the last harbour. ";
            text += sentence;
            // Each sentence holds two colour escapes of ten characters.
            characters += static_cast<int64_t>(sentence.size()) - 20;
            for (char c : sentence)
            {
                letters += c != ' ' ? 1 : 0;
            }
            letters -= 20;
        }
        const bool loaded = resource->IsReady();
        int64_t laidOut = 0;
        bool inBox = true;
        int32_t lineCount = 0;
        if (loaded)
        {
            resource->LayoutText(text.c_str(), 10.0f, 600.0f, 400.0f, 1, 1,
                                 Color(1.0f, 1.0f, 1.0f, 1.0f));
            const TextLayout& layout = FontResource::GetTextLayout();
            lineCount = layout.lineCount;
            for (int32_t l = 0; l < layout.lineCount; ++l)
            {
                laidOut += layout.lines[l].glyphCount;
                inBox = inBox && layout.lines[l].width <= 600.0f;
            }
        }
        if (!loaded || lineCount < 2 || !inBox || laidOut < letters || laidOut > characters)
        {
            state.SkipWithError("the paragraph was not laid out whole inside its box");
        }
        int64_t glyphs = 0;
        for (auto _ : state)
        {
            if (!loaded)
            {
                break;
            }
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
