#pragma once
// Stand-in extensions, extension templates and states for tests of the game
// object model and everything built on it, before the real extension classes
// exist. Every call they receive goes to one shared journal, so a test can
// check the order of a whole life cycle.
//
// A test extension template's body (TestExtensionBody): int32 value, a
// "DATA:" path to an entity template (resolved through the loader, "" for
// none), bool listens-to-events, int32 id of a test state to register (-1 for
// none). The health stand-in (type 6) adds six floats that feed the base
// stats.
//
// Registration is process-wide: use the Scoped* guards so that a test leaves
// the factories as it found them. Header-only; links the game libraries
// through the test that includes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/ByteBuilder.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/NetInputs.h"

namespace fjtest
{

// A loader that knows no templates: references resolve to nothing.
class NullTemplateLoader : public ITemplateLoader
{
public:
    GameTemplate* GetTemplate(int32_t, uint32_t) override { return nullptr; }
    void GetAll(int32_t, std::vector<GameTemplate*>&) override {}
};

// An entity template read from the bytes of a ".entity" file (references
// resolve to nothing); `consumed` receives how far the read went.
inline std::unique_ptr<EntityTemplate> LoadEntityTemplate(const std::vector<uint8_t>& bytes,
                                                          int32_t* consumed = nullptr)
{
    auto entityTemplate = std::make_unique<EntityTemplate>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    entityTemplate->Load(reader, loader);
    if (consumed != nullptr)
    {
        *consumed = stream.GetPosition();
    }
    return entityTemplate;
}

// Calls in the order they happened: "6:OnSpawn", "state 0:OnEnter" ...
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> calls;
    return calls;
}

inline void Note(const std::string& call)
{
    Journal().push_back(call);
}

inline std::vector<uint8_t> TestExtensionBody(int32_t value, const std::string& reference = "",
                                              bool listens = false, int32_t stateId = -1)
{
    formats::ByteBuilder out;
    out.I32(value).String(reference).U8(listens ? 1 : 0).I32(stateId);
    return out.Get();
}

// Health stand-in body: the common fields, then base health, regeneration,
// stamina regeneration factor, base stamina and the five damage factors.
inline std::vector<uint8_t> TestHealthBody(float baseHealth, float regeneration,
                                           float staminaFactor, float baseStamina,
                                           const float (&damageFactors)[5], bool listens = true)
{
    formats::ByteBuilder out;
    out.Bytes(TestExtensionBody(0, "", listens, -1));
    out.F32(baseHealth).F32(regeneration).F32(staminaFactor).F32(baseStamina);
    for (float factor : damageFactors)
    {
        out.F32(factor);
    }
    return out.Get();
}

class TestState : public EntityState
{
public:
    TestState(Entity* entity, int32_t id) : EntityState(entity), m_id(id) {}

    int32_t GetId() const override { return m_id; }
    void OnEnter() override
    {
        Note("state " + std::to_string(m_id) + ":OnEnter");
        enteredWith.push_back(GetParam());
    }
    void OnExit() override { Note("state " + std::to_string(m_id) + ":OnExit"); }
    void OnSpawn(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Note("state " + std::to_string(m_id) + ":OnSpawn");
    }
    void OnDespawn(ObjectId, RenderBuffer&) override
    {
        Note("state " + std::to_string(m_id) + ":OnDespawn");
    }
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Note("state " + std::to_string(m_id) + ":Update");
        if (requestOnUpdate >= 0)
        {
            GetEntity()->GetStateMachine().RequestState(requestOnUpdate, 0.25f);
        }
    }

    // Asked for, with blend 0.25, from inside this state's update.
    int32_t requestOnUpdate = -1;
    // The parameter the state held at each entry.
    std::vector<float> enteredWith;

private:
    int32_t m_id;
};

class TestExtensionTemplate;

class TestExtension : public EntityExtension
{
public:
    TestExtension(int32_t type, Entity* entity, const EntityExtensionTemplate* extensionTemplate)
        : EntityExtension(type, entity, extensionTemplate)
    {
    }
    ~TestExtension() override { Note(Prefix() + "~"); }

    void CopyStateTo(EntityExtension& other) const override
    {
        static_cast<TestExtension&>(other).carried = carried;
    }
    void OnActivate() override { Note(Prefix() + "OnActivate"); }
    void OnDeactivate() override { Note(Prefix() + "OnDeactivate"); }
    void OnSpawn(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Note(Prefix() + "OnSpawn");
    }
    void OnDespawn(ObjectId, RenderBuffer&) override { Note(Prefix() + "OnDespawn"); }
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Note(Prefix() + "Update");
        ++updates;
        if (onUpdate)
        {
            onUpdate();
        }
    }
    bool ListensToEvents() const override;
    void HandleEvent(const EntityEvent& event) override
    {
        Note(Prefix() + "HandleEvent " + std::to_string(event.GetKind()));
        received.push_back(event.GetKind());
        if (event.GetKind() == EntityEventKind::Target)
        {
            lastTarget = static_cast<const EntityEventTarget&>(event).targetId;
        }
        if (event.GetKind() == EntityEventKind::Hit)
        {
            GetEntity()->ApplyDamageList(static_cast<const EntityEventHit&>(event).damage);
        }
        // Queues one more event on its own entity while the queue drains.
        if (requeueActivate && event.GetKind() == EntityEventKind::Hit)
        {
            GetEntity()->QueueEvent(MakeEntityEvent<EntityEventActivate>(uint16_t{9}));
        }
    }
    void WriteNetState(BitStreamWriter& writer) override { writer.WriteUInt(netValue, 8); }
    void AddNetInputs(NetInputs& inputs) override { inputs.Add(netValue); }
    void ParseNetState(BitStreamReader& reader) override { parsedNetValue = reader.ReadUInt32(8); }
    void TakeNetState() override { netValue = parsedNetValue; }

    std::string Prefix() const { return std::to_string(GetType()) + ":"; }

    int32_t updates = 0;
    // Runs at the end of each update (spawning or removing from inside the
    // step, for instance).
    std::function<void()> onUpdate;
    std::vector<int32_t> received;
    uint16_t lastTarget = 0;
    bool requeueActivate = false;
    uint32_t netValue = 0;
    uint32_t parsedNetValue = 0;
    int32_t carried = 0;
};

