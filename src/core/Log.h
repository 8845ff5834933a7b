#pragma once
// The process-wide log.
//
// A message is written only once a log file is open, when its level is at or
// below the current level and its category bit is in the mask. A written line
// goes to the log file, the debugger output, standard output and the history
// that the debug console shows. Safe to call from any thread.
//
// Text from outside the program (paths, console input, platform messages) is
// always passed as an argument ("%s"), never as the format itself.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Thread.h"

#if defined(__GNUC__)
#define FJ_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define FJ_PRINTF_FORMAT(fmt, args)
#endif

// How much a line matters. A line is written when its level is at or below
// the current level, which the "loglevel" switch sets to 0, 1 or 2.
enum LogLevel : int
{
    kLogAlways = 0,  // every log file holds it
    kLogInfo = 1,    // from "loglevel 1"
    kLogVerbose = 2, // from "loglevel 2"
};

using LogCategory = uint32_t;

constexpr LogCategory kLogGeneral = 0x1;
constexpr LogCategory kLogInit = 0x2;
constexpr LogCategory kLogShutdown = 0x4;
constexpr LogCategory kLogFileSystem = 0x8;
constexpr LogCategory kLogMemory = 0x10;
constexpr LogCategory kLogGraphics = 0x20;
constexpr LogCategory kLogAudio = 0x40;
constexpr LogCategory kLogLoc = 0x80;
constexpr LogCategory kLogKVS = 0x100;
constexpr LogCategory kLogGame = 0x1000;
constexpr LogCategory kLogNetwork = 0x2000;
constexpr LogCategory kLogResources = 0x4000;
constexpr LogCategory kLogSteam = 0x8000;
constexpr LogCategory kLogUI = 0x10000;
constexpr LogCategory kLogSDL = 0x20000;
constexpr LogCategory kLogPS4 = 0x40000;
constexpr LogCategory kLogTodo = 0x40000000;
constexpr LogCategory kLogAll = 0xFFFFFFFFu;

// Lines are formatted into buffers of this size; longer text is cut.
constexpr int kLogBufferSize = 4096;

void Log(int level, LogCategory category, const char* format, ...) FJ_PRINTF_FORMAT(3, 4);

// Creates or empties the file and starts logging to it. When the file cannot
// be created nothing changes and logging stays off.
void OpenLogFile(const char* path, int level, LogCategory mask);

void SetLogLevel(int level);
int GetLogLevel();

// "General", "Init", ... for a single known bit; "Unknown" for anything else.
const char* GetLogCategoryName(LogCategory category);

// Prints to the debugger output and standard output and adds to the history,
// bypassing the level and category filter and the log file.
void EchoLogLine(const char* format, ...) FJ_PRINTF_FORMAT(1, 2);

void CreateLogHistory();
void DestroyLogHistory();

// Replaces `out` with the kept lines that end just before absolute line
// `endLine`: up to count + 1 of them. Without a history `out` is untouched.
void GetLogLines(int endLine, int count, std::vector<std::string>& out);
int GetLogLineCount();
int GetFirstLogLineNumber();

bool IsDebuggerAttached();

// Returns the log to its start-up state (no file, level 0, mask 0, no
// history). For tests, which need a fresh log per case.
void ResetLogForTesting();

// The recent lines the debug console shows: at most 2000, each at most 160
// characters (longer lines are split).
class LogHistory
{
public:
    static constexpr int kMaxLines = 2000;
    static constexpr int kMaxLineLength = 160;
    static constexpr int kMaxScan = 2048;

    LogHistory() = default;

    // Splits text at line feeds (at most its first 2048 characters count).
    void Add(const char* text);
    void GetLastLines(int endLine, int count, std::vector<std::string>& out);
    int GetTotalLines();
    int GetKeptLines();

private:
    // Caller holds m_mutex.
    void AddLine(const char* text, int length);

    std::vector<std::string> m_lines;
    int m_totalLines = 0;
    Mutex m_mutex;
};
