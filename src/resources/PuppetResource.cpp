/*
 * Loads a puppet file in a single ReadFile step and hands the bytes to a content object, which
 * parses them, answers the dependency test and frees its own data. The content comes from a
 * factory held in one file-wide variable, which must be set before the first load. It is created
 * on that first load and kept through UnloadData.
 */
#include "resources/PuppetResource.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"

namespace
{

PuppetContentFactory g_contentFactory = nullptr;

} // namespace

void PuppetResource::SetContentFactory(PuppetContentFactory factory)
{
    g_contentFactory = factory;
}

PuppetContentFactory PuppetResource::GetContentFactory()
{
    return g_contentFactory;
}

PuppetResource::PuppetResource(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

PuppetResource::~PuppetResource() = default;

bool PuppetResource::AreDependenciesReady()
{
    return m_content != nullptr && m_content->IsReady();
}

void PuppetResource::UnloadData()
{
    if (m_content != nullptr)
    {
        m_content->Unload();
    }
}

ReadFileResult PuppetResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return ReadFileResult::ReadFailed;
    }
    const ReadFileResult result = Load(file.data, file.size);
    // Load has to be finished with the bytes here: when the file system gave them away they are
    // freed, whether the read succeeded or not.
    if (file.owned)
    {
        delete[] file.data;
    }
    return result;
}

ReadFileResult PuppetResource::Load(const uint8_t* data, int32_t size)
{
    // A reload finds the earlier content still present and reads into it, without needing the
    // factory again.
    if (m_content == nullptr)
    {
        if (g_contentFactory == nullptr)
        {
            Log(0, kLogResources, "Puppet refused: no puppet reader is registered");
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
