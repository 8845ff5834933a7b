#pragma once
// Little-endian binary records over a Stream, in the manner of the .NET
// classes: fixed-size numbers, and strings with a 7-bit encoded length.
//
// Every record the program loads goes through here, so the reader is the
// first line against broken files. It never throws and never reads outside
// the stream: a read that runs past the end yields zeros for the missing
// bytes (ReadByte: -1) and leaves the reader Failed(), which loaders test
// together with AtEnd() before they keep what they read. The reader does not
// own its stream.
#include <cstdint>
#include <string>

class Stream;

class BinaryReader
{
public:
    // Strings keep at most this many bytes; longer ones are consumed whole.
    static constexpr int32_t kMaxStringLength = 4095;

    explicit BinaryReader(Stream& stream) : m_stream(&stream) {}
    virtual ~BinaryReader() = default;

    virtual bool ReadBoolean();
    virtual int32_t ReadByte();
    // Copies `count` bytes into buffer (missing bytes are zeroed); returns what
    // the stream delivered (-1 at the end of a memory stream).
    virtual int32_t ReadBytes(uint8_t* buffer, int32_t count);
    virtual int32_t ReadChar();
    virtual int32_t ReadChars(char* buffer, int32_t count);
    virtual double ReadDouble();
    virtual int16_t ReadInt16();
    virtual int32_t ReadInt32();
    virtual int64_t ReadInt64();
    virtual int32_t ReadSByte();
    virtual float ReadSingle();
    virtual std::string ReadString();
    virtual uint16_t ReadUInt16();
    virtual uint32_t ReadUInt32();
    virtual uint64_t ReadUInt64();
    // Moves the position forward; skipping past the end stops at the end and
    // fails the reader. A negative count is refused and fails the reader.
    virtual void Skip(int32_t count);

    bool AtEnd();
    // Bytes between the position and the end (0 past the end): what a count
    // read from the input is checked against before anything is allocated.
    int64_t BytesLeft();
    // Whether `count` records of at least `minBytes` each (at least 1) can
    // still be in the data: false for a failed reader or a negative count.
    // Leaves the reader as it is; the caller decides whether to fail it.
    bool CountFits(int64_t count, int64_t minBytes);
    int32_t Read7BitEncodedInt();

    // True once any read has run past the end of the stream.
    bool Failed() const { return m_failed; }
    void MarkFailed() { m_failed = true; }

    Stream& GetStream() { return *m_stream; }

protected:
    // Reads exactly n bytes (n <= 8) into out, zeroing what is missing.
    void ReadRaw(uint8_t* out, int32_t n);
    std::string ReadStringBody();

    Stream* m_stream;
    bool m_failed = false;
};

// The same records with big-endian multi-byte numbers (the visual-effect
// files). 7-bit lengths and single bytes are unaffected.
class BinaryReaderEndianSwapped : public BinaryReader
{
public:
    explicit BinaryReaderEndianSwapped(Stream& stream) : BinaryReader(stream) {}

    double ReadDouble() override;
    int16_t ReadInt16() override;
    int32_t ReadInt32() override;
    int64_t ReadInt64() override;
    float ReadSingle() override;
    std::string ReadString() override;
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint64_t ReadUInt64() override;

private:
    void ReadSwapped(int32_t n);

    uint8_t m_scratch[8] = {};
};
