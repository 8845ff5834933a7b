#pragma once
// The byte-at-a-time bit packer that BitStreamWriter and BitStreamReader
// replaced, kept unchanged apart from its names: every whole byte goes to or
// comes from the stream's WriteByte or ReadByte at once. It is the reference
// the buffered packer is held to (the same bytes for the same calls, the same
// values for the same bytes) and the baseline its benchmarks run beside.
#include <cstdint>
#include <string>

class Stream;

namespace fjtest
{

class ByteBitStreamWriter
{
public:
    explicit ByteBitStreamWriter(Stream& stream) : m_stream(&stream) {}
    // Flushes when the stream is writable, so no bits are left behind.
    virtual ~ByteBitStreamWriter();
    ByteBitStreamWriter(const ByteBitStreamWriter&) = delete;
    ByteBitStreamWriter& operator=(const ByteBitStreamWriter&) = delete;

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
    // ByteBitStreamReader::kMaxStringLength bytes of a string.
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

// Reads what ByteBitStreamWriter wrote. Peer packets come through here, so the
// reader never reads outside its stream, never loops waiting for bits and
// never allocates more than what the stream holds: a read that runs past the
// end yields zero bits for the missing ones and leaves the reader Failed().
// Callers test HasBitsLeft before optional data and Failed() before they keep
// what they read.
class ByteBitStreamReader
{
public:
    // Strings keep at most this many bytes; longer ones are consumed whole.
    static constexpr int32_t kMaxStringLength = 4095;

    // Fetches the first byte at once.
    explicit ByteBitStreamReader(Stream& stream);
    virtual ~ByteBitStreamReader() = default;
    ByteBitStreamReader(const ByteBitStreamReader&) = delete;
    ByteBitStreamReader& operator=(const ByteBitStreamReader&) = delete;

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

} // namespace fjtest