class TestExtensionTemplate : public EntityExtensionTemplate
{
public:
    explicit TestExtensionTemplate(int32_t type) : EntityExtensionTemplate(type) {}

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer, ITemplateLoader*) const override;
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        if (createsExtension)
        {
            list.push_back(std::make_unique<TestExtension>(GetType(), &entity, this));
        }
    }
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override
    {
        if (stateId >= 0)
        {
            machine.AddState(std::make_unique<TestState>(&entity, stateId));
        }
    }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override
    {
        value = reader.ReadInt32();
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        reference = loader.GetTemplate(TemplateType::Entity, id);
        listens = reader.ReadBoolean();
        stateId = reader.ReadInt32();
    }

    int32_t value = 0;
    const GameTemplate* reference = nullptr;
    bool listens = false;
    int32_t stateId = -1;
    bool createsExtension = true;
};

inline bool TestExtension::ListensToEvents() const
{
    return static_cast<const TestExtensionTemplate*>(GetTemplate())->listens;
}

inline void TestExtensionTemplate::CollectPreloads(ObjectId, RenderBuffer&, ITemplateLoader*) const
{
    Note(std::to_string(GetType()) + ":CollectPreloads");
}

// The health stand-in: a test extension whose template gives base stats.
class TestHealthTemplate : public TestExtensionTemplate, public BaseStatSource
{
public:
    TestHealthTemplate() : TestExtensionTemplate(ExtensionType::Health) {}

    void Load(BinaryReader& reader, ITemplateLoader& loader) override
    {
        TestExtensionTemplate::Load(reader, loader);
        baseHealth = reader.ReadSingle();
        regeneration = reader.ReadSingle();
        staminaFactor = reader.ReadSingle();
        baseStamina = reader.ReadSingle();
        for (float& factor : damageFactors)
        {
            factor = reader.ReadSingle();
        }
    }
    float GetBaseHealth() const override { return baseHealth; }
    float GetHealthRegeneration() const override { return regeneration; }
    float GetDamageTypeFactor(int32_t index) const override { return damageFactors[index]; }
    float GetStaminaRegenerationFactor() const override { return staminaFactor; }
    float GetBaseStamina() const override { return baseStamina; }

    float baseHealth = 0.0f;
    float regeneration = 0.0f;
    float staminaFactor = 0.0f;
    float baseStamina = 0.0f;
    float damageFactors[5] = {};
};

template <int32_t Type> std::unique_ptr<EntityExtensionTemplate> CreateTestExtensionTemplate()
{
    return std::make_unique<TestExtensionTemplate>(Type);
}

inline std::unique_ptr<EntityExtensionTemplate> CreateTestHealthTemplate()
{
    return std::make_unique<TestHealthTemplate>();
}

// Registers a creator for a type for the guard's lifetime.
class ScopedExtensionTemplate
{
public:
    ScopedExtensionTemplate(int32_t type, ExtensionTemplateCreator creator)
        : m_type(type), m_previous(GetExtensionTemplateCreator(type))
    {
        RegisterExtensionTemplate(type, creator);
    }
    ~ScopedExtensionTemplate() { RegisterExtensionTemplate(m_type, m_previous); }
    ScopedExtensionTemplate(const ScopedExtensionTemplate&) = delete;
    ScopedExtensionTemplate& operator=(const ScopedExtensionTemplate&) = delete;

private:
    int32_t m_type;
    ExtensionTemplateCreator m_previous;
};

inline std::unique_ptr<EntityState> CreateTestCoreState(int32_t id, Entity& entity)
{
    return std::make_unique<TestState>(&entity, id);
}

// Idle and Ghost as test states for the guard's lifetime.
class ScopedCoreStates
{
public:
    ScopedCoreStates() : m_previous(GetCoreStateFactory())
    {
        SetCoreStateFactory(&CreateTestCoreState);
    }
    ~ScopedCoreStates() { SetCoreStateFactory(m_previous); }
    ScopedCoreStates(const ScopedCoreStates&) = delete;
    ScopedCoreStates& operator=(const ScopedCoreStates&) = delete;

private:
    CoreStateFactory m_previous;
};

// Registers a template kind for the guard's lifetime.
class ScopedTemplateKind
{
public:
    ScopedTemplateKind(int32_t type, GameTemplateCreator creator) : m_type(type)
    {
        RegisterGameTemplateKind(type, creator);
    }
    ~ScopedTemplateKind() { RegisterGameTemplateKind(m_type, nullptr); }
    ScopedTemplateKind(const ScopedTemplateKind&) = delete;
    ScopedTemplateKind& operator=(const ScopedTemplateKind&) = delete;

private:
    int32_t m_type;
};

inline TestExtension* TestExtensionOf(const Entity& entity, int32_t type)
{
    return static_cast<TestExtension*>(entity.GetExtension(type));
}

} // namespace fjtest
