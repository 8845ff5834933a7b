#pragma once
// One user's statistics (named 32-bit integers) and achievements (named
// flags) as the online stand-in keeps them between runs.
//
// The platform would hold these on its servers; the stand-in keeps them in a
// small text file, "online/<user id>/stats.txt" under the preference
// directory, one entry a line:
//     stat <name> <value>
//     achievement <name> <0 or 1>
// Names are 1-127 characters of A-Z, a-z, 0-9 and '_'. The file is outside
// input: a line that does not parse is skipped and counted, and a file over
// kMaxFileSize is not read at all. Saving writes a temporary file beside it
// and renames it over the old one.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

namespace online
{

class UserStats
{
public:
    static constexpr size_t kMaxName = 127;
    static constexpr int64_t kMaxFileSize = 1 << 20;

    UserStats() = default;

    // Empties the record and reads `path`. A missing file is an empty record
    // (true); an unreadable or oversized one is false. Lines that do not
    // parse are skipped; their number is in GetSkippedLines().
    bool Load(const std::string& path);
    // Writes the record to `path` through a temporary file; false on failure,
    // with the old file left in place.
    bool Save(const std::string& path) const;

    // Parses text in the file's format, adding to the record; returns the
    // number of lines skipped.
    int Parse(const std::string& text);
    std::string Format() const;

    static bool IsValidName(const std::string& name);

    // Unknown names read as 0 / not achieved.
    int32_t GetStat(const std::string& name) const;
    void SetStat(const std::string& name, int32_t value);
    bool IsAchieved(const std::string& name) const;
    void SetAchieved(const std::string& name, bool achieved);

    int GetSkippedLines() const { return m_skippedLines; }

private:
    std::map<std::string, int32_t> m_stats;
    std::map<std::string, bool> m_achievements;
    int m_skippedLines = 0;
};

} // namespace online
