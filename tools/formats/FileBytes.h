#pragma once
// Whole-file helpers shared by the format writers, the data tool and the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

// Writes the bytes, creating missing parent folders. False when the file
// could not be written whole.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

} // namespace formats
