#pragma once
// Fixtures for the level tests, benchmarks and fuzz targets: the simulation
// kit's archive and stand-ins, plus the level's template kinds (chunk,
// destination, background), the level factory that builds real destinations,
// the wake and start-point kinds of the characters, the real moving chunk
// activator (type 105) beside a stand-in context target (type 103) that says
// whether a player stands at it, and the real treasure info (type 107).
//
// Fixture files added by LevelKit::Load besides the simulation kit's:
// "Entities/Start.entity" (a start point), "Entities/Lever.entity" (an
// activator, replicated by every peer), "Entities/Treasure.entity",
// "Entities/Rock.entity" (a local entity every peer places) and the wake
// pair "Entities/Burrower.entity" (a grunt that may enter through)
// "Entities/BurrowerWake.entity" (wake type 2).
//
// Registration is process-wide and scoped to the kit. Header-only; links the
// level and enemy libraries through the target that includes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "formats/ByteBuilder.h"
#include "formats/EntityFileWriter.h"
#include "formats/InteractionWriters.h"
#include "formats/LevelWriters.h"
#include "formats/ObjectWriters.h"
#include "formats/SceneElementWriter.h"
#include "formats/SimulationWriters.h"
#include "game/characters/WakeExtension.h"
#include "game/enemies/LevelSupportObjects.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelHooks.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/simulation/GameplayHooks.h"
#include "support/GameTestKit.h"
#include "support/SimulationTestKit.h"

namespace fjtest
{

// The context target stand-in beside it: set `present` for a player at it.
class KitTarget : public EntityExtension, public ContextTargetHooks
{
public:
    using EntityExtension::EntityExtension;
    bool CanActivate(uint16_t) const override { return true; }
    bool IsLocked() const override { return false; }
    bool Unlock(uint16_t) override { return false; }
    void QueueActivation(uint16_t) override {}
    bool IsPlayerPresent() const override { return present; }
    bool present = false;
};

// The extension template of a stand-in: it reads one int32.
template <class Extension, int32_t Type> class LevelStandInTemplate : public EntityExtensionTemplate
{
public:
    LevelStandInTemplate() : EntityExtensionTemplate(Type) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<Extension>(Type, &entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
};

template <class Extension, int32_t Type> std::unique_ptr<EntityExtensionTemplate> CreateStandIn()
{
    return std::make_unique<LevelStandInTemplate<Extension, Type>>();
}

inline std::unique_ptr<GameTemplate> CreateKitChunkKind()
{
    return CreateChunkTemplate();
}

inline std::unique_ptr<GameTemplate> CreateKitDestinationKind()
{
    return CreateDestinationTemplate();
}

inline std::unique_ptr<GameTemplate> CreateKitBackgroundKind()
{
    return std::make_unique<BackgroundTemplate>();
}

inline std::vector<uint8_t> StandInBody()
{
    return formats::ByteBuilder().I32(0).Get();
}

// A chunk of `width` columns whose lanes 0-3 are floor ("Floor.lane").
inline formats::ChunkFileRecord FloorChunk(int32_t width, int32_t firstLane = 0,
                                           int32_t lastLane = 3)
{
    formats::ChunkFileRecord record;
    record.width = width;
    record.lanes = {"DATA:Lanes\\Floor.lane"};
    record.FillLanes(firstLane, lastLane, 0);
    return record;
}

// A scene tree whose root folder holds one entity element per path, placed
// at the given chunk-local points.
inline std::vector<uint8_t> EntityScene(const std::vector<std::pair<std::string, Vector3>>& placed)
{
    std::vector<formats::SceneElementRecord> children;
    for (const auto& [path, at] : placed)
    {
        formats::SceneEntityBody body;
        body.candidates = {{path, 1.0f}};
        children.push_back(formats::SceneRecord(formats::SceneKind::Entity,
                                                formats::BuildSceneEntityBody(body), at));
    }
    return formats::BuildSceneTree(formats::SceneRecord(
        formats::SceneKind::Folder, formats::BuildSceneFolderBody({}), {}, children));
}

class LevelKit
{
public:
    static constexpr const char* kStart = "DATA:Entities\\Start.entity";
    static constexpr const char* kLever = "DATA:Entities\\Lever.entity";
    static constexpr const char* kTreasure = "DATA:Entities\\Treasure.entity";
    static constexpr const char* kRock = "DATA:Entities\\Rock.entity";
    static constexpr const char* kBurrower = "DATA:Entities\\Burrower.entity";
    static constexpr const char* kBurrowerWake = "DATA:Entities\\BurrowerWake.entity";

    LevelKit()
        : m_chunk(TemplateType::Chunk, &CreateKitChunkKind),
          m_destination(TemplateType::Destination, &CreateKitDestinationKind),
          m_background(TemplateType::Background, &CreateKitBackgroundKind),
          m_start(ExtensionType::Startpoint, &CreateStartpointExtensionTemplate),
          m_wake(ExtensionType::Wake, &CreateWakeExtensionTemplate),
          m_wakeType(ExtensionType::WakeType, &CreateWakeTypeExtensionTemplate),
          m_activator(kMovingChunkActivatorType, GetMovingChunkActivatorExtensionTemplateCreator()),
          m_target(ExtensionType::ContextTarget, &CreateStandIn<KitTarget, 103>),
          m_treasure(ExtensionType::TreasureInfo, GetTreasureInfoExtensionTemplateCreator())
    {
        // The simulation kit installed its fixture destination; this kit
        // builds real ones.
        SetSimulationLevelFactory(&GetLevelFactory());
    }
    LevelKit(const LevelKit&) = delete;
    LevelKit& operator=(const LevelKit&) = delete;

    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { sim.Add(name, bytes); }
    void AddChunk(const std::string& name, const formats::ChunkFileRecord& record)
    {
        Add(name, formats::BuildChunkFile(record));
    }

    // The level fixtures, then the simulation kit's fixtures, archive and
    // loader.
    void Load()
    {
        formats::PhysicsBodyRecord body;
        body.collisionGroup = 5;
        formats::EntityRecord start;
        start.replicationMode = 0;
        start.extensions = {{ExtensionType::Startpoint, formats::ByteBuilder().U8(0).Get()}};
        Add("Entities/Start.entity", formats::BuildEntityFile(start));
        formats::EntityRecord lever;
        lever.replicationMode = 1;
        lever.extensions = {{kMovingChunkActivatorType, formats::BuildVersionOnlyRecord()},
                            {ExtensionType::ContextTarget, StandInBody()}};
        Add("Entities/Lever.entity", formats::BuildEntityFile(lever));
        formats::EntityRecord treasure;
        treasure.extensions = {{ExtensionType::TreasureInfo,
                                formats::BuildTreasureInfoRecord(formats::TreasureInfoRecord{})}};
        Add("Entities/Treasure.entity", formats::BuildEntityFile(treasure));
        formats::EntityRecord rock;
        rock.replicationMode = 0;
        Add("Entities/Rock.entity", formats::BuildEntityFile(rock));
        formats::WakeRecord wake;
        wake.duration = 0.1f;
        wake.wakeType = 2;
        formats::EntityRecord burrowerWake =
            BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 50.0f, false);
        burrowerWake.extensions.push_back({ExtensionType::Wake, formats::BuildWakeBody(wake)});
        Add("Entities/BurrowerWake.entity", formats::BuildEntityFile(burrowerWake));
        formats::EntityRecord burrower =
            BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 50.0f, false);
        burrower.extensions.push_back(
            {ExtensionType::WakeType, formats::BuildWakeTypeBody({kBurrowerWake})});
        Add("Entities/Burrower.entity", formats::BuildEntityFile(burrower));
        sim.Load();
    }

