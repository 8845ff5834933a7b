#pragma once
// What one save store keeps for one platform user: 32-bit integers and byte
// blobs, both keyed by 32-bit integers, and whether anything changed since
// the last save was queued or load applied.
//
// Body record (little-endian), after the 4-byte CRC field that the file
// codec owns: version (u8, written as 1, 0 and 1 read), n (u32), n pairs of
// key (i32) and value (i32), m (u32), m entries of key (i32), length (u32)
// and that many bytes; keys ascending.
#include <cstdint>
#include <map>
#include <vector>

class BinaryReader;
class BinaryWriter;

struct KeyValueData
{
    static constexpr uint8_t kVersion = 1;

    // Reads the body from the version byte on. Counts and lengths are checked
    // against the bytes left before anything is allocated; on any failure
    // (a version above 1, a count or length that cannot fit, a read past the
    // end) it returns false and the data is left as it was. On success both
    // maps are replaced (a repeated key keeps its last value); the changed
    // flag is left alone.
    bool Read(BinaryReader& reader);
    // Writes the body from the version byte on.
    void Write(BinaryWriter& writer) const;

    bool operator==(const KeyValueData& other) const = default;

    bool changed = false;
    std::map<int32_t, int32_t> ints;
    std::map<int32_t, std::vector<uint8_t>> blobs;
};
