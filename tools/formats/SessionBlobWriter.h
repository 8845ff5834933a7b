#pragma once
// Builds the host's session blob (blob 1) bit by bit, most significant bit
// first, independently of the session's reader: the three character
// reservations, the sub-state id, the sub-state's own bits, the generation,
// the treasure ids and the voyage record. Fields are written at their widths
// whatever their values, so a test can send what an honest host never would.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats
{

// Bits appended most significant first; Bytes() pads the last byte with 0.
class BitBuilder
{
public:
    void Put(uint64_t value, int bits);
    std::vector<uint8_t> Bytes() const;
    std::size_t BitCount() const { return m_bits.size(); }

private:
    std::vector<bool> m_bits;
};

struct VoyageRecordDesc
{
    uint16_t simulationId = 0;
    uint32_t destination = 0;
    uint32_t seed = 0;
    // At most 63 are written; the count field holds the list's size mod 64.
    std::vector<uint32_t> sections;
    bool longboat = false;
    uint32_t tier = 1;     // 4 bits
    uint32_t progress = 1; // 4 bits
    uint64_t tierOneMask = 0;
    uint64_t currentTierMask = 0;
};

struct SessionBlobDesc
{
    std::array<uint32_t, 3> reservations{7, 7, 7}; // 3 bits each
    uint32_t subState = 0;                         // 4 bits
    // The current sub-state's own part: {value, width} pairs.
    std::vector<std::pair<uint64_t, int>> subStateBits;
    uint8_t generation = 0;
    // The count field (6 bits) holds the list's size unless `declaredCount`
    // is set.
    std::vector<uint32_t> treasures;
    int declaredCount = -1;
    VoyageRecordDesc voyage;
};

void AppendVoyageRecord(BitBuilder& bits, const VoyageRecordDesc& voyage);
std::vector<uint8_t> BuildSessionBlob(const SessionBlobDesc& desc);

} // namespace formats
