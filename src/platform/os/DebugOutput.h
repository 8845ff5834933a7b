#pragma once
// Stand-in for the operating system's debugger channel.
//
// On the original platform every log line also goes to the debugger output
// window. Here there is no such window: lines are handed to a replaceable
// sink (nothing by default), so tests can capture what would have been shown.
#include <functional>
#include <string>

namespace os
{

using DebugSink = std::function<void(const char* text)>;

// Sends text to the debugger output. Thread-safe.
void WriteDebugOutput(const char* text);

// Replaces the sink; an empty function restores the default (discard).
// Returns the previous sink so a test can put it back.
DebugSink SetDebugSink(DebugSink sink);

// True when a tracer (gdb, lldb, strace) is attached to this process.
bool IsDebuggerPresent();

} // namespace os
