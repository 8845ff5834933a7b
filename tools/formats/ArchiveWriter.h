#pragma once
// Builds data archives ("TVFA" format) in memory or on disk, byte by byte and
// independently of the engine's reader, so tests check the reader rather
// than mirror it.
//
// Layout written: "TVFA", entry count (u32 LE), the directory records in the
// order they were added, then each record's payload in the same order. A
// record is a 7-bit name length, the name bytes (the path after "DATA:", no
// terminator), offset (i32), stored size (i32), compression (u8) and, when
// the compression is not 0, the uncompressed size (i32).
//
// Besides well-formed entries the writer takes raw records whose fields can
// be anything, so tests can build the broken archives the reader must survive.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats
{

// zlib's compress at the given level (-1: zlib's default).
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& bytes, int level = -1);
// The first `size` bytes (all when size is larger).
std::vector<uint8_t> Truncated(const std::vector<uint8_t>& bytes, size_t size);
std::vector<uint8_t> BytesOf(const std::string& text);

class ArchiveWriter
{
public:
    static constexpr uint8_t kStored = 0;
    static constexpr uint8_t kZlib = 1;

    // A directory record with its payload. The payload is placed in the data
    // area; every field left empty is filled in as a correct archive would
    // have it (offset of the payload, payload size, the declared name length).
    struct RawRecord
    {
        std::string name;
        std::vector<uint8_t> payload;
        uint8_t compression = kStored;
        std::optional<int32_t> offset;
        std::optional<int32_t> storedSize;
        // Written only when compression is not 0; defaults to 0.
        int32_t uncompressedSize = 0;
        // The 7-bit name length written instead of the name's real length.
        std::optional<uint32_t> nameLength;
    };

    // Stores the bytes as they are.
    void AddStored(const std::string& name, const std::vector<uint8_t>& bytes);
    // Stores the bytes as a zlib stream.
    void AddCompressed(const std::string& name, const std::vector<uint8_t>& bytes, int level = -1);
    // zlib when that is smaller than the bytes themselves, else stored.
    // Returns the compression chosen.
    uint8_t AddSmallest(const std::string& name, const std::vector<uint8_t>& bytes);
    void AddRaw(RawRecord record);

    // The four magic bytes (default "TVFA").
    void SetMagic(const std::string& magic) { m_magic = magic; }
    // The entry count written instead of the number of records.
    void SetCount(uint32_t count) { m_count = count; }

    std::vector<uint8_t> Build() const;
    bool WriteTo(const std::string& path) const;

private:
    size_t DirectorySize() const;

    std::vector<RawRecord> m_records;
    std::string m_magic = "TVFA";
    std::optional<uint32_t> m_count;
};

} // namespace formats
