// Entry reads, stored and zlib, from an archive file on disk.
//
// The first input byte picks the mode:
//   even: the rest is an archive file; every entry is read.
//   odd:  the rest is [compression u8][uncompressed size u24 LE][payload]. An
//         archive is built holding the payload stored, the payload compressed
//         by zlib (both must read back exactly) and the payload as a raw
//         record with the given compression and size (must not crash; a
//         successful read has the directory's size).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "support/TempDir.h"

namespace fjfuzz_archive_entry
{

namespace
{
const std::string& ScratchPath()
{
    static const std::string path = []
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fjfuzz-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
        {
            std::abort();
        }
        close(fd);
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

void ReadEveryEntry(FreadFileSystem& fileSystem)
{
    for (const auto& [id, entry] : fileSystem.GetEntries())
    {
        FileData file;
        if (!fileSystem.ReadFile(id, file))
        {
            continue;
        }
        int32_t expected = entry.compression == 0 ? entry.storedSize : entry.uncompressedSize;
        if (file.size != expected || !file.owned)
        {
            __builtin_trap();
        }
        // Touch every byte: a buffer shorter than its size shows under ASan.
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < file.size; ++i)
        {
            sum = static_cast<uint8_t>(sum + file.data[i]);
        }
        delete[] file.data;
    }
}

bool ReadsBackAs(FreadFileSystem& fileSystem, const char* path, const std::vector<uint8_t>& bytes)
{
    FileData file;
    if (!fileSystem.ReadFile(FilenameIdOf(path), file))
    {
        return false;
    }
    bool same = file.size == static_cast<int32_t>(bytes.size()) &&
                (bytes.empty() || std::memcmp(file.data, bytes.data(), bytes.size()) == 0);
    delete[] file.data;
    return same;
}
} // namespace

FJ_FUZZ_TARGET(archive_entry)
{
    if (size < 1)
    {
        return 0;
    }
    std::vector<uint8_t> rest(data + 1, data + size);
    if ((data[0] & 1) == 0)
    {
        if (!formats::WriteFile(ScratchPath(), rest))
        {
            return 0;
        }
        FreadFileSystem fileSystem(ScratchPath());
        if (fileSystem.Init())
        {
            ReadEveryEntry(fileSystem);
        }
    }
    else
    {
        if (rest.size() < 4)
        {
            return 0;
        }
        formats::ArchiveWriter::RawRecord raw;
        raw.name = "raw.bin";
        raw.compression = rest[0] % 3;
        raw.uncompressedSize = rest[1] | rest[2] << 8 | rest[3] << 16;
        raw.payload.assign(rest.begin() + 4, rest.end());
        formats::ArchiveWriter writer;
        writer.AddStored("stored.bin", raw.payload);
        writer.AddCompressed("packed.bin", raw.payload);
        writer.AddRaw(raw);
        if (!writer.WriteTo(ScratchPath()))
        {
            return 0;
        }
        FreadFileSystem fileSystem(ScratchPath());
        if (!fileSystem.Init())
        {
            __builtin_trap();
        }
        if (!ReadsBackAs(fileSystem, "DATA:stored.bin", raw.payload) ||
            !ReadsBackAs(fileSystem, "DATA:packed.bin", raw.payload))
        {
            __builtin_trap();
        }
        ReadEveryEntry(fileSystem);
    }
    ShutdownFileSystem();
    return 0;
}

} // namespace fjfuzz_archive_entry
