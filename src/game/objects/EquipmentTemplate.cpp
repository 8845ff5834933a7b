#include "game/objects/EquipmentTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"

namespace
{
// A modifier is at least its version byte; a name pair two empty strings.
constexpr int64_t kMinModifierBytes = 1;
constexpr int64_t kMinNamePairBytes = 2;
// The file gives the fourth and fifth text ids the other way round.
constexpr int32_t kTextIdOrder[EquipmentTemplate::kTextIdCount] = {0, 1, 2, 4, 3, 5};
// Version 12 carries a dropped int32 after the item type and five after the
// text ids.
constexpr int32_t kOldVersion = 12;
constexpr int32_t kOldTrailingInts = 5;
constexpr int32_t kSecondPriceVersion = 14;

void RefuseCount(BinaryReader& reader, const char* what, const char* source, int32_t count)
{
    Log(kLogAlways, kLogGame, "%s: %d %s do not fit in the %lld bytes left", source, count, what,
        static_cast<long long>(reader.BytesLeft()));
    reader.MarkFailed();
}
} // namespace

bool ReadStatModifierList(BinaryReader& reader, std::vector<StatModifier>& out, const char* what,
                          const char* source)
{
    const int32_t count = reader.ReadInt32();
    if (!reader.CountFits(count, kMinModifierBytes))
    {
        RefuseCount(reader, what, source, count);
        return false;
    }
    std::vector<StatModifier> read(static_cast<size_t>(count));
    for (StatModifier& modifier : read)
    {
        if (!modifier.Read(reader))
        {
            Log(kLogAlways, kLogGame, "%s: a modifier of the %s was refused; the rest is not read",
                source, what);
            return false;
        }
    }
    out = std::move(read);
    return true;
}

// The record, little-endian: the base int32; version byte (12-14); item type;
// (12: a dropped int32); spare 1; stat modifiers (int32 count); skin pairs
// (int32 count); character class (at most 7); icon path; six text ids in the
// order 0, 1, 2, 4, 3, 5; (12: five dropped int32s); price; (14: second
// price); required item path; store flag byte; spare 2; four class skins.
void EquipmentTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        Log(kLogAlways, kLogGame, "Equipment %s: version %d is not read (%d to %d are)",
            GetFileName(), version, kMinVersion, kMaxVersion);
        return;
    }
    itemType = reader.ReadInt32();
    if (version == kOldVersion)
    {
        reader.ReadInt32();
    }
    equipmentSpare1 = reader.ReadInt32();
    if (!ReadStatModifierList(reader, stats, "stat modifiers", GetFileName()))
    {
        return;
    }

    const int32_t skinCount = reader.ReadInt32();
    if (!reader.CountFits(skinCount, kMinNamePairBytes))
    {
        RefuseCount(reader, "skins", GetFileName(), skinCount);
        return;
    }
    std::vector<NameHashPair> readSkins(static_cast<size_t>(skinCount));
    for (NameHashPair& pair : readSkins)
    {
        pair.Read(reader);
    }
    skins = std::move(readSkins);

    characterClass = std::min(reader.ReadInt32(), kAnyClass);
    ReadFilenameId(icon, reader);
    for (const int32_t slot : kTextIdOrder)
    {
        textIds[static_cast<size_t>(slot)] = reader.ReadInt32();
    }
    if (version == kOldVersion)
    {
        for (int32_t i = 0; i < kOldTrailingInts; ++i)
        {
            reader.ReadInt32();
        }
    }
    price = std::clamp(reader.ReadInt32(), 0, kMaxPrice);
    if (version >= kSecondPriceVersion)
    {
        secondPrice = std::clamp(reader.ReadInt32(), 0, kMaxPrice);
    }
    uint32_t requiredId = 0;
    ReadFilenameId(requiredId, reader);
    requiredItem = dynamic_cast<const EquipmentTemplate*>(
        loader.GetTemplate(TemplateType::Equipment, requiredId));
    storeFlag = reader.ReadByte() != 0;
    equipmentSpare2 = reader.ReadInt32();
    for (NameHashPair& pair : classSkins)
    {
        pair.Read(reader);
    }
    for (int32_t& id : textIds)
    {
        if (id == 0)
        {
            id = kNoText;
        }
    }
}
