#pragma once
// The shape shared by resources whose content is built by a subsystem above
// the resources (puppets and sprites by the animation subsystem): the
// resource reads the file's bytes and hands them to a content object made by
// the factory that subsystem registers at start-up.
//
// `Content` is an interface with:
//   bool Read(BinaryReader&, EngineModules*)  false refuses the file and
//                                             keeps nothing of it
//   void Unload()                             frees what a reload reads again
//   bool IsReady()                            what the content names has
//                                             finished loading
// The content object is made on the first read and kept for the resource's
// whole life; UnloadData only asks it to unload. A file is refused (Failed;
// the manager logs it with the file's name, the content logs why) when it is
// missing, no factory is registered, or the content refuses it.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "resources/ResourceObject.h"

template <class Content, ResourceType kType> class ContentResource : public ResourceObject
{
public:
    using ContentFactory = std::unique_ptr<Content> (*)();

    // The factory every resource of the type builds its content with; set
    // once at start-up, before the type loads. Null unregisters.
    static void SetContentFactory(ContentFactory factory) { s_contentFactory = factory; }
    static ContentFactory GetContentFactory() { return s_contentFactory; }

    ContentResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel)
        : ResourceObject(engineModules, filenameId, stackLevel)
    {
    }

    ResourceType GetType() const override { return kType; }
    bool AreDependenciesReady() override { return m_content != nullptr && m_content->IsReady(); }
    void UnloadData() override
    {
        if (m_content != nullptr)
        {
            m_content->Unload();
        }
    }
    ReadFileResult ReadFile() override
    {
        ConsoleFileSystem* fileSystem = GetFileSystem();
        FileData file;
        if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
        {
            return ReadFileResult::ReadFailed;
        }
        const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);
        return Load(file.data, file.size);
    }

    // Reads the file from memory: what ReadFile does once it has the bytes.
    ReadFileResult Load(const uint8_t* data, int32_t size)
    {
        if (m_content == nullptr)
        {
            if (s_contentFactory == nullptr)
            {
                Log(kLogAlways, kLogResources,
                    "Resource of type %d refused: no reader is registered",
                    static_cast<int>(kType));
                return ReadFileResult::ReadFailed;
            }
            m_content = s_contentFactory();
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

    // The content, or null before the first read.
    Content* GetContent() const { return m_content.get(); }
    // For contents built in memory (tests and tools).
    void SetContent(std::unique_ptr<Content> content) { m_content = std::move(content); }

private:
    static inline ContentFactory s_contentFactory = nullptr;
    std::unique_ptr<Content> m_content;
};
