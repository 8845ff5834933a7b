#pragma once
// Stand-ins for the grabbable and mountable objects of the interactive
// objects, as far as the carrying and riding states use them: a grab object
// (type 17) that enters Held when it gets a holder and records how it was
// let go, and a mount (type 20) that takes a rider, lets it go on a request
// and counts releases. Both templates read one int32 (unused) and register
// the states the real objects register (Held; SleepState and Flee), plus a
// stand-in KnockDown (13) for grabbed fighters.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "formats/EnemyWriters.h"
#include "formats/InteractionWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CharacterState.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"
#include "support/CharacterTestKit.h"
#include "support/GameTestKit.h"

namespace fjtest
{

class KitGrabbable : public EntityExtension, public GrabObjectHooks
{
public:
    static constexpr float kDropSpeed = 3.0f;
    static constexpr float kThrowSpeed = 9.0f;

    KitGrabbable(Entity* entity, const EntityExtensionTemplate* t)
        : EntityExtension(ExtensionType::GrabObject, entity, t)
    {
    }
    uint16_t GetHolderId() const override { return holderId; }
    bool TryGrab(Entity& holder) override
    {
        if (holderId != 0)
        {
            return false;
        }
        holderId = holder.GetId();
        thrown = false;
        GetEntity()->RequestState(CharacterStateId::Held, EntityState::kDefaultParam);
        return true;
    }
    void SetThrown(bool value) override { thrown = value; }
    void Throw() override
    {
        holderId = 0;
        throws.push_back(thrown);
        if (auto* body =
                dynamic_cast<PhysicsExtension*>(GetEntity()->GetExtension(ExtensionType::Physics)))
        {
            body->SetVelocityX(thrown ? kThrowSpeed : kDropSpeed);
        }
    }

    uint16_t holderId = 0;
    bool thrown = false;
    // The thrown flag of every release, in order.
    std::vector<bool> throws;
};

class KitMount : public EntityExtension, public MountableObjectHooks
{
public:
    KitMount(Entity* entity, const EntityExtensionTemplate* t)
        : EntityExtension(ExtensionType::MountableObject, entity, t)
    {
    }
    uint16_t GetRider() const override { return GetEntity()->IsDead() ? 0 : riderId; }
    bool CanBeMounted() const override { return riderId == 0 && !GetEntity()->IsDead(); }
    bool TryMount(uint16_t rider) override
    {
        if (riderId != 0 || GetEntity()->IsDead())
        {
            return false;
        }
        riderId = rider;
        release = false;
        return true;
    }
    void RequestDismount() override { release = true; }
    void DetachRider() override
    {
        ++releases;
        release = true;
    }
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        if (release)
        {
            riderId = 0;
            release = false;
        }
    }

    uint16_t riderId = 0;
    bool release = false;
    int32_t releases = 0;
};

template <int32_t Type, class Extension> class KitObjectTemplate : public EntityExtensionTemplate
{
public:
    KitObjectTemplate() : EntityExtensionTemplate(Type) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<Extension>(&entity, this));
    }
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override
    {
        const int32_t state = Type == ExtensionType::GrabObject ? CharacterStateId::Held
                                                                : CharacterStateId::SleepState;
        machine.AddState(CreateCharacterState(state, entity));
        if (Type == ExtensionType::MountableObject)
        {
            // A rideable creature can also flee, as the sleepy creatures do.
            machine.AddState(CreateCharacterState(CharacterStateId::Flee, entity));
        }
        if (!entity.HasState(CharacterStateId::KnockDown))
        {
            machine.AddState(std::make_unique<TestState>(&entity, CharacterStateId::KnockDown));
        }
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitObjectTemplate>();
    }
};

using KitGrabbableTemplate = KitObjectTemplate<ExtensionType::GrabObject, KitGrabbable>;
using KitMountTemplate = KitObjectTemplate<ExtensionType::MountableObject, KitMount>;

// The carrying states, the real visuals, inventory and melee AI, and the
// stand-ins above registered for the guard's lifetime. Construct
// it before the character kit loads.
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
    ScopedExtensionTemplate m_grab{ExtensionType::GrabObject, &KitGrabbableTemplate::Create};
    ScopedExtensionTemplate m_mount{ExtensionType::MountableObject, &KitMountTemplate::Create};
    ScopedExtensionTemplate m_melee{ExtensionType::MeleeAI, GetMeleeAIExtensionTemplateCreator()};
};

// Adds the carrying fixtures to the kit, each of that replication mode and
// named "Entities/<Name><suffix>.entity": a player Carrier with an inventory
// (grapple strike 2.0 long, slam 3.0), a grabbable Barrel, a grabbable
// melee enemy Thug and a mountable Goat.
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
    barrel.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
    add("Barrel", barrel);

    formats::EntityRecord thug =
        FighterRecord(EntityKind::Enemy, mode, FighterBody(EntityKind::Enemy), 50.0f);
    thug.extensions.push_back({ExtensionType::Visuals, visuals});
    thug.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
    thug.extensions.push_back(
        {ExtensionType::MeleeAI, formats::BuildMeleeAIRecord(formats::MeleeAIRecord{})});
    add("Thug", thug);

    formats::EntityRecord goat = BodyRecord(EntityKind::Object, mode, objectBody, 0.0f, false);
    goat.extensions.push_back({ExtensionType::Visuals, visuals});
    goat.extensions.push_back({ExtensionType::MountableObject, StandInBody(0)});
    add("Goat", goat);
}

} // namespace fjtest
