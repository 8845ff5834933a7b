/*
 * Writes a damage list as one flat record, whose declared count may differ from the entries that
 * follow.
 */
#include "formats/DamageListWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> BuildDamageList(const DamageListRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    out.I32(r.count.value_or(static_cast<int32_t>(r.entries.size())));
    for (const DamageEntryRecord& e : r.entries)
    {
        out.I32(e.version);
        // An entry with another version is just its four version bytes; its remaining fields are
        // left out.
        if (e.version == 3)
        {
            out.I32(e.type).I32(e.mode).F32(e.amount).F32(e.extra).I32(e.event);
        }
    }
    out.F32(r.knockbackSpeed).U8(r.breaksBlock ? 1 : 0).U8(r.knocksDown ? 1 : 0);
    out.F32(r.launchSpeed).U8(r.critical ? 1 : 0).I32(r.knockDownBounces);
    return out.Get();
}

} // namespace formats
