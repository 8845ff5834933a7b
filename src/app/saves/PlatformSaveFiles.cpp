/*
 * Reads and writes whole save files through the file-source registry, and swaps finished files
 * into place through the mounted save folder. MountSaveGame must run first: it records the folder
 * that SaveSaveFile and MoveSaveFileAside work in, while LoadSaveFile needs just the registry.
 * Loads, saves and moves each hold one mutex from start to end, so none sees another half done and
 * the folder pointer cannot be cleared under them.
 */
#include "app/saves/PlatformSaveFiles.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "app/saves/SaveFolderSource.h"
#include "core/FileSourceRegistry.h"
#include "core/FileStream.h"
#include "core/Log.h"

namespace
{
std::mutex& SaveFileMutex()
{
    return Platform::GetSaveFileMutex();
}

// Borrowed from the file-source registry, which owns the mounted folder; it
// forgets itself here as it is destroyed. Guarded by the save-file mutex.
SaveFolderSource* g_saveFolder = nullptr;
// Atomic because InterruptSavesForTesting sets it without the mutex while a save may be reading it
// on another thread.
std::atomic<bool> g_interruptSaves{false};
} // namespace

std::mutex& Platform::GetSaveFileMutex()
{
    // A function-local static is built on first use, and C++ makes that thread-safe, so the order
    // in which source files are initialised does not matter.
    static std::mutex mutex;
    return mutex;
}

void Platform::MountSaveGame(const std::string& preferenceDirectory)
{
    FileSourceRegistry* registry = GetFileSourceRegistry();
    if (!registry)
    {
        Log(kLogAlways, kLogFileSystem, "No file-source registry to mount %s on", kSaveGamePrefix);
        return;
    }
    auto owned = std::make_unique<SaveFolderSource>(preferenceDirectory);
    SaveFolderSource* folder = owned.get();
    // The registry takes ownership here, before the lock is taken. A folder destroyed during this
    // call would enter ForgetSaveFolder, which locks the same non-recursive mutex and would
    // deadlock if it were already held.
    registry->Mount(kSaveGamePrefix, owned.release());
    std::lock_guard<std::mutex> lock(SaveFileMutex());
    g_saveFolder = folder;
}

void Platform::ForgetSaveFolder(SaveFolderSource* folder)
{
    std::lock_guard<std::mutex> lock(SaveFileMutex());
    // The comparison keeps a newer folder registered when an older one is destroyed after it was
    // mounted.
    if (g_saveFolder == folder)
    {
        g_saveFolder = nullptr;
    }
}

void Platform::InterruptSavesForTesting(bool interrupt)
{
    g_interruptSaves = interrupt;
}

int32_t Platform::LoadSaveFile(PlatformHandle /*handle*/, uint64_t /*userId*/,
                               const std::string& name, std::vector<uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(SaveFileMutex());
    FileSourceRegistry* registry = GetFileSourceRegistry();
    std::unique_ptr<FileStream> stream(registry ? registry->OpenRead(kSaveGamePrefix + name)
                                                : nullptr);
    if (!stream)
    {
        return kLoadNotOpened;
    }
    int32_t length = 0;
    // Stays -1 when the stream exists but is not open, so that case ends as kLoadNotOpened, just
    // like a failed read.
    int32_t count = -1;
    if (stream->IsOpen())
    {
        length = stream->GetLength();
        if (length > kMaxSaveFileSize)
        {
            Log(kLogAlways, kLogGeneral, "%s is %d bytes, above the %d a save may hold; not read",
                name.c_str(), length, kMaxSaveFileSize);
            out.clear();
            return kLoadShort;
        }
        // The buffer gets the full length before the read and is not trimmed afterwards. If 60 of
        // 100 bytes arrive, the status is kLoadShort and `out` still holds 100 bytes, so callers
        // must check the status before using them.
        out.assign(static_cast<size_t>(length > 0 ? length : 0), 0);
        count = length > 0 ? stream->Read(out.data(), 0, length) : 0;
    }
    if (count < 0)
    {
        return kLoadNotOpened;
    }
    if (count == length && length > 0)
    {
        Log(kLogVerbose, kLogGeneral, "Loaded %s of size %d", name.c_str(), count);
        return kLoadComplete;
    }
    return kLoadShort;
}

