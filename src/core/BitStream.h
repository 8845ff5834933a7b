#pragma once
// Bit-packed values over a byte Stream: the wire format of every network
// message, of the per-frame state exchange and of the delta coder.
//
// Bits are packed most significant first, within a value and within a byte:
// the first bit written lands in bit 7 of the first byte, so writing 3 bits of
// 5 and then 5 bits of 1 gives the one byte 0xA1. Neither class owns its
// stream. A writer and a reader belong to the thread that builds or reads the
// packet.
//
// Both work a word at a time: the writer gathers bits in a 64-bit accumulator
// and stores whole bytes into a small buffer of its own, which goes to the
// stream in one Write when it fills, at Flush and when the writer goes; the
// reader fetches the stream's bytes a buffer at a time with Read and takes its
// bits from a 64-bit window. Whole-byte runs on a byte boundary are copied
// with memcpy both ways. So:
// - the stream holds what a writer wrote only after Flush (or the writer's
//   end): call Flush before using the stream's bytes, and do not write to the
//   stream by other means while a writer on it holds bytes;
// - a reader runs ahead of what it has handed out, so the stream's position
//   says nothing about the reader's; ask the reader (HasBitsLeft,
//   IsStreamAtEnd) and do not read the stream by other means while a reader
//   on it is in use.
// The bytes are the same as a byte-at-a-time packer would give.
//
// Bit counts: the plain forms take n from 0 to 64 and the quantised forms n
// from 1 to 31 (their step count 2^n - 1 is a 32-bit value). A count outside
// its range is clamped into it, by the writer and the reader alike, so a
// mistaken width still keeps both sides in step and never shifts by 64 or
// more. A count of 0 writes and reads nothing.
//
// Quantised floats: q = (value - min) * (2^n - 1) / (max - min), in the
// precision of the form, truncated toward zero and clamped to [0, 2^n - 1];
// below min or not a number gives 0, above max gives 2^n - 1. It reads back as
// q / (2^n - 1) * (max - min) + min: min exactly, every other value rounded
// toward min by less than one step.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

class Stream;

namespace bitstream_detail
{
// Words are moved with memcpy and a byte swap.
static_assert(std::endian::native == std::endian::little,
              "bit streams assume a little-endian host");

inline void StoreBigEndian64(uint8_t* out, uint64_t value)
{
    value = __builtin_bswap64(value);
    std::memcpy(out, &value, sizeof(value));
}
inline uint64_t LoadBigEndian64(const uint8_t* in)
{
    uint64_t value;
    std::memcpy(&value, in, sizeof(value));
    return __builtin_bswap64(value);
}

// The quantised forms take 1 to 31 bits.
inline int32_t ClampQuantizedBits(int32_t n)
{
    return n < 1 ? 1 : (n > 31 ? 31 : n);
}

// (value - min) * steps / (max - min) in the precision of T, truncated and
// clamped to [0, steps] with steps = 2^n - 1. Every comparison is written so
// that a NaN quotient lands on 0, and the conversion to an integer only ever
// sees a value inside [0, steps).
template <typename T> uint32_t Quantize(T value, int32_t n, T min, T max)
{
    const uint32_t steps = (uint32_t{1} << n) - 1;
    const T scaledSteps = static_cast<T>(steps);
    const T q = (value - min) * scaledSteps / (max - min);
    if (!(q > T(0)))
    {
        return 0;
    }
    if (q >= scaledSteps)
    {
        return steps;
    }
    const uint32_t truncated = static_cast<uint32_t>(q);
    return truncated < steps ? truncated : steps;
}
} // namespace bitstream_detail

class BitStreamWriter
{
public:
    explicit BitStreamWriter(Stream& stream) : m_stream(&stream) {}
    // Hands over the whole bytes, then flushes the last partial byte when the
    // stream is writable, so no bits are left behind.
    virtual ~BitStreamWriter();
    BitStreamWriter(const BitStreamWriter&) = delete;
    BitStreamWriter& operator=(const BitStreamWriter&) = delete;

