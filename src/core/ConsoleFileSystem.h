#pragma once
// The data archive and filename ids.
//
// Every game file lives in one archive, "data.torve", under a "DATA:" path.
// A path becomes a 32-bit filename id: the first 256 characters, backslashes
// turned into slashes, a-z upper-cased, hashed with HashName. The program
// names files by id from then on and reads them whole by id.
//
// The filename registry (id -> normalised path) and the mutex that guards it
// are process-wide and live for the whole run, so ids can be computed before
// the file system exists and from any thread. ShutdownFileSystem empties the
// registry; a name pointer from GetFilenameById is valid until then.
//
// Archive layout (little-endian): "TVFA", entry count (u32), then per entry a
// 7-bit name length, the name (the path after "DATA:"), offset (i32), stored
// size (i32), compression (u8: 0 stored, 1 zlib) and, when compression is not
// 0, the uncompressed size (i32). A later record of the same name wins.
//
// The archive is outside input and is checked before it is trusted:
// - The directory must fit the file: a count that cannot fit in the bytes
//   left, a name longer than the bytes left or a truncated record refuses the
//   whole archive (Init fails) and nothing of it is kept.
// - A record whose bytes are not wholly inside the file (negative offset or
//   size, or offset + size past the end), or a zlib record whose uncompressed
//   size is negative or above kMaxUncompressedSize or above kMaxInflateRatio
//   times its stored size, is kept as absent: offset -1, so Exists is false and
//   ReadFile fails. The rest of the archive stays readable.
// - A zlib entry must be one complete zlib stream that fits the directory's
//   uncompressed size and ends exactly at the entry's stored size; anything
//   else (junk or a second stream after it) fails the read. A complete stream that
//   yields fewer bytes still reads with the directory's size, the missing tail
//   zero-filled.
//
// - The format keeps no checksum of its own, but every entry of ours is a
//   zlib stream, whose own checks (its Adler-32 sum among them) find bytes
//   that were changed. An entry that is there but cannot be read (bytes that
//   do not unpack, a short read) marks the archive damaged: one log line
//   names it, and IsDamaged() tells the program, which cannot be played on
//   a damaged archive.
//
// Threads: ids, names, Exists, GetUncompressedSize, the lists and ReadFile may
// be called from any thread once Init has returned. Reads of the one shared
// archive stream are serialised; decompression runs outside that lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Thread.h"

class BinaryReader;
class BinaryWriter;
class FileStream;

// One file in the archive.
struct ArchiveEntry
{
    // From the start of the archive file; negative means absent.
    int32_t offset = -1;
    int32_t storedSize = 0;
    // 0 stored as is, 1 zlib stream; any other value cannot be read.
    uint8_t compression = 0;
    // Size after decompression; 0 for a stored entry.
    int32_t uncompressedSize = 0;
};

// A whole file read from the archive. When `owned` is set (always, for the
// archive) the caller frees `data` with delete[].
struct FileData
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    bool owned = false;
};

class ConsoleFileSystem
{
public:
    // Only this many characters of a path count towards its id.
    static constexpr int32_t kMaxPathLength = 256;
    // No zlib entry may claim to inflate to more than this (1 GiB) ...
    static constexpr int32_t kMaxUncompressedSize = 1 << 30;
    // ... or to more than this many times its stored size: deflate cannot do
    // better than about 1032:1, so a larger claim is a lie that would only
    // make us allocate memory for bytes that cannot come.
    static constexpr int32_t kMaxInflateRatio = 1032;

    ConsoleFileSystem() = default;
    virtual ~ConsoleFileSystem() = default;
    ConsoleFileSystem(const ConsoleFileSystem&) = delete;
    ConsoleFileSystem& operator=(const ConsoleFileSystem&) = delete;

    // Opens the archive and reads its directory.
    virtual bool Init() = 0;
    // Reads one entry whole into a new[] buffer. False, with nothing
    // allocated, when the entry cannot be read.
    virtual bool ReadEntry(const ArchiveEntry& entry, uint8_t*& data, int32_t& size,
                           bool& owned) = 0;
    virtual void Close() = 0;
    // The archive file this file system reads, or tried to read when Init
    // failed; empty when it has no file (an archive in memory, or a program
    // whose folder could not be found).
    virtual std::string GetArchivePath() const { return std::string(); }

