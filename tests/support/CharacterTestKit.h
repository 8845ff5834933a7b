#pragma once
// Fighters for the character tests: fixture entity templates with a physics
// body and the character controller (and whatever the character units add),
// loaded into the simulation kit's archive, and a simulation that steps them
// with their controller input updated after every step as a player's panel
// does.
//
// Other character tests extend it with small functions of their own: add a
// fixture file with CharacterKit::Add before Load, register an extension
// template with a Scoped guard next to the kit. Registration is
// process-wide; a CharacterKit registers on construction and takes it back
// on destruction.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/BinaryReader.h"
#include "core/Vector.h"
#include "formats/EntityFileWriter.h"
#include "formats/SimulationWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/Ragdoll.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/simulation/GameplayHooks.h"
#include "support/GameTestKit.h"
#include "support/MachineAgreement.h"
#include "support/SimulationTestKit.h"

class Entity;
class VisualsExtension;

namespace fjtest
{

// The body of a character controller or melee target record: one version
// byte.
formats::Bytes VersionOnlyBody(uint8_t version = 1);

// A fighter's record: visuals with their defaults, the body and the
// character controller; a player (kind 2) also gets a melee target and the
// playable-character stand-in. `health` above 0 adds the health stand-in.
formats::EntityRecord FighterRecord(int32_t kind, uint8_t replicationMode,
                                    const formats::PhysicsBodyRecord& body, float health);

// Fighter visuals: every default, but no puppet and no shadow to load.
formats::VisualsTemplateRecord FighterVisuals();

// Fighter bodies: half width 0.4, body height 1.5, run speed 3, ground
// acceleration 50, friction 15, no bounce; players in collision group 1,
// enemies 5;
// free of the camera edges, so that tests place them anywhere in the
// active range (x 16 to 24 around the starting camera).
formats::PhysicsBodyRecord FighterBody(int32_t kind);

// Idle and Ghost from the character code for the guard's lifetime.
class ScopedCharacterCoreStates
{
public:
    ScopedCharacterCoreStates();
    ~ScopedCharacterCoreStates();
    ScopedCharacterCoreStates(const ScopedCharacterCoreStates&) = delete;
    ScopedCharacterCoreStates& operator=(const ScopedCharacterCoreStates&) = delete;

private:
    CoreStateFactory m_previous;
};

class CharacterKit
{
public:
    // A player fighter (host-owned) and an enemy fighter.
    static constexpr const char* kFighter = "DATA:Entities\\Fighter.entity";
    static constexpr const char* kBrute = "DATA:Entities\\Brute.entity";
    // A player fighter whose owner may change (shared).
    static constexpr const char* kSharedFighter = "DATA:Entities\\SharedFighter.entity";

    CharacterKit();

    // Adds a file ("Entities/X.entity") to the archive that Load builds.
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { kit.Add(name, bytes); }
    // The fighter fixtures, then the simulation kit's own, then the loader.
    void Load();

    const EntityTemplate* Template(const char* path) const { return kit.Template(path); }

    SimulationKit kit;

private:
    ScopedCharacterCoreStates m_coreStates;
    ScopedExtensionTemplate m_visuals;
    ScopedExtensionTemplate m_controller;
    ScopedExtensionTemplate m_meleeTarget;
};

// A simulation over a loaded character kit. Steps update the controller
// input of every fighter it spawned after the step, so edges (a new press)
// last exactly one step, as with a player's panel.
class CharacterSimulation : public KitSimulation
{
public:
    CharacterSimulation() = default;
    explicit CharacterSimulation(CharacterKit& kit, int32_t client = kNoSession)
    {
        Open(kit.kit, client);
    }

    // As the kit simulation's, forgetting the fighters of the old one.
    void Open(SimulationKit& kit, int32_t client = kNoSession);
    void Rebuild(const std::vector<KitPiece>& layout);

