/*
 * Writes the two skin records, the list function joining single selections end to end. From
 * version 2 on a record is its version byte alone, and the other fields are ignored.
 */
#include "formats/SkinSelectionWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> BuildRandomSkinSelection(const RandomSkinSelectionRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version >= 2)
    {
        return out.Get();
    }
    out.F32(record.chance);
    out.String(record.selector);
    // The override changes only the number: two skins with a count of 5 still write two names.
    out.I32(record.count.value_or(static_cast<int32_t>(record.skins.size())));
    for (const std::string& skin : record.skins)
    {
        out.String(skin);
    }
    return out.Get();
}

std::vector<uint8_t>
BuildRandomSkinSelections(const std::vector<RandomSkinSelectionRecord>& records,
                          std::optional<int32_t> count)
{
    ByteBuilder out;
    // Records of version 2 or more still count here, though each adds one byte.
    out.I32(count.value_or(static_cast<int32_t>(records.size())));
    for (const RandomSkinSelectionRecord& record : records)
    {
        out.Bytes(BuildRandomSkinSelection(record));
    }
    return out.Get();
}

std::vector<uint8_t> BuildHealthSkinThreshold(const HealthSkinThresholdRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version >= 2)
    {
        return out.Get();
    }
    out.String(record.selector);
    out.String(record.skin);
    out.F32(record.healthFraction);
    return out.Get();
}

} // namespace formats
