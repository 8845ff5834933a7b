#pragma once
// The program's main function and its crash report, kept in the shell
// library so that tests can run the whole program in process.
//
// RunProgram: echoes "Fjellbrand is starting...", installs the crash report
// (unless a debugger is attached), parses the arguments after the program
// path joined with single blanks (for --help it prints the switches and
// returns 0 without starting anything), creates the platform object, and
// runs it when its Init succeeds. The exit status is 0 only after a normal
// run or --help: 1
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

// Prepares the crash report's text and installs ReportCrash for the fatal
// signals and ReportTermination for std::terminate. Main thread, before any
// other thread starts.
void InstallCrashReport();

// The report of a fatal signal, run inside the signal handler and therefore
// async-signal-safe: the text prepared by InstallCrashReport (the dump
// comment "Fjellbrand <build>", the signal's number and CrashMessage) goes
// to standard error with write and is appended to the log file; then the
// handler lets the signal end the process.
void ReportCrash(int signalNumber);

// The report of std::terminate, ordinary code: writes the online platform's
// dump with the comment "Fjellbrand <build>", takes the window out of full
// screen and tells the player (a box where a display exists, the log and
// standard error always).
void ReportTermination(int signalNumber);

// The text the crash report shows.
std::string CrashMessage();

// The preference folder (ending with '/'), made when missing, or "" with
// `why` saying why there is none: an XDG_DATA_HOME that is empty or
// relative is ignored (and taken out of the environment), a HOME that is
// not an absolute path gives none, and so do a file where a folder should
// be and a folder that cannot be written. Nothing is made outside the
// user's own folders.
std::string ChoosePreferenceDirectory(std::string& why);

// "Log.txt" in the preference directory, with a '/' between them unless
// the directory already ends with a separator.
std::string LogFilePath(const std::string& preferenceDirectory);
// The level the "loglevel" switch gives: 1 or 2 as given, anything else 0.
int LogLevelFromSwitches();
