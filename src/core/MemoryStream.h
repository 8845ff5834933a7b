#pragma once
// A stream over a byte buffer in memory: the packet buffers, loaded files
// (parsed in place, read-only, with no copy) and every buffer the program
// builds before writing it somewhere.
//
// Over a caller's buffer it comes in three kinds, and the caller's buffer
// stays the caller's in each:
// - read-write (MemoryStream(buffer, length)): writes go into the caller's
//   buffer while it is large enough; the stream switches to a buffer of its
//   own when it must grow;
// - read-only (MemoryStream(const buffer, length)): writes are refused;
// - fixed capacity (FixedCapacity): starts empty and never leaves the
//   caller's buffer; whatever does not fit is refused and remembered
//   (Overflowed), so a writer filling a packet-sized buffer can tell
//   afterwards that its output did not fit.
// Bytes between the old end and a write or length beyond it read as zeros.
#include <memory>
#include <string>

#include "core/Stream.h"

class BinaryReader;

class MemoryStream : public Stream
{
public:
    MemoryStream();
    explicit MemoryStream(int32_t capacity);
    // The first `length` bytes of the caller's buffer are the contents. A
    // negative length counts as 0.
    MemoryStream(uint8_t* buffer, int32_t length);
    MemoryStream(const uint8_t* buffer, int32_t length);
    // Copies the rest of `source` from its current position.
    explicit MemoryStream(Stream& source);
    // An empty stream that writes into the caller's `capacity` bytes and
    // never grows past them.
    static MemoryStream FixedCapacity(uint8_t* buffer, int32_t capacity);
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
    // Refused for a read-only stream, and for a fixed one beyond its capacity.
    void SetLength(int32_t length) override;
    // The count written: all of it, or on a fixed stream what fits.
    int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) override;
    // 1 when the byte was taken, 0 when it was refused.
    int32_t WriteByte(uint8_t value) override;

    // Reads `count` bytes through the reader into the start of the buffer and
    // makes them the stream's contents. The position is left alone.
    virtual void FillFrom(BinaryReader& reader, int32_t count);

    // Grows the buffer to hold at least n bytes (capacity rounded as below).
    // A fixed stream keeps its capacity.
    void Reserve(int32_t n);

    // True once a byte, a length or a fill was refused for lack of room: on
    // a fixed stream past its capacity, on any other past 2 GiB.
    bool Overflowed() const { return m_overflowed; }

    int32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    uint8_t* GetBuffer() { return m_buffer; }

protected:
    // Makes sure bytes [0, end) are within the capacity and that any gap
    // between the current length and the position reads as zeros. False,
    // marking the stream overflowed, when `end` does not fit.
    bool PrepareWrite(int64_t end);
    void Grow(int32_t n);

    // The stream's own buffer, once it has one; m_buffer is either that or
    // the caller's.
    std::unique_ptr<uint8_t[]> m_owned;
    uint8_t* m_buffer = nullptr;
    bool m_writable = true;
    bool m_fixed = false;
    bool m_overflowed = false;
    int32_t m_position = 0;
    int32_t m_length = 0;
    int32_t m_capacity = 0;

private:
    struct FixedTag
    {
    };
    MemoryStream(uint8_t* buffer, int32_t capacity, FixedTag);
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
