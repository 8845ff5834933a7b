#pragma once
// The archive file system over an archive image in memory (built with
// formats::ArchiveWriter), for tests and fuzz targets that load templates without a
// file on disk. It counts how often each entry is read.
//
// Init reads the directory, which registers the names in the process-wide
// filename registry; ShutdownFileSystem empties that registry again.
#include <cstdint>
#include <map>
#include <vector>

#include "core/ConsoleFileSystem.h"

namespace fjtest
{

class MemoryArchive : public ConsoleFileSystem
{
public:
    explicit MemoryArchive(std::vector<uint8_t> image) : m_image(std::move(image)) {}

    bool Init() override;
    // Stored and zlib entries, checked like the file-backed reader.
    bool ReadEntry(const ArchiveEntry& entry, uint8_t*& data, int32_t& size, bool& owned) override;
    void Close() override {}

    // Reads of the entry with that filename id so far.
    int32_t GetReadCount(uint32_t id) const;
    int32_t GetTotalReads() const { return m_totalReads; }

private:
    std::vector<uint8_t> m_image;
    // By entry offset.
    std::map<int32_t, int32_t> m_reads;
    int32_t m_totalReads = 0;
};

// The filename id of a "DATA:" path.
uint32_t FileIdOf(const char* path);

} // namespace fjtest
