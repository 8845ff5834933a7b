/*
 * Packs a folder into a game archive, lists an archive or extracts one entry, as chosen by the
 * first argument. Packing collects and sorts the files, checks each one against the limits of the
 * game's reader, and writes the archive only once all have passed. Listing and extracting open the
 * archive with FreadFileSystem and look entries up by the id that ConsoleFileSystem derives from a
 * name. Packing derives its ids the same way, so the "DATA:" prefix has to match on both sides.
 * Failures go through one helper that prints a line and supplies the exit status.
 */
#include "tools/ArchiveTool.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <ostream>

#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "tools/ToolCommon.h"

namespace fs = std::filesystem;

namespace tools
{
namespace
{
constexpr const char* kUsage = "usage: fjarchive pack <folder> <archive> | list <archive> | "
                               "extract <archive> <DATA:path> <output file>";

// Returns the status as well as printing, so a caller can report and leave in one statement.
int Fail(std::ostream& err, const std::string& message)
{
    err << "fjarchive: " << message << "\n";
    return kToolFailed;
}

std::string ArchiveToolQuoted(const std::string& text)
{
    return "'" + Printable(text) + "'";
}

int Pack(const std::string& folder, const std::string& archive, std::ostream& out,
         std::ostream& err)
{
    std::error_code error;
    // With an error code this gives false instead of throwing, so a path that cannot be examined
    // is also reported as no folder.
    if (!fs::is_directory(folder, error))
    {
        return Fail(err, "no folder " + ArchiveToolQuoted(folder));
    }

    // Sorted so the same folder always packs to the same bytes.
    std::vector<fs::path> files;
    // The archive may lie inside the folder, left there by an earlier run. Comparing canonical
    // paths keeps it from being packed into itself, however the two arguments are spelled; the
    // weak form also accepts an archive that does not exist yet.
    fs::path archivePath = fs::weakly_canonical(archive, error);
    // A failure to open or advance the listing ends the loop and is reported below, so a partly
    // listed folder is not packed.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file(error) && fs::weakly_canonical(it->path(), error) != archivePath)
        {
            files.push_back(it->path());
        }
    }
    if (error)
    {
        return Fail(err,
                    "cannot list folder " + ArchiveToolQuoted(folder) + ": " + error.message());
    }
    std::sort(files.begin(), files.end());

    formats::ArchiveWriter writer;
    // The game finds an entry by the id of its name; two files with one id
    // would leave one of them unreachable.
    std::map<uint32_t, std::string> names;
    int64_t total = 0;
    int compressed = 0;
    for (const fs::path& file : files)
    {
        // With the folder "data", the file "data/UI/a.png" becomes "UI/a.png" and then "UI\a.png".
        std::string name = file.lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        uint32_t id = 0;
        // The prefix is used only to compute the id; the writer is given the name without it.
        ConsoleFileSystem::GetFilenameId(id, ("DATA:" + name).c_str());
        // When the id is taken, emplace keeps the earlier entry, so known->second is the first
        // file's name and the message can show both.
        auto [known, added] = names.emplace(id, name);
        if (!added)
        {
            return Fail(err, ArchiveToolQuoted(known->second) + " and " + ArchiveToolQuoted(name) +
                                 " get the same id in the archive, so the game could read only "
                                 "one; rename one");
        }

        // The game reads no entry of more than this (a compressed one would
        // be taken for a lie and skipped): refuse it here, not in the game.
        std::error_code sizeError;
        // Asked before reading, so an oversized file gets a message with its size. If the size
        // cannot be found, the read below reports the problem.
        const uintmax_t size = fs::file_size(file, sizeError);
        if (!sizeError && size > static_cast<uintmax_t>(ConsoleFileSystem::kMaxUncompressedSize))
        {
            return Fail(err, ArchiveToolQuoted(name) + " is " + std::to_string(size) +
                                 " bytes, more than the game reads from an archive (" +
                                 std::to_string(ConsoleFileSystem::kMaxUncompressedSize) +
                                 " at most)");
        }
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!ReadWholeFile(file, ConsoleFileSystem::kMaxUncompressedSize, bytes, problem))
        {
            return Fail(err, "cannot read " + ArchiveToolQuoted(file.string()) + ": " + problem);
        }
        // A cautious sum with uncompressed sizes: a 1000-byte file with a 10-character name counts
        // as 1042, even if it is then stored smaller. The 64-bit total can pass the limit without
        // overflowing.
        total += static_cast<int64_t>(bytes.size()) + static_cast<int64_t>(name.size()) + 32;
        // Offsets and sizes are signed 32-bit: the archive must stay below 2 GiB.
        if (total > INT32_MAX)
        {
            return Fail(err, "the files do not fit in one archive (2 GiB at most)");
        }
        if (writer.AddSmallest(name, bytes) == formats::ArchiveWriter::kZlib)
        {
            ++compressed;
        }
    }
    // The output is first touched here, so any refusal above leaves an existing archive as it was.
    if (!WriteWholeFile(archive, writer.Build()))
    {
        return Fail(err, "cannot write " + ArchiveToolQuoted(archive));
    }
    out << "packed " << files.size() << " files (" << compressed << " compressed) into "
        << Printable(archive) << "\n";
    return kToolOk;
}

