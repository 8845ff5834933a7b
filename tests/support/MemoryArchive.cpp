/*
 * Serves archive entries straight from an image held in memory. Init parses the directory, after
 * which ReadEntry hands out a fresh heap copy of an entry, inflated if needed, and counts the read
 * by entry offset.
 */
#include "support/MemoryArchive.h"

#include <cstring>
#include <memory>

#include <zlib.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"

namespace fjtest
{

bool MemoryArchive::Init()
{
    MemoryStream stream(m_image.data(), static_cast<int32_t>(m_image.size()));
    BinaryReader reader(stream);
    return ReadArchiveDirectory(reader);
}

bool MemoryArchive::ReadEntry(const ArchiveEntry& entry, uint8_t*& data, int32_t& size, bool& owned)
{
    // Refused entries return before the counters, while an entry that later fails to inflate still
    // counts as read.
    if (entry.compression > 1 || !IsEntryWithinBounds(entry, static_cast<int64_t>(m_image.size())))
    {
        return false;
    }
    ++m_reads[entry.offset];
    ++m_totalReads;
    const uint8_t* stored = m_image.data() + entry.offset;
    if (entry.compression == 0)
    {
        auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(entry.storedSize));
        if (entry.storedSize > 0)
        {
            std::memcpy(copy.get(), stored, static_cast<size_t>(entry.storedSize));
        }
        // Ownership passes to the caller, as `owned` reports; the buffer comes from array new.
        data = copy.release();
        size = entry.storedSize;
        owned = true;
        return true;
    }
    auto inflated = std::make_unique<uint8_t[]>(static_cast<size_t>(entry.uncompressedSize));
    uLongf length = static_cast<uLongf>(entry.uncompressedSize);
    // `length` goes in as the capacity and comes back as the bytes written: an entry declared as
    // 100 that inflates to 80 returns Z_OK but is rejected here.
    if (uncompress(inflated.get(), &length, stored, static_cast<uLong>(entry.storedSize)) != Z_OK ||
        length != static_cast<uLongf>(entry.uncompressedSize))
    {
        return false;
    }
    data = inflated.release();
    size = entry.uncompressedSize;
    owned = true;
    return true;
}

int32_t MemoryArchive::GetReadCount(uint32_t id) const
{
    const auto entry = GetEntries().find(id);
    if (entry == GetEntries().end())
    {
        return 0;
    }
    const auto it = m_reads.find(entry->second.offset);
    return it == m_reads.end() ? 0 : it->second;
}

uint32_t FileIdOf(const char* path)
{
    return FilenameIdOf(path);
}

} // namespace fjtest
