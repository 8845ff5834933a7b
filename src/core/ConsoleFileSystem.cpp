#include "core/ConsoleFileSystem.h"

#include <cstring>
#include <utility>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Census.h"
#include "core/FreadFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace
{
// The id -> name registry. Process-wide and never destroyed, so that ids work
// before the file system exists and during static teardown.
struct FilenameRegistry
{
    Mutex mutex;
    std::map<uint32_t, std::string> names;
};

FilenameRegistry& Registry()
{
    static FilenameRegistry* registry = new FilenameRegistry();
    return *registry;
}

ConsoleFileSystem* g_fileSystem = nullptr;

// The smallest directory record: a one-byte name length, an empty name,
// offset, stored size and compression.
constexpr int64_t kMinRecordSize = 1 + 4 + 4 + 1;
// What follows a record's name at least.
constexpr int64_t kRecordTailSize = 4 + 4 + 1;

// Copies at most kMaxPathLength characters, '\' -> '/', a-z -> A-Z.
std::string NormalisePath(const char* path)
{
    std::string out;
    for (int32_t i = 0; i < ConsoleFileSystem::kMaxPathLength && path[i]; ++i)
    {
        char c = path[i];
        if (c == '\\')
        {
            c = '/';
        }
        else if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
        out.push_back(c);
    }
    return out;
}

// Registers `name` under `id` unless the id already has a name. Caller holds
// the registry mutex.
void RegisterName(uint32_t id, std::string&& name)
{
    Registry().names.try_emplace(id, std::move(name));
}

void ReplaceFileSystem(ConsoleFileSystem* fileSystem)
{
    if (g_fileSystem)
    {
        g_fileSystem->Close();
        delete g_fileSystem;
    }
    g_fileSystem = fileSystem;
}

bool InitProcessFileSystem(ConsoleFileSystem* fileSystem)
{
    ReplaceFileSystem(fileSystem);
    if (!g_fileSystem->Init())
    {
        Log(kLogAlways, kLogFileSystem, "Failed to initialize File System...");
        return false;
    }
    Log(kLogAlways, kLogFileSystem, "Initialized File System...");
    return true;
}
} // namespace

uint32_t& ConsoleFileSystem::ComputeFilenameId(uint32_t& id, const char* path)
{
    if (!path || !*path)
    {
        id = 0;
        return id;
    }
    std::string name = NormalisePath(path);
    id = HashName(name.c_str());
    // The mutex is recursive, so taking it here costs callers that already
    // hold it nothing, and keeps the registry safe for every caller.
    ScopedLock lock(Registry().mutex);
    // A file of the archive named by data or code is put to use: what nothing
    // names was packed for nothing.
    if (CensusActive() && g_fileSystem != nullptr && g_fileSystem->m_entries.count(id) != 0)
    {
        CensusRun(CensusCategory::DataFile, id, name.c_str());
    }
    RegisterName(id, std::move(name));
    return id;
}

uint32_t& ConsoleFileSystem::GetFilenameId(uint32_t& id, const char* path)
{
    ScopedLock lock(Registry().mutex);
    return ComputeFilenameId(id, path);
}

const char* ConsoleFileSystem::GetFilenameById(uint32_t id)
{
    FilenameRegistry& registry = Registry();
    ScopedLock lock(registry.mutex);
    auto it = registry.names.find(id);
    return it == registry.names.end() ? nullptr : it->second.c_str();
}

bool ConsoleFileSystem::Exists(uint32_t id)
{
    ScopedLock lock(Registry().mutex);
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.offset >= 0;
}

bool ConsoleFileSystem::ReadFile(uint32_t id, FileData& out)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
    {
        return false;
    }
    uint8_t* data = nullptr;
    int32_t size = 0;
    bool owned = false;
    if (!ReadEntry(it->second, data, size, owned))
    {
        // An absent entry is the format's own mark; one that is there and
        // still cannot be read was damaged or cut short.
        if (it->second.offset >= 0)
        {
            NoteDamagedEntry(id);
        }
        return false;
    }
    CensusCount(CensusCategory::DataFile, id);
    out.data = data;
    out.size = size;
    out.owned = owned;
    return true;
}

