/*
 * Writes a consumable record as its base, its version and, for version 2 only, the remaining
 * fields with two counted lists.
 */
#include "formats/ConsumableWriter.h"

namespace formats
{

std::vector<uint8_t> BuildConsumableFile(const ConsumableRecord& r)
{
    ByteBuilder out;
    out.I32(r.base).U8(r.version);
    // Any other version yields just five bytes, the int32 base and the version byte.
    if (r.version != 2)
    {
        return out.Get();
    }
    out.I32(r.startCount).I32(r.setupCap).I32(r.maxCount);
    out.I32(static_cast<int32_t>(r.requiredItems.size()));
    for (const std::string& path : r.requiredItems)
    {
        out.String(path);
    }
    out.I32(static_cast<int32_t>(r.stats.size()));
    for (const StatModifierRecord& modifier : r.stats)
    {
        out.Bytes(BuildStatModifier(modifier));
    }
    out.String(r.icon).I32(r.spare1).I32(r.spare2).I32(r.spare3).U8(r.storeFlag);
    return out.Get();
}

} // namespace formats
