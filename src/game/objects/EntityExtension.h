#pragma once
// An entity's components (extensions) and the loaded settings they are built
// from (extension templates), with the factory of extension template kinds.
//
// Each extension class has a fixed type id. An entity template holds at most
// one extension template per type id; when an entity is built, each template
// creates its extension (some create none and only register states or hold
// settings) and registers its states. Within one entity extensions are
// visited in ascending type id. Main thread only.
//
// The factory knows every type id of the game, but the extension classes
// belong to the subsystems above this one (characters, enemies, objects),
// which register how to create each template at start-up. A type that is
// known but not registered is refused like an unknown one.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Census.h"
#include "render/ObjectId.h"

class BinaryReader;
class BitStreamReader;
class BitStreamWriter;
class Entity;
class EntityEvent;
class EntityExtensionTemplate;
class EntityStateMachine;
class GameCamera;
class GlobalSettingsTemplate;
class ITemplateLoader;
class NetInputs;
class RenderBuffer;
class Simulation;
struct SimulationContext;

class EntityExtension
{
public:
    EntityExtension(int32_t type, Entity* entity, const EntityExtensionTemplate* extensionTemplate)
        : m_entity(entity), m_template(extensionTemplate), m_type(type)
    {
    }
    virtual ~EntityExtension() = default;
    EntityExtension(const EntityExtension&) = delete;
    EntityExtension& operator=(const EntityExtension&) = delete;

    // Carries state over to the extension of the same type of an entity that
    // replaces this one under the same id.
    virtual void CopyStateTo(EntityExtension& /*other*/) const {}
    virtual void OnActivate() {}
    // Releases what the extension's constructor and OnActivate acquired
    // (bodies in the collision world, target slots, ...). It runs once as
    // the entity goes, also for an entity that was never activated (one
    // replaced or removed in the pass that made it, or built aside for a
    // record that then did not read whole): while it runs, the entity's
    // IsActive tells whether OnActivate ran, and what OnActivate entered
    // under the entity's id (which a live entity may hold meanwhile) is
    // taken out only then.
    virtual void OnDeactivate() {}
    virtual void OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
    {
    }
    virtual void OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/) {}
    // Once a step, by the entity manager in its fixed order of types.
    virtual void Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/) {}
    // Asked right after OnSpawn: true to receive the entity's events.
    virtual bool ListensToEvents() const { return false; }
    // Every listener sees every event kind and picks the kinds it handles.
    virtual void HandleEvent(const EntityEvent& /*event*/) {}
    // Only the types of the quick-index table take part in the network state.
    virtual void WriteNetState(BitStreamWriter& /*writer*/) {}
    // Adds every value WriteNetState reads, in the order it reads them (a
    // branch's own values only where it takes the branch), so that the
    // entity's record is written afresh whenever one changes (NetInputs.h).
    // An extension that writes a state overrides both. This one writes the
    // state aside and adds nothing when it is empty; when it is not, the
    // record is written afresh every time (its inputs are unknown).
    virtual void AddNetInputs(NetInputs& inputs);
    // A peer's net state comes in two steps, so that one cut short changes
    // nothing: ParseNetState reads the extension's share and keeps it aside,
    // changing nothing else (how many bits it reads follows from the bits
    // themselves and the templates only, never from what an earlier state
    // took on); TakeNetState then takes on what the last parse read. The
    // entity takes only once every part of its state has parsed whole.
    virtual void ParseNetState(BitStreamReader& /*reader*/) {}
    virtual void TakeNetState() {}
    // Both: the share is taken on only when the reader did not run out.
    void ReadNetState(BitStreamReader& reader);

    int32_t GetType() const { return m_type; }
    Entity* GetEntity() const { return m_entity; }
    const EntityExtensionTemplate* GetTemplate() const { return m_template; }
    uint8_t GetQuickIndex() const;
    SimulationContext* GetSimulationContext() const;
    SimulationContext* GetContext() const { return GetSimulationContext(); }
    Simulation* GetSimulation() const;
    ITemplateLoader* GetTemplateLoader() const;
    const GlobalSettingsTemplate* GetGlobalSettings() const;
    bool IsLocallyOwned() const;

private:
    Entity* m_entity;
    const EntityExtensionTemplate* m_template;
    int32_t m_type;
};

