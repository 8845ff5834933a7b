/*
 * Writes an equipment record as flat bytes, with the version deciding which fields appear.
 */
#include "formats/EquipmentWriter.h"

namespace formats
{

std::vector<uint8_t> BuildEquipmentFile(const EquipmentRecord& r)
{
    ByteBuilder out;
    out.I32(r.base).U8(r.version);
    // Other versions end here, after the four-byte base and the version byte.
    if (r.version < 12 || r.version > 14)
    {
        return out.Get();
    }
    out.I32(r.itemType);
    if (r.version == 12)
    {
        out.I32(r.droppedAfterType);
    }
    out.I32(r.spare1);
    out.I32(static_cast<int32_t>(r.stats.size()));
    for (const StatModifierRecord& modifier : r.stats)
    {
        out.Bytes(BuildStatModifier(modifier));
    }
    out.I32(static_cast<int32_t>(r.skins.size()));
    for (const auto& [selector, skin] : r.skins)
    {
        out.String(selector).String(skin);
    }
    out.I32(r.characterClass).String(r.icon);
    out.I32(r.textIds[0]).I32(r.textIds[1]).I32(r.textIds[2]);
    // Indices 4 and 3 trade places: the default ids go out as 100, 101, 102, 104, 103, 105.
    out.I32(r.textIds[4]).I32(r.textIds[3]).I32(r.textIds[5]);
    if (r.version == 12)
    {
        // These 20 bytes are the same for every version 12 record; no field feeds them.
        for (int32_t i = 0; i < 5; ++i)
        {
            out.I32(-7);
        }
    }
    out.I32(r.price);
    if (r.version >= 14)
    {
        out.I32(r.secondPrice);
    }
    out.String(r.requiredItem).U8(r.storeFlag).I32(r.spare2);
    // The array always holds four pairs, so unlike the skins above it gets no count.
    for (const auto& [selector, skin] : r.classSkins)
    {
        out.String(selector).String(skin);
    }
    return out.Get();
}

} // namespace formats
