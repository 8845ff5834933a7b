// The archive directory reader over arbitrary bytes: it must refuse or accept
// without reading outside the input, and every entry it keeps as present
// must lie inside the input.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"

namespace fjfuzz_archive_directory
{

namespace
{
// Only the directory: no archive stream behind it.
class DirectoryOnly : public ConsoleFileSystem
{
public:
    bool Init() override { return false; }
    bool ReadEntry(const ArchiveEntry&, uint8_t*&, int32_t&, bool&) override { return false; }
    void Close() override {}
};
} // namespace

FJ_FUZZ_TARGET(archive_directory)
{
    if (size > INT32_MAX)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    DirectoryOnly fileSystem;
    if (fileSystem.ReadArchiveDirectory(reader))
    {
        for (const auto& [id, entry] : fileSystem.GetEntries())
        {
            if (entry.offset >= 0 &&
                !ConsoleFileSystem::IsEntryWithinBounds(entry, static_cast<int64_t>(size)))
            {
                __builtin_trap();
            }
            if (fileSystem.Exists(id) != (entry.offset >= 0))
            {
                __builtin_trap();
            }
            if (ConsoleFileSystem::GetFilenameById(id) == nullptr)
            {
                __builtin_trap();
            }
        }
        std::vector<uint32_t> ids;
        fileSystem.ListFiles(".PNG", ids, false);
        fileSystem.ListFilesWithPrefix("DATA:", ids, false);
        if (ids.size() > fileSystem.GetEntries().size())
        {
            __builtin_trap();
        }
    }
    // Empties the process-wide filename registry between inputs.
    ShutdownFileSystem();
    return 0;
}

} // namespace fjfuzz_archive_directory