class EntityExtensionTemplate
{
public:
    explicit EntityExtensionTemplate(int32_t type);
    virtual ~EntityExtensionTemplate() = default;
    EntityExtensionTemplate(const EntityExtensionTemplate&) = delete;
    EntityExtensionTemplate& operator=(const EntityExtensionTemplate&) = delete;

    // Appends preload commands for the resources the extension will need.
    virtual void CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/,
                                 ITemplateLoader* /*loader*/) const
    {
    }
    // Appends the extension it builds for the entity (of its own type id).
    virtual void CreateExtension(Entity& /*entity*/,
                                 std::vector<std::unique_ptr<EntityExtension>>& /*list*/) const
    {
    }
    // Creates its states and adds them to the machine.
    virtual void RegisterStates(EntityStateMachine& /*machine*/, Entity& /*entity*/) const {}
    // Reads the template's own record body.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader) = 0;

    int32_t GetType() const { return m_type; }
    // The type's place in the quick-index table, 255 when it has none.
    uint8_t GetQuickIndex() const { return m_quickIndex; }

private:
    int32_t m_type;
    uint8_t m_quickIndex;
};

// An extension of `type` did its work (an update, a combo chosen): counted
// in the census for its kind and for the template it was built from, whose
// settings that work reads.
inline void CensusExtensionAtWork(int32_t type)
{
    CensusRun(CensusCategory::EntityExtension, type);
    CensusRun(CensusCategory::ExtensionTemplate, type);
}

// The extension type ids that code tests for.
struct ExtensionType
{
    enum : int32_t
    {
        Visuals = 1,
        Physics = 2,
        CharacterController = 3,
        ValkStone = 5,
        Health = 6,
        Revive = 7,
        Inventory = 9,
        ContextAction = 10,
        Combo = 12,
        Wake = 13,
        MeleeTarget = 14,
        GrabObject = 17,
        WakeType = 19,
        MountableObject = 20,
        Pickup = 22,
        PlayableCharacter = 80,
        Startpoint = 100,
        TreasureChest = 101,
        ContextTarget = 103,
        TreasureInfo = 107,
        PersistentObject = 113,
        // An enemy fighter: grabbed or carried, it counts as an enemy.
        MeleeAI = 211,
    };
};

constexpr uint8_t kNoQuickIndex = 255;
constexpr int32_t kQuickIndexCount = 18;

// 0..17 for a type of the quick-index table, else 255.
uint8_t ExtensionQuickIndexFromType(int32_t type);
// The table's type id, or 0 (which no extension has) for 18 and above.
int32_t ExtensionTypeFromQuickIndex(uint32_t index);

// The 44 type ids of the game, ascending.
const std::vector<int32_t>& GetKnownExtensionTypes();
bool IsKnownExtensionType(int32_t type);
// The template class of a known type ("VisualsExtensionTemplate"...), or null.
const char* GetExtensionTemplateClassName(int32_t type);

using ExtensionTemplateCreator = std::unique_ptr<EntityExtensionTemplate> (*)();
// Registers how to create the template of a known type; false, with nothing
// changed, for any other id. A null creator takes the registration back.
// Process-wide; done at start-up before templates load.
bool RegisterExtensionTemplate(int32_t type, ExtensionTemplateCreator creator);
ExtensionTemplateCreator GetExtensionTemplateCreator(int32_t type);
// A new template with its defaults, or null for a type that is unknown or not
// registered.
std::unique_ptr<EntityExtensionTemplate> CreateExtensionTemplate(int32_t type);

// The header of an extension-template record, as far as it was read.
struct ExtensionRecordHeader
{
    static constexpr int32_t kVersion = 2;

    int32_t version = -1;
    int32_t type = -1;
};

// Reads one extension-template record: version byte (must be 2), type byte,
// then the template's body through its Load. Null when the version is wrong
// (only that byte is read), the type cannot be created (the body is left
// unread: records carry no length) or the body ran past the end of the data
// (the half-read template is dropped). `header` receives what was read.
std::unique_ptr<EntityExtensionTemplate>
ReadExtensionTemplate(BinaryReader& reader, ITemplateLoader& loader, ExtensionRecordHeader* header);
