/*
 * Packs the session blob into one unbroken run of bits with no alignment between fields, so each
 * width fixes where the later fields begin. BuildSessionBlob feeds the fields to a BitBuilder in
 * order, the voyage record last, and bytes are formed only at the end.
 */
#include "formats/SessionBlobWriter.h"

namespace formats
{

// Keeps the low bits of the value: Put(9, 3) writes 001. The width must not exceed 64, the size of
// the shifted value.
void BitBuilder::Put(uint64_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
    {
        m_bits.push_back(((value >> i) & 1u) != 0);
    }
}

std::vector<uint8_t> BitBuilder::Bytes() const
{
    std::vector<uint8_t> bytes((m_bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < m_bits.size(); ++i)
    {
        if (m_bits[i])
        {
            // Bit 10 of the run, for example, is 0x20 in byte 1.
            bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
        }
    }
    return bytes;
}

void AppendVoyageRecord(BitBuilder& bits, const VoyageRecordDesc& voyage)
{
    bits.Put(voyage.simulationId, 16);
    bits.Put(voyage.destination, 32);
    bits.Put(voyage.seed, 32);
    // Six bits hold at most 63, so 70 sections write a count of 63 and the first 63 ids.
    const std::size_t count = voyage.sections.size() < 63 ? voyage.sections.size() : 63;
    bits.Put(count, 6);
    for (std::size_t i = 0; i < count; ++i)
    {
        bits.Put(voyage.sections[i], 32);
    }
    bits.Put(voyage.longboat ? 1 : 0, 1);
    bits.Put(voyage.tier, 4);
    bits.Put(voyage.progress, 4);
    bits.Put(voyage.tierOneMask, 64);
    bits.Put(voyage.currentTierMask, 64);
}

std::vector<uint8_t> BuildSessionBlob(const SessionBlobDesc& desc)
{
    BitBuilder bits;
    for (uint32_t reservation : desc.reservations)
    {
        bits.Put(reservation, 3);
    }
    bits.Put(desc.subState, 4);
    for (const auto& [value, width] : desc.subStateBits)
    {
        bits.Put(value, width);
    }
    bits.Put(desc.generation, 8);
    // Not capped as the sections are: 64 treasures put 0 in the six bits, and all 64 ids still
    // follow.
    const std::size_t count = desc.declaredCount >= 0 ? static_cast<std::size_t>(desc.declaredCount)
                                                      : desc.treasures.size();
    bits.Put(count, 6);
    for (uint32_t id : desc.treasures)
    {
        bits.Put(id, 32);
    }
    AppendVoyageRecord(bits, desc.voyage);
    return bits.Bytes();
}

} // namespace formats