    // The low n bits of the value; the bits above them are ignored.
    void WriteBits(uint64_t value, int32_t n)
    {
        // 1 to 56 bits always fit beside the at most 7 bits held back.
        if (static_cast<uint32_t>(n) - 1u < 56u)
        {
            Put(value & ((uint64_t{1} << n) - 1), n);
        }
        else
        {
            WriteWideBits(value, n);
        }
    }
    void WriteSignedBits(int64_t value, int32_t n)
    {
        // The low n bits of the two's-complement form are the same either way.
        WriteBits(static_cast<uint64_t>(value), n);
    }
    void WriteBool(bool flag) { Put(flag ? 1 : 0, 1); }
    void WriteUInt(uint32_t value, int32_t n) { WriteBits(value, n); }
    void WriteInt(int32_t value, int32_t n) { WriteSignedBits(value, n); }
    void WriteUInt8(uint8_t value, int32_t n) { WriteBits(value, n); }
    void WriteUInt16(uint16_t value, int32_t n) { WriteBits(value, n); }
    // Sign-extended from 16 bits when n is larger.
    void WriteInt16(int16_t value, int32_t n) { WriteSignedBits(value, n); }
    void WriteQuantizedFloat(float value, int32_t n, float min, float max)
    {
        n = bitstream_detail::ClampQuantizedBits(n);
        Put(bitstream_detail::Quantize<float>(value, n, min, max), n);
    }
    void WriteQuantizedDouble(double value, int32_t n, double min, double max)
    {
        n = bitstream_detail::ClampQuantizedBits(n);
        Put(bitstream_detail::Quantize<double>(value, n, min, max), n);
    }
    // The float's four bytes, least significant first, at the current bit.
    void WriteRawFloat(float value);
    void WriteBytes(const void* bytes, int32_t count);
    // 7 data bits and a continuation bit per 8-bit group, low group first.
    void WriteVarUInt(uint32_t value);
    // The length in bytes as a VarUInt, then the bytes. Readers keep at most
    // BitStreamReader::kMaxStringLength bytes of a string.
    void WriteString(const std::string& value);
    void WriteCString(const char* text);

    // Pads a partly filled byte with zero bits, as Flush does, but keeps the
    // bytes until the buffer fills or Flush: for a field that starts on a
    // byte boundary in the middle of a block.
    void AlignToByte()
    {
        if (m_pendingBits > 0)
        {
            Put(0, 8 - m_pendingBits);
        }
    }
    // The whole bytes written so far, handed to the stream or held; a partly
    // filled byte is not counted.
    int32_t GetByteCount() const { return m_handed + m_used; }
    // The bits written past the last whole byte, 0 to 7.
    int32_t GetPendingBits() const { return m_pendingBits; }
    // Pads a partly filled byte with zero bits and hands every byte written
    // so far to the stream. Call before using the stream's bytes.
    void Flush();
    // Hands over the whole bytes; pads and hands over a partial byte only
    // when the stream says it can be written.
    void FlushIfWritable();

private:
    // Bytes held before they go to the stream in one Write; 8 more than a
    // word store needs, so that a store never checks its length.
    static constexpr int32_t kBufferSize = 256;

    // Appends the n low bits of `bits` (nothing above them set), n <= 56.
    // At most 7 bits are held back, so the gathered bits fit one word.
    void Put(uint64_t bits, int32_t n)
    {
        const int32_t total = m_pendingBits + n;
        const uint64_t gathered = (m_pending << n) | bits;
        if (total < 8)
        {
            m_pending = gathered;
            m_pendingBits = total;
            return;
        }
        if (m_used > kBufferSize - 8)
        {
            Spill();
        }
        // The whole bytes go out top first in one store; the bytes past
        // them in that store are written over by the next.
        bitstream_detail::StoreBigEndian64(m_buffer + m_used, gathered << (64 - total));
        m_used += total >> 3;
        m_pendingBits = total & 7;
        // The bits above the pending ones are left as they are: every later
        // store and Flush shifts them out.
        m_pending = gathered;
    }
    // Counts of 0, 57 to 64, and out of range.
    void WriteWideBits(uint64_t value, int32_t n);
    // Hands the buffered whole bytes to the stream.
    void Spill();