    const ChunkTemplate* Chunk(const char* path) const
    {
        return dynamic_cast<const ChunkTemplate*>(
            sim.loader->GetTemplate(TemplateType::Chunk, FileIdOfPath(path)));
    }
    const DestinationTemplate* Destination(const char* path) const
    {
        return dynamic_cast<const DestinationTemplate*>(
            sim.loader->GetTemplate(TemplateType::Destination, FileIdOfPath(path)));
    }
    const EntityTemplate* Entity(const char* path) const { return sim.Template(path); }
    GameTemplateLoader& Loader() const { return *sim.loader; }

    SimulationKit sim;

private:
    ScopedTemplateKind m_chunk;
    ScopedTemplateKind m_destination;
    ScopedTemplateKind m_background;
    ScopedExtensionTemplate m_start;
    ScopedExtensionTemplate m_wake;
    ScopedExtensionTemplate m_wakeType;
    ScopedExtensionTemplate m_activator;
    ScopedExtensionTemplate m_target;
    ScopedExtensionTemplate m_treasure;
};

// A simulation over a level kit that plays `description`, on a session as
// `client` (KitSimulation::kNoSession for none).
class LevelSimulation : public KitSimulation
{
public:
    LevelSimulation(LevelKit& kit, const VoyageDescription& voyage,
                    int32_t client = KitSimulation::kNoSession)
    {
        description = &voyage;
        Open(kit.sim, client);
    }
    ::Destination& Level() const
    {
        return dynamic_cast<::Destination&>(simulation->GetDestination());
    }
};

// A description of the given sections (chunk templates by path).
inline VoyageDescription SectionsVoyage(const LevelKit& kit, const std::vector<const char*>& paths,
                                        uint32_t seed = 11, bool longboat = false)
{
    VoyageDescription voyage;
    voyage.SetSeed(seed);
    voyage.SetSimulationId(7);
    voyage.SetStartsOnLongboat(longboat);
    for (const char* path : paths)
    {
        voyage.AddSection(kit.Chunk(path));
    }
    return voyage;
}

} // namespace fjtest
