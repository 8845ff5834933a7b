#pragma once
// The creatures and carried objects for their tests: the enemy kit with the
// real grabbable and mountable objects, spear item, loot goblin,
// teleporting, goat, turret, bat and sleepy AIs, the real inventory, and the
// carrying and creature states registered, plus record builders for fixture
// entities that carry them.
//
// Registration is process-wide; a CreatureKit registers on construction and
// takes it back on destruction. Header-only; links fj_game_enemies through
// the test that includes it.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/CreatureWriters.h"
#include "formats/EntityFileWriter.h"
#include "formats/InteractionWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/InventoryExtension.h"
#include "game/enemies/BatAIExtension.h"
#include "game/enemies/GoatAIExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/enemies/LootGoblinAIExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/SleepyAIExtension.h"
#include "game/enemies/TeleportAIExtension.h"
#include "game/enemies/TurretAIExtension.h"
#include "support/EnemyTestKit.h"

namespace fjtest
{

// An object's body: half width 0.4, height 1.5, collision group 7, free of
// the camera edges unless asked.
inline formats::PhysicsBodyRecord ObjectBody(int32_t group = 7, bool keepInView = false)
{
    formats::PhysicsBodyRecord body;
    body.halfWidth = 0.4f;
    body.bodyHeight = 1.5f;
    body.collisionGroup = group;
    body.bounce = 0.0f;
    body.keepInsideCameraView = keepInView;
    body.keepInsideCameraLimits = false;
    return body;
}

// An entity of that kind and mode with visuals (no puppet), the body, a
// health stand-in when `health` is above 0 and the given extensions.
inline formats::EntityRecord CreatureRecord(int32_t kind, uint8_t mode,
                                            const formats::PhysicsBodyRecord& body, float health,
                                            std::vector<formats::ExtensionRecord> extensions)
{
    formats::EntityRecord record = BodyRecord(kind, mode, body, health, false);
    record.extensions.insert(
        record.extensions.begin(),
        {ExtensionType::Visuals, formats::BuildVisualsTemplate(FighterVisuals())});
    for (formats::ExtensionRecord& extension : extensions)
    {
        record.extensions.push_back(std::move(extension));
    }
    return record;
}

// A player fighter that can carry (the real inventory, grapple strikes of
// length 2 and 3).
inline formats::EntityRecord CarrierRecord(uint8_t mode = ReplicationMode::HostOwned)
{
    formats::EntityRecord carrier =
        FighterRecord(EntityKind::Player, mode, FighterBody(EntityKind::Player), 100.0f);
    formats::InventoryRecord inventory;
    inventory.grappleHit.length = 2.0f;
    inventory.grappleSlamHit.length = 3.0f;
    carrier.extensions.push_back(
        {ExtensionType::Inventory, formats::BuildInventoryBody(inventory)});
    return carrier;
}

class CreatureKit
{
public:
    static constexpr const char* kCarrier = "DATA:Entities\\Carrier.entity";
    static constexpr const char* kCoin = "DATA:Entities\\Items\\COIN_SMALL.ENTITY";

    CreatureKit()
    {
        RegisterCarryStateCreators();
        RegisterCreatureStateCreators();
    }

    // Adds "Entities/<name>.entity" and returns its "DATA:" path.
    std::string AddEntity(const std::string& name, const formats::EntityRecord& record)
    {
        return enemies.AddEntity(name, record);
    }
    // The carrier player and a small coin of that replication mode.
    void AddStandardFixtures(uint8_t coinMode = ReplicationMode::HostOwned)
    {
        AddEntity("Carrier", CarrierRecord());
        formats::EntityRecord coin =
            CreatureRecord(EntityKind::Object, coinMode, ObjectBody(9), 0.0f, {});
        enemies.characters.Add("Entities/Items/COIN_SMALL.ENTITY", formats::BuildEntityFile(coin));
    }
    void Load() { enemies.Load(); }
    SimulationKit& Simulations() { return enemies.characters.kit; }

private:
    ScopedCharacterStateCreators m_creators{
        CharacterStateId::Held,   CharacterStateId::Mount,    CharacterStateId::SleepState,
        CharacterStateId::Flee,   CharacterStateId::PickedUp, CharacterStateId::Teleport,
        CharacterStateId::BatFly, CharacterStateId::BatAttack};
    ScopedExtensionTemplate m_inventory{ExtensionType::Inventory,
                                        &CreateInventoryExtensionTemplate};
    ScopedExtensionTemplate m_grab{GrabObjectExtension::kType,
                                   GetGrabObjectExtensionTemplateCreator()};
    ScopedExtensionTemplate m_mount{MountableObjectExtension::kType,
                                    GetMountableObjectExtensionTemplateCreator()};
    ScopedExtensionTemplate m_spear{ItemSpearExtension::kType,
                                    GetItemSpearExtensionTemplateCreator()};
    ScopedExtensionTemplate m_goblin{LootGoblinAIExtension::kType,
                                     GetLootGoblinAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_teleport{TeleportAIExtension::kType,
                                       GetTeleportAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_goat{GoatAIExtension::kType, GetGoatAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_turret{TurretAIExtension::kType,
                                     GetTurretAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_bat{BatAIExtension::kType, GetBatAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_sleepy{SleepyAIExtension::kType,
                                     GetSleepyAIExtensionTemplateCreator()};

public:
    EnemyKit enemies;
};

template <class Extension> Extension* ExtensionOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<Extension*>(entity->GetExtension(Extension::kType))
                             : nullptr;
}

} // namespace fjtest
