/*
 * Reads an entity definition and answers questions about it. Load takes the extension templates
 * first, then the events, the settings and last the base part, and each stage runs only if the one
 * before it succeeded. The extension templates sit in a map by type with a bit mask beside it, and
 * both are filled in the same loop. Preloading, base stats and type lookups all work from that
 * map.
 */
#include "game/objects/EntityTemplate.h"

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "game/objects/Stats.h"

EntityTemplate::~EntityTemplate() = default;

void EntityTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                     ITemplateLoader* loader) const
{
    for (const auto& [type, extensionTemplate] : m_extensionTemplates)
    {
        extensionTemplate->CollectPreloads(batch, buffer, loader);
    }
}

bool EntityTemplate::LoadExtensionTemplates(BinaryReader& reader, ITemplateLoader& loader)
{
    // A count of zero or less runs no iteration, and the result then rests on the reader's state
    // alone.
    const int32_t count = reader.ReadInt32();
    for (int32_t i = 0; i < count; ++i)
    {
        ExtensionRecordHeader header;
        // The header is filled in as well, so that the failure branches below can tell why no
        // template came back.
        std::unique_ptr<EntityExtensionTemplate> extensionTemplate =
            ReadExtensionTemplate(reader, loader, &header);
        if (extensionTemplate)
        {
            // A later template of the same type replaces the earlier one.
            const int32_t type = extensionTemplate->GetType();
            m_extensionTemplates[type] = std::move(extensionTemplate);
            // Type 6 sets bit 6, the value 64. The shifted 1 must be 64 bits wide, since types
            // from 32 up would overrun an int. Types outside 0 to 63 live in the map only.
            if (type >= 0 && type < kTypeMaskBits)
            {
                m_typeMask |= uint64_t{1} << type;
            }
            continue;
        }
        // The checks run from version to type to creator, and a record that passes all three is
        // reported as ending early.
        if (header.version != ExtensionRecordHeader::kVersion)
        {
            Log(kLogAlways, kLogGame,
                "Entity template %s: extension record %d has version %d; the rest of the file "
                "is not read",
                GetFileName(), i, header.version);
        }
        else if (!IsKnownExtensionType(header.type))
        {
            Log(kLogAlways, kLogGame,
                "Entity template %s: extension type %d is unknown; the rest of the file is not "
                "read",
                GetFileName(), header.type);
        }
        else if (GetExtensionTemplateCreator(header.type) == nullptr)
        {
            Log(kLogAlways, kLogGame,
                "Entity template %s: extension type %d (%s) is not built into this program; the "
                "rest of the file is not read",
                GetFileName(), header.type, GetExtensionTemplateClassName(header.type));
        }
        else
        {
            Log(kLogAlways, kLogGame, "Entity template %s: extension type %d ends early",
                GetFileName(), header.type);
        }
        return false;
    }
    return !reader.Failed();
}

void EntityTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        Log(kLogAlways, kLogGame, "Entity template %s: version %d is not read (%d to %d are)",
            GetFileName(), version, kMinVersion, kMaxVersion);
        return;
    }
    if (!LoadExtensionTemplates(reader, loader))
    {
        // Leaving here also skips GameTemplate::Load, because the reader no longer stands at a
        // known field.
        return;
    }
    // The container logs its own line when it stops the read.
    if (!m_events.Read(reader))
    {
        return;
    }
    m_kind = reader.ReadInt32();
    m_threatClass = reader.ReadInt32();
    m_threatWeight = reader.ReadInt32();
    m_relevanceMargin = reader.ReadSingle();
    m_replicationMode = reader.ReadByte();
    // Version 6 has no priority byte; reading one would shift the base data that follows.
    if (version >= 7)
    {
        m_replicationPriority = static_cast<uint8_t>(reader.ReadByte());
    }
    GameTemplate::Load(reader, loader);
}

const EntityExtensionTemplate* EntityTemplate::GetExtensionTemplate(int32_t type) const
{
    const auto it = m_extensionTemplates.find(type);
    return it == m_extensionTemplates.end() ? nullptr : it->second.get();
}

void EntityTemplate::BuildBaseStats(StatMap& stats, float scale) const
{
    // A dynamic_cast of null gives null, so a missing template and one without base stats take the
    // same exit.
    const auto* health =
        dynamic_cast<const BaseStatSource*>(GetExtensionTemplate(ExtensionType::Health));
    if (health == nullptr)
    {
        return;
    }
    // The scale applies to maximum health and stamina only: a base health of 100 at scale 1.5 adds
    // 150, while regeneration and factors go in unscaled.
    stats.Add(StatId::MaxHealth, health->GetBaseHealth() * scale);
    stats.Add(StatId::HealthRegeneration, health->GetHealthRegeneration());
    for (int32_t i = 0; i < BaseStatSource::kDamageTypeCount; ++i)
    {
        stats.Add(StatId::DamageFactorFirst + i, health->GetDamageTypeFactor(i));
    }
    if (m_kind == EntityKind::Player)
    {
        stats.Add(StatId::StaminaRegeneration, health->GetStaminaRegenerationFactor());
        for (int32_t i = 0; i < BaseStatSource::kDamageTypeCount; ++i)
        {
            stats.Add(StatId::AttackFactorFirst + i, 1.0f);
        }
        stats.Add(StatId::CriticalChance, 0.0f);
        stats.Add(StatId::PlayerStat55, 0.0f);
        stats.Add(StatId::FlaskHealth, 0.0f);
        stats.Add(StatId::PlayerStat75, 1.0f);
    }
    stats.Add(StatId::MaxStamina, health->GetBaseStamina() * scale);
}

bool EntityTemplate::IsRelevant(float x, float viewLeft, float viewRight) const
{
    // Both ends are inclusive. With margin 2 and a view from 0 to 10, x = -2 and x = 12 are
    // relevant and x = 12.5 is not.
    return x - m_relevanceMargin <= viewRight && x + m_relevanceMargin >= viewLeft;
}

const EntityTemplate* GetEntityTemplate(ITemplateLoader& loader, uint32_t filenameId)
{
    GameTemplate* found = loader.GetTemplate(TemplateType::Entity, filenameId);
    // The type must be checked before the static_cast below, which does no check of its own.
    if (found == nullptr || found->GetType() != TemplateType::Entity)
    {
        return nullptr;
    }
    return static_cast<const EntityTemplate*>(found);
}
