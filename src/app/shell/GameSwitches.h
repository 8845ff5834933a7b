#pragma once
// The command-line switches the game takes, as --help lists them, and the
// check of what the player gave: a switch the game does not take, or a value
// of "gpu" or "loglevel" it cannot use, gets one line on standard output and
// in the log naming what is used instead. The language switches and the
// lobby id are checked where they are read (the language choice and the
// first front-end state).
//
// Main thread only, after CommandLine::Parse.
#include <string>
#include <vector>

struct GameSwitch
{
    const char* name;
    // What follows the name, "" for a switch without a value.
    const char* value;
    const char* meaning;
};

// Every switch the game reads, in the order --help lists them.
const GameSwitch* GetGameSwitches(int& count);

// True when the command line holds "--help" (or "-help").
bool WantsSwitchHelp();
// The text --help prints: a usage line, then one line per switch.
std::string SwitchHelpText();

// Says one line (LogNotice) per switch that is not the game's and per value
// of "gpu" or "loglevel" that is unusable; returns how many lines it said.
// Counts each switch of the game's given as made in the census, and a
// usable log level as run.
int ReportSwitchProblems();

// The census's name (CensusCategory::CommandLineSwitch) of the switch
// `name`: its row of the table, "language" for every language switch, "help"
// for --help too; null for a switch the game does not take. The places that
// act on a switch report it as run under this name.
const char* GameSwitchCensusName(const std::string& name);
// Every such name, once each, in the table's order.
std::vector<const char*> GameSwitchCensusNames();
