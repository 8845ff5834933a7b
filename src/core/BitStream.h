#pragma once
// Bit-packed values over a byte Stream: the wire format of every network
// message, of the per-frame state exchange and of the delta coder.
//
// Bits are packed most significant first, within a value and within a byte:
// the first bit written lands in bit 7 of the first byte, so writing 3 bits of
// 5 and then 5 bits of 1 gives the one byte 0xA1. Neither class buffers more
// than the one byte it is filling or taking apart; every whole byte goes to or
// comes from the stream at once. Neither owns its stream. A writer and a reader
// belong to the thread that builds or reads the packet.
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
#include <cstdint>
#include <string>

class Stream;

class BitStreamWriter
{
public:
    explicit BitStreamWriter(Stream& stream) : m_stream(&stream) {}
    // Flushes when the stream is writable, so no bits are left behind.
    virtual ~BitStreamWriter();
    BitStreamWriter(const BitStreamWriter&) = delete;
    BitStreamWriter& operator=(const BitStreamWriter&) = delete;

    // The low n bits of the value; the bits above them are ignored.
    void WriteBits(uint64_t value, int32_t n);
    void WriteSignedBits(int64_t value, int32_t n);
    void WriteBool(bool flag);
    void WriteUInt(uint32_t value, int32_t n);
    void WriteInt(int32_t value, int32_t n);
    void WriteUInt8(uint8_t value, int32_t n);
    void WriteUInt16(uint16_t value, int32_t n);
    // Sign-extended from 16 bits when n is larger.
    void WriteInt16(int16_t value, int32_t n);
    void WriteQuantizedFloat(float value, int32_t n, float min, float max);
    void WriteQuantizedDouble(double value, int32_t n, double min, double max);
    // The float's four bytes, least significant first, at the current bit.
    void WriteRawFloat(float value);
    void WriteBytes(const void* bytes, int32_t count);
    // 7 data bits and a continuation bit per 8-bit group, low group first.
    void WriteVarUInt(uint32_t value);
    // The length in bytes as a VarUInt, then the bytes. Readers keep at most
    // BitStreamReader::kMaxStringLength bytes of a string.
    void WriteString(const std::string& value);
    void WriteCString(const char* text);

    // Pads a partly filled byte with zero bits and hands it to the stream.
    // Call before using the stream's bytes.
    void Flush();
    void FlushIfWritable();

private:
    Stream* m_stream;
    uint8_t m_currentByte = 0;
    int32_t m_freeBits = 8; // low bits of m_currentByte still free; 8 = empty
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

    // Fetches the first byte at once.
    explicit BitStreamReader(Stream& stream);
    virtual ~BitStreamReader() = default;
    BitStreamReader(const BitStreamReader&) = delete;
    BitStreamReader& operator=(const BitStreamReader&) = delete;

    uint64_t ReadBits(int32_t n);
    // Sign-extended from the first bit read. Past the end: 0. With n = 0
    // nothing is read and the result is 0 or -1 by the next unread bit.
    int64_t ReadSignedBits(int32_t n);
    bool ReadBool();
    uint8_t ReadUInt8(int32_t n);
    uint16_t ReadUInt16(int32_t n);
    uint32_t ReadUInt32(int32_t n);
    int16_t ReadInt16(int32_t n);
    int32_t ReadInt32(int32_t n);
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
    bool IsStreamAtEnd();
    // True once any read has needed bits past the end of the stream.
    bool Failed() const { return m_failed; }

private:
    void FetchByte();
    // Shifts n more bits into the low end of result.
    uint64_t ShiftInBits(uint64_t result, int32_t n);
    int64_t BitsLeft();
    uint32_t ReadVarUInt();

    Stream* m_stream;
    uint8_t m_currentByte = 0;
    int32_t m_bitsLeft = 0; // unread low bits of m_currentByte; 0 = exhausted
    bool m_failed = false;
};
