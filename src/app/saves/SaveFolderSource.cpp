#include "app/saves/SaveFolderSource.h"

#include <algorithm>
#include <cstdio>

#include "app/saves/PlatformSaveFiles.h"
#include "core/FileSourceRegistry.h"
#include "core/Log.h"

#if !defined(_WIN32)
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#endif

namespace
{
void SyncPath(const std::string& path, bool directory)
{
#if !defined(_WIN32)
    const int descriptor = ::open(path.c_str(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (descriptor >= 0)
    {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)path;
    (void)directory;
#endif
}

// Makes a rename within the folder durable.
void SyncFolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    if (separator != std::string::npos)
    {
        SyncPath(path.substr(0, separator), true);
    }
}
} // namespace

SaveFolderSource::SaveFolderSource(const std::string& root) : HarddiskFileSource(root), m_root(root)
{
}

SaveFolderSource::~SaveFolderSource()
{
    Platform::ForgetSaveFolder(this);
}

bool SaveFolderSource::BuildPath(const std::string& relativePath, std::string& fullPath) const
{
    std::string path = relativePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || !RelativePathStaysInsideRoot(path))
    {
        return false;
    }
    fullPath = m_root + path;
    return true;
}

bool SaveFolderSource::Replace(const std::string& from, const std::string& to)
{
    std::string fromPath, toPath;
    if (!BuildPath(from, fromPath) || !BuildPath(to, toPath))
    {
        return false;
    }
    // The new bytes must be on the disk before the name points at them, or a
    // crash just after the rename could leave an empty file in place of both.
    SyncPath(fromPath, false);
    if (std::rename(fromPath.c_str(), toPath.c_str()) != 0)
    {
        return false;
    }
    SyncFolderOf(toPath);
    return true;
}

SaveFolderSource::MoveResult SaveFolderSource::MoveUnlessTaken(const std::string& from,
                                                               const std::string& to)
{
    std::string fromPath, toPath;
    if (!BuildPath(from, fromPath) || !BuildPath(to, toPath))
    {
        return MoveResult::Failed;
    }
#if !defined(_WIN32)
    // A hard link is made only when the new name is free, in one step, so
    // nothing can slip in between the test and the move.
    if (::link(fromPath.c_str(), toPath.c_str()) == 0)
    {
        ::unlink(fromPath.c_str());
        SyncFolderOf(toPath);
        return MoveResult::Moved;
    }
    if (errno == EEXIST)
    {
        return MoveResult::Taken;
    }
    if (errno == ENOENT)
    {
        return MoveResult::Failed;
    }
    // Folders without hard links: test, then rename. Every save-folder
    // operation of this process holds the save-file mutex, so the test holds.
    struct stat existing;
    if (::lstat(toPath.c_str(), &existing) == 0)
    {
        return MoveResult::Taken;
    }
#else
    std::error_code error;
    if (std::filesystem::exists(toPath, error) || error)
    {
        return error ? MoveResult::Failed : MoveResult::Taken;
    }
#endif
    if (std::rename(fromPath.c_str(), toPath.c_str()) != 0)
    {
        return MoveResult::Failed;
    }
    SyncFolderOf(toPath);
    return MoveResult::Moved;
}

bool SaveFolderSource::Remove(const std::string& relativePath)
{
    std::string path;
    return BuildPath(relativePath, path) && std::remove(path.c_str()) == 0;
}
