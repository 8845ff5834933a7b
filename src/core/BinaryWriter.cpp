/*
 * Writes numbers, raw bytes and length-prefixed strings to a stream in the layout BinaryReader
 * reads back. Multi-byte numbers go out as they lie in memory, and strings put a 7-bit encoded
 * length before their bytes. Fields carry no type or tag, so the reading side must ask for them in
 * the same order and widths.
 */
#include "core/BinaryWriter.h"

#include <bit>
#include <climits>
#include <cstring>

#include "core/Stream.h"

static_assert(std::endian::native == std::endian::little, "records are written little-endian");

void BinaryWriter::Write(const void* bytes, int32_t count)
{
    // An empty or negative count never reaches the stream.
    if (count > 0)
    {
        m_stream->Write(static_cast<const uint8_t*>(bytes), 0, count);
    }
}

void BinaryWriter::WriteBoolean(bool value)
{
    // Always exactly 1 or 0, though the reader takes any non-zero byte as true.
    m_stream->WriteByte(value ? 1 : 0);
}

void BinaryWriter::WriteByte(uint8_t value)
{
    m_stream->WriteByte(value);
}

void BinaryWriter::WriteChar(char value)
{
    m_stream->WriteByte(static_cast<uint8_t>(value));
}

void BinaryWriter::WriteInt16(int16_t value)
{
    Write(&value, 2);
}

void BinaryWriter::WriteUInt16(uint16_t value)
{
    Write(&value, 2);
}

void BinaryWriter::WriteInt32(int32_t value)
{
    Write(&value, 4);
}

void BinaryWriter::WriteUInt32(uint32_t value)
{
    Write(&value, 4);
}

void BinaryWriter::WriteInt64(int64_t value)
{
    Write(&value, 8);
}

void BinaryWriter::WriteUInt64(uint64_t value)
{
    Write(&value, 8);
}

void BinaryWriter::WriteSingle(float value)
{
    Write(&value, 4);
}

void BinaryWriter::WriteDouble(double value)
{
    Write(&value, 8);
}

void BinaryWriter::WriteBytes(const void* bytes, int32_t count)
{
    if (count > 0)
    {
        m_stream->Write(static_cast<const uint8_t*>(bytes), 0, count);
    }
}

void BinaryWriter::Write7BitEncodedInt(uint32_t value)
{
    // Low seven bits go first, with the top bit set while more follow: 300 becomes AC 02. Values
    // below 0x80, zero included, take one byte, and the largest take five.
    while (value >= 0x80)
    {
        m_stream->WriteByte(static_cast<uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    m_stream->WriteByte(static_cast<uint8_t>(value));
}

void BinaryWriter::WriteString(const std::string& value)
{
    // Lengths travel as 32-bit values; a larger string could not be read back.
    uint32_t length = value.size() > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(value.size());
    // The length counts bytes, embedded zeros included. ReadString ends the text at the first zero
    // and keeps at most 4095 bytes, but still consumes the whole field.
    Write7BitEncodedInt(length);
    WriteBytes(value.data(), static_cast<int32_t>(length));
}

void BinaryWriter::WriteCString(const char* text)
{
    // A null text is written like an empty one, as a single zero length byte; WriteBytes then
    // ignores the null pointer because the count is 0.
    size_t length = text ? std::strlen(text) : 0;
    uint32_t clamped = length > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(length);
    Write7BitEncodedInt(clamped);
    WriteBytes(text, static_cast<int32_t>(clamped));
}
