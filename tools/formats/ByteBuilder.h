#pragma once
// Appends little-endian fields to a byte vector, for the resource fixture
// writers. Written apart from the engine's BinaryWriter so fixtures check the
// readers rather than mirror them.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

class ByteBuilder
{
public:
    ByteBuilder& U8(uint32_t value);
    ByteBuilder& U16(uint32_t value);
    ByteBuilder& U32(uint32_t value);
    ByteBuilder& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    ByteBuilder& F32(float value);
    // A 7-bit-encoded length, then the bytes.
    ByteBuilder& String(const std::string& text);
    ByteBuilder& Bytes(const std::vector<uint8_t>& bytes);
    ByteBuilder& Text(const std::string& text); // the bytes, no length

    const std::vector<uint8_t>& Get() const { return m_bytes; }
    std::vector<uint8_t>& Get() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace formats
