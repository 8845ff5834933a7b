/*
 * Moves whole files between disk and byte vectors, in binary mode so that no newline translation
 * changes them. Text takes the same path as bytes.
 */
#include "formats/FileBytes.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace formats
{

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ignored;
    fs::path p(path);
    // A bare name such as "a.bin" has an empty parent, so there is no folder to create.
    if (p.has_parent_path())
    {
        // An error here is dropped: if the folder is still missing, the open below fails and the
        // stream tests false.
        fs::create_directories(p.parent_path(), ignored);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    // The error-code overload gives false instead of throwing; a folder gives false too.
    return fs::is_regular_file(path, ignored);
}

} // namespace formats
