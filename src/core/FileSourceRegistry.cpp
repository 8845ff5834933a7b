/*
 * Resolves prefixed paths to mounted sources and opens or probes files through them. Exists,
 * OpenRead and OpenWrite get a source list from FindSources and try each source until one
 * succeeds. The disk source checks the relative path, joins it to its root and returns an open
 * FileStream that the caller owns. One process-wide registry sits behind g_registry, which is
 * created, replaced and destroyed without a lock.
 */
#include "core/FileSourceRegistry.h"

#include <algorithm>
#include <cstdio>

#include "core/FileStream.h"
#include "platform/os/Directory.h"

namespace
{
FileSourceRegistry* g_registry = nullptr;

// Takes a copy, so the caller's string keeps its backslashes.
std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The FileStream constructor cannot return a failure, so the result is tested here; callers get an
// open stream or null, never a closed one.
FileStream* OpenStream(const std::string& fullPath, int32_t mode)
{
    auto* stream = new FileStream(fullPath.c_str(), mode);
    if (!stream->IsOpen())
    {
        delete stream;
        return nullptr;
    }
    return stream;
}
} // namespace

// Save paths are built from platform user ids, which we do not control; a
// path that climbs out of the root or names an absolute location is refused.
bool RelativePathStaysInsideRoot(const std::string& relativePath)
{
    if (!relativePath.empty() && relativePath.front() == '/')
    {
        return false;
    }
    size_t start = 0;
    // The bound includes size() so that an empty last component is visited too; compare accepts a
    // start equal to the size, and the next start ends the loop.
    while (start <= relativePath.size())
    {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
        {
            end = relativePath.size();
        }
        // Compares whole components: "a/../b" is refused, while "a..b" passes.
        if (relativePath.compare(start, end - start, "..") == 0)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

HarddiskFileSource::HarddiskFileSource(const std::string& rootDirectory) : m_root(rootDirectory) {}

bool HarddiskFileSource::BuildFullPath(const std::string& relativePath, std::string& fullPath) const
{
    // Slashes are converted before the check, which splits only at '/'. Otherwise "..\x" would
    // pass as a single harmless-looking component.
    if (!RelativePathStaysInsideRoot(WithSlashes(relativePath)))
    {
        return false;
    }
    fullPath = WithSlashes(m_root + relativePath);
    return true;
}

bool HarddiskFileSource::Exists(const std::string& relativePath)
{
    std::string fullPath;
    // fopen opens a directory for reading here; a directory is not a file.
    if (!BuildFullPath(relativePath, fullPath) || os::DirectoryExists(fullPath))
    {
        return false;
    }
    // Existence means it can be opened, so a file without read permission is reported as absent.
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file)
    {
        return false;
    }
    std::fclose(file);
    return true;
}

FileStream* HarddiskFileSource::OpenRead(const std::string& relativePath)
{
    std::string fullPath;
    // The same directory test as in Exists, so both agree on what counts as a file.
    if (!BuildFullPath(relativePath, fullPath) || os::DirectoryExists(fullPath))
    {
        return nullptr;
    }
    return OpenStream(fullPath, FileStream::kModeRead);
}

FileStream* HarddiskFileSource::OpenWrite(const std::string& relativePath)
{
    std::string fullPath;
    if (!BuildFullPath(relativePath, fullPath))
    {
        return nullptr;
    }
    // BuildFullPath leaves only '/' as separator, so one search is enough: "/save/u1/slot.dat"
    // gives the folder "/save/u1". A file directly under "/" gives an empty folder, which is
    // skipped below.
    size_t separator = fullPath.find_last_of('/');
    if (separator != std::string::npos)
    {
        std::string folder = fullPath.substr(0, separator);
        // The outcome does not matter: if the folder is still missing, the
        // open below fails.
        if (!folder.empty() && !os::DirectoryExists(folder))
        {
            os::CreateDirectoryLevel(folder);
        }
    }
    return OpenStream(fullPath, FileStream::kModeWrite);
}

// Deletes once per mounted entry, so a source must not be mounted twice, not even under different
// prefixes.
FileSourceRegistry::~FileSourceRegistry()
{
    for (auto& [prefix, sources] : m_sources)
    {
        for (FileSource* source : sources)
        {
            delete source;
        }
    }
}

void FileSourceRegistry::Mount(const std::string& prefix, FileSource* source)
{
    // Tested before the map is touched: operator[] would create the prefix, and IsMounted would
    // then report it with no source behind it.
    if (source)
    {
        m_sources[prefix].push_back(source);
    }
}

bool FileSourceRegistry::SplitPath(const std::string& path, std::string& prefix,
                                   std::string& relativePath)
{
    std::string copy = WithSlashes(path);
    // Later colons stay in the relative path: "SAVEGAME:u1/a:b" splits into "SAVEGAME:" and
    // "u1/a:b".
    size_t colon = copy.find(':');
    if (colon == std::string::npos)
    {
        return false;
    }
    prefix = copy.substr(0, colon + 1);
    relativePath = copy.substr(colon + 1);
    return true;
}

const std::vector<FileSource*>* FileSourceRegistry::FindSources(const std::string& path,
                                                                std::string& relativePath) const
{
    std::string prefix;
    if (!SplitPath(path, prefix, relativePath))
    {
        return nullptr;
    }
    // The pointer refers into m_sources and lives as long as the registry. The relative path is
    // filled in even when the prefix is unknown.
    auto it = m_sources.find(prefix);
    return it == m_sources.end() ? nullptr : &it->second;
}

bool FileSourceRegistry::IsMounted(const std::string& path) const
{
    std::string relativePath;
    return FindSources(path, relativePath) != nullptr;
}

bool FileSourceRegistry::Exists(const std::string& path) const
{
    std::string relativePath;
    if (const auto* sources = FindSources(path, relativePath))
    {
        for (FileSource* source : *sources)
        {
            if (source->Exists(relativePath))
            {
                return true;
            }
        }
    }
    return false;
}

FileStream* FileSourceRegistry::OpenRead(const std::string& path) const
{
    std::string relativePath;
    if (const auto* sources = FindSources(path, relativePath))
    {
        for (FileSource* source : *sources)
        {
            if (FileStream* stream = source->OpenRead(relativePath))
            {
                return stream;
            }
        }
    }
    return nullptr;
}

// The file is created in the first source that accepts it; the remaining sources are not touched.
FileStream* FileSourceRegistry::OpenWrite(const std::string& path) const
{
    std::string relativePath;
    if (const auto* sources = FindSources(path, relativePath))
    {
        for (FileSource* source : *sources)
        {
            if (FileStream* stream = source->OpenWrite(relativePath))
            {
                return stream;
            }
        }
    }
    return nullptr;
}

void FileSourceRegistry::ListFiles(const std::string& directory, const std::string& extension,
                                   int /*unused*/, std::vector<std::string>& out) const
{
    // For "/save/u1/" and "sav" this searches "*.sav" and appends names such as
    // "/save/u1/slot.sav".
    for (const std::string& name : os::FindFiles(directory, "*." + extension))
    {
        out.push_back(directory + name);
    }
}

FileSourceRegistry* GetFileSourceRegistry()
{
    return g_registry;
}

bool CreateFileSourceRegistry()
{
    // Pointers from an earlier GetFileSourceRegistry call dangle after this, and the new registry
    // starts with no mounts.
    delete g_registry;
    g_registry = new FileSourceRegistry();
    return true;
}

bool DestroyFileSourceRegistry()
{
    delete g_registry;
    // Cleared so that a second Destroy, or a later Create, does not delete the same object again.
    g_registry = nullptr;
    return true;
}
