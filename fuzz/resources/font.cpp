// Font files: each input becomes the one entry of an archive and is loaded
// through the resource manager; the same bytes, as displayed text, are then
// laid out with what the font read.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "resources/FontResource.h"
#include "resources/GameResourceManager.h"
#include "support/TempDir.h"

namespace fjfuzz_resources_font
{

FJ_FUZZ_TARGET(resources_font)
{
    static fjtest::TempDir dir;

    formats::ArchiveWriter writer;
    writer.AddStored("fuzz.fnt", std::vector<uint8_t>(data, data + size));
    const std::string path = dir.File("data.torve");
    writer.WriteTo(path);
    if (!InitFileSystemAt(path.c_str()))
    {
        return 0;
    }
    {
        EngineModules modules;
        GameResourceManager manager(modules);
        uint32_t id = 0;
        GetFilenameId(id, "DATA:fuzz.fnt");
        auto* font = static_cast<FontResource*>(manager.GetResource(ResourceType::Font, id));
        RenderThreadEventList events;
        for (int i = 0; i < 20 && !font->HasFinishedLoading() &&
                        !font->IsInLoadState(ResourceLoadState::WaitingForDependencies);
             ++i)
        {
            manager.LoadPending(1.0f, events);
        }
        const std::string text(reinterpret_cast<const char*>(data), size);
        font->LayoutText(text.c_str(), 17.0f, 120.0f, 80.0f, 1, 1, Color(1.0f, 1.0f, 1.0f, 0.5f));
    }
    ShutdownFileSystem();
    return 0;
}

} // namespace fjfuzz_resources_font
