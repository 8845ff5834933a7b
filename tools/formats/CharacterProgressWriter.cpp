/*
 * Turns a character progress record into bytes in one pass, with the version choosing which fields
 * appear and how the unlock data is stored. Counts come from the declared values when set and from
 * the vector sizes otherwise, while the loops run over the real entries, so the two may disagree.
 * No version is rejected: one outside the documented range takes whichever branches its
 * comparisons select.
 */
#include "formats/CharacterProgressWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{

void CharacterProgressWriterU64(ByteBuilder& out, uint64_t value)
{
    // Low word first, which gives the same eight bytes as one little-endian 64-bit value.
    out.U32(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    out.U32(static_cast<uint32_t>(value >> 32));
}

void IdList(ByteBuilder& out, const std::vector<uint32_t>& ids, std::optional<int32_t> declared)
{
    out.I32(declared.value_or(static_cast<int32_t>(ids.size())));
    for (uint32_t id : ids)
    {
        out.U32(id);
    }
}

} // namespace

std::vector<uint8_t> BuildCharacterProgressFile(const CharacterProgressRecord& record)
{
    const int32_t version = record.version;
    ByteBuilder out;
    out.U8(record.version);
    for (uint8_t level : record.upgrades)
    {
        out.U8(level);
    }
    if (version >= 14)
    {
        out.I32(record.coins);
        out.I32(record.treasures);
    }
    out.I32(record.declaredEquippedCount.value_or(static_cast<int32_t>(record.equipped.size())));
    for (const auto& entry : record.equipped)
    {
        // Without the slot byte an entry shrinks from five bytes to four.
        if (version <= 12)
        {
            out.U8(entry.slot);
        }
        out.U32(entry.id);
    }
    IdList(out, record.owned, record.declaredOwnedCount);
    IdList(out, record.seen, record.declaredSeenCount);
    if (version <= 14)
    {
        out.U32(record.unlockBits);
    }
    else if (version == 15)
    {
        CharacterProgressWriterU64(out, record.unlockMask);
    }
    else
    {
        out.I32(
            record.declaredUnlockCount.value_or(static_cast<int32_t>(record.unlockMasks.size())));
        for (uint64_t mask : record.unlockMasks)
        {
            CharacterProgressWriterU64(out, mask);
        }
    }
    // A one-byte count, unlike the int32 counts above, so the size fits up to 255 entries.
    out.U8(record.declaredStatisticCount.value_or(static_cast<uint8_t>(record.statistics.size())));
    for (const auto& statistic : record.statistics)
    {
        if (version <= 12)
        {
            out.U8(statistic.index);
        }
        out.I32(statistic.value);
    }
    out.U8(
        record.declaredConsumableCount.value_or(static_cast<uint8_t>(record.consumables.size())));
    for (const auto& consumable : record.consumables)
    {
        out.U32(consumable.id);
        out.I32(consumable.count);
    }
    if (version >= 12 && version <= 16)
    {
        out.U8(record.droppedByte);
        // Runs over the equipped entries, not droppedValues, and no count is written: with three
        // equipped and one dropped value, that value is followed by two zeros.
        for (size_t i = 0; i < record.equipped.size(); ++i)
        {
            if (version == 12)
            {
                out.U8(0);
            }
            out.I32(i < record.droppedValues.size() ? record.droppedValues[i] : 0);
        }
    }
    return out.Get();
}

} // namespace formats
