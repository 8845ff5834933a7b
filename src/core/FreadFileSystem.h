#pragma once
// The archive file system over one FileStream, opened once and kept open.
//
// Loader threads read concurrently: each read positions and reads the one
// shared stream under the stream lock, then inflates outside it.
#include <string>

#include "core/ConsoleFileSystem.h"

class FreadFileSystem : public ConsoleFileSystem
{
public:
    // The archive is "data.torve" in SDL's base path (the executable's folder).
    FreadFileSystem() = default;
    // The archive at an explicit path.
    explicit FreadFileSystem(std::string archivePath);
    // Releases the stream if Close was not called.
    ~FreadFileSystem() override;

    // Fails when there is no base path, the file cannot be opened or read, or
    // the directory is refused; a file that cannot be opened is logged with
    // its path. The stream stays open either way until Close.
    bool Init() override;
    // The archive's path as Init chose it (the explicit one, or "data.torve"
    // in the executable's folder); empty before Init and when the
    // executable's folder is unknown.
    std::string GetArchivePath() const override { return m_chosenPath; }
    bool ReadEntry(const ArchiveEntry& entry, uint8_t*& data, int32_t& size, bool& owned) override;
    void Close() override;

private:
    // Reads `count` bytes at `offset` into `buffer` as one step under the
    // stream lock. False on a short read or without a stream.
    bool ReadAt(int32_t offset, uint8_t* buffer, int32_t count);

    std::string m_archivePath; // empty: use SDL's base path
    std::string m_chosenPath;
    FileStream* m_stream = nullptr;
    int64_t m_archiveLength = 0;
    Mutex m_streamMutex;
};
