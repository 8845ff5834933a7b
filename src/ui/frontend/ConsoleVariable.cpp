/*
 * Upper-cases console names as they are stored and converts int and bool values from typed text
 * and back.
 */
#include "ui/frontend/ConsoleVariable.h"

#include <cctype>
#include <climits>
#include <cstdlib>

std::string ConsoleUpperCase(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
    {
        // toupper is undefined for negative values, which a plain char above 127 can have; hence
        // the cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

ConsoleVariableBase::ConsoleVariableBase(const std::string& name) : m_name(ConsoleUpperCase(name))
{
}

ConsoleFunction::ConsoleFunction(const std::string& name) : m_name(ConsoleUpperCase(name)) {}

bool ConsoleVariable<int>::Parse(const std::string& text)
{
    // strtoll saturates instead of wrapping, so the clamp holds for any length: 3000000000 becomes
    // 2147483647.
    const long long parsed = std::strtoll(text.c_str(), nullptr, 0);
    if (parsed > INT_MAX)
    {
        value = INT_MAX;
    }
    else if (parsed < INT_MIN)
    {
        value = INT_MIN;
    }
    else
    {
        value = static_cast<int>(parsed);
    }
    return true;
}

void ConsoleVariable<int>::ToString(std::string& out) const
{
    out += std::to_string(value);
}

bool ConsoleVariable<bool>::Parse(const std::string& text)
{
    // The comparison is exact, but the console upper-cases its line first, so a typed "true"
    // arrives as "TRUE".
    if (text == "0" || text == "FALSE")
    {
        value = false;
        return true;
    }
    if (text == "1" || text == "TRUE")
    {
        value = true;
        return true;
    }
    return false;
}

void ConsoleVariable<bool>::ToString(std::string& out) const
{
    out += value ? "True" : "False";
}
