#pragma once
// Temporary directories for tests: created fresh, removed with everything in
// them when the object goes out of scope.
#include <string>

#include "formats/FileBytes.h"

namespace fjtest
{

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, with a trailing '/'.
    const std::string& Path() const { return m_path; }
    // Path() + relative.
    std::string File(const std::string& relative) const { return m_path + relative; }

private:
    std::string m_path;
};

} // namespace fjtest