    // Normalises, hashes and registers under the registry mutex. A null or
    // empty path is 0 and is not registered. Returns `id`.
    static uint32_t& GetFilenameId(uint32_t& id, const char* path);
    // The same; kept apart as the step the directory reader uses.
    static uint32_t& ComputeFilenameId(uint32_t& id, const char* path);
    // The registered normalised name, or null.
    static const char* GetFilenameById(uint32_t id);

    // True when the archive has a readable-looking entry (offset >= 0).
    bool Exists(uint32_t id);
    // False when there is no entry or it cannot be read; `out` is then left
    // as it was.
    bool ReadFile(uint32_t id, FileData& out);
    // The entry's uncompressed-size field (0 for a stored entry), or -1
    // without an entry.
    int32_t GetUncompressedSize(uint32_t id);
    // Replace `out` with the registered ids, ascending, whose names end with
    // (ListFiles) or begin with (ListFilesWithPrefix) the normalised pattern.
    // Unless `includeAll`, only ids with an entry at offset >= 0 are taken.
    void ListFiles(const char* pattern, std::vector<uint32_t>& out, bool includeAll);
    void ListFilesWithPrefix(const char* pattern, std::vector<uint32_t>& out, bool includeAll);

    // Reads the magic and the directory from the reader's position to the
    // end of its stream, which must be the whole archive. On success the entry
    // map is replaced and the names are registered; on failure nothing
    // changes. A directory that does not fit the file, or a record whose
    // bytes run past its end, refuses the whole archive ("Damaged archive
    // directory" in the log); a record with a negative offset or size, or a
    // zlib size out of bounds, is kept as absent. Called once, before other
    // threads use this object.
    bool ReadArchiveDirectory(BinaryReader& reader);

    // Whether the archive showed damage: a directory that does not fit the
    // file or a wrong magic (Init then fails), or an entry that is there but
    // whose bytes cannot be read. Any thread.
    bool IsDamaged() const { return m_damaged.load(); }
    // The name of the first entry whose bytes could not be read; empty when
    // none was (or only the directory was damaged).
    std::string GetFirstDamagedName() const;

    // The directory as read (for the archive tool).
    const std::map<uint32_t, ArchiveEntry>& GetEntries() const { return m_entries; }

    // True when the entry's bytes lie wholly inside an archive of
    // `archiveLength` bytes and a zlib entry's claimed size is within bounds.
    static bool IsEntryWithinBounds(const ArchiveEntry& entry, int64_t archiveLength);

protected:
    // Written only by ReadArchiveDirectory; read without a lock afterwards.
    std::map<uint32_t, ArchiveEntry> m_entries;

private:
    void ListMatching(const char* pattern, std::vector<uint32_t>& out, bool includeAll,
                      bool prefix);
    // Logs the refusal of the whole directory and marks the archive damaged;
    // false.
    bool RefuseDirectory(const char* reason);
    // Marks the archive damaged by an entry that cannot be read; logs the
    // first failure of each entry.
    void NoteDamagedEntry(uint32_t id);

    std::atomic<bool> m_damaged{false};
    mutable Mutex m_damageMutex;
    std::set<uint32_t> m_damagedIds;
    uint32_t m_firstDamaged = 0;
};

// The process-wide file system, created by InitFileSystem. Null before and
// after.
ConsoleFileSystem* GetFileSystem();

// Creates a FreadFileSystem on "data.torve" next to the executable, makes it
// the process-wide file system (replacing any earlier one) and initialises it.
// The object stays even when Init fails, until ShutdownFileSystem.
bool InitFileSystem();
// The same for an archive at an explicit path (tools and tests).
bool InitFileSystemAt(const char* archivePath);
// Closes and deletes the file system, if any, and empties the registry.
bool ShutdownFileSystem();

uint32_t& GetFilenameId(uint32_t& id, const char* path);
uint32_t& GetFilenameIdOfString(uint32_t& id, const std::string& path);
// The same id returned by value, for paths named in code.
uint32_t FilenameIdOf(const char* path);
// A string (7-bit length and bytes) turned into an id; "" gives 0.
uint32_t& ReadFilenameId(uint32_t& id, BinaryReader& reader);
uint32_t& ReadRawFilenameId(uint32_t& id, BinaryReader& reader);
void WriteRawFilenameId(BinaryWriter& writer, uint32_t id);
// The registered name of the id as a string, or "" when it is not registered.
void WriteFilenameOfId(BinaryWriter& writer, uint32_t id);
