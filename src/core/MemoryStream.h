#pragma once
// A stream over a byte buffer in memory: the packet buffers, loaded files
// (parsed in place, read-only, with no copy) and every buffer the program
// builds before writing it somewhere.
//
// A stream over a caller's buffer writes into that buffer while it is large
// enough and switches to a buffer of its own when it must grow; the caller's
// buffer stays the caller's. A stream built over a const buffer is read-only:
// writes to it are refused. Bytes between the old end and a write or length
// beyond it read as zeros.
#include "core/Stream.h"

#include <string>

class BinaryReader;

class MemoryStream : public Stream
{
public:
    MemoryStream();
    explicit MemoryStream(int32_t capacity);
    MemoryStream(uint8_t* buffer, int32_t length);
    MemoryStream(uint8_t* buffer, int32_t length, bool ownsBuffer);
    MemoryStream(const uint8_t* buffer, int32_t length);
    // Copies the rest of `source` from its current position.
    explicit MemoryStream(Stream& source);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool IsOpen() override { return true; }
    bool CanRead() override { return true; }
    bool CanSeek() override { return true; }
    bool CanWrite() override { return m_writable; }
    int32_t GetLength() override { return m_length; }
    int32_t GetPosition() override { return m_position; }
    void SetPosition(int32_t position) override;
    int32_t Read(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t ReadByte() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    void SetLength(int32_t length) override;
    int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t WriteByte(uint8_t value) override;

    // Reads `count` bytes through the reader into the start of the buffer and
    // makes them the stream's contents. The position is left alone.
    virtual void FillFrom(BinaryReader& reader, int32_t count);

    // Grows the buffer to hold at least n bytes (capacity rounded as below).
    void Reserve(int32_t n);

    int32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    uint8_t* GetBuffer() { return m_buffer; }

protected:
    // Makes sure bytes [0, end) are owned-capacity and that any gap between the
    // current length and `end` reads as zeros. False when `end` is too large.
    bool PrepareWrite(int64_t end);
    void Grow(int32_t n);

    uint8_t* m_buffer = nullptr;
    bool m_writable = true;
    int32_t m_position = 0;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
    bool m_ownsBuffer = true;
};

// A copy of another stream handed out line by line (the console's scripts).
// A line ends at CR, LF, CR LF or a zero byte; empty lines are skipped.
class TextReader : public MemoryStream
{
public:
    explicit TextReader(Stream& source) : MemoryStream(source) {}

    bool EndOfStream() const { return m_position >= m_length; }
    std::string ReadLine();
    // Stores at most size - 1 bytes of the line and a terminating zero.
    void ReadLine(char* buffer, int32_t size);
};
