#pragma once
// Stand-in for the operating system's directory calls: a wildcard search of
// one folder, and the folder tests and creation the save stores need.
#include <string>
#include <vector>

namespace os
{

// Names (not paths) of the regular files in `directory` whose name matches
// `pattern`, where '*' matches any run of characters and '?' one character.
// Matching ignores letter case, as the original file system does. The order
// is sorted by name so that callers behave the same on every machine.
// A missing or unreadable directory gives an empty list.
std::vector<std::string> FindFiles(const std::string& directory, const std::string& pattern);

// True when `path` names an existing directory (trailing separators ignored).
bool DirectoryExists(const std::string& path);

// Creates one directory level; its parent must exist. True on success.
bool CreateDirectoryLevel(const std::string& path);

} // namespace os
