/*
 * Adapts the C library's file calls to the Stream interface. The constructor opens the file for
 * one direction and, when reading, measures its length once. Reads, writes and seeks then share
 * the FILE's own position, so each one continues where the last left off.
 */
#include "core/FileStream.h"

#include <algorithm>
#include <climits>

FileStream::FileStream(const char* path, int32_t mode) : m_mode(mode)
{
    // A null path leaves m_file null, which looks the same as a failed open.
    if (!path)
    {
        return;
    }
    if (mode == kModeRead)
    {
        m_file = std::fopen(path, "rb");
        if (m_file)
        {
            std::fseek(m_file, 0, SEEK_END);
            long size = std::ftell(m_file);
            // Back to the start, or the first read would begin at the end of the file.
            std::fseek(m_file, 0, SEEK_SET);
            // Files beyond 2 GiB cannot be addressed with 32-bit positions.
            m_length = static_cast<int32_t>(std::clamp<long>(size, 0, INT32_MAX));
        }
    }
    else if (mode == kModeWrite)
    {
        m_file = std::fopen(path, "wb");
    }
}

FileStream::~FileStream()
{
    if (m_file)
    {
        std::fclose(m_file);
    }
}

int32_t FileStream::GetLength()
{
    if (!m_file)
    {
        return -1;
    }
    // When writing, m_length stays 0, so the answer is the current position.
    return std::max(m_length, GetPosition());
}

int32_t FileStream::GetPosition()
{
    if (!m_file)
    {
        return -1;
    }
    long position = std::ftell(m_file);
    // Keeps ftell's -1 for failure and caps larger positions at INT32_MAX.
    return static_cast<int32_t>(std::clamp<long>(position, -1, INT32_MAX));
}

void FileStream::SetPosition(int32_t position)
{
    if (m_file && position >= 0)
    {
        std::fseek(m_file, position, SEEK_SET);
    }
}

void FileStream::Flush()
{
    if (m_file)
    {
        std::fflush(m_file);
    }
}

int32_t FileStream::Read(uint8_t* buffer, int32_t offset, int32_t count)
{
    if (!m_file || m_mode == kModeWrite)
    {
        return -1;
    }
    if (count <= 0)
    {
        return 0;
    }
    return static_cast<int32_t>(std::fread(buffer + offset, 1, static_cast<size_t>(count), m_file));
}

int32_t FileStream::ReadByte()
{
    uint8_t byte = 0;
    // Bytes come back as 0 to 255, so -1 is unambiguous for both the end and an error.
    return Read(&byte, 0, 1) == 1 ? byte : -1;
}

int32_t FileStream::Seek(int32_t offset, int32_t origin)
{
    if (!m_file)
    {
        return -1;
    }
    int whence;
    switch (origin)
    {
    case kSeekBegin:
        whence = SEEK_SET;
        break;
    case kSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    return std::fseek(m_file, offset, whence);
}

int32_t FileStream::Write(const uint8_t* buffer, int32_t offset, int32_t count)
{
    if (!m_file || m_mode == kModeRead || count <= 0)
    {
        return 0;
    }
    // A full count means the C library took the bytes; they may stay buffered until Flush or the
    // destructor.
    return static_cast<int32_t>(
        std::fwrite(buffer + offset, 1, static_cast<size_t>(count), m_file));
}

int32_t FileStream::WriteByte(uint8_t value)
{
    return Write(&value, 0, 1);
}
