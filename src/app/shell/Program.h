#pragma once
// The program's main function and its crash report, kept in the shell
// library so that tests can run the whole program in process.
//
// RunProgram: echoes "Fjellbrand is starting...", installs the crash report
// (unless a debugger is attached), parses the arguments after the program
// path joined with single blanks, creates the platform object, and runs it
// when its Init succeeds. The exit status is 0 only after a normal run: 1
// when SDL or the window could not start, the start-up status (1 archive or
// modules, 4 online client) when start-up failed, 3 when the front end could
// not start.
#include <cstdint>
#include <string>

class Platform;

// The arguments from the second on, joined with one blank between
// neighbours; "" without any.
std::string JoinArguments(int argc, const char* const* argv);

// What a test may set before RunProgram: called once the platform object
// exists, before Init.
using PlatformSetup = void (*)(Platform& platform, void* context);

int RunProgram(int argc, const char* const* argv, PlatformSetup setup = nullptr,
               void* context = nullptr);

// The process-wide platform object (null until RunProgram creates it).
Platform* GetPlatform();

// The crash report: writes the online platform's dump with the comment
// "Fjellbrand <build>", takes the window out of full screen and tells the
// player (a box where a display exists, the log and standard error always).
void ReportCrash(int signalNumber);

// The text the crash report shows.
std::string CrashMessage();

// "Log.txt" in the preference directory, with a '/' between them unless
// the directory already ends with a separator.
std::string LogFilePath(const std::string& preferenceDirectory);
// The level the "loglevel" switch gives: 1 or 2 as given, anything else 0.
int LogLevelFromSwitches();
