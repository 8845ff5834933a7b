/*
 * Reads a consumable's limits, requirements and modifiers, then answers questions about counts
 * that the caller holds. Load fills the fields once; the other methods change nothing in the
 * template and return or append their results. Both count methods take their upper bound from
 * GetCountLimit, so the storage limit is enforced in one place.
 */
#include "game/objects/ConsumableTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/objects/EquipmentTemplate.h"

namespace
{
// A path is at least its length byte.
constexpr int64_t kConsumableTemplateMinPathBytes = 1;
} // namespace

// The record, little-endian: the base int32; version byte (2); start count,
// setup cap, max count; int32 n and n required item paths; stat modifiers
// (int32 count); icon path; three spare int32s; store flag byte.
void ConsumableTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version != kVersion)
    {
        Log(kLogAlways, kLogGame, "Consumable %s: version %d is not read (%d is)", GetFileName(),
            version, kVersion);
        return;
    }
    startCount = reader.ReadInt32();
    setupCap = reader.ReadInt32();
    maxCount = reader.ReadInt32();

    const int32_t pathCount = reader.ReadInt32();
    // The count is checked before the loop so that a damaged value cannot drive it past the data.
    if (reader.Failed() || pathCount < 0 ||
        int64_t{pathCount} * kConsumableTemplateMinPathBytes > reader.BytesLeft())
    {
        Log(kLogAlways, kLogGame,
            "Consumable %s: %d required items do not fit in the %lld bytes left", GetFileName(),
            pathCount, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < pathCount; ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        const auto* item =
            dynamic_cast<const EquipmentTemplate*>(loader.GetTemplate(TemplateType::Equipment, id));
        // An item left out here is also no longer asked for by RequirementsMet.
        if (item != nullptr)
        {
            requiredItems.push_back(item);
        }
    }
    if (!ReadStatModifierList(reader, stats, "stat modifiers", GetFileName()))
    {
        return;
    }
    ReadFilenameId(icon, reader);
    consumableSpare1 = reader.ReadInt32();
    consumableSpare2 = reader.ReadInt32();
    consumableSpare3 = reader.ReadInt32();
    storeFlag = reader.ReadByte() != 0;
}

int32_t ConsumableTemplate::GetCountLimit() const
{
    return std::clamp(maxCount, 0, kStoredCountLimit);
}

int32_t ConsumableTemplate::AddToCount(int32_t held, int32_t added, bool& changed) const
{
    // The 64-bit sum keeps two large counts from overflowing before the clamp.
    const int64_t sum = int64_t{held} + added;
    const auto result = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, int64_t{GetCountLimit()}));
    // With a limit of 99, 95 plus 10 gives 99 and reports a change; 99 plus 10 gives 99 and
    // reports none.
    changed = result != held;
    return result;
}

int32_t ConsumableTemplate::TopUp(int32_t held, int32_t cap) const
{
    const int32_t limit = std::min(cap, GetCountLimit());
    // The cap wins over the start count: held 1, start 3 and cap 2 give 2. The outer max turns a
    // negative cap into 0.
    return std::max(std::min(std::max(held, startCount), limit), 0);
}

void ConsumableTemplate::CollectStats(int32_t held, std::vector<StatModifier>& out) const
{
    for (int32_t i = 0; i < held; ++i)
    {
        out.insert(out.end(), stats.begin(), stats.end());
    }
}
