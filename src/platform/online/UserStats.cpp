#include "platform/online/UserStats.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/Log.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace online
{
namespace
{
bool ParseInt32(const std::string& text, int32_t& out)
{
    if (text.empty() || text.size() > 11)
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX)
    {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// Pushes a written file's bytes to the disk before it replaces the old one,
// so a crash leaves either the old or the new file, never half of one.
void SyncFile(const std::string& path)
{
#if !defined(_WIN32)
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor >= 0)
    {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)path;
#endif
}
} // namespace

bool UserStats::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxName)
    {
        return false;
    }
    for (char c : name)
    {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

int UserStats::Parse(const std::string& text)
{
    int skipped = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string kind, name, value, extra;
        fields >> kind;
        if (kind.empty() || kind[0] == '#')
        {
            continue;
        }
        fields >> name >> value;
        int32_t number = 0;
        const bool wellFormed =
            !(fields >> extra) && IsValidName(name) && ParseInt32(value, number);
        if (wellFormed && kind == "stat")
        {
            m_stats[name] = number;
        }
        else if (wellFormed && kind == "achievement" && (number == 0 || number == 1))
        {
            m_achievements[name] = number == 1;
        }
        else
        {
            ++skipped;
        }
    }
    return skipped;
}

std::string UserStats::Format() const
{
    std::string text = "# Statistics and achievements kept by the online stand-in\n";
    for (const auto& [name, value] : m_stats)
    {
        text += "stat " + name + " " + std::to_string(value) + "\n";
    }
    for (const auto& [name, achieved] : m_achievements)
    {
        text += "achievement " + name + (achieved ? " 1\n" : " 0\n");
    }
    return text;
}

bool UserStats::Load(const std::string& path)
{
    m_stats.clear();
    m_achievements.clear();
    m_skippedLines = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return true; // no file yet: a user who has never stored anything
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxFileSize)
    {
        Log(kLogAlways, kLogSteam, "Statistics file %s is unreadable or too large; not read",
            path.c_str());
        return false;
    }
    file.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size))
    {
        Log(kLogAlways, kLogSteam, "Statistics file %s could not be read", path.c_str());
        return false;
    }
    m_skippedLines = Parse(text);
    if (m_skippedLines > 0)
    {
        Log(kLogAlways, kLogSteam, "Statistics file %s: %d damaged lines skipped", path.c_str(),
            m_skippedLines);
    }
    return true;
}

bool UserStats::Save(const std::string& path) const
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = Format();
        if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())))
        {
            Log(kLogAlways, kLogSteam, "Statistics file %s could not be written",
                temporary.c_str());
            return false;
        }
        file.flush();
        if (!file)
        {
            return false;
        }
    }
    SyncFile(temporary);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        Log(kLogAlways, kLogSteam, "Statistics file %s could not replace %s", temporary.c_str(),
            path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int32_t UserStats::GetStat(const std::string& name) const
{
    auto it = m_stats.find(name);
    return it == m_stats.end() ? 0 : it->second;
}

void UserStats::SetStat(const std::string& name, int32_t value)
{
    m_stats[name] = value;
}

bool UserStats::IsAchieved(const std::string& name) const
{
    auto it = m_achievements.find(name);
    return it != m_achievements.end() && it->second;
}

void UserStats::SetAchieved(const std::string& name, bool achieved)
{
    m_achievements[name] = achieved;
}

} // namespace online
