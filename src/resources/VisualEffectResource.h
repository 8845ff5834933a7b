#pragma once
// A visual-effect file as a resource (type 2): a header (the signature
// string and a version of at most kMaxVersion, big-endian), then the
// effect's two template trees, a source tree and a target tree.
//
// The trees are built by the visual-effect subsystem, which sits above the
// resources: this class reads and checks the header and hands the rest of
// the file to a VisualEffectContent made by the factory that subsystem
// registers at start-up (SetContentFactory). The content's readiness (every
// texture its templates name has finished loading, failed ones included)
// is the resource's dependency test, and its looping flag marks effects that
// must not be spawned as one-offs.
//
// Loading: read once. UnloadData keeps the trees, since running effects
// point into them; a reload after a release reads and checks the header
// again and keeps the trees it has. A file is refused (Failed, one log line
// naming it) when it is missing, its signature differs in any byte or in
// length, its version is above kMaxVersion, no content factory is
// registered, or the content refuses the trees; a refused read keeps no
// half-read tree.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "resources/ResourceObject.h"

class BinaryReader;

// The parsed trees of one effect, implemented by the visual-effect
// subsystem.
class VisualEffectContent
{
public:
    virtual ~VisualEffectContent() = default;
    // Reads both trees from the reader's position with the file's version,
    // looking textures up through `requester` (may be null). False refuses
    // the file, with the reason in `error`.
    virtual bool Read(BinaryReader& reader, int32_t version, ResourceRequester* requester,
                      std::string& error) = 0;
    // Every texture the templates name has finished loading (or failed).
    virtual bool IsReady() const = 0;
    // A looping render template sits somewhere in either tree.
    virtual bool IsLooping() const = 0;
};

using VisualEffectContentFactory = std::unique_ptr<VisualEffectContent> (*)();

class VisualEffectResource : public ResourceObject
{
public:
    static constexpr const char* kSignature = "Torvemarkenhallsverkstad Visual Effect";
    static constexpr int32_t kMaxVersion = 1028;

    // The factory every visual-effect resource builds its content with; set
    // once at start-up, before effects load. Null unregisters.
    static void SetContentFactory(VisualEffectContentFactory factory);
    static VisualEffectContentFactory GetContentFactory();

    VisualEffectResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~VisualEffectResource() override;

    ResourceType GetType() const override { return ResourceType::VisualEffect; }
    // True when there are no trees yet or they are ready.
    bool AreDependenciesReady() override;
    // Keeps the trees: running effects point into them.
    void UnloadData() override {}
    ReadFileResult ReadFile() override;

    // Reads an effect file from memory: the header, then the trees (unless
    // already read). What ReadFile does once it has the file's bytes.
    ReadFileResult Load(const uint8_t* data, int32_t size);

    // The trees, or null before a successful read.
    VisualEffectContent* GetContent() const { return m_content.get(); }
    // Non-zero when either tree holds a looping render object.
    uint8_t IsLooping() const { return m_looping; }
    int32_t GetVersion() const { return m_version; }

private:
    ReadFileResult Refuse(const std::string& reason);

    std::unique_ptr<VisualEffectContent> m_content;
    uint8_t m_looping = 0;
    int32_t m_version = 0;
};
