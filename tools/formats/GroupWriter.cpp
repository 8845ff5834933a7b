/*
 * Serialises a group as nested counted lists: levels, their entries, and three path lists in each
 * entry. Each layer has its own version byte, and a version without a layout here ends that layer
 * early.
 */
#include "formats/GroupWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
void WritePaths(ByteBuilder& out, const std::vector<std::string>& paths)
{
    out.I32(static_cast<int32_t>(paths.size()));
    for (const std::string& path : paths)
    {
        out.String(path);
    }
}
} // namespace

std::vector<uint8_t> BuildGroupFile(const GroupRecord& r)
{
    ByteBuilder out;
    out.I32(r.base).U8(r.version);
    if (r.version != 2)
    {
        return out.Get();
    }
    out.I32(static_cast<int32_t>(r.levels.size()));
    for (const GroupLevelRecord& level : r.levels)
    {
        out.U8(level.version);
        // The level is still counted, so the stream goes on with the next level, or with levelMode
        // after the last.
        if (level.version > 1)
        {
            continue;
        }
        out.I32(static_cast<int32_t>(level.entries.size()));
        for (const GroupEntryRecord& entry : level.entries)
        {
            out.U8(entry.version);
            // An entry of another version is one byte long.
            if (entry.version != 2)
            {
                continue;
            }
            WritePaths(out, entry.solo);
            WritePaths(out, entry.duo);
            WritePaths(out, entry.crowd);
        }
    }
    out.U8(r.levelMode);
    return out.Get();
}

} // namespace formats
