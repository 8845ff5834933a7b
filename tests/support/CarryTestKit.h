#pragma once
// The carrying fixtures: the real grabbable and mountable objects (types 17
// and 20) of the enemies library, a rideable creature with the sleepy AI
// (type 218) for its SleepState and Flee, the real inventory, visuals and
// melee AI, and the carrying states.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "formats/CreatureWriters.h"
#include "formats/EnemyWriters.h"
#include "formats/InteractionWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CharacterState.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/SleepyAIExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"
#include "support/CharacterTestKit.h"
#include "support/GameTestKit.h"

namespace fjtest
{

// The carrying states, the real visuals, inventory, melee AI, grabbable and
// mountable objects and sleepy AI registered for the guard's lifetime.
// Construct it before the character kit loads.
class ScopedCarryKinds
{
public:
    ScopedCarryKinds() { RegisterCarryStateCreators(); }

private:
    ScopedCharacterStateCreators m_creators{CharacterStateId::Held, CharacterStateId::Mount,
                                            CharacterStateId::SleepState, CharacterStateId::Flee,
                                            CharacterStateId::PickedUp};
    ScopedExtensionTemplate m_visuals{ExtensionType::Visuals, GetVisualsExtensionTemplateCreator()};
    ScopedExtensionTemplate m_inventory{ExtensionType::Inventory,
                                        &CreateInventoryExtensionTemplate};
    ScopedExtensionTemplate m_grab{ExtensionType::GrabObject,
                                   GetGrabObjectExtensionTemplateCreator()};
    ScopedExtensionTemplate m_mount{ExtensionType::MountableObject,
                                    GetMountableObjectExtensionTemplateCreator()};
    ScopedExtensionTemplate m_sleepy{SleepyAIExtension::kType,
                                     GetSleepyAIExtensionTemplateCreator()};
    ScopedExtensionTemplate m_melee{ExtensionType::MeleeAI, GetMeleeAIExtensionTemplateCreator()};
};

// Adds the carrying fixtures to the kit, each of that replication mode and
// named "Entities/<Name><suffix>.entity": a player Carrier with an inventory
// (grapple strike 2.0 long, slam 3.0), a grabbable Barrel, a grabbable
// melee enemy Thug (both thrown at 3.0, strongly at 9.0) and a mountable
// Goat that sleeps when left alone for a long while and never flees of its
// own accord.
inline void AddCarryFixtures(CharacterKit& kit, uint8_t mode, const std::string& suffix = "")
{
    const formats::Bytes visuals = formats::BuildVisualsTemplate(formats::VisualsTemplateRecord{});
    auto add = [&](const char* name, const formats::EntityRecord& record)
    {
        kit.Add(std::string("Entities/") + name + suffix + ".entity",
                formats::BuildEntityFile(record));
    };

    formats::EntityRecord carrier =
        FighterRecord(EntityKind::Player, mode, FighterBody(EntityKind::Player), 100.0f);
    carrier.extensions.push_back({ExtensionType::Visuals, visuals});
    formats::InventoryRecord inventory;
    inventory.grappleHit.length = 2.0f;
    inventory.grappleSlamHit.length = 3.0f;
    carrier.extensions.push_back(
        {ExtensionType::Inventory, formats::BuildInventoryBody(inventory)});
    add("Carrier", carrier);

    formats::PhysicsBodyRecord objectBody;
    objectBody.collisionGroup = 7;
    formats::EntityRecord barrel = BodyRecord(EntityKind::Object, mode, objectBody, 0.0f, false);
    barrel.extensions.push_back({ExtensionType::Visuals, visuals});
    const formats::Bytes grab = formats::BuildGrabObjectRecord(formats::GrabObjectRecord{});
    barrel.extensions.push_back({ExtensionType::GrabObject, grab});
    add("Barrel", barrel);

    formats::EntityRecord thug =
        FighterRecord(EntityKind::Enemy, mode, FighterBody(EntityKind::Enemy), 50.0f);
    thug.extensions.push_back({ExtensionType::Visuals, visuals});
    thug.extensions.push_back({ExtensionType::GrabObject, grab});
    thug.extensions.push_back(
        {ExtensionType::MeleeAI, formats::BuildMeleeAIRecord(formats::MeleeAIRecord{})});
    add("Thug", thug);

    formats::EntityRecord goat = BodyRecord(EntityKind::Object, mode, objectBody, 0.0f, false);
    goat.extensions.push_back({ExtensionType::Visuals, visuals});
    formats::MountableObjectRecord mount;
    mount.maxRides = 0;
    goat.extensions.push_back(
        {ExtensionType::MountableObject, formats::BuildMountableObjectRecord(mount)});
    formats::SleepyAIRecord sleepy;
    sleepy.sleepDelay = 1000.0f;
    goat.extensions.push_back({SleepyAIExtension::kType, formats::BuildSleepyAIRecord(sleepy)});
    add("Goat", goat);
}

} // namespace fjtest
