/*
 * Appends fields low byte first to a byte vector, each wider integer being split into halves until
 * U8 stores them.
 */
#include "formats/ByteBuilder.h"

#include <cstring>

namespace formats
{

ByteBuilder& ByteBuilder::U8(uint32_t value)
{
    // Keeps the low eight bits only, so 0x1FF appends 0xFF.
    m_bytes.push_back(static_cast<uint8_t>(value));
    return *this;
}

ByteBuilder& ByteBuilder::U16(uint32_t value)
{
    U8(value & 0xff);
    return U8((value >> 8) & 0xff);
}

ByteBuilder& ByteBuilder::U32(uint32_t value)
{
    U16(value & 0xffff);
    return U16(value >> 16);
}

ByteBuilder& ByteBuilder::F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

ByteBuilder& ByteBuilder::String(const std::string& text)
{
    uint32_t length = static_cast<uint32_t>(text.size());
    while (length >= 0x80)
    {
        // Seven bits a round, lowest first: a length of 200 appends 0xC8, then 0x01. An empty text
        // skips the loop and still writes one zero byte.
        U8((length & 0x7f) | 0x80);
        length >>= 7;
    }
    U8(length);
    return Text(text);
}

ByteBuilder& ByteBuilder::Bytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::Text(const std::string& text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

} // namespace formats
