#pragma once
// Little-endian binary records written to a Stream, the counterpart of
// BinaryReader. The writer does not own its stream. Strings are written with
// a 7-bit encoded byte length and no terminator; readers keep at most 4095
// bytes of a string, so writers keep theirs at that size or shorter.
#include <cstdint>
#include <string>

class Stream;

class BinaryWriter
{
public:
    explicit BinaryWriter(Stream& stream) : m_stream(&stream) {}
    virtual ~BinaryWriter() = default;

    // Every fixed-size value goes through here.
    virtual void Write(const void* bytes, int32_t count);

    void WriteBoolean(bool value);
    void WriteByte(uint8_t value);
    void WriteChar(char value);
    void WriteInt16(int16_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt64(int64_t value);
    void WriteUInt64(uint64_t value);
    void WriteSingle(float value);
    void WriteDouble(double value);
    void WriteBytes(const void* bytes, int32_t count);
    void Write7BitEncodedInt(uint32_t value);
    void WriteString(const std::string& value);
    void WriteCString(const char* text);

    Stream& GetStream() { return *m_stream; }

private:
    Stream* m_stream;
};
