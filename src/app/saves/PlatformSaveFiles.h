#pragma once
// The platform object's save-file side: whole-file loads and saves of the
// "SAVEGAME:" files, serialised by one process-wide save-file mutex, and the
// copyable handle through which the platform is passed around. The handle is
// opaque to the save stores: they only hand it back.
//
// A save never overwrites a file in place: the bytes go to a temporary file
// beside it ("<name>.tmp"), which is pushed to the disk and renamed over the
// old file, so a crash at any moment leaves the previous save or the new one
// whole. This needs the save folder mounted with MountSaveGame.
//
// Thread-safe: the save stores' workers call the file operations.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Platform;
class SaveFolderSource;

// A copyable handle on the platform object; null in tests and tools.
struct PlatformHandle
{
    Platform* platform = nullptr;
};

class Platform
{
public:
    // Whole-file status codes.
    static constexpr int32_t kLoadComplete = 1;
    static constexpr int32_t kLoadShort = 2;
    static constexpr int32_t kLoadNotOpened = 3;
    static constexpr int32_t kSaveComplete = 4;
    static constexpr int32_t kSaveNotOpened = 5;
    static constexpr int32_t kSaveShort = 6;

    static constexpr const char* kSaveGamePrefix = "SAVEGAME:";
    static constexpr const char* kTemporarySuffix = ".tmp";
    static constexpr const char* kDamagedSuffix = ".damaged";
    static constexpr int kMaxDamagedCopies = 100;
    // Save files are read whole into memory: a larger one is refused (as a
    // read error) before anything is allocated for it, and never written.
    static constexpr int32_t kMaxSaveFileSize = 16 * 1024 * 1024;

    // Mounts the preference directory (ending with '/') as "SAVEGAME:" in the
    // process-wide file-source registry, which must exist, and makes it the
    // folder saves are committed in. The registry owns the source.
    static void MountSaveGame(const std::string& preferenceDirectory);

    // Reads "SAVEGAME:" + name whole. 1: read and not empty; 2: empty, read
    // short or above kMaxSaveFileSize; 3: no source opens it or the read
    // fails. The handle and user id are not needed on this platform.
    static int32_t LoadSaveFile(PlatformHandle handle, uint64_t userId, const std::string& name,
                                std::vector<uint8_t>& out);
    // Replaces "SAVEGAME:" + name with the bytes. 4: written; 5: not opened,
    // not committed, or more than kMaxSaveFileSize bytes; 6: written short.
    // On 5 and 6 the old file is intact.
    static int32_t SaveSaveFile(PlatformHandle handle, uint64_t userId, const std::string& name,
                                const std::vector<uint8_t>& bytes);
    // Renames a damaged save to name + ".damaged", or when that is taken to
    // the first free name + ".damaged.2", ".damaged.3", ... up to
    // kMaxDamagedCopies, so the next save does not destroy what may still be
    // recovered. A kept copy is never replaced; with every name taken the
    // file stays where it is and false is returned.
    static bool MoveSaveFileAside(const std::string& name);

    // The lock every whole-file save operation holds. A holder keeps the
    // stores' workers away from the disk.
    static std::mutex& GetSaveFileMutex();

    // Test seam: while set, SaveSaveFile stops after writing the temporary
    // file and reports 5, as if the process had died before the rename.
    static void InterruptSavesForTesting(bool interrupt);

    // Called by a save folder as it is destroyed.
    static void ForgetSaveFolder(SaveFolderSource* folder);
};
