/*
 * Keeps a byte buffer, a length, a position and a capacity, and moves bytes between them and the
 * caller. Writes pass through PrepareWrite, which checks for room, calls Grow when the buffer is
 * too small and zeroes any gap, and only then are bytes stored and the length raised. Grow moves
 * the contents into a buffer the stream owns, so pointers from GetBuffer go stale after it.
 * TextReader cuts lines out of the same buffer through the shared position.
 */
#include "core/MemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/BinaryReader.h"

MemoryStream::MemoryStream() = default;

MemoryStream::MemoryStream(int32_t capacity)
{
    if (capacity > 0)
    {
        Grow(capacity);
    }
}

// Capacity equals length, so the first write ending past it moves the stream to its own buffer,
// and later writes no longer reach the caller's.
MemoryStream::MemoryStream(uint8_t* buffer, int32_t length)
    : m_buffer(buffer), m_length(std::max(length, 0)), m_capacity(std::max(length, 0))
{
}

// The const_cast holds because Write, WriteByte, SetLength and FillFrom all return early when
// m_writable is false.
MemoryStream::MemoryStream(const uint8_t* buffer, int32_t length)
    : m_buffer(const_cast<uint8_t*>(buffer)), m_writable(false), m_length(std::max(length, 0)),
      m_capacity(std::max(length, 0))
{
}

// A null buffer gets capacity 0, so each write is refused before it touches memory.
MemoryStream::MemoryStream(uint8_t* buffer, int32_t capacity, FixedTag)
    : m_buffer(buffer), m_fixed(true), m_capacity(buffer ? std::max(capacity, 0) : 0)
{
}

MemoryStream MemoryStream::FixedCapacity(uint8_t* buffer, int32_t capacity)
{
    // Copying is deleted, so this must return the temporary directly; a named local would not
    // compile.
    return MemoryStream(buffer, capacity, FixedTag{});
}

MemoryStream::MemoryStream(Stream& source)
{
    // This is the source's whole length, not what remains: length 10 at position 4 gives six
    // copied bytes and four zeros.
    int32_t length = std::max(source.GetLength(), 0);
    if (length > 0)
    {
        Grow(length);
        int32_t got = source.Read(m_buffer, 0, length);
        // A source with less left than its length gives zeros for the rest,
        // never uninitialised bytes.
        int32_t copied = std::clamp(got, 0, length);
        std::memset(m_buffer + copied, 0, static_cast<size_t>(length - copied));
    }
    m_length = length;
}

MemoryStream::~MemoryStream() = default;

// A request for 300 gives 512, and 256 also gives 512. Bytes past the old capacity stay
// uninitialised, so callers must fill or zero them before the length covers them.
void MemoryStream::Grow(int32_t n)
{
    // Capacity grows to the next multiple of 256 strictly above n.
    int64_t wanted = (static_cast<int64_t>(n) & ~int64_t{255}) + 256;
    int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    if (capacity < m_capacity)
    {
        capacity = m_capacity;
    }
    auto fresh = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
    if (m_buffer && m_capacity > 0)
    {
        std::memcpy(fresh.get(), m_buffer, static_cast<size_t>(m_capacity));
    }
    // The copy must come first: m_buffer may point into the old m_owned, which this assignment
    // frees.
    m_owned = std::move(fresh);
    m_buffer = m_owned.get();
    m_capacity = capacity;
}

void MemoryStream::Reserve(int32_t n)
{
    if (n > m_capacity && !m_fixed)
    {
        Grow(n);
    }
}

bool MemoryStream::PrepareWrite(int64_t end)
{
    if (end > (m_fixed ? m_capacity : INT32_MAX))
    {
        m_overflowed = true;
        return false;
    }
    int32_t endPosition = static_cast<int32_t>(end);
    if (endPosition > m_capacity)
    {
        Grow(endPosition);
    }
    // Growth has to precede this, since the position may lie past the old capacity. With length 10
    // and position 20, bytes 10 to 19 are zeroed.
    if (m_position > m_length)
    {
        std::memset(m_buffer + m_length, 0, static_cast<size_t>(m_position - m_length));
    }
    return true;
}

