/*
 * Makes a uniquely named directory under the system's temporary folder and deletes it with its
 * owner.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fjtest
{

TempDir::TempDir()
{
    std::string base = fs::temp_directory_path().string() + "/fjtest-XXXXXX";
    std::vector<char> buffer(base.begin(), base.end());
    // mkdtemp needs a writable, null-terminated buffer, because it replaces the six X's in place.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
    {
        throw std::runtime_error("cannot create a temporary directory");
    }
    m_path = std::string(buffer.data()) + "/";
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

} // namespace fjtest
