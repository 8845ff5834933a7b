/*
 * Loads a visual-effect file by checking its header and passing the rest to a content object made
 * by a registered factory. ReadFile fetches the bytes and Load parses them, with each failure
 * going through Refuse. The factory is one global shared by all the resources, so it has to be set
 * before the first load.
 */
#include "resources/VisualEffectResource.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"

namespace
{

VisualEffectContentFactory g_contentFactory = nullptr;

} // namespace

void VisualEffectResource::SetContentFactory(VisualEffectContentFactory factory)
{
    g_contentFactory = factory;
}

VisualEffectContentFactory VisualEffectResource::GetContentFactory()
{
    return g_contentFactory;
}

VisualEffectResource::VisualEffectResource(EngineModules* engineModules, uint32_t filenameId,
                                           int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

VisualEffectResource::~VisualEffectResource() = default;

bool VisualEffectResource::AreDependenciesReady()
{
    return m_content == nullptr || m_content->IsReady();
}

// Logs the reason and returns ReadFailed, so a caller can refuse and return in one statement.
ReadFileResult VisualEffectResource::Refuse(const std::string& reason)
{
    const char* name = ConsoleFileSystem::GetFilenameById(GetFilenameId());
    Log(kLogInfo, kLogResources, "Visual effect %s refused: %s",
        name != nullptr ? name : "(unnamed)", reason.c_str());
    return ReadFileResult::ReadFailed;
}

ReadFileResult VisualEffectResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return Refuse("the file cannot be read");
    }
    const ReadFileResult result = Load(file.data, file.size);
    // The bytes go away as soon as Load returns, so the content must not keep pointers into them.
    if (file.owned)
    {
        delete[] file.data;
    }
    return result;
}

ReadFileResult VisualEffectResource::Load(const uint8_t* data, int32_t size)
{
    MemoryStream stream(data, size);
    BinaryReaderEndianSwapped reader(stream);
    const std::string signature = reader.ReadString();
    if (reader.Failed() || signature != kSignature)
    {
        return Refuse("not a visual-effect file (wrong signature)");
    }
    const int32_t version = reader.ReadInt32();
    if (reader.Failed())
    {
        return Refuse("the file ends inside its header");
    }
    // The limit itself is accepted: 1028 loads and 1029 is refused.
    if (version > kMaxVersion)
    {
        return Refuse("version " + std::to_string(version) + " is newer than " +
                      std::to_string(kMaxVersion));
    }
    m_version = version;
    // On a reload the header is checked and the version updated, but the existing trees stay, so
    // pointers into them remain valid.
    if (m_content != nullptr)
    {
        return ReadFileResult::ReadDone;
    }

    if (g_contentFactory == nullptr)
    {
        return Refuse("no visual-effect reader is registered");
    }
    std::unique_ptr<VisualEffectContent> content = g_contentFactory();
    std::string error;
    if (content == nullptr || !content->Read(reader, version, GetRequester(), error))
    {
        return Refuse(error.empty() ? "its template trees cannot be read" : error);
    }
    // Stored only after Read succeeds; on failure the local unique_ptr destroys the partly read
    // content.
    m_content = std::move(content);
    m_looping = m_content->IsLooping() ? 1 : 0;
    return ReadFileResult::ReadDone;
}
