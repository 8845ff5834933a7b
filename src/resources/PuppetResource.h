#pragma once
// A puppet file as a resource (type 6): the node tree, the named animations,
// the nodes in drawing order, the default skin of every skin selector and
// the puppet's bounds, shared by every instance of the puppet.
//
// The puppet itself is built by the animation subsystem, which sits above
// the resources: this class reads the file's bytes and hands them to a
// PuppetContent made by the factory that subsystem registers at start-up
// (SetContentFactory). The content's readiness (every texture, font and
// effect its nodes name has finished loading, failed ones included) is the
// resource's dependency test.
//
// Loading: UnloadData frees the content's tree, animations and draw list but
// keeps the content object with its default skins and bounds, so a reload
// finds them again. A file is refused (Failed; the manager logs it with the
// file's name, the content logs why) when it is missing, no content factory
// is registered, or the content refuses the file; a refused read keeps no
// half-read tree.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "resources/ResourceObject.h"

class BinaryReader;

// The parsed puppet of one file, implemented by the animation subsystem.
class PuppetContent
{
public:
    virtual ~PuppetContent() = default;
    // Reads the whole file from the reader's position, asking the modules'
    // requester (either may be null) for what its nodes draw and spawn.
    // False refuses the file; then nothing of it is kept.
    virtual bool Read(BinaryReader& reader, EngineModules* modules) = 0;
    // Frees what a reload reads again; keeps the default skins and bounds.
    virtual void Unload() = 0;
    // Every node's resources have finished loading (ready or failed).
    virtual bool IsReady() = 0;
};

using PuppetContentFactory = std::unique_ptr<PuppetContent> (*)();

class PuppetResource : public ResourceObject
{
public:
    // The factory every puppet resource builds its content with; set once at
    // start-up, before puppets load. Null unregisters.
    static void SetContentFactory(PuppetContentFactory factory);
    static PuppetContentFactory GetContentFactory();

    PuppetResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~PuppetResource() override;

    ResourceType GetType() const override { return ResourceType::Puppet; }
    bool AreDependenciesReady() override;
    void UnloadData() override;
    ReadFileResult ReadFile() override;

    // Reads a puppet file from memory: what ReadFile does once it has the
    // file's bytes.
    ReadFileResult Load(const uint8_t* data, int32_t size);

    // The puppet, or null before the first read.
    PuppetContent* GetContent() const { return m_content.get(); }
    // For contents built in memory (tests and tools).
    void SetContent(std::unique_ptr<PuppetContent> content) { m_content = std::move(content); }

private:
    std::unique_ptr<PuppetContent> m_content;
};
