#pragma once
// Files outside the data archive, reached as prefix + ':' + relative path
// ("SAVEGAME:" followed by a user folder and a file name).
//
// A prefix is mounted on one or more sources, asked in mount order. The only
// source is a directory of the local disk. On this system '/' is the path
// separator: backslashes in a path are turned into slashes.
//
// A relative path must stay inside its source's root: one that starts with a
// separator or has a ".." component is refused (false or null), whatever the
// caller built it from.
//
// Threads: mount on the main thread before any worker starts; afterwards the
// registry is only read and needs no lock. Callers serialise their own
// whole-file operations.
#include <map>
#include <string>
#include <vector>

class FileStream;

class FileSource
{
public:
    virtual ~FileSource() = default;

    virtual bool Exists(const std::string& relativePath) = 0;
    // A stream open for reading, or null. The caller deletes the stream.
    virtual FileStream* OpenRead(const std::string& relativePath) = 0;
    // A stream open for writing (the file created or emptied), or null. The
    // caller deletes the stream.
    virtual FileStream* OpenWrite(const std::string& relativePath) = 0;
};

// A directory of the local disk.
class HarddiskFileSource : public FileSource
{
public:
    // The root is kept as given and must end with '/': a full path is the
    // root followed directly by the relative path.
    explicit HarddiskFileSource(const std::string& rootDirectory);

    // True for a regular file that opens for reading.
    bool Exists(const std::string& relativePath) override;
    FileStream* OpenRead(const std::string& relativePath) override;
    // Creates the folder that is to hold the file when it is missing (that
    // one level only; a missing parent makes the open fail).
    FileStream* OpenWrite(const std::string& relativePath) override;

private:
    // Root + relative path, every '\' turned into '/'. False when the
    // relative path would leave the root.
    bool BuildFullPath(const std::string& relativePath, std::string& fullPath) const;

    std::string m_root;
};

class FileSourceRegistry
{
public:
    FileSourceRegistry() = default;
    // Deletes every mounted source.
    ~FileSourceRegistry();
    FileSourceRegistry(const FileSourceRegistry&) = delete;
    FileSourceRegistry& operator=(const FileSourceRegistry&) = delete;

    // Appends `source` to the sources of `prefix` (which includes its colon)
    // and takes ownership of it. A null source is ignored.
    void Mount(const std::string& prefix, FileSource* source);

    // Splits at the first colon after turning '\' into '/': the prefix keeps
    // the colon, the relative path is the rest. False without a colon.
    static bool SplitPath(const std::string& path, std::string& prefix, std::string& relativePath);

    // True when the path's prefix is mounted (compared case-sensitively).
    bool IsMounted(const std::string& path) const;
    bool Exists(const std::string& path) const;
    // The first source in mount order that opens the file, or null.
    FileStream* OpenRead(const std::string& path) const;
    FileStream* OpenWrite(const std::string& path) const;

    // Appends directory + name for every file in `directory` (which ends with
    // a separator) matching "*." + extension, letter case ignored, sorted by
    // name. The third argument is unused. Does not use the mounted sources.
    void ListFiles(const std::string& directory, const std::string& extension, int unused,
                   std::vector<std::string>& out) const;

private:
    const std::vector<FileSource*>* FindSources(const std::string& path,
                                                std::string& relativePath) const;

    std::map<std::string, std::vector<FileSource*>> m_sources;
};

// The process-wide registry, between Create and Destroy; null otherwise.
FileSourceRegistry* GetFileSourceRegistry();
// Creates the process-wide registry (replacing any earlier one).
bool CreateFileSourceRegistry();
// Deletes it with every source.
bool DestroyFileSourceRegistry();

// True when a relative path (with '/' separators) cannot leave the folder it
// is taken from: it neither starts with a separator nor has a ".." component.
bool RelativePathStaysInsideRoot(const std::string& relativePath);
