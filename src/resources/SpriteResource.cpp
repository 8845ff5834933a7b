/*
 * Loads a sprite file by handing its bytes to a content object made by a registered factory.
 * ReadFile fetches the bytes and Load parses them, creating the content on first use. The factory
 * is shared by all sprites and must be set before the first Load.
 */
#include "resources/SpriteResource.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"

namespace
{

SpriteContentFactory g_contentFactory = nullptr;

} // namespace

void SpriteResource::SetContentFactory(SpriteContentFactory factory)
{
    g_contentFactory = factory;
}

SpriteContentFactory SpriteResource::GetContentFactory()
{
    return g_contentFactory;
}

SpriteResource::SpriteResource(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

SpriteResource::~SpriteResource() = default;

bool SpriteResource::AreDependenciesReady()
{
    // False until a load has created the content; after that the content decides.
    return m_content != nullptr && m_content->IsReady();
}

void SpriteResource::UnloadData()
{
    if (m_content != nullptr)
    {
        // The content object itself is kept, so the next Load refills it without asking the
        // factory again.
        m_content->Unload();
    }
}

ReadFileResult SpriteResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return ReadFileResult::ReadFailed;
    }
    // The result is held so the buffer can be freed on success and failure alike.
    const ReadFileResult result = Load(file.data, file.size);
    if (file.owned)
    {
        delete[] file.data;
    }
    return result;
}

ReadFileResult SpriteResource::Load(const uint8_t* data, int32_t size)
{
    if (m_content == nullptr)
    {
        if (g_contentFactory == nullptr)
        {
            Log(0, kLogResources, "Sprite refused: no sprite reader is registered");
            return ReadFileResult::ReadFailed;
        }
        m_content = g_contentFactory();
        if (m_content == nullptr)
        {
            return ReadFileResult::ReadFailed;
        }
    }
    MemoryStream stream(data, size);
    BinaryReader reader(stream);
    return m_content->Read(reader, GetEngineModules()) ? ReadFileResult::ReadDone
                                                       : ReadFileResult::ReadFailed;
}
