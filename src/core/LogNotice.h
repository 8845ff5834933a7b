#pragma once
// What the log offers beyond its lines: telling the player something whether
// or not a log file is open, and the crash report's way into the log file.
// Defined with the log (core/Log.cpp).
#include <cstddef>

#include "core/Log.h"

// True while a log file is open (OpenLogFile succeeded).
bool IsLogFileOpen();

// A line the player must see whatever the log's state: logged at level 0
// (which echoes it to standard output) while a log file is open, else only
// echoed to standard output.
void LogNotice(LogCategory category, const char* format, ...) FJ_PRINTF_FORMAT(2, 3);

// For a crash report inside a signal handler: appends the bytes to the log
// file that OpenLogFile last opened, through open, write and close alone (no
// lock, no allocation, no buffered output), so it may run in any state of
// the process. Nothing without a log file.
void AppendToLogFileInSignalHandler(const char* text, size_t length);
