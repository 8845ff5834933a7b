#include "support/ByteBitStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Stream.h"

namespace fjtest
{

namespace
{
constexpr int32_t kMaxBits = 64;
constexpr int32_t kMinQuantizedBits = 1;
constexpr int32_t kMaxQuantizedBits = 31;

int32_t ClampBits(int32_t n)
{
    return std::clamp(n, 0, kMaxBits);
}

int32_t ClampQuantizedBits(int32_t n)
{
    return std::clamp(n, kMinQuantizedBits, kMaxQuantizedBits);
}

uint32_t StepCount(int32_t n)
{
    return (uint32_t{1} << n) - 1;
}

// (value - min) * steps / (max - min) in the precision of T, truncated and
// clamped. Every comparison is written so that a NaN quotient lands on 0, and
// the conversion to an integer only ever sees a value inside [0, steps).
template <typename T> uint32_t Quantize(T value, int32_t n, T min, T max)
{
    uint32_t steps = StepCount(n);
    T scaledSteps = static_cast<T>(steps);
    T q = (value - min) * scaledSteps / (max - min);
    if (!(q > T(0)))
    {
        return 0;
    }
    if (q >= scaledSteps)
    {
        return steps;
    }
    return std::min(static_cast<uint32_t>(q), steps);
}

template <typename T> T Dequantize(uint64_t q, int32_t n, T min, T max)
{
    // One operation per statement, so that no compiler fuses the multiply and
    // add: both ends of a connection must compute the same bits.
    T fraction = static_cast<T>(q) / static_cast<T>(StepCount(n));
    T offset = fraction * (max - min);
    return offset + min;
}
} // namespace

// ---------------------------------------------------------------- writer

ByteBitStreamWriter::~ByteBitStreamWriter()
{
    FlushIfWritable();
}

void ByteBitStreamWriter::WriteBits(uint64_t value, int32_t n)
{
    n = ClampBits(n);
    while (n > 0)
    {
        int32_t k = std::min(m_freeBits, n);
        n -= k;
        // n < 64 here: at least one bit was taken from a count of at most 64.
        uint32_t chunk = static_cast<uint32_t>(value >> n) & ((1u << k) - 1);
        m_currentByte = static_cast<uint8_t>(m_currentByte | (chunk << (m_freeBits - k)));
        m_freeBits -= k;
        if (m_freeBits == 0)
        {
            m_stream->WriteByte(m_currentByte);
            m_currentByte = 0;
            m_freeBits = 8;
        }
    }
}

void ByteBitStreamWriter::WriteSignedBits(int64_t value, int32_t n)
{
    // The low n bits of the two's-complement form are the same either way.
    WriteBits(static_cast<uint64_t>(value), n);
}

void ByteBitStreamWriter::WriteBool(bool flag)
{
    WriteBits(flag ? 1 : 0, 1);
}

void ByteBitStreamWriter::WriteUInt(uint32_t value, int32_t n)
{
    WriteBits(value, n);
}

void ByteBitStreamWriter::WriteInt(int32_t value, int32_t n)
{
    WriteSignedBits(value, n);
}

void ByteBitStreamWriter::WriteUInt8(uint8_t value, int32_t n)
{
    WriteBits(value, n);
}

void ByteBitStreamWriter::WriteUInt16(uint16_t value, int32_t n)
{
    WriteBits(value, n);
}

void ByteBitStreamWriter::WriteInt16(int16_t value, int32_t n)
{
    WriteSignedBits(value, n);
}

void ByteBitStreamWriter::WriteQuantizedFloat(float value, int32_t n, float min, float max)
{
    n = ClampQuantizedBits(n);
    WriteBits(Quantize<float>(value, n, min, max), n);
}

void ByteBitStreamWriter::WriteQuantizedDouble(double value, int32_t n, double min, double max)
{
    n = ClampQuantizedBits(n);
    WriteBits(Quantize<double>(value, n, min, max), n);
}

void ByteBitStreamWriter::WriteRawFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int32_t i = 0; i < 4; ++i)
    {
        WriteBits((bits >> (8 * i)) & 0xFF, 8);
    }
}

void ByteBitStreamWriter::WriteBytes(const void* bytes, int32_t count)
{
    if (!bytes)
    {
        return;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i)
    {
        WriteBits(data[i], 8);
    }
}

void ByteBitStreamWriter::WriteVarUInt(uint32_t value)
{
    while (value >= 0x80)
    {
        WriteBits((value & 0x7F) | 0x80, 8);
        value >>= 7;
    }
    WriteBits(value, 8);
}

void ByteBitStreamWriter::WriteString(const std::string& value)
{
    // Lengths travel as 32-bit signed values; a larger string could not be
    // read back.
    int32_t length = static_cast<int32_t>(std::min<size_t>(value.size(), INT32_MAX));
    WriteVarUInt(static_cast<uint32_t>(length));
    WriteBytes(value.data(), length);
}

void ByteBitStreamWriter::WriteCString(const char* text)
{
    size_t size = text ? std::strlen(text) : 0;
    int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    WriteVarUInt(static_cast<uint32_t>(length));
    WriteBytes(text, length);
}

void ByteBitStreamWriter::Flush()
{
    if (m_freeBits < 8)
    {
        m_stream->WriteByte(m_currentByte);
        m_currentByte = 0;
        m_freeBits = 8;
    }
}

void ByteBitStreamWriter::FlushIfWritable()
{
    if (m_stream->CanWrite())
    {
        Flush();
    }
}

// ---------------------------------------------------------------- reader

