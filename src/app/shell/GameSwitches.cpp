/*
 * Turns the names found on the command line into help text, census entries and complaints, all
 * driven by one table of switches plus a list of further spellings. A name is looked up in the
 * table first and in the list second, and the census name found there also decides whether a
 * switch counts as known. The report walks every given name, then checks the values of two
 * switches, so one bad command line can yield several lines. Nothing here applies a switch;
 * unusable input is only reported and counted.
 */
#include "app/shell/GameSwitches.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/LogNotice.h"
#include "platform/gl/BackendChoice.h"

namespace
{

// Names stand without their leading dash. A switch without a value needs "" and not null, because
// the help text reads the first character of the value.
constexpr GameSwitch kSwitches[] = {
    {"gpu", "gl|recording",
     "draw through OpenGL (the default), or record the graphics calls and draw nothing"},
    {"loglevel", "0|1|2", "how much the log file holds (0, the default, holds the least)"},
    {"console", "", "the grave-accent key opens the debug console"},
    {"showfps", "", "shows the frame statistics"},
    {"recordmode", "", "accepted; changes nothing in this game"},
    {"no_xinput", "", "turns XInput off"},
    {"connect_lobby", "<id>", "joins the online lobby of that number after the intro"},
    {"lastframe", "<name>.png", "saves the last frame drawn in the preference folder"},
    {"french", "",
     "asks for French text; so do -fr, and -italian -it, -german -de, -spanish -es, "
     "-portuguese -pt, -japanese -ja, -korean -ko, -chinese -zh, -russian -ru for theirs "
     "(the game has English text only, which it then uses)"},
    {"help", "", "lists these switches and ends (also --help)"},
};

// Switches the game takes that --help names in another line's text.
constexpr const char* kAlsoKnown[] = {
    "fr", "it",       "italian", "de",     "german", "es",      "spanish", "pt",      "portuguese",
    "ja", "japanese", "ko",      "korean", "zh",     "chinese", "ru",      "russian", "-help",
};

// A value without the blanks that run up to the next switch.
std::string Trimmed(const char* value)
{
    std::string text = value ? value : "";
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    {
        text.pop_back();
    }
    return text;
}

// The language row's switch: every language switch counts under it.
constexpr const char* kLanguageRow = "french";

// Known means that the census has a name for it, so a spelling added to either list is accepted
// here without further work.
bool IsKnown(const std::string& name)
{
    return GameSwitchCensusName(name) != nullptr;
}

// "0", "1" or "2" (as strtol reads it), nothing else.
bool IsUsableLogLevel(const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 also takes prefixed numbers: "0x2" reads as 2 and passes. "1x" fails because the end
    // pointer stops at the x, and "3" fails the range.
    const long level = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end != text.c_str() && *end == '\0' && level >= 0 && level <= 2;
}

} // namespace

const char* GameSwitchCensusName(const std::string& name)
{
    for (const GameSwitch& entry : kSwitches)
    {
        if (name == entry.name)
        {
            // The pointer returned is a literal from the table, not the caller's string, so it
            // stays valid after the name is gone.
            return name == kLanguageRow ? "language" : entry.name;
        }
    }
    for (const char* other : kAlsoKnown)
    {
        if (name == other)
        {
            // The entry keeps one dash because that is what remains of --help once the first is
            // taken off.
            return name == "-help" ? "help" : "language";
        }
    }
    return nullptr;
}

std::vector<const char*> GameSwitchCensusNames()
{
    std::vector<const char*> names;
    for (const GameSwitch& entry : kSwitches)
    {
        names.push_back(GameSwitchCensusName(entry.name));
    }
    return names;
}

const GameSwitch* GetGameSwitches(int& count)
{
    count = static_cast<int>(sizeof(kSwitches) / sizeof(kSwitches[0]));
    return kSwitches;
}

bool WantsSwitchHelp()
{
    return CommandLine::HasArgument("-help") || CommandLine::HasArgument("help");
}

std::string SwitchHelpText()
{
    std::string text = "Usage: fjellbrand [switch ...]\nSwitches:\n";
    for (const GameSwitch& entry : kSwitches)
    {
        std::string head = std::string("  -") + entry.name;
        if (entry.value[0] != '\0')
        {
            head += std::string(" ") + entry.value;
        }
        // Meanings start in column 26. "  -gpu gl|recording" has 19 characters and gets 7 blanks.
        if (head.size() < 26)
        {
            head.resize(26, ' ');
        }
        else
        {
            // A head of 26 characters or more would touch its meaning, so it gets one blank
            // instead.
            head += ' ';
        }
        text += head + entry.meaning + "\n";
    }
    return text;
}

int ReportSwitchProblems()
{
    int said = 0;
    for (const std::string& name : CommandLine::GetNames())
    {
        if (const char* counted = GameSwitchCensusName(name))
        {
            CensusCount(CensusCategory::CommandLineSwitch, -1, counted);
        }
        else
        {
            LogNotice(kLogInit, "Unknown switch -%s: ignored (--help lists the switches)",
                      name.c_str());
            ++said;
        }
    }
    if (const char* gpu = CommandLine::GetString("gpu"))
    {
        // A name is known when it chooses a kind whatever the fallback.
        const std::string value = Trimmed(gpu);
        // The lookup returns its fallback for a name it does not know. Asking with two different
        // fallbacks therefore gives two different answers for an unknown name, while "gl" gives
        // the same kind both times.
        const bool known = gpu::BackendKindFromName(value.c_str(), gpu::BackendKind::Recording) ==
                           gpu::BackendKindFromName(value.c_str(), gpu::BackendKind::OpenGL);
        if (!known)
        {
            LogNotice(kLogInit, "-gpu takes gl or recording, not \"%s\": drawing through OpenGL",
                      value.c_str());
            ++said;
        }
    }
    if (const char* level = CommandLine::GetString("loglevel"))
    {
        const std::string value = Trimmed(level);
        if (!IsUsableLogLevel(value))
        {
            LogNotice(kLogInit, "-loglevel takes 0, 1 or 2, not \"%s\": level 0 is used",
                      value.c_str());
            ++said;
        }
        else
        {
            // The log was opened at this level just before.
            CensusRun(CensusCategory::CommandLineSwitch, -1, "loglevel");
        }
    }
    return said;
}
