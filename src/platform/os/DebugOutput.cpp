/*
 * Passes debug text to one replaceable sink guarded by a mutex, and detects a tracer from the
 * process status.
 */
#include "platform/os/DebugOutput.h"

#include <fstream>
#include <mutex>

namespace os
{
namespace
{
std::mutex& SinkMutex()
{
    static std::mutex m;
    return m;
}
DebugSink& Sink()
{
    static DebugSink sink;
    return sink;
}
} // namespace

void WriteDebugOutput(const char* text)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    // The lock is held during the call, so a sink must not call WriteDebugOutput or SetDebugSink
    // itself.
    if (Sink() && text)
    {
        Sink()(text);
    }
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

bool IsDebuggerPresent()
{
    // Linux reports the tracing process in /proc/self/status; 0 means none.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("TracerPid:", 0) == 0)
        {
            // Skips the 10 characters of the label; stol ignores the whitespace before the number.
            return std::stol(line.substr(10)) != 0;
        }
    }
    return false;
}

} // namespace os
