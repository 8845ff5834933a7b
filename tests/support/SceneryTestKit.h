#pragma once
// Fixtures for the scenery tests, benchmarks and fuzz targets: templates read
// straight from bytes, and an archive of scenery files (procedural templates,
// entities, backgrounds, lanes) with a loader that knows their kinds for as
// long as the kit lives. Header-only; links the procedural and level
// libraries through the target that includes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/procedural/RecordReadState.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace fjtest
{

// What reading some bytes left behind.
struct ReadOutcome
{
    int32_t consumed = 0;
    bool failed = false;
};

// A template of class T read from the bytes of its file; references resolve
// through the loader.
template <class T>
std::unique_ptr<T> LoadTemplateBytes(const std::vector<uint8_t>& bytes, ITemplateLoader& loader,
                                     ReadOutcome* outcome = nullptr)
{
    auto loaded = std::make_unique<T>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    loaded->Load(reader, loader);
    if (outcome != nullptr)
    {
        outcome->consumed = stream.GetPosition();
        outcome->failed = reader.Failed();
    }
    return loaded;
}

// A scene element tree read from its bytes (a version byte and a record).
inline std::unique_ptr<SceneElementTree> LoadSceneTree(const std::vector<uint8_t>& bytes,
                                                       ITemplateLoader& loader,
                                                       ReadOutcome* outcome = nullptr,
                                                       bool* complete = nullptr)
{
    auto tree = std::make_unique<SceneElementTree>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    RecordReadState state("scene fixture");
    const bool whole = tree->Read(reader, loader, state);
    if (complete != nullptr)
    {
        *complete = whole;
    }
    if (outcome != nullptr)
    {
        outcome->consumed = stream.GetPosition();
        outcome->failed = reader.Failed();
    }
    return tree;
}

inline std::unique_ptr<GameTemplate> CreateProceduralKind()
{
    return std::make_unique<ProceduralTemplate>();
}

inline std::unique_ptr<GameTemplate> CreateBackgroundKind()
{
    return std::make_unique<BackgroundTemplate>();
}

inline std::unique_ptr<GameTemplate> CreateSceneryLaneKind()
{
    return std::make_unique<LaneTemplate>();
}

inline std::unique_ptr<GameTemplate> CreateSceneryLightingKind()
{
    return std::make_unique<LightingSetupTemplate>();
}

// An archive of scenery files and a loader over it; the procedural,
// background, lane and lighting kinds are registered while the kit lives.
class SceneryKit
{
public:
    SceneryKit()
        : m_procedural(TemplateType::Procedural, &CreateProceduralKind),
          m_background(TemplateType::Background, &CreateBackgroundKind),
          m_lane(TemplateType::Lane, &CreateSceneryLaneKind),
          m_lighting(TemplateType::LightingSetup, &CreateSceneryLightingKind)
    {
    }
    ~SceneryKit()
    {
        loader.reset();
        archive.reset();
    }
    SceneryKit(const SceneryKit&) = delete;
    SceneryKit& operator=(const SceneryKit&) = delete;

    // A file under its archive name ("Procedurals/Rocks.procedural"), read
    // by the loader as "DATA:Procedurals\Rocks.procedural".
    void Add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        m_writer.AddStored(name, bytes);
    }
    void Load()
    {
        archive = std::make_unique<MemoryArchive>(m_writer.Build());
        archive->Init();
        loader = std::make_unique<GameTemplateLoader>(archive.get());
    }
    const ProceduralTemplate* Procedural(const char* path) const
    {
        return dynamic_cast<const ProceduralTemplate*>(
            loader->GetTemplate(TemplateType::Procedural, FilenameIdOf(path)));
    }
    const BackgroundTemplate* Background(const char* path) const
    {
        return dynamic_cast<const BackgroundTemplate*>(
            loader->GetTemplate(TemplateType::Background, FilenameIdOf(path)));
    }
    const LaneTemplate* Lane(const char* path) const
    {
        return dynamic_cast<const LaneTemplate*>(
            loader->GetTemplate(TemplateType::Lane, FilenameIdOf(path)));
    }

    std::unique_ptr<MemoryArchive> archive;
    std::unique_ptr<GameTemplateLoader> loader;

private:
    ScopedTemplateKind m_procedural;
    ScopedTemplateKind m_background;
    ScopedTemplateKind m_lane;
    ScopedTemplateKind m_lighting;
    formats::ArchiveWriter m_writer;
};

} // namespace fjtest
