// Texture files: each input becomes the one entry of an archive, loaded
// through the resource manager on the recording device.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/GameResourceManager.h"
#include "resources/TextureResource.h"
#include "support/TempDir.h"

namespace fjfuzz_resources_texture
{

namespace
{

// Stands in for a real window system: it reports the same 64 by 64 size as the recording window
// and ignores fullscreen changes.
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

} // namespace

FJ_FUZZ_TARGET(resources_texture)
{
    static fjtest::TempDir dir;
    // The device side is built on the first input and reused by later ones. The render interface
    // comes last because it takes the other three, and statics are destroyed in reverse order, so
    // it also goes first.
    static gpu::RecordingBackend backend;
    static gpu::RecordingWindow window(64, 64);
    static NullPlatform platform;
    static RenderInterface renderInterface(&platform, &window, backend);
    backend.SetCallLogEnabled(false);

    formats::ArchiveWriter writer;
    writer.AddStored("fuzz.tex", std::vector<uint8_t>(data, data + size));
    const std::string path = dir.File("data.torve");
    writer.WriteTo(path);
    if (!InitFileSystemAt(path.c_str()))
    {
        return 0;
    }
    {
        // This inner scope destroys the manager before the file system it loads from is shut down.
        EngineModules modules;
        modules.renderInterface = &renderInterface;
        GameResourceManager manager(modules);
        uint32_t id = 0;
        GetFilenameId(id, "DATA:fuzz.tex");
        ResourceObject* texture = manager.GetResource(ResourceType::Texture, id);
        RenderThreadEventList events;
        // Loading advances only through LoadPending; the limit of 200 calls ends the run for a
        // texture that never reports it has finished.
        for (int i = 0; i < 200 && !texture->HasFinishedLoading(); ++i)
        {
            manager.LoadPending(1.0f, events);
        }
    }
    ShutdownFileSystem();
    return 0;
}

} // namespace fjfuzz_resources_texture