    // Spawns and runs one step so that the fighter is active; null when the
    // spawn failed.
    Entity* SpawnFighter(const char* path = CharacterKit::kFighter,
                         const Vector3& at = Vector3(20.0f, 0.0f, 0.0f));
    // Spawns, lets the fighter settle on the floor and steps twice more, so
    // that it stands in Idle; null when the spawn failed or it never landed.
    Entity* SpawnStanding(const char* path, const Vector3& at);
    // The same, throwing (which ends the test) when the fighter never stands.
    Entity& RequireStanding(const char* path, const Vector3& at);
    // Steps the simulation, then the inputs of the spawned fighters.
    void Step(int32_t steps = 1);
    // Steps until the fighter stands on the ground (at most `limit` steps);
    // false when it never did.
    bool Settle(Entity& fighter, int32_t limit = 120);
    // Steps until the fighter is in the state (at most `limit` steps).
    bool StepUntilState(Entity& fighter, int32_t state, int32_t limit = 120);

private:
    std::vector<uint16_t> m_fighters;
};

// Every machine reads the entity block each other machine published, as the
// session would hand it over (machine i is client i).
void ExchangeEntityBlocks(CharacterSimulation* machines, int32_t count);
// `steps` times: every machine steps once, then the blocks are exchanged;
// each block must be the one its machine writes afresh (RecordCacheCheck.h).
// While an AgreeingMachines guard of these machines lives, every step also
// checks that they agree.
void StepMachines(CharacterSimulation* machines, int32_t count, int32_t steps = 1);

// While it lives, the machines StepMachines steps must agree on the entities
// they share, bosses included (LevelFacts.h), step by step
// (MachineAgreement.h). Declared
// after the machines, it ends by stepping them on past the tolerance and
// judging what is still open.
class AgreeingMachines
{
public:
    AgreeingMachines(CharacterSimulation* machines, int32_t count);
    ~AgreeingMachines();
    AgreeingMachines(const AgreeingMachines&) = delete;
    AgreeingMachines& operator=(const AgreeingMachines&) = delete;

    // The guard of these machines, or null.
    static AgreeingMachines* Of(const CharacterSimulation* machines);
    // One step of the machines: each one's facts.
    void Observe();

    MachineAgreement agreement;

private:
    CharacterSimulation* m_machines;
    int32_t m_count;
};

// Controller input shorthands (a player's panel would do the same).
void HoldStick(Entity& fighter, float x, float y = 0.0f);
void ReleaseStick(Entity& fighter);
void HoldButton(Entity& fighter, int32_t button);
void ReleaseButton(Entity& fighter, int32_t button);

// The fighter's visuals extension, or null.
VisualsExtension* VisualsOf(const Entity& fighter);

// The id of the fighter's current state.
int32_t StateOf(const Entity& fighter);

// An event container in which every given event id plays a one-off 3D sound
// cue of its own, so that a test sees which ids fired, and where, in the
// simulation's recorded commands.
formats::Bytes CueEvents(std::initializer_list<int32_t> eventIds);
// The sound event id of that event's cue.
uint32_t CueOfEvent(int32_t eventId);
// As CueEvents, and every event also plays a visual effect of its own in
// `effectMode` (an EventPlayMode), so that a test sees the event's whole
// transform in the effect's spawn and update commands.
formats::Bytes CueAndEffectEvents(std::initializer_list<int32_t> eventIds, int32_t effectMode);
// The filename id of that event's effect.
uint32_t EffectOfEvent(int32_t eventId);

// Stand-ins for the extensions of the other character units and of the
// enemies, through the interfaces the gameplay helpers ask of them. Each
// record body is one int32, the stand-in's starting value (StandInBody).
formats::Bytes StandInBody(int32_t value);

// Inventory (type 9): the value is the carried entity id.
class KitInventory : public EntityExtension, public InventoryHooks
{
public:
    KitInventory(Entity* entity, const EntityExtensionTemplate* t, int32_t value)
        : EntityExtension(ExtensionType::Inventory, entity, t),
          carriedId(static_cast<uint16_t>(value))
    {
    }
    uint16_t GetCarriedId() const override { return carriedId; }
    bool GetThrowOnRelease() const override { return throwOnRelease; }
    void SetThrowOnRelease(bool value) override { throwOnRelease = value; }
    bool IsCarryingEnemy() const override { return carryingEnemy; }
    void ReleaseCarried() override
    {
        carriedId = 0;
        ++releases;
    }

    uint16_t carriedId = 0;
    bool throwOnRelease = false;
    bool carryingEnemy = false;
    int32_t releases = 0;
};

// Revive (type 7): the value is the revive state; `revivingIds` the players
// it revives.
class KitRevive : public EntityExtension, public ReviveHooks
{
public:
    KitRevive(Entity* entity, const EntityExtensionTemplate* t, int32_t value)
        : EntityExtension(ExtensionType::Revive, entity, t), reviveState(value)
    {
    }
    int32_t GetReviveState() const override { return reviveState; }
    bool IsRevivingSlot(uint16_t entityId) const override
    {
        return revivingIds.count(entityId) != 0;
    }