void ConsoleFileSystem::NoteDamagedEntry(uint32_t id)
{
    {
        ScopedLock lock(m_damageMutex);
        if (!m_damagedIds.insert(id).second)
        {
            return;
        }
        if (m_damagedIds.size() == 1)
        {
            m_firstDamaged = id;
        }
    }
    m_damaged.store(true);
    const char* name = GetFilenameById(id);
    Log(kLogAlways, kLogFileSystem,
        "The data archive is damaged: its file %s (id %08X) cannot be read", name ? name : "?", id);
}

std::string ConsoleFileSystem::GetFirstDamagedName() const
{
    uint32_t id = 0;
    {
        ScopedLock lock(m_damageMutex);
        if (m_damagedIds.empty())
        {
            return std::string();
        }
        id = m_firstDamaged;
    }
    const char* name = GetFilenameById(id);
    return name ? name : std::string();
}

bool ConsoleFileSystem::RefuseDirectory(const char* reason)
{
    m_damaged.store(true);
    Log(kLogAlways, kLogFileSystem, "Damaged archive directory: %s", reason);
    return false;
}

int32_t ConsoleFileSystem::GetUncompressedSize(uint32_t id)
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? -1 : it->second.uncompressedSize;
}

void ConsoleFileSystem::ListFiles(const char* pattern, std::vector<uint32_t>& out, bool includeAll)
{
    ListMatching(pattern, out, includeAll, false);
}

void ConsoleFileSystem::ListFilesWithPrefix(const char* pattern, std::vector<uint32_t>& out,
                                            bool includeAll)
{
    ListMatching(pattern, out, includeAll, true);
}

void ConsoleFileSystem::ListMatching(const char* pattern, std::vector<uint32_t>& out,
                                     bool includeAll, bool prefix)
{
    out.clear();
    if (!pattern)
    {
        pattern = "";
    }
    // A registered name is at most kMaxPathLength long, so a longer pattern
    // (whose length counts before it is cut) matches nothing.
    size_t length = std::strlen(pattern);
    if (length > static_cast<size_t>(kMaxPathLength))
    {
        return;
    }
    std::string wanted = NormalisePath(pattern);

    ScopedLock lock(Registry().mutex);
    for (const auto& [id, name] : Registry().names)
    {
        if (name.size() < length)
        {
            continue;
        }
        size_t start = prefix ? 0 : name.size() - length;
        if (name.compare(start, length, wanted) != 0)
        {
            continue;
        }
        if (!includeAll)
        {
            auto it = m_entries.find(id);
            if (it == m_entries.end() || it->second.offset < 0)
            {
                continue;
            }
        }
        out.push_back(id);
    }
}

bool ConsoleFileSystem::IsEntryWithinBounds(const ArchiveEntry& entry, int64_t archiveLength)
{
    if (entry.offset < 0 || entry.storedSize < 0)
    {
        return false;
    }
    if (int64_t{entry.offset} + entry.storedSize > archiveLength)
    {
        return false;
    }
    if (entry.compression == 1)
    {
        if (entry.uncompressedSize < 0 || entry.uncompressedSize > kMaxUncompressedSize)
        {
            return false;
        }
        if (int64_t{entry.uncompressedSize} > int64_t{entry.storedSize} * kMaxInflateRatio)
        {
            return false;
        }
    }
    return true;
}

