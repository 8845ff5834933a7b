#pragma once
// The preference directory as the "SAVEGAME:" file source: the disk source's
// reads and writes, plus the one step a disk source lacks for crash-safe
// saving, replacing a file by renaming a finished one over it.
//
// Relative paths follow the disk source's rule: one that starts with a
// separator or has a ".." component is refused.
#include <string>

#include "core/FileSourceRegistry.h"

class SaveFolderSource : public HarddiskFileSource
{
public:
    // `root` ends with '/'.
    explicit SaveFolderSource(const std::string& root);
    ~SaveFolderSource() override;

    // Pushes `from` to the disk and renames it over `to` (which need not
    // exist). False leaves both files as they were.
    bool Replace(const std::string& from, const std::string& to);

    enum class MoveResult
    {
        Moved,
        // `to` already exists; both files are as they were.
        Taken,
        // `from` is missing or could not be moved; both files are as they were.
        Failed,
    };
    // Renames `from` to `to` only when no file is called `to`, so that
    // nothing kept under that name is ever lost.
    MoveResult MoveUnlessTaken(const std::string& from, const std::string& to);
    // Deletes a file; false when it could not be deleted.
    bool Remove(const std::string& relativePath);

    const std::string& GetRoot() const { return m_root; }

private:
    bool BuildPath(const std::string& relativePath, std::string& fullPath) const;

    std::string m_root;
};