    int32_t reviveState = 0;
    std::set<uint16_t> revivingIds;
};

// Context action (type 10): the value is the target id.
class KitContextAction : public EntityExtension, public ContextActionHooks
{
public:
    KitContextAction(Entity* entity, const EntityExtensionTemplate* t, int32_t value)
        : EntityExtension(ExtensionType::ContextAction, entity, t),
          targetId(static_cast<uint16_t>(value))
    {
    }
    uint16_t GetTargetId() const override { return targetId; }

    uint16_t targetId = 0;
};

// Grab object (type 17): the value is the holder id.
class KitGrabObject : public EntityExtension, public GrabObjectHooks
{
public:
    KitGrabObject(Entity* entity, const EntityExtensionTemplate* t, int32_t value)
        : EntityExtension(ExtensionType::GrabObject, entity, t),
          holderId(static_cast<uint16_t>(value))
    {
    }
    uint16_t GetHolderId() const override { return holderId; }

    uint16_t holderId = 0;
};

// Mountable object (type 20): the value is the rider id.
class KitMountable : public EntityExtension, public MountableObjectHooks
{
public:
    KitMountable(Entity* entity, const EntityExtensionTemplate* t, int32_t value)
        : EntityExtension(ExtensionType::MountableObject, entity, t),
          riderId(static_cast<uint16_t>(value))
    {
    }
    uint16_t GetRider() const override { return riderId; }

    uint16_t riderId = 0;
};

// The template of a stand-in extension of type `Type`.
template <int32_t Type, class Extension> class KitStandInTemplate : public EntityExtensionTemplate
{
public:
    KitStandInTemplate() : EntityExtensionTemplate(Type) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<Extension>(&entity, this, value));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { value = reader.ReadInt32(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitStandInTemplate>();
    }

    int32_t value = 0;
};

// The context action's template registers Ready, as the real one does.
class KitContextActionTemplate
    : public KitStandInTemplate<ExtensionType::ContextAction, KitContextAction>
{
public:
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitContextActionTemplate>();
    }
};

// Registers every stand-in above for the guard's lifetime.
class ScopedCharacterStandIns
{
public:
    ScopedCharacterStandIns();

private:
    ScopedExtensionTemplate m_inventory;
    ScopedExtensionTemplate m_revive;
    ScopedExtensionTemplate m_contextAction;
    ScopedExtensionTemplate m_grabObject;
    ScopedExtensionTemplate m_mountable;
};

// The stand-in of that type on the entity, or null.
template <class Extension> Extension* StandInOf(const Entity* entity, int32_t type)
{
    return entity != nullptr ? dynamic_cast<Extension*>(entity->GetExtension(type)) : nullptr;
}

// Keeps the state creators of the given ids and puts them back when the test
// ends, so a test that registers creators leaves the next one as it found it.
class ScopedCharacterStateCreators
{
public:
    explicit ScopedCharacterStateCreators(std::initializer_list<int32_t> ids)
    {
        for (int32_t id : ids)
        {
            m_saved.push_back({id, GetCharacterStateCreator(id)});
        }
    }
    ~ScopedCharacterStateCreators()
    {
        for (const auto& [id, creator] : m_saved)
        {
            SetCharacterStateCreator(id, creator);
        }
    }
    ScopedCharacterStateCreators(const ScopedCharacterStateCreators&) = delete;
    ScopedCharacterStateCreators& operator=(const ScopedCharacterStateCreators&) = delete;

private:
    std::vector<std::pair<int32_t, CharacterStateCreator>> m_saved;
};

// Sets the ragdoll definition maker (null: the stand-in) for the guard's
// lifetime and puts the previous one back. Templates read while it holds
// keep the definitions it made.
class ScopedRagdollDefinitionMaker
{
public:
    explicit ScopedRagdollDefinitionMaker(RagdollDefinitionMaker maker)
        : m_previous(GetRagdollDefinitionMaker())
    {
        SetRagdollDefinitionMaker(maker);
    }
    ~ScopedRagdollDefinitionMaker() { SetRagdollDefinitionMaker(m_previous); }
    ScopedRagdollDefinitionMaker(const ScopedRagdollDefinitionMaker&) = delete;
    ScopedRagdollDefinitionMaker& operator=(const ScopedRagdollDefinitionMaker&) = delete;

private:
    RagdollDefinitionMaker m_previous;
};

} // namespace fjtest