int32_t Platform::SaveSaveFile(PlatformHandle /*handle*/, uint64_t /*userId*/,
                               const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(SaveFileMutex());
    FileSourceRegistry* registry = GetFileSourceRegistry();
    if (!registry || !g_saveFolder)
    {
        Log(kLogAlways, kLogGeneral, "Cannot save %s: no save folder is mounted", name.c_str());
        return kSaveNotOpened;
    }
    // Checked in size_t before the cast to int32_t below, which a huge size could not survive.
    if (bytes.size() > static_cast<size_t>(kMaxSaveFileSize))
    {
        // It could never be read back: keep the old file instead.
        Log(kLogAlways, kLogGeneral, "Cannot save %s: %llu bytes is above the %d a save may hold",
            name.c_str(), static_cast<unsigned long long>(bytes.size()), kMaxSaveFileSize);
        return kSaveNotOpened;
    }
    const std::string temporary = name + kTemporarySuffix;
    std::unique_ptr<FileStream> stream(registry->OpenWrite(kSaveGamePrefix + temporary));
    if (!stream || !stream->IsOpen())
    {
        return kSaveNotOpened;
    }
    const auto size = static_cast<int32_t>(bytes.size());
    const int32_t written = size > 0 ? stream->Write(bytes.data(), 0, size) : 0;
    stream->Flush();
    // Closes the file before it is renamed or removed, since Windows normally refuses both on an
    // open file. Replace also syncs by path, so the stream's buffered bytes must have left it by
    // then.
    stream.reset();
    if (written != size)
    {
        Log(kLogAlways, kLogGeneral, "Saving %s wrote %d of %d bytes; the old file is kept",
            name.c_str(), written, size);
        g_saveFolder->Remove(temporary);
        return kSaveShort;
    }
    if (g_interruptSaves)
    {
        return kSaveNotOpened;
    }
    // An empty save gets here too, with size and written both 0. It replaces the old file and
    // counts as complete, though LoadSaveFile later reports the empty file as kLoadShort.
    if (!g_saveFolder->Replace(temporary, name))
    {
        Log(kLogAlways, kLogGeneral, "Saving %s: the new file could not replace the old one",
            name.c_str());
        g_saveFolder->Remove(temporary);
        return kSaveNotOpened;
    }
    Log(kLogVerbose, kLogGeneral, "Saved %s of size %d", name.c_str(), size);
    return kSaveComplete;
}

bool Platform::MoveSaveFileAside(const std::string& name)
{
    std::lock_guard<std::mutex> lock(SaveFileMutex());
    if (!g_saveFolder)
    {
        Log(kLogAlways, kLogKVS, "The damaged save %s could not be moved aside", name.c_str());
        return false;
    }
    // Copy 1 of "a" is tried as "a.damaged", copy 2 as "a.damaged.2", and so on up to
    // "a.damaged.100".
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy)
    {
        std::string aside = name + kDamagedSuffix;
        if (copy > 1)
        {
            aside += "." + std::to_string(copy);
        }
        switch (g_saveFolder->MoveUnlessTaken(name, aside))
        {
        case SaveFolderSource::MoveResult::Moved:
            Log(kLogAlways, kLogKVS, "The damaged save %s was moved aside to %s", name.c_str(),
                aside.c_str());
            return true;
        case SaveFolderSource::MoveResult::Taken:
            continue;
        // Ends the search instead of trying the next number, because a missing source file would
        // fail under every other name as well.
        case SaveFolderSource::MoveResult::Failed:
            Log(kLogAlways, kLogKVS, "The damaged save %s could not be moved aside", name.c_str());
            return false;
        }
    }
    Log(kLogAlways, kLogKVS,
        "The damaged save %s stays in place: %d damaged copies are kept already", name.c_str(),
        kMaxDamagedCopies);
    return false;
}
