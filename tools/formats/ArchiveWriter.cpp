/*
 * Builds an archive in memory: a header, a directory with one entry per record, then the payloads
 * back to back. The Add methods turn their input into a RawRecord and append it through AddRaw;
 * Build then lays the records out in the order they were added. Offsets are known before any
 * payload is written because DirectorySize works out the directory's length first, so it and Build
 * must agree byte for byte. Values a record or the writer sets explicitly replace the computed
 * ones.
 */
#include "formats/ArchiveWriter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <zlib.h>

#include "formats/FileBytes.h"

namespace formats
{
namespace
{
// Shifts out the low byte first, so the result is little-endian on any host.
void ArchiveWriterPushU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Seven bits per byte, lowest group first, the high bit marking that more follow: 300 gives 0xAC,
// 0x02. Zero still takes one byte.
void Push7Bit(std::vector<uint8_t>& out, uint32_t value)
{
    while (value >= 0x80)
    {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

size_t SizeOf7Bit(uint32_t value)
{
    size_t size = 1;
    while (value >= 0x80)
    {
        value >>= 7;
        ++size;
    }
    return size;
}

// A declared length changes only the prefix; the name's real bytes are written whatever it says.
uint32_t DeclaredNameLength(const ArchiveWriter::RawRecord& record)
{
    return record.nameLength.value_or(static_cast<uint32_t>(record.name.size()));
}
} // namespace

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& bytes, int level)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    // compress2 takes the buffer's capacity in size and leaves the packed length there, hence the
    // resize afterwards.
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
    {
        throw std::runtime_error("zlib compress failed");
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Truncated(const std::vector<uint8_t>& bytes, size_t size)
{
    // A size past the end yields the whole input.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

std::vector<uint8_t> BytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void ArchiveWriter::AddStored(const std::string& name, const std::vector<uint8_t>& bytes)
{
    RawRecord record;
    record.name = name;
    record.payload = bytes;
    AddRaw(std::move(record));
}

void ArchiveWriter::AddCompressed(const std::string& name, const std::vector<uint8_t>& bytes,
                                  int level)
{
    RawRecord record;
    record.name = name;
    record.payload = ZlibCompress(bytes, level);
    record.compression = kZlib;
    record.uncompressedSize = static_cast<int32_t>(bytes.size());
    AddRaw(std::move(record));
}

uint8_t ArchiveWriter::AddSmallest(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> packed = ZlibCompress(bytes, 9);
    RawRecord record;
    record.name = name;
    // On a tie the bytes are stored as they are.
    if (packed.size() < bytes.size())
    {
        record.payload = std::move(packed);
        record.compression = kZlib;
        record.uncompressedSize = static_cast<int32_t>(bytes.size());
    }
    else
    {
        record.payload = bytes;
    }
    uint8_t compression = record.compression;
    AddRaw(std::move(record));
    return compression;
}

void ArchiveWriter::AddRaw(RawRecord record)
{
    m_records.push_back(std::move(record));
}

size_t ArchiveWriter::DirectorySize() const
{
    // Four bytes of magic and four of count. One stored record named "a.txt" adds 1 + 5 + 9, so
    // its payload starts at 23; a compressed one starts at 27.
    size_t size = 8;
    for (const RawRecord& record : m_records)
    {
        size += SizeOf7Bit(DeclaredNameLength(record)) + record.name.size() + 4 + 4 + 1;
        if (record.compression != 0)
        {
            size += 4;
        }
    }
    return size;
}

std::vector<uint8_t> ArchiveWriter::Build() const
{
    std::vector<uint8_t> out(m_magic.begin(), m_magic.end());
    ArchiveWriterPushU32(out, m_count.value_or(static_cast<uint32_t>(m_records.size())));
    size_t payloadOffset = DirectorySize();
    for (const RawRecord& record : m_records)
    {
        Push7Bit(out, DeclaredNameLength(record));
        out.insert(out.end(), record.name.begin(), record.name.end());
        ArchiveWriterPushU32(out, static_cast<uint32_t>(
                                      record.offset.value_or(static_cast<int32_t>(payloadOffset))));
        ArchiveWriterPushU32(out, static_cast<uint32_t>(record.storedSize.value_or(
                                      static_cast<int32_t>(record.payload.size()))));
        out.push_back(record.compression);
        if (record.compression != 0)
        {
            ArchiveWriterPushU32(out, static_cast<uint32_t>(record.uncompressedSize));
        }
        // Advances by the real payload size, even where the entry declares another offset or size,
        // so later computed offsets stay right.
        payloadOffset += record.payload.size();
    }
    for (const RawRecord& record : m_records)
    {
        out.insert(out.end(), record.payload.begin(), record.payload.end());
    }
    return out;
}

bool ArchiveWriter::WriteTo(const std::string& path) const
{
    return WriteFile(path, Build());
}

} // namespace formats
