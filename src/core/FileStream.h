#pragma once
// A stream over a file opened with the C library: mode 0 reads, mode 1
// writes (creating or emptying the file). A stream that failed to open
// answers false to IsOpen/CanRead/CanSeek/CanWrite and -1 to GetLength,
// GetPosition and Read; callers test IsOpen before use.
#include <cstdio>

#include "core/Stream.h"

class FileStream : public Stream
{
public:
    static constexpr int32_t kModeRead = 0;
    static constexpr int32_t kModeWrite = 1;

    FileStream(const char* path, int32_t mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() override { return m_file != nullptr; }
    bool CanRead() override { return m_file && m_mode != kModeWrite; }
    bool CanSeek() override { return m_file != nullptr; }
    bool CanWrite() override { return m_file && m_mode != kModeRead; }
    int32_t GetLength() override;
    int32_t GetPosition() override;
    void SetPosition(int32_t position) override;
    void Flush() override;
    // Returns 0, not -1, at the end of the file.
    int32_t Read(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t ReadByte() override;
    // 0 on success, -1 when closed or for an unknown origin, else fseek's error.
    int32_t Seek(int32_t offset, int32_t origin) override;
    void SetLength(int32_t) override {}
    int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t WriteByte(uint8_t value) override;

private:
    std::FILE* m_file = nullptr;
    int32_t m_length = 0;
    int32_t m_mode = kModeRead;
};
