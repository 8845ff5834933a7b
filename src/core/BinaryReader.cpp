/*
 * Turns stream bytes into numbers and strings, recording any shortfall in one sticky failure flag.
 * Fixed-size numbers pass through ReadRaw, which zeroes what is missing, and are then copied into
 * their type; the endian-swapped reader reverses the bytes in between. Strings read a 7-bit
 * encoded length first and then their bytes, by the same path in both readers. Nothing here clears
 * the flag, so a caller can read a whole record and test it once.
 */
#include "core/BinaryReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/Stream.h"

// Values are copied straight from stream order into memory, so a big-endian host would get every
// multi-byte number reversed.
static_assert(std::endian::native == std::endian::little, "records are read as little-endian");

namespace
{
template <typename T> T FromBytes(const uint8_t* bytes)
{
    // memcpy works at any alignment and avoids reading the bytes through a pointer of another
    // type.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}
} // namespace

void BinaryReader::ReadRaw(uint8_t* out, int32_t n)
{
    // Zero first: whatever the stream does not deliver reads as zero.
    std::memset(out, 0, static_cast<size_t>(n));
    // A stream result of -1 is also below n and so fails the reader. With two of four bytes
    // delivered, 01 02 reads as 0x0201.
    if (m_stream->Read(out, 0, n) < n)
    {
        m_failed = true;
    }
}

bool BinaryReader::ReadBoolean()
{
    uint8_t byte = 0;
    ReadRaw(&byte, 1);
    return byte != 0;
}

int32_t BinaryReader::ReadByte()
{
    int32_t value = m_stream->ReadByte();
    if (value < 0)
    {
        m_failed = true;
    }
    return value;
}

int32_t BinaryReader::ReadBytes(uint8_t* buffer, int32_t count)
{
    // A count of zero is a valid empty read; only a negative one fails the reader. Neither touches
    // the buffer.
    if (count <= 0)
    {
        if (count < 0)
        {
            m_failed = true;
        }
        return 0;
    }
    int32_t got = m_stream->Read(buffer, 0, count);
    // `got` can be -1, which must not become an offset. For count 8 and 3 bytes delivered, bytes 3
    // to 7 are zeroed.
    int32_t copied = std::clamp(got, 0, count);
    if (copied < count)
    {
        m_failed = true;
        std::memset(buffer + copied, 0, static_cast<size_t>(count - copied));
    }
    // Returns the stream's own result, possibly negative, so callers must clamp it before using it
    // as an index.
    return got;
}

int32_t BinaryReader::ReadChar()
{
    return ReadByte();
}

int32_t BinaryReader::ReadChars(char* buffer, int32_t count)
{
    return ReadBytes(reinterpret_cast<uint8_t*>(buffer), count);
}

double BinaryReader::ReadDouble()
{
    uint8_t bytes[8];
    ReadRaw(bytes, 8);
    return FromBytes<double>(bytes);
}

int16_t BinaryReader::ReadInt16()
{
    uint8_t bytes[2];
    ReadRaw(bytes, 2);
    return FromBytes<int16_t>(bytes);
}

int32_t BinaryReader::ReadInt32()
{
    uint8_t bytes[4];
    ReadRaw(bytes, 4);
    return FromBytes<int32_t>(bytes);
}

int64_t BinaryReader::ReadInt64()
{
    uint8_t bytes[8];
    ReadRaw(bytes, 8);
    return FromBytes<int64_t>(bytes);
}

int32_t BinaryReader::ReadSByte()
{
    return ReadChar();
}

float BinaryReader::ReadSingle()
{
    uint8_t bytes[4];
    ReadRaw(bytes, 4);
    return FromBytes<float>(bytes);
}

uint16_t BinaryReader::ReadUInt16()
{
    uint8_t bytes[2];
    ReadRaw(bytes, 2);
    return FromBytes<uint16_t>(bytes);
}

uint32_t BinaryReader::ReadUInt32()
{
    uint8_t bytes[4];
    ReadRaw(bytes, 4);
    return FromBytes<uint32_t>(bytes);
}

uint64_t BinaryReader::ReadUInt64()
{
    uint8_t bytes[8];
    ReadRaw(bytes, 8);
    return FromBytes<uint64_t>(bytes);
}

void BinaryReader::Skip(int32_t count)
{
    if (count < 0)
    {
        m_failed = true;
        return;
    }
    int64_t position = m_stream->GetPosition();
    int64_t length = m_stream->GetLength();
    // Added in 64 bits, so a large count cannot overflow. At position 90 of 100, Skip(20) gives
    // 110, fails the reader and stops at 100.
    int64_t target = position + count;
    if (target > length)
    {
        m_failed = true;
        target = length;
    }
    // If the position was already past the end, the clamped target lies behind it; the test keeps
    // Skip from moving backwards.
    if (target >= position)
    {
        m_stream->SetPosition(static_cast<int32_t>(target));
    }
}

bool BinaryReader::AtEnd()
{
    return m_stream->GetPosition() >= m_stream->GetLength();
}

int64_t BinaryReader::BytesLeft()
{
    const int64_t left = static_cast<int64_t>(m_stream->GetLength()) - m_stream->GetPosition();
    return left > 0 ? left : 0;
}

bool BinaryReader::CountFits(int64_t count, int64_t minBytes)
{
    // Dividing avoids the overflow that count * minBytes could cause. With 10 bytes left and
    // records of 4, 10 / 4 = 2, so a count of 3 is refused. The max keeps the divisor above zero.
    return !m_failed && count >= 0 && count <= BytesLeft() / std::max<int64_t>(minBytes, 1);
}

int32_t BinaryReader::Read7BitEncodedInt()
{
    uint32_t result = 0;
    int shift = 0;
    // Each byte carries seven bits, lowest group first: AC 02 gives 44 + (2 << 7) = 300. Shifts 0
    // to 28 allow five bytes, enough for 32 bits.
    while (shift < 35)
    {
        int32_t b = ReadByte(); // virtual: an overriding reader sees every byte
        uint32_t byte = static_cast<uint32_t>(b) & 0xFF;
        if (b < 0)
        {
            // Treating the end this way means a length cut short never returns its partial value;
            // the loop runs out and yields 0.
            byte = 0xFF; // the end reads as a byte with the continuation bit set
        }
        result |= (byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
        {
            return static_cast<int32_t>(result);
        }
        shift += 7;
    }
    // Five bytes that all carry the continuation bit: not a valid length.
    m_failed = true;
    return 0;
}

std::string BinaryReader::ReadStringBody()
{
    int32_t length = Read7BitEncodedInt();
    if (length <= 0)
    {
        return std::string();
    }
    // A stored length of 5000 keeps 4095 bytes and skips the other 905. The cap also lets the
    // buffer live on the stack.
    int32_t kept = std::min(length, kMaxStringLength);
    char buffer[kMaxStringLength + 1];
    int32_t got = ReadBytes(reinterpret_cast<uint8_t*>(buffer), kept);
    // Clamped because a failed read may return -1; the terminator then goes to index 0 and the
    // text is empty.
    buffer[std::clamp(got, 0, kept)] = '\0';
    // Consume the rest of an over-long string so the next field stays in step.
    if (length > kept)
    {
        Skip(length - kept);
    }
    return std::string(buffer); // an embedded zero byte ends the text
}

std::string BinaryReader::ReadString()
{
    return ReadStringBody();
}

void BinaryReaderEndianSwapped::ReadSwapped(int32_t n)
{
    // n must not exceed the 8 bytes of scratch, which each call overwrites. The bytes 00 00 01 2C
    // become 2C 01 00 00, which the little-endian copy reads as 300.
    ReadRaw(m_scratch, n);
    std::reverse(m_scratch, m_scratch + n);
}

double BinaryReaderEndianSwapped::ReadDouble()
{
    ReadSwapped(8);
    return FromBytes<double>(m_scratch);
}

int16_t BinaryReaderEndianSwapped::ReadInt16()
{
    ReadSwapped(2);
    return FromBytes<int16_t>(m_scratch);
}

int32_t BinaryReaderEndianSwapped::ReadInt32()
{
    ReadSwapped(4);
    return FromBytes<int32_t>(m_scratch);
}

int64_t BinaryReaderEndianSwapped::ReadInt64()
{
    ReadSwapped(8);
    return FromBytes<int64_t>(m_scratch);
}

float BinaryReaderEndianSwapped::ReadSingle()
{
    ReadSwapped(4);
    return FromBytes<float>(m_scratch);
}

std::string BinaryReaderEndianSwapped::ReadString()
{
    // No swap is needed: the length and the text are both read as single bytes.
    return ReadStringBody();
}

uint16_t BinaryReaderEndianSwapped::ReadUInt16()
{
    ReadSwapped(2);
    return FromBytes<uint16_t>(m_scratch);
}

uint32_t BinaryReaderEndianSwapped::ReadUInt32()
{
    ReadSwapped(4);
    return FromBytes<uint32_t>(m_scratch);
}

uint64_t BinaryReaderEndianSwapped::ReadUInt64()
{
    ReadSwapped(8);
    return FromBytes<uint64_t>(m_scratch);
}
