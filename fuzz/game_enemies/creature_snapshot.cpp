// Blob 3 from a peer, over arbitrary bytes, for entities that carry the
// replicated creature and object extensions: a grabbable barrel (holder id),
// a mount (ride count and rider id) and a spear (its timer). A client reads
// the block as the host's (client 0) and as another client's (2), the host
// reads it as client 2's, and both then step over what it left: a holder or
// rider named by a peer may be any id, of any entity or none. The four
// bosses are there too (host-only, their construction puts bodies into the
// collision world), for blocks that name one and then, under the same id,
// something else.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "formats/CreatureWriters.h"
#include "formats/EnemyWriters.h"
#include "formats/EntityFileWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/simulation/EntityManager.h"
#include "support/SimulationTestKit.h"

namespace fjfuzz_game_enemies_creature_snapshot
{

namespace
{

constexpr size_t kMaxInput = 2048;

formats::EntityRecord Creature(uint8_t mode, std::vector<formats::ExtensionRecord> extensions)
{
    formats::VisualsTemplateRecord visuals;
    visuals.puppet = "";
    visuals.shadowSprite = "";
    formats::PhysicsBodyRecord body;
    body.collisionGroup = 7;
    formats::EntityRecord record = fjtest::BodyRecord(EntityKind::Object, mode, body, 5.0f, false);
    record.extensions.insert(record.extensions.begin(),
                             {ExtensionType::Visuals, formats::BuildVisualsTemplate(visuals)});
    for (formats::ExtensionRecord& extension : extensions)
    {
        record.extensions.push_back(std::move(extension));
    }
    return record;
}

struct CreatureFuzzWorld
{
    static constexpr const char* kBarrel = "DATA:Entities\\Barrel.entity";
    static constexpr const char* kRam = "DATA:Entities\\Ram.entity";
    static constexpr const char* kSpear = "DATA:Entities\\Spear.entity";

    CreatureFuzzWorld()
    {
        RegisterCarryStateCreators();
        RegisterCreatureStateCreators();
        const auto grab = formats::BuildGrabObjectRecord({});
        kit.Add("Entities/Barrel.entity",
                formats::BuildEntityFile(
                    Creature(ReplicationMode::Shared, {{GrabObjectExtension::kType, grab}})));
        kit.Add("Entities/Ram.entity",
                formats::BuildEntityFile(Creature(
                    ReplicationMode::HostOwned,
                    {{MountableObjectExtension::kType, formats::BuildMountableObjectRecord({})}})));
        formats::SpearItemRecord spear;
        spear.maxFlightTime = 100.0f;
        kit.Add("Entities/Spear.entity",
                formats::BuildEntityFile(
                    Creature(ReplicationMode::Shared,
                             {{ItemSpearExtension::kType, formats::BuildSpearItemRecord(spear)},
                              {GrabObjectExtension::kType, grab}})));
        // Named as the tests' boss kit names them, so that the same blocks
        // serve both.
        AddBoss("Crab", CrabBossExtension::kType, formats::BuildCrabBossRecord({}));
        AddBoss("Yeti", YetiBossExtension::kType, formats::BuildYetiBossRecord({}));
        AddBoss("King", LittleKingBossExtension::kType, formats::BuildLittleKingBossRecord({}));
        AddBoss("Sentinel", SentinelBossExtension::kType, formats::BuildSentinelBossRecord({}));
        kit.Load();
        for (fjtest::KitSimulation* sim : {&run, &host})
        {
            sim->aspect = 1.0f;
        }
        run.Open(kit, 1);
        host.Open(kit, 0);
        for (fjtest::KitSimulation* sim : {&run, &host})
        {
            EntityManager& entities = (*sim)->GetEntityManager();
            entities.CreateEntity(0, 5, kit.Template(kBarrel), Vector3(20.0f, 0.0f, 0.0f), 0);
            entities.CreateEntity(0, 6, kit.Template(kRam), Vector3(21.0f, 2.0f, 0.0f), 0);
            entities.CreateEntity(0, 7, kit.Template(kSpear), Vector3(22.0f, 4.0f, 2.0f), 0);
            entities.CreateEntity(2, 0x8005, kit.Template(kBarrel), Vector3(19.0f, 0.0f, 0.0f), 0);
            entities.CreateEntity(2, 0x8006, kit.Template(kSpear), Vector3(18.0f, 2.0f, 2.0f), 0);
            sim->Step();
        }
    }

    void AddBoss(const std::string& name, int32_t type, const std::vector<uint8_t>& body)
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Enemy;
        record.replicationMode = ReplicationMode::HostOwned;
        record.extensions.push_back({static_cast<uint8_t>(type), body});
        kit.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
    }

    static CreatureFuzzWorld& Get()
    {
        static CreatureFuzzWorld world;
        return world;
    }

    fjtest::ScopedExtensionTemplate visuals{ExtensionType::Visuals,
                                            GetVisualsExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate grab{GrabObjectExtension::kType,
                                         GetGrabObjectExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate mount{MountableObjectExtension::kType,
                                          GetMountableObjectExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate spear{ItemSpearExtension::kType,
                                          GetItemSpearExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate crab{CrabBossExtension::kType,
                                         GetCrabBossExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate yeti{YetiBossExtension::kType,
                                         GetYetiBossExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate king{LittleKingBossExtension::kType,
                                         GetLittleKingBossExtensionTemplateCreator()};
    fjtest::ScopedExtensionTemplate sentinel{SentinelBossExtension::kType,
                                             GetSentinelBossExtensionTemplateCreator()};
    fjtest::SimulationKit kit;
    fjtest::KitSimulation run;
    fjtest::KitSimulation host;
    uint8_t block[kMaxInput + 2] = {};
};

} // namespace

FJ_FUZZ_TARGET(game_enemies_creature_snapshot)
{
    if (size > kMaxInput)
    {
        return 0;
    }
    CreatureFuzzWorld& world = CreatureFuzzWorld::Get();
    // The simulation id first, so that the fuzzer need not find it.
    world.block[0] = 0;
    world.block[1] = static_cast<uint8_t>(world.run.voyage.id);
    for (size_t i = 0; i < size; ++i)
    {
        world.block[i + 2] = data[i];
    }
    const int32_t length = static_cast<int32_t>(size + 2);
    world.run->ReadEntityState(ObjectId(1), world.run.buffer, world.block, length, 0);
    world.run->ReadEntityState(ObjectId(1), world.run.buffer, world.block, length, 2);
    world.host->ReadEntityState(ObjectId(1), world.host.buffer, world.block, length, 2);
    for (fjtest::KitSimulation* sim : {&world.run, &world.host})
    {
        sim->Step();
        sim->buffer.Clear();
        fjtest::CheckCollisionBodies(*sim->simulation);
    }
    return 0;
}

} // namespace fjfuzz_game_enemies_creature_snapshot
