#include "game/objects/GroupTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"

namespace
{
// A path is at least its length byte; an entry at least its version byte.
constexpr int64_t kMinPathBytes = 1;
constexpr int64_t kMinEntryBytes = 1;
// Level records of a later version are skipped after their version byte.
constexpr int32_t kMaxLevelVersion = 1;

bool ReadEntityList(BinaryReader& reader, ITemplateLoader& loader, const char* source,
                    std::vector<const EntityTemplate*>& out)
{
    const int32_t count = reader.ReadInt32();
    if (!reader.CountFits(count, kMinPathBytes))
    {
        Log(kLogAlways, kLogGame, "Group %s: %d spawn paths do not fit in the %lld bytes left",
            source, count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        const EntityTemplate* entity = GetEntityTemplate(loader, id);
        // A wake is only an entrance; spawning one on its own would bring in
        // nothing.
        if (entity != nullptr && entity->GetExtensionTemplate(ExtensionType::Wake) == nullptr)
        {
            out.push_back(entity);
        }
    }
    return true;
}
} // namespace

bool GroupEntry::Read(BinaryReader& reader, ITemplateLoader& loader, const char* source)
{
    if (reader.ReadByte() != kVersion)
    {
        return !reader.Failed();
    }
    return ReadEntityList(reader, loader, source, soloList) &&
           ReadEntityList(reader, loader, source, duoList) &&
           ReadEntityList(reader, loader, source, crowdList);
}

// The record, little-endian: the base int32; version byte (2); int32 level
// count; for each level 0-15 while below the count: a level version byte,
// and for versions 0 and 1 an int32 entry count and the entries; then the
// level mode byte.
void GroupTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version != kVersion)
    {
        Log(kLogAlways, kLogGame, "Group %s: version %d is not read (%d is)", GetFileName(),
            version, kVersion);
        return;
    }
    const int32_t count = reader.ReadInt32();
    for (int32_t i = 0; i < kLevelCount && i < count && !reader.Failed(); ++i)
    {
        const int32_t levelVersion = reader.ReadByte();
        if (levelVersion < 0 || levelVersion > kMaxLevelVersion)
        {
            continue;
        }
        const int32_t entryCount = reader.ReadInt32();
        if (!reader.CountFits(entryCount, kMinEntryBytes))
        {
            Log(kLogAlways, kLogGame,
                "Group %s: %d entries of level %d do not fit in the %lld bytes left", GetFileName(),
                entryCount, i, static_cast<long long>(reader.BytesLeft()));
            reader.MarkFailed();
            return;
        }
        std::vector<GroupEntry> entries(static_cast<size_t>(entryCount));
        for (GroupEntry& entry : entries)
        {
            if (!entry.Read(reader, loader, GetFileName()))
            {
                return;
            }
        }
        levels[static_cast<size_t>(i)] = std::move(entries);
    }
    levelMode = reader.ReadByte();
}

void GroupTemplate::CollectSpawns(int32_t difficulty, int32_t progress, int32_t playerCount,
                                  Rng& rng, std::vector<const EntityTemplate*>& out) const
{
    int32_t level = 0;
    if (levelMode == GroupLevelMode::Difficulty || levelMode == GroupLevelMode::Progress)
    {
        const int32_t value = (levelMode == GroupLevelMode::Difficulty ? difficulty : progress) - 1;
        if (value < 0)
        {
            return;
        }
        level = std::min(value, kLevelCount - 1);
    }
    while (level >= 0 && levels[static_cast<size_t>(level)].empty())
    {
        --level;
    }
    if (level < 0)
    {
        return;
    }
    const std::vector<GroupEntry>& entries = levels[static_cast<size_t>(level)];
    const GroupEntry& entry = entries[static_cast<size_t>(rng.Next()) % entries.size()];
    // The group's work: a line-up for the wave to spawn.
    CensusRun(CensusCategory::TemplateKind, TemplateType::Group);
    out.insert(out.end(), entry.soloList.begin(), entry.soloList.end());
    if (playerCount > 1)
    {
        out.insert(out.end(), entry.duoList.begin(), entry.duoList.end());
    }
    if (playerCount >= 3)
    {
        out.insert(out.end(), entry.crowdList.begin(), entry.crowdList.end());
    }
}
