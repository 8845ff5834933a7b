/*
 * Filters, stamps and hands out log lines, and keeps the recent ones in memory. Log drops a line
 * by level and mask without locking, then formats it, echoes it and appends it to the file under
 * the log mutex. EchoLogLine skips the filter, the file and that mutex, and LogNotice picks
 * between the two. Where locks nest, the order is the log mutex, then historyLifetime, then the
 * history's own mutex. The signal handler path takes none of them and works from a fixed copy of
 * the file's path.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "core/LogNotice.h"
#include "core/Timer.h"
#include "platform/os/DebugOutput.h"

namespace
{
struct LogState
{
    Mutex mutex;
    // Guarded by the mutex. Empty means no file is open, and Log then writes nothing.
    std::string path;
    // Level and mask are atomic so that Log can reject a line before it takes the mutex.
    std::atomic<int> level{0};
    std::atomic<uint32_t> mask{0};
    std::atomic<LogHistory*> history{nullptr};
    // Keeps the history alive while a line is being added to it: a direct
    // EchoLogLine does not hold the log mutex.
    std::mutex historyLifetime;
};

LogState& State()
{
    // Built on first use so that logging from other static initialisers works.
    static LogState* state = new LogState();
    // The state is never deleted, so logging from static destructors works too.
    return *state;
}

// Echo of a finished line: debugger output, standard output, history.
void EchoText(const char* text)
{
    os::WriteDebugOutput(text);
    std::fputs(text, stdout);
    std::fflush(stdout);
    // Held through Add, so the history cannot be deleted or replaced between loading the pointer
    // and using it.
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    if (LogHistory* history = State().history.load())
    {
        history->Add(text);
    }
}

// Formats like vsnprintf but never fails: an encoding error yields "".
FJ_PRINTF_FORMAT(3, 0) void FormatInto(char* buffer, size_t size, const char* format, va_list args)
{
    if (std::vsnprintf(buffer, size, format, args) < 0)
    {
        buffer[0] = '\0';
    }
}

// The log file's path as a signal handler may read it: a fixed buffer,
// published by the flag once written. A path that does not fit is not kept.
char g_signalSafePath[kLogBufferSize];
std::atomic<bool> g_signalSafePathSet{false};
// A handler may interrupt the very thread that holds a lock, so the flag must not be built on one.
static_assert(std::atomic<bool>::is_always_lock_free);

void KeepSignalSafePath(const char* path)
{
    // Lowered before the buffer changes and raised after the copy, so a handler that arrives in
    // between sees no path instead of half of one.
    g_signalSafePathSet = false;
    const size_t length = path ? std::strlen(path) : 0;
    // The path needs room for its terminator, so the longest one kept is 4095 characters.
    if (length == 0 || length >= sizeof(g_signalSafePath))
    {
        return;
    }
    std::memcpy(g_signalSafePath, path, length + 1);
    g_signalSafePathSet = true;
}
} // namespace

void Log(int level, LogCategory category, const char* format, ...)
{
    LogState& state = State();
    if (level > state.level.load(std::memory_order_relaxed) ||
        (category & state.mask.load(std::memory_order_relaxed)) == 0)
    {
        return;
    }

    // Held until the file is closed, so lines from different threads do not mix and the path
    // cannot change midway.
    ScopedLock lock(state.mutex);
    if (state.path.empty())
    {
        return;
    }

    char text[kLogBufferSize];
    va_list args;
    va_start(args, format);
    FormatInto(text, sizeof(text), format, args);
    va_end(args);

    std::time_t now = static_cast<std::time_t>(GetCalendarSeconds());
    std::tm local{};
    localtime_r(&now, &local);

    char line[kLogBufferSize];
    // Gives, for example, "12:05.09-L0-General: text". The prefix takes room from the same 4096
    // bytes, so a text that just fitted can be cut again here.
    std::snprintf(line, sizeof(line), "%02d:%02d.%02d-L%d-%s: %s", local.tm_hour, local.tm_min,
                  local.tm_sec, level, GetLogCategoryName(category), text);

    // The line is echoed verbatim, never used as a format.
    char echo[kLogBufferSize];
    size_t length = std::strlen(line);
    std::memcpy(echo, line, length + 1);
    // The line feed and the terminator need two bytes: a line of 4094 characters still gets its
    // line feed, one of 4095 is echoed without. The file gets one either way.
    if (length <= kLogBufferSize - 2)
    {
        echo[length] = '\n';
        echo[length + 1] = '\0';
    }
    EchoText(echo);

    // Opening and closing the file for each line means the line has left the program's own buffers
    // before Log returns.
    if (std::FILE* file = std::fopen(state.path.c_str(), "at"))
    {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

void OpenLogFile(const char* path, int level, LogCategory mask)
{
    if (!path)
    {
        return;
    }
    // Tests that the path can be written and empties an old file before any state changes; Log
    // later opens it again to append.
    std::FILE* file = std::fopen(path, "wt");
    if (!file)
    {
        return;
    }
    std::fclose(file);
    LogState& state = State();
    {
        // The mutex is released at the end of this block, before the call to Log below, which
        // takes it again.
        ScopedLock lock(state.mutex);
        state.path = path;
        KeepSignalSafePath(path);
    }
    state.level = level;
    state.mask = mask;
    // Starts a new history, so lines echoed before the file was opened are dropped from it.
    CreateLogHistory();
    Log(kLogAlways, kLogGeneral, "Logging to file %s", path);
}

bool IsLogFileOpen()
{
    LogState& state = State();
    ScopedLock lock(state.mutex);
    return !state.path.empty();
}

void LogNotice(LogCategory category, const char* format, ...)
{
    char text[kLogBufferSize];
    va_list args;
    va_start(args, format);
    FormatInto(text, sizeof(text), format, args);
    va_end(args);
    LogState& state = State();
    bool toFile = false;
    {
        // Only the choice is made under the lock; Log takes the same mutex itself.
        ScopedLock lock(state.mutex);
        toFile = !state.path.empty() && (category & state.mask.load()) != 0;
    }
    if (toFile)
    {
        Log(kLogAlways, category, "%s", text);
    }
    else
    {
        EchoLogLine("%s", text);
    }
}

// Uses only open, write and close, which may be called in a signal handler; the C file functions,
// the heap and the log mutex may not. The file is not created if it is gone.
void AppendToLogFileInSignalHandler(const char* text, size_t length)
{
    if (!g_signalSafePathSet.load() || text == nullptr)
    {
        return;
    }
    const int file = open(g_signalSafePath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file < 0)
    {
        return;
    }
    while (length > 0)
    {
        // A write may take only part of the text: after 100 of 300 bytes the loop goes on with the
        // other 200. An error or a write of nothing ends it.
        const ssize_t written = write(file, text, length);
        if (written <= 0)
        {
            break;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
    close(file);
}

void SetLogLevel(int level)
{
    State().level = level;
}

int GetLogLevel()
{
    return State().level;
}

const char* GetLogCategoryName(LogCategory category)
{
    // Compares the whole value, so two bits together, such as 0x3, give "Unknown".
    switch (category)
    {
    case kLogGeneral:
        return "General";
    case kLogInit:
        return "Init";
    case kLogShutdown:
        return "Shutdown";
    case kLogFileSystem:
        return "FileSystem";
    case kLogMemory:
        return "Memory";
    case kLogGraphics:
        return "Graphics";
    case kLogAudio:
        return "Audio";
    case kLogLoc:
        return "Loc";
    case kLogKVS:
        return "KVS";
    case kLogGame:
        return "Game";
    case kLogNetwork:
        return "Network";
    case kLogResources:
        return "Resources";
    case kLogSteam:
        return "Steam";
    case kLogUI:
        return "UI";
    case kLogSDL:
        return "SDL";
    case kLogPS4:
        return "PS4";
    case kLogTodo:
        return "Todo";
    default:
        return "Unknown";
    }
}

void EchoLogLine(const char* format, ...)
{
    char text[kLogBufferSize];
    va_list args;
    va_start(args, format);
    FormatInto(text, sizeof(text), format, args);
    va_end(args);
    size_t length = std::strlen(text);
    if (length <= kLogBufferSize - 2)
    {
        text[length] = '\n';
        text[length + 1] = '\0';
    }
    EchoText(text);
}

void CreateLogHistory()
{
    // Built before the lock is taken, so threads that echo lines wait only for the swap and the
    // deletion of the old history.
    LogHistory* fresh = new LogHistory();
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    delete State().history.exchange(fresh);
}

void DestroyLogHistory()
{
    // Take the log mutex so that no Log call is inside the history.
    ScopedLock lock(State().mutex);
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    delete State().history.exchange(nullptr);
}

void GetLogLines(int endLine, int count, std::vector<std::string>& out)
{
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    if (LogHistory* history = State().history.load())
    {
        history->GetLastLines(endLine, count, out);
    }
}

int GetLogLineCount()
{
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    LogHistory* history = State().history.load();
    return history ? history->GetTotalLines() : 0;
}

int GetFirstLogLineNumber()
{
    std::lock_guard<std::mutex> keep(State().historyLifetime);
    LogHistory* history = State().history.load();
    // The number of the oldest kept line, counted from 0: after 2500 lines with 2000 kept it is
    // 500. Holding historyLifetime keeps EchoText from adding a line between the two calls.
    return history ? history->GetTotalLines() - history->GetKeptLines() : 0;
}

bool IsDebuggerAttached()
{
    return os::IsDebuggerPresent();
}

void ResetLogForTesting()
{
    LogState& state = State();
    ScopedLock lock(state.mutex);
    state.path.clear();
    g_signalSafePathSet = false;
    state.level = 0;
    state.mask = 0;
    std::lock_guard<std::mutex> keep(state.historyLifetime);
    delete state.history.exchange(nullptr);
}

void LogHistory::Add(const char* text)
{
    ScopedLock lock(m_mutex);
    int start = 0;
    int i = 0;
    // "a\n\nb" gives "a", an empty line and "b". A line feed at the end adds no further line,
    // because the tail below is kept only when it holds something.
    for (; i < kMaxScan && text[i] != '\0'; ++i)
    {
        if (text[i] == '\n')
        {
            AddLine(text + start, i - start);
            start = i + 1;
        }
    }
    if (i > start)
    {
        AddLine(text + start, i - start);
    }
}

void LogHistory::AddLine(const char* text, int length)
{
    if (length > kMaxLineLength)
    {
        // Leaves a last piece of 1 to 160 characters, never an empty one: 161 splits into 160 + 1,
        // 320 into 160 + 160 and 321 into 160 + 160 + 1. Each piece counts as a line of its own.
        int fullPieces = (length - (kMaxLineLength + 1)) / kMaxLineLength + 1;
        for (int piece = 0; piece < fullPieces; ++piece)
        {
            m_lines.emplace_back(text + piece * kMaxLineLength, kMaxLineLength);
            ++m_totalLines;
        }
        int done = fullPieces * kMaxLineLength;
        m_lines.emplace_back(text + done, length - done);
        ++m_totalLines;
    }
    else
    {
        m_lines.emplace_back(text, length);
        ++m_totalLines;
    }
    // Drops the oldest lines but leaves m_totalLines alone, so the absolute numbers of the
    // remaining lines do not shift.
    if (m_lines.size() > static_cast<size_t>(kMaxLines))
    {
        m_lines.erase(m_lines.begin(), m_lines.end() - kMaxLines);
    }
}

void LogHistory::GetLastLines(int endLine, int count, std::vector<std::string>& out)
{
    ScopedLock lock(m_mutex);
    int kept = static_cast<int>(m_lines.size());
    int oldest = m_totalLines - kept;
    // Turns an absolute line number into a position in m_lines. With 2500 lines in total and 2000
    // kept, endLine 2500 becomes 2000, and a count of 10 then copies positions 1989 to 1999. An
    // endLine at or before the oldest kept line gives an empty result, and one past the newest is
    // treated as the end.
    int index = endLine - oldest;
    if (index < 1)
    {
        index = 0;
    }
    if (index > kept)
    {
        index = kept;
    }
    int first = index - count - 1;
    if (first < 0)
    {
        first = 0;
    }
    out.assign(m_lines.begin() + first, m_lines.begin() + index);
}

int LogHistory::GetTotalLines()
{
    ScopedLock lock(m_mutex);
    return m_totalLines;
}

int LogHistory::GetKeptLines()
{
    ScopedLock lock(m_mutex);
    return static_cast<int>(m_lines.size());
}