ByteBitStreamReader::ByteBitStreamReader(Stream& stream) : m_stream(&stream)
{
    FetchByte();
}

void ByteBitStreamReader::FetchByte()
{
    int32_t next = m_stream->ReadByte();
    if (next < 0)
    {
        m_currentByte = 0;
        m_bitsLeft = 0;
    }
    else
    {
        m_currentByte = static_cast<uint8_t>(next);
        m_bitsLeft = 8;
    }
}

uint64_t ByteBitStreamReader::ShiftInBits(uint64_t result, int32_t n)
{
    // Bits come in steps of at most 8, so even n = 64 never shifts by 64.
    while (n > 0)
    {
        if (m_bitsLeft == 0)
        {
            // Out of bits part-way: the missing low bits read as zeros.
            m_failed = true;
            return n >= 64 ? 0 : result << n;
        }
        int32_t k = std::min(m_bitsLeft, n);
        uint32_t chunk = (uint32_t{m_currentByte} >> (m_bitsLeft - k)) & ((1u << k) - 1);
        result = (result << k) | chunk;
        m_bitsLeft -= k;
        n -= k;
        if (m_bitsLeft == 0)
        {
            FetchByte();
        }
    }
    return result;
}

uint64_t ByteBitStreamReader::ReadBits(int32_t n)
{
    return ShiftInBits(0, ClampBits(n));
}

int64_t ByteBitStreamReader::ReadSignedBits(int32_t n)
{
    n = ClampBits(n);
    if (m_bitsLeft == 0)
    {
        if (n > 0)
        {
            m_failed = true;
        }
        return 0;
    }
    // Start from all ones when the first bit is set: its n bits shifted in
    // leave the value sign-extended.
    bool negative = (m_currentByte >> (m_bitsLeft - 1)) & 1;
    return static_cast<int64_t>(ShiftInBits(negative ? ~uint64_t{0} : 0, n));
}

bool ByteBitStreamReader::ReadBool()
{
    return ReadBits(1) != 0;
}

uint8_t ByteBitStreamReader::ReadUInt8(int32_t n)
{
    return static_cast<uint8_t>(ReadBits(n));
}

uint16_t ByteBitStreamReader::ReadUInt16(int32_t n)
{
    return static_cast<uint16_t>(ReadBits(n));
}

uint32_t ByteBitStreamReader::ReadUInt32(int32_t n)
{
    return static_cast<uint32_t>(ReadBits(n));
}

int16_t ByteBitStreamReader::ReadInt16(int32_t n)
{
    return static_cast<int16_t>(ReadSignedBits(n));
}

int32_t ByteBitStreamReader::ReadInt32(int32_t n)
{
    return static_cast<int32_t>(ReadSignedBits(n));
}

float ByteBitStreamReader::ReadQuantizedFloat(int32_t n, float min, float max)
{
    n = ClampQuantizedBits(n);
    return Dequantize<float>(ReadBits(n), n, min, max);
}

double ByteBitStreamReader::ReadQuantizedDouble(int32_t n, double min, double max)
{
    n = ClampQuantizedBits(n);
    return Dequantize<double>(ReadBits(n), n, min, max);
}

float ByteBitStreamReader::ReadRawFloat()
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        bits |= static_cast<uint32_t>(ReadBits(8)) << (8 * i);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void ByteBitStreamReader::ReadBytes(void* buffer, int32_t count)
{
    if (count < 0)
    {
        m_failed = true;
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < count; ++i)
    {
        out[i] = static_cast<uint8_t>(ReadBits(8));
    }
}

uint32_t ByteBitStreamReader::ReadVarUInt()
{
    uint32_t result = 0;
    for (int32_t shift = 0; shift < 35; shift += 7)
    {
        uint32_t group = static_cast<uint32_t>(ReadBits(8));
        result |= (group & 0x7F) << shift;
        if ((group & 0x80) == 0)
        {
            return result;
        }
    }
    // Five groups that all carry the continuation bit: not a valid length.
    return 0;
}

std::string ByteBitStreamReader::ReadString()
{
    int32_t length = static_cast<int32_t>(ReadVarUInt());
    if (length <= 0)
    {
        return std::string();
    }
    int32_t kept = std::min(length, kMaxStringLength);
    char buffer[kMaxStringLength + 1];
    ReadBytes(buffer, kept);
    buffer[kept] = '\0';
    // Consume the rest of an over-long string so the next field stays in step.
    // A declared length beyond what the stream holds is hostile or broken:
    // take what is there and fail, rather than spin through the missing bytes.
    int64_t rest = static_cast<int64_t>(length) - kept;
    if (rest > 0)
    {
        if (BitsLeft() < rest * 8)
        {
            while (m_bitsLeft > 0)
            {
                ReadBits(8);
            }
            m_failed = true;
        }
        else
        {
            for (int64_t i = 0; i < rest; ++i)
            {
                ReadBits(8);
            }
        }
    }
    return std::string(buffer); // an embedded zero byte ends the text
}

void ByteBitStreamReader::AlignToByte()
{
    if (m_bitsLeft != 8)
    {
        FetchByte();
    }
}

int64_t ByteBitStreamReader::BitsLeft()
{
    int64_t bytesLeft = int64_t{m_stream->GetLength()} - m_stream->GetPosition();
    return m_bitsLeft + 8 * std::max<int64_t>(bytesLeft, 0);
}

bool ByteBitStreamReader::HasBitsLeft(int32_t n)
{
    return BitsLeft() >= n;
}

bool ByteBitStreamReader::IsStreamAtEnd()
{
    return m_stream->GetPosition() >= m_stream->GetLength();
}

} // namespace fjtest
