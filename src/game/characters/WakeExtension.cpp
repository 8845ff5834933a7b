/*
 * Parses three settings-only extension kinds and picks entrance variants by wake type.
 * FindWakeTemplate ties them together: the list's Load uses it to admit only templates with wake
 * settings, and HasVariant and PickVariant then dereference its result without a null check. Code
 * that adds to the variants by another path must keep that rule.
 */
#include "game/characters/WakeExtension.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/Rng.h"
#include "game/characters/CreatureStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"

namespace
{
// A path is at least its length byte.
constexpr int64_t kMinPathBytes = 1;
} // namespace

const WakeExtensionTemplate* FindWakeTemplate(const EntityTemplate* entityTemplate)
{
    // One null result covers a missing template, a template without this extension and an
    // extension of another class.
    return entityTemplate == nullptr
               ? nullptr
               : dynamic_cast<const WakeExtensionTemplate*>(
                     entityTemplate->GetExtensionTemplate(ExtensionType::Wake));
}

WakeExtensionTemplate::WakeExtensionTemplate() : EntityExtensionTemplate(ExtensionType::Wake) {}

void WakeExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Wake>(&entity, *this));
    machine.RequestState(CharacterStateId::Wake, 0.0f);
}

void WakeExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Any other version leaves the header's defaults in place, such as a duration of 1 and facing
    // right, and the remaining bytes unread.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    duration = reader.ReadSingle();
    animation = HashName(reader.ReadString().c_str());
    facingMode = reader.ReadByte();
    offset = ReadVector3(reader);
    heightOffset = reader.ReadSingle();
    wakeType = reader.ReadInt32();
}

WakeTypeExtensionTemplate::WakeTypeExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::WakeType)
{
}

void WakeTypeExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    // Checked before the loop so that a corrupt count cannot drive it: with 10 bytes left, 10
    // paths pass and 11 are refused. The product is taken in 64 bits so it cannot overflow.
    if (reader.Failed() || count < 0 || int64_t{count} * kMinPathBytes > reader.BytesLeft())
    {
        Log(kLogAlways, kLogGame, "Wake type list: %d variants do not fit in the %lld bytes left",
            count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        const EntityTemplate* variant = GetEntityTemplate(loader, id);
        // A rejected variant's path has already been read, so the next pass still starts at the
        // next path. Duplicates are kept and raise that variant's odds in PickVariant.
        if (FindWakeTemplate(variant) != nullptr)
        {
            variants.push_back(variant);
        }
    }
}

bool WakeTypeExtensionTemplate::HasVariant(int32_t wakeType) const
{
    for (const EntityTemplate* variant : variants)
    {
        if (FindWakeTemplate(variant)->wakeType == wakeType)
        {
            return true;
        }
    }
    return false;
}

const EntityTemplate* WakeTypeExtensionTemplate::PickVariant(int32_t wakeType, Rng& rng) const
{
    // Shared by every call to reuse its capacity, so it must be cleared first.
    static std::vector<const EntityTemplate*> candidates;
    candidates.clear();
    for (const EntityTemplate* variant : variants)
    {
        if (FindWakeTemplate(variant)->wakeType == wakeType)
        {
            candidates.push_back(variant);
        }
    }
    if (candidates.empty())
    {
        return nullptr;
    }
    CensusRun(CensusCategory::ExtensionTemplate, ExtensionType::WakeType);
    // With three candidates, a draw of 7 gives 7 % 3 = 1, the second in list order.
    return candidates[static_cast<size_t>(rng.Next()) % candidates.size()];
}

StartpointExtensionTemplate::StartpointExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::Startpoint)
{
}

void StartpointExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Consumed so the reader stands at whatever follows.
    reader.ReadByte();
}

std::unique_ptr<EntityExtensionTemplate> CreateWakeExtensionTemplate()
{
    return std::make_unique<WakeExtensionTemplate>();
}

std::unique_ptr<EntityExtensionTemplate> CreateWakeTypeExtensionTemplate()
{
    return std::make_unique<WakeTypeExtensionTemplate>();
}

std::unique_ptr<EntityExtensionTemplate> CreateStartpointExtensionTemplate()
{
    return std::make_unique<StartpointExtensionTemplate>();
}
