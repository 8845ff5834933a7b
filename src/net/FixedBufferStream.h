#pragma once
// A write-and-read stream over a caller's fixed buffer that never grows: a
// byte that does not fit is refused and remembered, so a writer filling a
// packet-sized buffer can tell afterwards that its output did not fit,
// instead of silently switching to a larger buffer.
#include "core/Stream.h"

#include <cstdint>

class FixedBufferStream : public Stream
{
public:
    FixedBufferStream(uint8_t* buffer, int32_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    bool IsOpen() override { return true; }
    bool CanRead() override { return true; }
    bool CanSeek() override { return true; }
    bool CanWrite() override { return true; }
    int32_t GetLength() override { return m_length; }
    int32_t GetPosition() override { return m_position; }
    void SetPosition(int32_t position) override;
    int32_t Read(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t ReadByte() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    // Lengths beyond the capacity are refused (and count as overflow).
    void SetLength(int32_t length) override;
    int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) override;
    // 1 when the byte was taken, 0 when it did not fit.
    int32_t WriteByte(uint8_t value) override;

    // True once any byte was refused for lack of room.
    bool Overflowed() const { return m_overflowed; }

private:
    uint8_t* m_buffer;
    int32_t m_capacity;
    int32_t m_length = 0;
    int32_t m_position = 0;
    bool m_overflowed = false;
};
