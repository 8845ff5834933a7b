#include "platform/online/Settings.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/Log.h"

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace online
{
namespace
{
constexpr const char* kSettingsFile = "online_user.cfg";
// Derived ids are ordinary individual accounts (universe 1, account kind 1,
// instance 1) with the account number from the name, so the networking
// code, which checks ids the way the platform hands them out, takes them as
// valid users.
constexpr uint64_t kDerivedIdBase = 0x0110000100000000ull;
constexpr uint64_t kDerivedIdMask = 0x00000000FFFFFFFFull;
// Settings lines longer than this are not settings.
constexpr size_t kMaxLine = 512;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool ParseFlag(const std::string& text, bool& out)
{
    if (text == "1" || text == "true" || text == "yes")
    {
        out = true;
    }
    else if (text == "0" || text == "false" || text == "no")
    {
        out = false;
    }
    else
    {
        return false;
    }
    return true;
}

bool ParseDecimal(const std::string& text, uint64_t& out)
{
    if (text.empty() || text.size() > 20)
    {
        return false;
    }
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
        {
            return false;
        }
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

void ReadSettingsFile(Settings& settings, const std::string& path)
{
    std::ifstream file(path);
    if (!file)
    {
        return;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line))
    {
        ++lineNumber;
        if (line.size() > kMaxLine)
        {
            Log(kLogAlways, kLogSteam, "%s line %d is too long; ignored", path.c_str(), lineNumber);
            continue;
        }
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
        {
            line.resize(comment);
        }
        line = Trim(line);
        if (line.empty())
        {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            Log(kLogAlways, kLogSteam, "%s line %d has no '='; ignored", path.c_str(), lineNumber);
            continue;
        }
        ApplySetting(settings, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)),
                     path.c_str());
    }
}

void ReadEnvironment(Settings& settings)
{
    struct Variable
    {
        const char* name;
        const char* key;
    };
    const Variable variables[] = {
        {"FJ_ONLINE_CLIENT_RUNNING", "client_running"},
        {"FJ_ONLINE_LOGGED_ON", "logged_on"},
        {"FJ_ONLINE_USER_ID", "user_id"},
        {"FJ_ONLINE_PERSONA_NAME", "persona_name"},
        {"FJ_ONLINE_APP_ID", "app_id"},
        {"FJ_ONLINE_SERVICE", "service"},
    };
    for (const Variable& variable : variables)
    {
        if (const char* value = std::getenv(variable.name))
        {
            ApplySetting(settings, variable.key, Trim(value), variable.name);
        }
    }
}
} // namespace

bool ParseUserId(const std::string& text, uint64_t& out)
{
    uint64_t value = 0;
    if (!ParseDecimal(text, value) || value == 0)
    {
        return false;
    }
    out = value;
    return true;
}

bool ParseServiceAddress(const std::string& text, uint32_t& address, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        return false;
    }
    const std::string host = text.substr(0, colon);
    uint64_t number = 0;
    if (!ParseDecimal(text.substr(colon + 1), number) || number == 0 || number > 65535)
    {
        return false;
    }
    uint32_t parts[4] = {};
    if (host == "localhost")
    {
        parts[0] = 127;
        parts[3] = 1;
    }
    else
    {
        size_t at = 0;
        for (int i = 0; i < 4; ++i)
        {
            const size_t end = i < 3 ? host.find('.', at) : host.size();
            uint64_t part = 0;
            if (end == std::string::npos || end - at > 3 ||
                !ParseDecimal(host.substr(at, end - at), part) || part > 255)
            {
                return false;
            }
            parts[i] = static_cast<uint32_t>(part);
            at = end + 1;
        }
    }
    const uint32_t hostOrder = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    // Network byte order, as a socket address holds it.
    const uint8_t bytes[4] = {
        static_cast<uint8_t>(hostOrder >> 24), static_cast<uint8_t>(hostOrder >> 16),
        static_cast<uint8_t>(hostOrder >> 8), static_cast<uint8_t>(hostOrder)};
    std::memcpy(&address, bytes, sizeof(address));
    port = static_cast<uint16_t>(number);
    return true;
}

