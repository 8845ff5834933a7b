/*
 * Reads and writes one caller-owned buffer through a single shared position, so a writer must move
 * the position back before reading its own output. The code keeps 0 <= position <= length <=
 * capacity, and the copies rely on that order. Length grows when a write passes the old end. Once
 * set, the overflow mark is not cleared by a seek, a shorter length or a later write that fits.
 */
#include "net/FixedBufferStream.h"

#include <algorithm>
#include <cstring>

void FixedBufferStream::SetPosition(int32_t position)
{
    m_position = std::clamp(position, 0, m_length);
}

int32_t FixedBufferStream::Read(uint8_t* buffer, int32_t offset, int32_t count)
{
    if (!buffer || offset < 0 || count <= 0)
        return 0;
    // A read near the end is shortened to the bytes left, and at the end it returns 0.
    const int32_t n = std::min(count, m_length - m_position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer + offset, m_buffer + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int32_t FixedBufferStream::ReadByte()
{
    if (m_position >= m_length)
        return -1;
    return m_buffer[m_position++];
}

int32_t FixedBufferStream::Seek(int32_t offset, int32_t origin)
{
    // The sum is made in 64 bits so that a large offset cannot wrap before it is clamped. Origins
    // other than 1 and 2 count from the start. With length 10 and position 4, an offset of 20 from
    // origin 1 stops at 10.
    int64_t base = 0;
    if (origin == 1)
        base = m_position;
    else if (origin == 2)
        base = m_length;
    SetPosition(static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, m_length)));
    return m_position;
}

void FixedBufferStream::SetLength(int32_t length)
{
    if (length < 0)
        return;
    if (length > m_capacity)
    {
        m_overflowed = true;
        return;
    }
    // The added range is zeroed so that older buffer contents do not appear as data.
    if (length > m_length)
        std::memset(m_buffer + m_length, 0, static_cast<size_t>(length - m_length));
    m_length = length;
    m_position = std::min(m_position, m_length);
}

int32_t FixedBufferStream::Write(const uint8_t* buffer, int32_t offset, int32_t count)
{
    if (!buffer || offset < 0 || count <= 0)
        return 0;
    const int32_t room = m_capacity - m_position;
    // What fits is still written: with capacity 8 and position 6, a 5-byte write stores 2 bytes,
    // returns 2 and marks the overflow.
    const int32_t n = std::min(count, room);
    if (n < count)
        m_overflowed = true;
    if (n <= 0)
        return 0;
    std::memcpy(m_buffer + m_position, buffer + offset, static_cast<size_t>(n));
    m_position += n;
    m_length = std::max(m_length, m_position);
    return n;
}

int32_t FixedBufferStream::WriteByte(uint8_t value)
{
    if (m_position >= m_capacity)
    {
        m_overflowed = true;
        return 0;
    }
    m_buffer[m_position++] = value;
    // Overwriting bytes before the end leaves the length as it is.
    m_length = std::max(m_length, m_position);
    return 1;
}
