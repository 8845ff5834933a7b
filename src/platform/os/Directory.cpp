/*
 * Lists the regular files of one folder that match a wildcard, and tests for or creates folders,
 * through the POSIX calls. Paths first lose their trailing separators, and failures come back as
 * an empty list or false.
 */
#include "platform/os/Directory.h"

#include <algorithm>
#include <cctype>

#include <dirent.h>
#include <sys/stat.h>

namespace os
{
namespace
{
bool WildcardMatch(const char* pattern, const char* name)
{
    // Iterative matcher with single-star backtracking: linear in practice and
    // never recursive, whatever the pattern holds.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            // Remembers the place after the star and lets it match nothing at first. On a later
            // mismatch the star takes one more character: "*.sav" against "a.b.sav" tries
            // ".b.sav", fails at 'b', and moves on until ".sav" fits.
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                        std::tolower(static_cast<unsigned char>(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
        {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (*pattern == '*')
    {
        ++pattern;
    }
    return *pattern == '\0';
}

std::string StripTrailingSeparators(std::string path)
{
    // Stops at one character so that the root "/" survives; "saves//" becomes "saves".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
    {
        path.pop_back();
    }
    return path;
}
} // namespace

std::vector<std::string> FindFiles(const std::string& directory, const std::string& pattern)
{
    std::vector<std::string> names;
    std::string dir = directory.empty() ? std::string(".") : StripTrailingSeparators(directory);
    DIR* handle = opendir(dir.c_str());
    if (!handle)
    {
        return names;
    }
    while (dirent* entry = readdir(handle))
    {
        std::string full = dir + "/" + entry->d_name;
        struct stat info;
        // stat follows symbolic links, so a link to a regular file is listed too. An entry that
        // cannot be examined is skipped without ending the search.
        if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            continue;
        }
        if (WildcardMatch(pattern.c_str(), entry->d_name))
        {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(handle);
    std::sort(names.begin(), names.end());
    return names;
}

bool DirectoryExists(const std::string& path)
{
    struct stat info;
    std::string p = StripTrailingSeparators(path);
    return !p.empty() && stat(p.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectoryLevel(const std::string& path)
{
    std::string p = StripTrailingSeparators(path);
    // Also false when the directory already exists, since mkdir then fails.
    return !p.empty() && mkdir(p.c_str(), 0755) == 0;
}

} // namespace os
