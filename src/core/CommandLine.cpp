#include "core/CommandLine.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/Log.h"

namespace
{
using SwitchTable = std::map<std::string, std::string>;

SwitchTable& Table()
{
    // Built on first use so that static initialisers may already read it.
    static SwitchTable table;
    return table;
}

const std::string* Find(const char* name)
{
    if (!name)
    {
        return nullptr;
    }
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

bool IsSign(char c)
{
    return c == '-' || c == '+';
}

void Store(const char* text, size_t nameBegin, size_t nameEnd, size_t valueBegin, size_t valueEnd)
{
    Table()[std::string(text + nameBegin, nameEnd - nameBegin)] =
        std::string(text + valueBegin, valueEnd - valueBegin);
}
} // namespace

void CommandLine::Parse(const char* text)
{
    if (!text)
    {
        return;
    }
    const size_t length = std::strlen(text);
    size_t i = 0;
    while (i < length)
    {
        if (!IsSign(text[i]))
        {
            ++i;
            continue;
        }
        ++i;
        const size_t nameBegin = i;
        // Only the space ends a name; a tab or a further sign belongs to it.
        while (i < length && text[i] != ' ')
        {
            ++i;
        }
        const size_t nameEnd = i;
        if (i == length)
        {
            Store(text, nameBegin, nameEnd, i, i);
            return;
        }
        ++i; // the blank after the name
        const size_t valueBegin = i;
        // Blanks inside and after the value belong to it.
        while (i < length && !IsSign(text[i]))
        {
            ++i;
        }
        Store(text, nameBegin, nameEnd, valueBegin, i);
        // i is at the sign that starts the next switch, or at the end.
    }
}

bool CommandLine::HasArgument(const char* name)
{
    return Find(name) != nullptr;
}

const char* CommandLine::GetString(const char* name)
{
    const std::string* value = Find(name);
    return value ? value->c_str() : nullptr;
}

bool CommandLine::GetInt(const char* name, int& out)
{
    out = 0;
    const std::string* value = Find(name);
    if (!value)
    {
        return false;
    }
    // long is 64 bits here: clamp as a 32-bit strtol would saturate.
    long read = std::strtol(value->c_str(), nullptr, 0);
    if (read > INT_MAX)
    {
        read = INT_MAX;
    }
    else if (read < INT_MIN)
    {
        read = INT_MIN;
    }
    out = static_cast<int>(read);
    return true;
}

bool CommandLine::GetFloat(const char* name, float& out)
{
    out = 0.0f;
    const std::string* value = Find(name);
    if (!value)
    {
        return false;
    }
    out = static_cast<float>(std::atof(value->c_str()));
    return true;
}

void CommandLine::Set(const char* name, const char* value)
{
    if (!name)
    {
        return;
    }
    Table()[name] = value ? value : "";
}

std::vector<std::string> CommandLine::GetNames()
{
    std::vector<std::string> names;
    names.reserve(Table().size());
    for (const auto& entry : Table())
    {
        names.push_back(entry.first);
    }
    return names;
}

void CommandLine::Log()
{
    if (Table().empty())
    {
        return;
    }
    ::Log(kLogInfo, kLogInit, "Command Line Arguments:");
    for (const auto& [name, value] : Table())
    {
        ::Log(kLogInfo, kLogInit, "\t%s = %s", name.c_str(), value.c_str());
    }
}

void CommandLine::Clear()
{
    Table().clear();
}
