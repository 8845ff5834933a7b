#pragma once
// Byte streams in the manner of the .NET stream classes.
//
// Positions, lengths and counts are signed 32-bit values. A negative
// position is refused (the position stays where it was). Reads at or past
// the end return -1 from MemoryStream::Read and ReadByte; callers compare the
// count they get with the count they asked for.
#include <cstdint>

class Stream
{
public:
    virtual ~Stream() = default;

    virtual bool IsOpen() = 0;
    virtual bool CanRead() = 0;
    virtual bool CanSeek() = 0;
    virtual bool CanWrite() = 0;
    virtual int32_t GetLength() = 0;
    virtual int32_t GetPosition() = 0;
    virtual void SetPosition(int32_t position) = 0;
    virtual void Flush() {}
    // Copies up to `count` bytes to buffer + offset; returns the count copied.
    virtual int32_t Read(uint8_t* buffer, int32_t offset, int32_t count) = 0;
    // The next byte (0-255), or -1 at the end.
    virtual int32_t ReadByte() = 0;
    // origin 0: from the start, 1: from the current position, 2: from the end.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual void SetLength(int32_t length) = 0;
    virtual int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) = 0;
    virtual int32_t WriteByte(uint8_t value) = 0;
};

enum SeekOrigin : int32_t
{
    kSeekBegin = 0,
    kSeekCurrent = 1,
    kSeekEnd = 2,
};