    Stream* m_stream;
    uint64_t m_pending = 0;    // its low m_pendingBits bits start the next byte
    int32_t m_pendingBits = 0; // 0 to 7
    int32_t m_used = 0;        // whole bytes in m_buffer, not yet the stream's
    int32_t m_handed = 0;      // whole bytes handed to the stream so far
    uint8_t m_buffer[kBufferSize];
};

// Reads what BitStreamWriter wrote. Peer packets come through here, so the
// reader never reads outside its stream, never loops waiting for bits and
// never allocates more than what the stream holds: a read that runs past the
// end yields zero bits for the missing ones and leaves the reader Failed().
// Callers test HasBitsLeft before optional data and Failed() before they keep
// what they read.
class BitStreamReader
{
public:
    // Strings keep at most this many bytes; longer ones are consumed whole.
    static constexpr int32_t kMaxStringLength = 4095;

    // Reads from the stream's current position on.
    explicit BitStreamReader(Stream& stream) : m_stream(&stream) {}
    virtual ~BitStreamReader() = default;
    BitStreamReader(const BitStreamReader&) = delete;
    BitStreamReader& operator=(const BitStreamReader&) = delete;

    uint64_t ReadBits(int32_t n)
    {
        if (static_cast<uint32_t>(n) - 1u < 56u)
        {
            if (m_windowBits < n && !Refill(n))
            {
                return ReadPastEnd(n);
            }
            return Take(n);
        }
        return ReadWideBits(n);
    }
    // Sign-extended from the first bit read. Past the end: 0. With n = 0
    // nothing is read and the result is 0 or -1 by the next unread bit.
    int64_t ReadSignedBits(int32_t n);
    bool ReadBool() { return ReadBits(1) != 0; }
    uint8_t ReadUInt8(int32_t n) { return static_cast<uint8_t>(ReadBits(n)); }
    uint16_t ReadUInt16(int32_t n) { return static_cast<uint16_t>(ReadBits(n)); }
    uint32_t ReadUInt32(int32_t n) { return static_cast<uint32_t>(ReadBits(n)); }
    int16_t ReadInt16(int32_t n) { return static_cast<int16_t>(ReadSignedBits(n)); }
    int32_t ReadInt32(int32_t n) { return static_cast<int32_t>(ReadSignedBits(n)); }
    float ReadQuantizedFloat(int32_t n, float min, float max);
    double ReadQuantizedDouble(int32_t n, double min, double max);
    float ReadRawFloat();
    // Missing bytes read as zeros. A negative count reads nothing and fails.
    void ReadBytes(void* buffer, int32_t count);
    // A length of 0 or less (or an over-long length code) gives the empty
    // string. At most kMaxStringLength bytes are kept, but every declared byte
    // is consumed; an embedded zero byte ends the text.
    std::string ReadString();
    // Discards the unread rest of the current byte.
    void AlignToByte();

    // True if at least n more bits can be read.
    bool HasBitsLeft(int32_t n);
    // True when no whole byte is left beyond the one the next bit is in.
    bool IsStreamAtEnd();
    // True once any read has needed bits past the end of the stream.
    bool Failed() const { return m_failed; }

private:
    static constexpr int32_t kBufferSize = 256;

    // The next n bits (1 to 56, all in the window).
    uint64_t Take(int32_t n)
    {
        const uint64_t bits = m_window >> (64 - n);
        m_window <<= n;
        m_windowBits -= n;
        return bits;
    }
    // Tops the window up; false when it still holds fewer than n bits.
    bool Refill(int32_t n);
    // The bits left, then zeros for the missing ones; fails the reader.
    uint64_t ReadPastEnd(int32_t n);
    // Counts of 0, 57 to 64, and out of range.
    uint64_t ReadWideBits(int32_t n);
    // Fetches the next bytes of the stream into the empty buffer.
    bool FillBuffer();
    void SkipBits(int64_t n);
    int64_t BitsLeft();
    uint32_t ReadVarUInt();

    Stream* m_stream;
    // The next unread bits, top first; the bits below m_windowBits are zero.
    uint64_t m_window = 0;
    int32_t m_windowBits = 0;
    int32_t m_next = 0; // the next byte of m_buffer to go into the window
    int32_t m_end = 0;  // one past the last byte fetched into m_buffer
    bool m_streamDone = false;
    bool m_failed = false;
    uint8_t m_buffer[kBufferSize];
};
