#pragma once
// Builds big-endian binary files in memory (the visual-effect files), byte by
// byte and independently of the engine's readers. Strings carry a 7-bit
// encoded byte length, which byte order does not affect.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

class BigEndianWriter
{
public:
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteI8(int8_t value);
    void WriteI16(int16_t value);
    void WriteI32(int32_t value);
    void WriteI64(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBool(bool value);
    void Write7BitLength(uint32_t value);
    // 7-bit byte length, then the bytes, no terminator.
    void WriteString(const std::string& text);
    void WriteBytes(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    void WriteBigEndian(uint64_t value, int byteCount);

    std::vector<uint8_t> m_bytes;
};

} // namespace formats
