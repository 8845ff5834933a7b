/*
 * Adds replacing and deleting files to a disk source rooted at the save folder. Both turn relative
 * names into full paths through BuildPath and fail if it refuses one.
 */
#include "app/SaveFolderSource.h"

#include "app/Platform.h"
#include "core/FileSourceRegistry.h"
#include "core/Log.h"

#include <algorithm>
#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
// Best effort: a path that cannot be opened is skipped silently, and on Windows nothing is done.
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
    // Backslashes are converted first so that the check sees one separator: "..\x" is tested as
    // "../x". The root is prepended as given, so it must end in a separator.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || !RelativePathStaysInsideRoot(path))
        return false;
    fullPath = m_root + path;
    return true;
}

bool SaveFolderSource::Replace(const std::string& from, const std::string& to)
{
    std::string fromPath, toPath;
    if (!BuildPath(from, fromPath) || !BuildPath(to, toPath))
        return false;
    // The new bytes must be on the disk before the name points at them, or a
    // crash just after the rename could leave an empty file in place of both.
    SyncPath(fromPath, false);
    if (std::rename(fromPath.c_str(), toPath.c_str()) != 0)
        return false;
    // The rename itself is recorded in the directory, so that is synced too: for "/saves/a/b.dat"
    // it is "/saves/a".
    const size_t separator = toPath.find_last_of('/');
    if (separator != std::string::npos)
        SyncPath(toPath.substr(0, separator), true);
    return true;
}

bool SaveFolderSource::Remove(const std::string& relativePath)
{
    std::string path;
    return BuildPath(relativePath, path) && std::remove(path.c_str()) == 0;
}
