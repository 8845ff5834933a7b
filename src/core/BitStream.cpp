#include "core/BitStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Stream.h"

namespace
{
constexpr int32_t kMaxBits = 64;

int32_t ClampBits(int32_t n)
{
    return std::clamp(n, 0, kMaxBits);
}

using bitstream_detail::ClampQuantizedBits;

uint32_t StepCount(int32_t n)
{
    return (uint32_t{1} << n) - 1;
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

BitStreamWriter::~BitStreamWriter()
{
    FlushIfWritable();
}

void BitStreamWriter::WriteWideBits(uint64_t value, int32_t n)
{
    n = ClampBits(n);
    if (n == 0)
    {
        return;
    }
    // 57 to 64 bits: the high part, then the low 32 bits.
    Put((value >> 32) & ((uint64_t{1} << (n - 32)) - 1), n - 32);
    Put(value & 0xFFFFFFFFu, 32);
}

void BitStreamWriter::WriteRawFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Least significant byte first is the byte-swapped word, top bit first.
    Put(__builtin_bswap32(bits), 32);
}

void BitStreamWriter::WriteBytes(const void* bytes, int32_t count)
{
    if (!bytes || count <= 0)
    {
        return;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (m_pendingBits == 0)
    {
        // On a byte boundary: a copy, straight to the stream for a long run.
        if (count > kBufferSize - m_used)
        {
            Spill();
            if (count > kBufferSize / 2)
            {
                m_stream->Write(data, 0, count);
                m_handed += count;
                return;
            }
        }
        std::memcpy(m_buffer + m_used, data, static_cast<size_t>(count));
        m_used += count;
        return;
    }
    // Off a byte boundary: seven bytes at a time through the accumulator.
    int32_t i = 0;
    for (; i + 7 <= count; i += 7)
    {
        uint64_t chunk = 0;
        std::memcpy(&chunk, data + i, 7);
        Put(__builtin_bswap64(chunk) >> 8, 56);
    }
    for (; i < count; ++i)
    {
        Put(data[i], 8);
    }
}

void BitStreamWriter::WriteVarUInt(uint32_t value)
{
    while (value >= 0x80)
    {
        Put((value & 0x7F) | 0x80, 8);
        value >>= 7;
    }
    Put(value, 8);
}

void BitStreamWriter::WriteString(const std::string& value)
{
    // Lengths travel as 32-bit signed values; a larger string could not be
    // read back.
    int32_t length = static_cast<int32_t>(std::min<size_t>(value.size(), INT32_MAX));
    WriteVarUInt(static_cast<uint32_t>(length));
    WriteBytes(value.data(), length);
}

void BitStreamWriter::WriteCString(const char* text)
{
    size_t size = text ? std::strlen(text) : 0;
    int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    WriteVarUInt(static_cast<uint32_t>(length));
    WriteBytes(text, length);
}

void BitStreamWriter::Spill()
{
    if (m_used > 0)
    {
        m_stream->Write(m_buffer, 0, m_used);
        m_handed += m_used;
        m_used = 0;
    }
}

void BitStreamWriter::Flush()
{
    if (m_pendingBits > 0)
    {
        if (m_used == kBufferSize)
        {
            Spill();
        }
        m_buffer[m_used++] = static_cast<uint8_t>(m_pending << (8 - m_pendingBits));
        m_pending = 0;
        m_pendingBits = 0;
    }
    Spill();
}

void BitStreamWriter::FlushIfWritable()
{
    // Whole bytes were always the stream's to take or refuse; only the
    // padding of the last byte waits for a writable stream.
    Spill();
    if (m_stream->CanWrite())
    {
        Flush();
    }
}

// ---------------------------------------------------------------- reader

bool BitStreamReader::FillBuffer()
{
    if (m_streamDone)
    {
        return false;
    }
    const int32_t got = m_stream->Read(m_buffer, 0, kBufferSize);
    if (got <= 0)
    {
        m_streamDone = true;
        return false;
    }
    m_next = 0;
    m_end = got;
    return true;
}

bool BitStreamReader::Refill(int32_t n)
{
    if (m_end - m_next >= 8)
    {
        // As many whole bytes as fit in one load; the window's bits below
        // what they fill stay zero.
        const int32_t take = (63 - m_windowBits) >> 3;
        const int32_t filled = m_windowBits + 8 * take;
        uint64_t bytes = bitstream_detail::LoadBigEndian64(m_buffer + m_next) >> m_windowBits;
        if (filled < 64)
        {
            bytes &= ~(~uint64_t{0} >> filled);
        }
        m_window |= bytes;
        m_windowBits = filled;
        m_next += take;
        return true;
    }
    while (m_windowBits <= 56)
    {
        if (m_next == m_end && !FillBuffer())
        {
            break;
        }
        m_window |= uint64_t{m_buffer[m_next++]} << (56 - m_windowBits);
        m_windowBits += 8;
    }
    return m_windowBits >= n;
}

uint64_t BitStreamReader::ReadPastEnd(int32_t n)
{
    // The stream is exhausted: what the window holds, then zeros.
    const int32_t have = m_windowBits;
    const uint64_t bits = have > 0 ? (m_window >> (64 - have)) << (n - have) : 0;
    m_window = 0;
    m_windowBits = 0;
    m_failed = true;
    return bits;
}

uint64_t BitStreamReader::ReadWideBits(int32_t n)
{
    n = ClampBits(n);
    if (n == 0)
    {
        return 0;
    }
    // 57 to 64 bits: the high part, then the low 32 bits. Out of bits
    // part-way, the missing low bits are zeros either way.
    const uint64_t high = ReadBits(n - 32);
    return (high << 32) | ReadBits(32);
}

int64_t BitStreamReader::ReadSignedBits(int32_t n)
{
    n = ClampBits(n);
    if (m_windowBits == 0)
    {
        Refill(1);
        if (m_windowBits == 0)
        {
            if (n > 0)
            {
                m_failed = true;
            }
            return 0;
        }
    }
    // Ones above the n bits when the first of them is set.
    const bool negative = (m_window >> 63) != 0;
    if (n == 0)
    {
        return negative ? -1 : 0;
    }
    uint64_t bits = ReadBits(n);
    if (negative && n < 64)
    {
        bits |= ~uint64_t{0} << n;
    }
    return static_cast<int64_t>(bits);
}

float BitStreamReader::ReadQuantizedFloat(int32_t n, float min, float max)
{
    n = ClampQuantizedBits(n);
    return Dequantize<float>(ReadBits(n), n, min, max);
}

double BitStreamReader::ReadQuantizedDouble(int32_t n, double min, double max)
{
    n = ClampQuantizedBits(n);
    return Dequantize<double>(ReadBits(n), n, min, max);
}

float BitStreamReader::ReadRawFloat()
{
    const uint32_t bits = __builtin_bswap32(static_cast<uint32_t>(ReadBits(32)));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void BitStreamReader::ReadBytes(void* buffer, int32_t count)
{
    if (count < 0)
    {
        m_failed = true;
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (count == 0 || out == nullptr)
    {
        SkipBits(int64_t{count} * 8);
        return;
    }
    if ((m_windowBits & 7) != 0)
    {
        // Off a byte boundary: seven bytes at a time through the window.
        int32_t i = 0;
        for (; i + 7 <= count; i += 7)
        {
            const uint64_t chunk = __builtin_bswap64(ReadBits(56) << 8);
            std::memcpy(out + i, &chunk, 7);
        }
        for (; i < count; ++i)
        {
            out[i] = static_cast<uint8_t>(ReadBits(8));
        }
        return;
    }
    // On a byte boundary: the window's whole bytes, then the buffer's, then
    // straight from the stream.
    int32_t done = 0;
    while (done < count && m_windowBits > 0)
    {
        out[done++] = static_cast<uint8_t>(Take(8));
    }
    const int32_t buffered = std::min(count - done, m_end - m_next);
    std::memcpy(out + done, m_buffer + m_next, static_cast<size_t>(buffered));
    m_next += buffered;
    done += buffered;
    if (done < count && !m_streamDone)
    {
        const int32_t got = m_stream->Read(out, done, count - done);
        if (got > 0)
        {
            done += got;
        }
        if (done < count)
        {
            m_streamDone = true;
        }
    }
    if (done < count)
    {
        std::memset(out + done, 0, static_cast<size_t>(count - done));
        m_failed = true;
    }
}

void BitStreamReader::SkipBits(int64_t n)
{
    while (n > 0)
    {
        const int32_t step = static_cast<int32_t>(std::min<int64_t>(n, 56));
        if (m_windowBits < step && !Refill(step))
        {
            // Out of bits: stop at once however many were asked for.
            ReadPastEnd(step);
            return;
        }
        Take(step);
        n -= step;
    }
}

uint32_t BitStreamReader::ReadVarUInt()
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

std::string BitStreamReader::ReadString()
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
        const int64_t left = BitsLeft();
        if (left < rest * 8)
        {
            SkipBits(left);
            m_failed = true;
        }
        else
        {
            SkipBits(rest * 8);
        }
    }
    return std::string(buffer); // an embedded zero byte ends the text
}

void BitStreamReader::AlignToByte()
{
    // The window holds whole bytes below the rest of the current one.
    const int32_t rest = m_windowBits & 7;
    m_window <<= rest;
    m_windowBits -= rest;
}

int64_t BitStreamReader::BitsLeft()
{
    int64_t streamBytes = 0;
    if (!m_streamDone)
    {
        streamBytes =
            std::max<int64_t>(int64_t{m_stream->GetLength()} - m_stream->GetPosition(), 0);
    }
    return m_windowBits + 8 * (int64_t{m_end - m_next} + streamBytes);
}

bool BitStreamReader::HasBitsLeft(int32_t n)
{
    return BitsLeft() >= n;
}

bool BitStreamReader::IsStreamAtEnd()
{
    return BitsLeft() <= 8;
}