const char* CompressionName(const ArchiveEntry& entry)
{
    // Tested first, so a negative offset wins over whatever the compression field holds.
    if (entry.offset < 0)
    {
        return "absent";
    }
    switch (entry.compression)
    {
    case 0:
        return "stored";
    case 1:
        return "zlib";
    default:
        return "unknown";
    }
}

int List(const std::string& archive, std::ostream& out, std::ostream& err)
{
    FreadFileSystem fileSystem(archive);
    if (!fileSystem.Init())
    {
        return Fail(err, "cannot read archive " + ArchiveToolQuoted(archive));
    }
    for (const auto& [id, entry] : fileSystem.GetEntries())
    {
        // An archive entry whose id has no known name comes back as null and is listed as "?".
        const char* name = ConsoleFileSystem::GetFilenameById(id);
        // For a stored entry both size columns show the stored size; its uncompressedSize field is
        // not consulted.
        int32_t size = entry.compression == 0 ? entry.storedSize : entry.uncompressedSize;
        out << (name ? Printable(name) : "?") << "\t" << entry.storedSize << "\t" << size << "\t"
            << CompressionName(entry) << "\n";
    }
    return kToolOk;
}

int Extract(const std::string& archive, const std::string& path, const std::string& output,
            std::ostream& out, std::ostream& err)
{
    FreadFileSystem fileSystem(archive);
    if (!fileSystem.Init())
    {
        return Fail(err, "cannot read archive " + ArchiveToolQuoted(archive));
    }
    uint32_t id = 0;
    // The path is used as given, so the caller must type the "DATA:" prefix that packing put into
    // the id.
    ConsoleFileSystem::GetFilenameId(id, path.c_str());
    // Asked separately from reading, so that an absent entry and a damaged one give different
    // messages.
    if (!fileSystem.Exists(id))
    {
        return Fail(err,
                    "no entry " + ArchiveToolQuoted(path) + " in " + ArchiveToolQuoted(archive));
    }
    FileData file;
    if (!fileSystem.ReadFile(id, file))
    {
        return Fail(err, "entry " + ArchiveToolQuoted(path) + " cannot be read (damaged)");
    }
    // The buffer belongs to the caller after a successful read. Copying it lets it be freed at
    // once, before the write and its error return.
    std::vector<uint8_t> bytes(file.data, file.data + file.size);
    delete[] file.data;
    if (!WriteWholeFile(output, bytes))
    {
        return Fail(err, "cannot write " + ArchiveToolQuoted(output));
    }
    out << "extracted " << bytes.size() << " bytes to " << Printable(output) << "\n";
    return kToolOk;
}
} // namespace

int RunArchiveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string command = args.empty() ? std::string() : args[0];
    // The counts include the command word itself. A known command with the wrong number of words
    // falls through to the usage text, as does an empty argument list.
    if (command == "pack" && args.size() == 3)
    {
        return Pack(args[1], args[2], out, err);
    }
    if (command == "list" && args.size() == 2)
    {
        return List(args[1], out, err);
    }
    if (command == "extract" && args.size() == 4)
    {
        return Extract(args[1], args[2], args[3], out, err);
    }
    err << kUsage << "\n";
    return kToolUsage;
}

} // namespace tools