bool ConsoleFileSystem::ReadArchiveDirectory(BinaryReader& reader)
{
    static const char kMagic[4] = {'T', 'V', 'F', 'A'};
    for (char expected : kMagic)
    {
        if (reader.ReadByte() != expected)
        {
            m_damaged.store(true);
            Log(kLogAlways, kLogFileSystem, "Unrecognized File Header");
            return false;
        }
    }

    Stream& stream = reader.GetStream();
    const int64_t length = stream.GetLength();
    uint32_t count = reader.ReadUInt32();
    if (reader.Failed())
    {
        return RefuseDirectory("the entry count is missing");
    }
    if (count > (length - stream.GetPosition()) / kMinRecordSize)
    {
        return RefuseDirectory("the entry count does not fit the file");
    }

    std::map<uint32_t, ArchiveEntry> entries;
    std::vector<std::pair<uint32_t, std::string>> names;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t nameLength = reader.Read7BitEncodedInt();
        int64_t left = length - stream.GetPosition();
        if (reader.Failed() || nameLength < 0 || nameLength > left - kRecordTailSize)
        {
            return RefuseDirectory("a name does not fit the file");
        }
        std::string path = "DATA:";
        path.resize(5 + static_cast<size_t>(nameLength));
        reader.ReadBytes(reinterpret_cast<uint8_t*>(path.data()) + 5, nameLength);

        ArchiveEntry entry;
        entry.offset = reader.ReadInt32();
        entry.storedSize = reader.ReadInt32();
        entry.compression = static_cast<uint8_t>(reader.ReadByte());
        entry.uncompressedSize = entry.compression != 0 ? reader.ReadInt32() : 0;
        if (reader.Failed())
        {
            return RefuseDirectory("a record is cut short");
        }
        // A negative offset is the format's mark of an absent entry; bytes
        // past the end of the file mean the archive was cut short or written
        // wrong, and a game missing part of its data cannot be played.
        if (entry.offset >= 0 && entry.storedSize >= 0 &&
            int64_t{entry.offset} + entry.storedSize > length)
        {
            return RefuseDirectory("a record names bytes beyond the end of the file");
        }
        if (!IsEntryWithinBounds(entry, length))
        {
            entry.offset = -1;
        }

        // A name with a zero byte counts up to it, as the id of any C string.
        std::string name = NormalisePath(path.c_str());
        uint32_t id = HashName(name.c_str());
        names.emplace_back(id, std::move(name));
        entries[id] = entry;
    }

    {
        ScopedLock lock(Registry().mutex);
        for (auto& [id, name] : names)
        {
            CensusRegister(CensusCategory::DataFile, id, name.c_str());
            RegisterName(id, std::move(name));
        }
    }
    m_entries.swap(entries);
    return true;
}

ConsoleFileSystem* GetFileSystem()
{
    return g_fileSystem;
}

bool InitFileSystem()
{
    return InitProcessFileSystem(new FreadFileSystem());
}

bool InitFileSystemAt(const char* archivePath)
{
    return InitProcessFileSystem(new FreadFileSystem(archivePath ? archivePath : ""));
}

bool ShutdownFileSystem()
{
    ReplaceFileSystem(nullptr);
    FilenameRegistry& registry = Registry();
    ScopedLock lock(registry.mutex);
    registry.names.clear();
    return true;
}

uint32_t& GetFilenameId(uint32_t& id, const char* path)
{
    return ConsoleFileSystem::GetFilenameId(id, path);
}

uint32_t& GetFilenameIdOfString(uint32_t& id, const std::string& path)
{
    return ConsoleFileSystem::GetFilenameId(id, path.c_str());
}

uint32_t FilenameIdOf(const char* path)
{
    uint32_t id = 0;
    return ConsoleFileSystem::GetFilenameId(id, path);
}

uint32_t& ReadFilenameId(uint32_t& id, BinaryReader& reader)
{
    std::string path = reader.ReadString();
    return ConsoleFileSystem::GetFilenameId(id, path.c_str());
}

uint32_t& ReadRawFilenameId(uint32_t& id, BinaryReader& reader)
{
    id = reader.ReadUInt32();
    // Named by its id rather than its path, but named all the same.
    if (CensusActive() && id != 0)
    {
        if (const char* name = ConsoleFileSystem::GetFilenameById(id))
        {
            uint32_t named = 0;
            ConsoleFileSystem::GetFilenameId(named, name);
        }
    }
    return id;
}

void WriteRawFilenameId(BinaryWriter& writer, uint32_t id)
{
    writer.WriteUInt32(id);
}

void WriteFilenameOfId(BinaryWriter& writer, uint32_t id)
{
    // Copied under the lock: the name must not vanish while it is written.
    std::string name;
    {
        FilenameRegistry& registry = Registry();
        ScopedLock lock(registry.mutex);
        auto it = registry.names.find(id);
        if (it != registry.names.end())
        {
            name = it->second;
        }
    }
    writer.WriteString(name);
}