std::string SanitisePersonaName(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
        {
            continue;
        }
        if (out.size() >= Settings::kMaxPersonaName)
        {
            break;
        }
        out.push_back(c);
    }
    return out;
}

bool ApplySetting(Settings& settings, const std::string& key, const std::string& value,
                  const char* source)
{
    bool accepted = false;
    if (key == "client_running")
    {
        accepted = ParseFlag(value, settings.clientRunning);
    }
    else if (key == "logged_on")
    {
        accepted = ParseFlag(value, settings.loggedOn);
    }
    else if (key == "user_id")
    {
        accepted = ParseUserId(value, settings.userId);
    }
    else if (key == "persona_name")
    {
        const std::string name = SanitisePersonaName(value);
        accepted = !name.empty();
        if (accepted)
        {
            settings.personaName = name;
        }
    }
    else if (key == "app_id")
    {
        uint64_t appId = 0;
        accepted = ParseDecimal(value, appId) && appId <= 0xFFFFFFFFu;
        if (accepted)
        {
            settings.appId = static_cast<uint32_t>(appId);
        }
    }
    else if (key == "service")
    {
        uint32_t address = 0;
        uint16_t port = 0;
        accepted = value.empty() || ParseServiceAddress(value, address, port);
        if (accepted)
        {
            settings.service = value;
        }
    }
    else
    {
        Log(kLogAlways, kLogSteam, "%s: unknown online setting \"%s\"; ignored", source,
            key.c_str());
        return false;
    }
    if (!accepted)
    {
        Log(kLogAlways, kLogSteam, "%s: value \"%s\" refused for %s", source, value.c_str(),
            key.c_str());
    }
    return accepted;
}

std::string GetOsUserName()
{
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"})
    {
        const char* value = std::getenv(variable);
        if (value && *value)
        {
            return value;
        }
    }
#if !defined(_WIN32)
    if (const passwd* entry = getpwuid(getuid()))
    {
        if (entry->pw_name && *entry->pw_name)
        {
            return entry->pw_name;
        }
    }
#endif
    return "Player";
}

std::string DefaultPersonaName(const std::string& login, const std::string& realName)
{
    const std::string name = SanitisePersonaName(realName.substr(0, realName.find(',')));
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    if (blank || name == login)
    {
        return "Viking";
    }
    return name;
}

// The real name the password database keeps for this process's account.
static std::string OsRealName()
{
#if !defined(_WIN32)
    if (const passwd* entry = getpwuid(getuid()))
    {
        if (entry->pw_gecos != nullptr)
        {
            return entry->pw_gecos;
        }
    }
#endif
    return std::string();
}

uint64_t DeriveUserId(const std::string& osUserName)
{
    // FNV-1a over the name: stable across runs and machines.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : osUserName)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // Fold the high half in, and keep account number 0 (no account) out.
    uint64_t account = (hash ^ (hash >> 32)) & kDerivedIdMask;
    if (account == 0)
    {
        account = 1;
    }
    return kDerivedIdBase | account;
}

Settings LoadSettings(const std::string& preferenceDirectory)
{
    Settings settings;
    settings.preferenceDirectory = preferenceDirectory;
    if (!preferenceDirectory.empty())
    {
        ReadSettingsFile(settings, preferenceDirectory + kSettingsFile);
    }
    ReadEnvironment(settings);

    const std::string osUser = GetOsUserName();
    if (settings.userId == 0)
    {
        settings.userId = DeriveUserId(osUser);
    }
    if (settings.personaName.empty())
    {
        settings.personaName = DefaultPersonaName(osUser, OsRealName());
    }
    return settings;
}

} // namespace online
