#pragma once
// A sprite file as a resource (type 5): a table of named node sets (the
// sprite's animations), ready once every node of every node set is (that is,
// once every quad frame's texture is Ready).
//
// The node sets are built by the animation subsystem, which sits above the
// resources: this class reads the file's bytes and hands them to a
// SpriteContent made by the factory that subsystem registers at start-up
// (SetContentFactory).
//
// Loading: UnloadData deletes every node set (the textures and effects they
// named stay in the manager's cache); a reload reads the file again. A file
// is refused (Failed; the manager logs it with the file's name, the content
// logs why) when it is missing, no content factory is registered, or the
// content refuses the file; a refused read keeps no node set.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "resources/ResourceObject.h"

class BinaryReader;

// The parsed node sets of one file, implemented by the animation subsystem.
class SpriteContent
{
public:
    virtual ~SpriteContent() = default;
    // Reads the whole file from the reader's position, asking the modules'
    // requester (either may be null) for textures and effects. False refuses
    // the file; then nothing of it is kept.
    virtual bool Read(BinaryReader& reader, EngineModules* modules) = 0;
    // Deletes every node set.
    virtual void Unload() = 0;
    // Every node of every node set is ready.
    virtual bool IsReady() = 0;
};

using SpriteContentFactory = std::unique_ptr<SpriteContent> (*)();

class SpriteResource : public ResourceObject
{
public:
    // The factory every sprite resource builds its content with; set once at
    // start-up, before sprites load. Null unregisters.
    static void SetContentFactory(SpriteContentFactory factory);
    static SpriteContentFactory GetContentFactory();

    SpriteResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~SpriteResource() override;

    ResourceType GetType() const override { return ResourceType::Sprite; }
    bool AreDependenciesReady() override;
    void UnloadData() override;
    ReadFileResult ReadFile() override;

    // Reads a sprite file from memory: what ReadFile does once it has the
    // file's bytes.
    ReadFileResult Load(const uint8_t* data, int32_t size);

    // The node sets, or null before the first read.
    SpriteContent* GetContent() const { return m_content.get(); }
    // For contents built in memory (tests and tools).
    void SetContent(std::unique_ptr<SpriteContent> content) { m_content = std::move(content); }

private:
    std::unique_ptr<SpriteContent> m_content;
};
