#include "support/ArchiveTool.h"

#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "support/ArchiveWriter.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace fs = std::filesystem;

namespace fjtest
{
namespace
{
constexpr const char* kUsage = "usage: fjarchive pack <folder> <archive> | list <archive> | "
                               "extract <archive> <DATA:path> <output file>";

int Fail(std::ostream& err, const std::string& message)
{
    err << "fjarchive: " << message << "\n";
    return kToolFailed;
}

// Unlike the fixtures' WriteFile, creates no missing folders: a mistyped
// output path is an error.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

int Pack(const std::string& folder, const std::string& archive, std::ostream& out,
         std::ostream& err)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return Fail(err, "no folder '" + folder + "'");

    // Sorted so the same folder always packs to the same bytes.
    std::vector<fs::path> files;
    fs::path archivePath = fs::weakly_canonical(archive, error);
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file(error) && fs::weakly_canonical(it->path(), error) != archivePath)
            files.push_back(it->path());
    }
    if (error)
        return Fail(err, "cannot list folder '" + folder + "': " + error.message());
    std::sort(files.begin(), files.end());

    ArchiveWriter writer;
    int64_t total = 0;
    int compressed = 0;
    for (const fs::path& file : files)
    {
        std::string name = file.lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            return Fail(err, "cannot read '" + file.string() + "'");
        total += static_cast<int64_t>(bytes.size()) + static_cast<int64_t>(name.size()) + 32;
        // Offsets and sizes are signed 32-bit: the archive must stay below 2 GiB.
        if (total > INT32_MAX)
            return Fail(err, "the files do not fit in one archive (2 GiB at most)");
        if (writer.AddSmallest(name, bytes) == ArchiveWriter::kZlib)
            ++compressed;
    }
    if (!WriteWhole(archive, writer.Build()))
        return Fail(err, "cannot write '" + archive + "'");
    out << "packed " << files.size() << " files (" << compressed << " compressed) into " << archive
        << "\n";
    return kToolOk;
}

const char* CompressionName(const ArchiveEntry& entry)
{
    if (entry.offset < 0)
        return "absent";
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
        return Fail(err, "cannot read archive '" + archive + "'");
    for (const auto& [id, entry] : fileSystem.GetEntries())
    {
        const char* name = ConsoleFileSystem::GetFilenameById(id);
        int32_t size = entry.compression == 0 ? entry.storedSize : entry.uncompressedSize;
        out << (name ? name : "?") << "\t" << entry.storedSize << "\t" << size << "\t"
            << CompressionName(entry) << "\n";
    }
    return kToolOk;
}

int Extract(const std::string& archive, const std::string& path, const std::string& output,
            std::ostream& out, std::ostream& err)
{
    FreadFileSystem fileSystem(archive);
    if (!fileSystem.Init())
        return Fail(err, "cannot read archive '" + archive + "'");
    uint32_t id = 0;
    ConsoleFileSystem::GetFilenameId(id, path.c_str());
    if (!fileSystem.Exists(id))
        return Fail(err, "no entry '" + path + "' in '" + archive + "'");
    FileData file;
    if (!fileSystem.ReadFile(id, file))
        return Fail(err, "entry '" + path + "' cannot be read (damaged)");
    std::vector<uint8_t> bytes(file.data, file.data + file.size);
    delete[] file.data;
    if (!WriteWhole(output, bytes))
        return Fail(err, "cannot write '" + output + "'");
    out << "extracted " << bytes.size() << " bytes to " << output << "\n";
    return kToolOk;
}
} // namespace

int RunArchiveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "pack" && args.size() == 3)
        return Pack(args[1], args[2], out, err);
    if (command == "list" && args.size() == 2)
        return List(args[1], out, err);
    if (command == "extract" && args.size() == 4)
        return Extract(args[1], args[2], args[3], out, err);
    err << kUsage << "\n";
    return kToolUsage;
}

} // namespace fjtest
