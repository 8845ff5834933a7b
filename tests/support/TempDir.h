#pragma once
// Temporary directories for tests: created fresh, removed with everything in
// them when the object goes out of scope.
#include <cstdint>
#include <string>
#include <vector>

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

// Whole-file helpers. WriteFile creates missing parent folders.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

} // namespace fjtest
