#pragma once
// The loaded definition of one kind of entity (a ".entity" file): its
// extension templates, its events, and the settings that the simulation and
// the network code read (kind, threat class and weight, relevance margin,
// replication mode and priority). Template type 0; the loader owns it for the
// whole run and it is read-only once loaded.
#include <cstdint>
#include <map>
#include <memory>

#include "game/objects/EntityExtension.h"
#include "game/objects/EventContainer.h"
#include "game/objects/GameTemplate.h"

class StatMap;

struct EntityKind
{
    enum : int32_t
    {
        Object = 0,
        Player = 2,
        Enemy = 3,
    };
};

struct ReplicationMode
{
    enum : int32_t
    {
        // Every peer runs its own copy; no Ghost state.
        Local = 0,
        // Created by the host only and replicated, with a fixed owner.
        HostOwned = 1,
        // Created by any peer; its owner can change.
        Shared = 2,
    };
};

// The values of an entity's health settings that its base stats come from.
// The health extension template (type 6) implements this; an entity template
// whose type-6 template does not add no stats.
class BaseStatSource
{
public:
    static constexpr int32_t kDamageTypeCount = 5;

    virtual ~BaseStatSource() = default;
    virtual float GetBaseHealth() const = 0;
    virtual float GetHealthRegeneration() const = 0;
    // Damage taken of damage type 10 + index.
    virtual float GetDamageTypeFactor(int32_t index) const = 0;
    virtual float GetStaminaRegenerationFactor() const = 0;
    virtual float GetBaseStamina() const = 0;
};

class EntityTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 6;
    static constexpr int32_t kMaxVersion = 7;

    EntityTemplate() = default;
    ~EntityTemplate() override;

    int32_t GetType() const override { return TemplateType::Entity; }
    // Every extension template's preloads in ascending type id (not the
    // events').
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    // Version byte (6 or 7; another leaves every default), the extension
    // templates, the events, kind, threat class and weight, relevance margin,
    // replication mode, the priority (version 7) and the base int32.
    //
    // Extension and action records carry no length, so a record that cannot
    // be read ends the read of the file there: the template keeps what came
    // before it and the rest keeps its defaults, with one log line.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The template of that extension type, or null.
    const EntityExtensionTemplate* GetExtensionTemplate(int32_t type) const;
    // Whether there is one: the same answer, from a mask for the type ids
    // below 64 (the entity records ask about the physics type every step).
    bool HasExtensionTemplate(int32_t type) const
    {
        if (type >= 0 && type < kTypeMaskBits)
        {
            return ((m_typeMask >> type) & 1u) != 0;
        }
        return GetExtensionTemplate(type) != nullptr;
    }
    const std::map<int32_t, std::unique_ptr<EntityExtensionTemplate>>& GetExtensionTemplates() const
    {
        return m_extensionTemplates;
    }
    // Adds the base stats of this kind of entity; stats the map already has
    // keep their values.
    void BuildBaseStats(StatMap& stats, float scale) const;
    // True when [x - margin, x + margin] meets the camera's x range.
    bool IsRelevant(float x, float viewLeft, float viewRight) const;

    int32_t GetKind() const { return m_kind; }
    // A player character's: the player kind, with a playable character.
    bool IsPlayerCharacter() const
    {
        return m_kind == EntityKind::Player &&
               HasExtensionTemplate(ExtensionType::PlayableCharacter);
    }
    int32_t GetThreatClass() const { return m_threatClass; }
    int32_t GetThreatWeight() const { return m_threatWeight; }
    const EventContainer& GetEvents() const { return m_events; }
    float GetRelevanceMargin() const { return m_relevanceMargin; }
    int32_t GetReplicationMode() const { return m_replicationMode; }
    uint8_t GetReplicationPriority() const { return m_replicationPriority; }

private:
    // Reads the extension records; false when one could not be read.
    bool LoadExtensionTemplates(BinaryReader& reader, ITemplateLoader& loader);

    std::map<int32_t, std::unique_ptr<EntityExtensionTemplate>> m_extensionTemplates;
    // Bit t set when m_extensionTemplates holds type t, for t below 64.
    static constexpr int32_t kTypeMaskBits = 64;
    uint64_t m_typeMask = 0;
    int32_t m_kind = EntityKind::Object;
    int32_t m_threatClass = 1;
    int32_t m_threatWeight = 1;
    EventContainer m_events;
    float m_relevanceMargin = 2.0f;
    int32_t m_replicationMode = ReplicationMode::HostOwned;
    uint8_t m_replicationPriority = 0;
};

// The entity template of that file through the loader, or null when there is
// none or the file is not an entity template.
const EntityTemplate* GetEntityTemplate(ITemplateLoader& loader, uint32_t filenameId);
