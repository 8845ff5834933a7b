/*
 * Appends values to one growing byte vector, most significant byte first. Multi-byte integers pass
 * through WriteBigEndian; signed values and floating-point numbers are first turned into the
 * unsigned type of the same width, while lengths, strings and raw bytes go straight to the vector.
 * Written bytes are not revisited, so the order of calls is the order of the file.
 */
#include "formats/BigEndianWriter.h"

#include <cstring>

namespace formats
{

void BigEndianWriter::WriteBigEndian(uint64_t value, int byteCount)
{
    // Counts down so that the top byte goes first: 0x1234 with byteCount 2 appends 0x12 (shift 8),
    // then 0x34 (shift 0).
    for (int i = byteCount - 1; i >= 0; --i)
    {
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void BigEndianWriter::WriteU8(uint8_t value)
{
    m_bytes.push_back(value);
}

void BigEndianWriter::WriteU16(uint16_t value)
{
    WriteBigEndian(value, 2);
}

void BigEndianWriter::WriteU32(uint32_t value)
{
    WriteBigEndian(value, 4);
}

void BigEndianWriter::WriteU64(uint64_t value)
{
    WriteBigEndian(value, 8);
}

void BigEndianWriter::WriteI8(int8_t value)
{
    WriteU8(static_cast<uint8_t>(value));
}

void BigEndianWriter::WriteI16(int16_t value)
{
    WriteU16(static_cast<uint16_t>(value));
}

void BigEndianWriter::WriteI32(int32_t value)
{
    WriteU32(static_cast<uint32_t>(value));
}

void BigEndianWriter::WriteI64(int64_t value)
{
    WriteU64(static_cast<uint64_t>(value));
}

void BigEndianWriter::WriteFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number, turning 1.0f into 1 instead of
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(bits);
}

void BigEndianWriter::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU64(bits);
}

void BigEndianWriter::WriteBool(bool value)
{
    WriteU8(value ? 1 : 0);
}

void BigEndianWriter::Write7BitLength(uint32_t value)
{
    while (value >= 0x80)
    {
        // The top bit marks that another byte follows: 300 appends 0xAC, then 0x02.
        m_bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void BigEndianWriter::WriteString(const std::string& text)
{
    Write7BitLength(static_cast<uint32_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void BigEndianWriter::WriteBytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

} // namespace formats