void MemoryStream::SetPosition(int32_t position)
{
    if (position < 0)
    {
        return;
    }
    m_position = position;
}

int32_t MemoryStream::Read(uint8_t* buffer, int32_t offset, int32_t count)
{
    // The end test comes first, so even a zero count returns -1 there.
    if (m_position >= m_length)
    {
        return -1;
    }
    if (!buffer || offset < 0 || count <= 0)
    {
        return 0;
    }
    int32_t n = std::min(count, m_length - m_position);
    std::memcpy(buffer + offset, m_buffer + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int32_t MemoryStream::ReadByte()
{
    if (m_position >= m_length)
    {
        return -1;
    }
    return m_buffer[m_position++];
}

int32_t MemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base;
    switch (origin)
    {
    case kSeekBegin:
        base = 0;
        break;
    case kSeekCurrent:
        base = m_position;
        break;
    case kSeekEnd:
        base = m_length;
        break;
    default:
        return m_position;
    }
    // The 64-bit sum cannot overflow. A target past the length is accepted, one outside the 32-bit
    // range leaves the position alone.
    int64_t target = base + offset;
    if (target >= 0 && target <= INT32_MAX)
    {
        SetPosition(static_cast<int32_t>(target));
    }
    return m_position;
}

void MemoryStream::SetLength(int32_t length)
{
    if (length < 0 || !m_writable)
    {
        return;
    }
    if (length > m_capacity)
    {
        if (m_fixed)
        {
            m_overflowed = true;
            return;
        }
        Grow(length);
    }
    // Shrinking leaves old bytes in the buffer, so growing again must clear them.
    if (length > m_length)
    {
        std::memset(m_buffer + m_length, 0, static_cast<size_t>(length - m_length));
    }
    m_length = length;
}

int32_t MemoryStream::Write(const uint8_t* buffer, int32_t offset, int32_t count)
{
    if (!m_writable || !buffer || offset < 0 || count <= 0)
    {
        return 0;
    }
    // With capacity 100 and position 90, a write of 20 stores 10; a position past the capacity
    // stores none.
    if (m_fixed && int64_t{m_capacity} - m_position < count)
    {
        // What fits goes in; the rest is refused and remembered.
        m_overflowed = true;
        count = static_cast<int32_t>(std::max<int64_t>(int64_t{m_capacity} - m_position, 0));
        if (count == 0)
        {
            return 0;
        }
    }
    if (!PrepareWrite(static_cast<int64_t>(m_position) + count))
    {
        return 0;
    }
    std::memcpy(m_buffer + m_position, buffer + offset, static_cast<size_t>(count));
    m_position += count;
    m_length = std::max(m_length, m_position);
    return count;
}

int32_t MemoryStream::WriteByte(uint8_t value)
{
    if (!m_writable)
    {
        return 0;
    }
    if (!PrepareWrite(static_cast<int64_t>(m_position) + 1))
    {
        return 0;
    }
    m_buffer[m_position++] = value;
    m_length = std::max(m_length, m_position);
    return 1;
}

void MemoryStream::FillFrom(BinaryReader& reader, int32_t count)
{
    if (!m_writable || count < 0)
    {
        return;
    }
    if (count > m_capacity)
    {
        if (m_fixed)
        {
            m_overflowed = true;
            return;
        }
        Grow(count);
    }
    if (count > 0)
    {
        reader.ReadBytes(m_buffer, count); // zero-fills whatever the reader lacks
    }
    m_length = count;
}

std::string TextReader::ReadLine()
{
    std::string line;
    for (;;)
    {
        int32_t c = ReadByte();
        if (c == -1 || c == 0 || c == '\n' || c == '\r')
        {
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // Looks at bytes without consuming the next line's first one: "a\r\n\r\nb" yields "a", then
    // "b".
    while (m_position < m_length && (m_buffer[m_position] == '\n' || m_buffer[m_position] == '\r'))
    {
        ++m_position;
    }
    return line;
}

void TextReader::ReadLine(char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
    {
        return;
    }
    // The whole line is consumed even when cut: size 4 turns "hello" into "hel", and "lo" is lost.
    std::string line = ReadLine();
    size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
}
