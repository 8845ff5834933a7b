#pragma once
// The process-wide table of command-line switches.
//
// The entry point joins the program's arguments with single blanks and hands
// the text to Parse once, before anything reads a switch; after that the
// table only changes through Set. A switch starts with '-' or '+', its name
// runs to the next blank and its value to the next '-' or '+' (so a value
// can hold neither sign). Names are case-sensitive.
//
// Main thread only: the table takes no lock.
#include <string>
#include <vector>

class CommandLine
{
public:
    CommandLine() = delete;

    // Adds every switch of the text; a later switch of a name replaces the
    // earlier value. Null is read as the empty text.
    static void Parse(const char* text);

    static bool HasArgument(const char* name);

    // The value's characters, or null when the switch is absent. The pointer
    // stays valid until that entry is set again.
    static const char* GetString(const char* name);

    // True when present; the value is read with strtol in base 0 (decimal,
    // 0x hexadecimal, leading 0 octal) and clamped to the int range. A value
    // without digits reads as 0. Absent: false and 0.
    static bool GetInt(const char* name, int& out);

    // As GetInt, read with atof.
    static bool GetFloat(const char* name, float& out);

    // Stores or replaces an entry. Null value stores the empty text.
    static void Set(const char* name, const char* value);

    // The names of the switches present, in name order.
    static std::vector<std::string> GetNames();

    // Logs the table at level 1, category Init, in name order; nothing when
    // the table is empty.
    static void Log();

    // Empties the table, so each test starts from a fresh command line.
    static void Clear();
};
