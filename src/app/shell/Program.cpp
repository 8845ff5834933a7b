/*
 * Runs one process from its arguments to its exit status and reports its crashes. RunProgram
 * installs the reports, parses the arguments, then creates, initialises and runs the platform
 * object, which GetPlatform hands to other code, the termination report included. Crashes take one
 * of two paths: ReportCrash works inside a signal handler from text prepared beforehand, while
 * ReportTermination may allocate, log and show a box. The prepared text lives in two global
 * buffers, which InstallCrashReport fills before it installs the handlers.
 */
#include "app/shell/Program.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <SDL2/SDL.h>
#include <unistd.h>

#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/Game.h"
#include "app/shell/GameSwitches.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/LogNotice.h"
#include "platform/online/Hub.h"
#include "platform/window/CrashHandler.h"
#include "platform/window/MessageBox.h"
#include "render/commands/SystemModules.h"

namespace
{

std::unique_ptr<Platform>& PlatformObject()
{
    // Deleted by the static destructor at process exit, not by RunProgram:
    // a crash report late in the run still finds it.
    static std::unique_ptr<Platform> platform;
    return platform;
}

constexpr int kExitInitFailed = 1;
constexpr int kExitFrontEndFailed = 3;
constexpr unsigned kCrashReportSeconds = 10;

} // namespace

Platform* GetPlatform()
{
    // Null until RunProgram has created the object, so callers that may run earlier, such as
    // ReportTermination, must test it.
    return PlatformObject().get();
}

std::string JoinArguments(int argc, const char* const* argv)
{
    std::string joined;
    // Starts at 1 to leave out the program path: {"game", "-a", "-b"} gives "-a -b". A null entry
    // counts as an empty argument and still gets its blank.
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
        {
            joined += ' ';
        }
        joined += argv[i] ? argv[i] : "";
    }
    return joined;
}

std::string CrashMessage()
{
    return std::string("Whoops! Something went terribly wrong and Fjellbrand has crashed. Please "
                       "contact ") +
           GetSupportAddress() + " to get help.";
}

namespace
{

// The fatal-signal report's text, built before any crash so that the
// handler only copies and writes.
constexpr const char kCrashHeader[] = "Fjellbrand has crashed; writing the crash report\n";
char g_crashPrefix[1024] = "Fjellbrand crashed on signal ";
char g_crashSuffix[1024] = "\n";

// Appends `text` at `at` within `size` bytes; returns the new end. No
// library call, so it is safe in a signal handler.
size_t AppendText(char* buffer, size_t size, size_t at, const char* text)
{
    // The `+ 1` keeps a byte for the terminator: with size 8 and `at` 5, "abcd" stores only "ab"
    // and returns 7. Longer text is cut, never written past the end; `at` must be below `size` on
    // entry.
    while (*text != '\0' && at + 1 < size)
    {
        buffer[at++] = *text++;
    }
    buffer[at] = '\0';
    return at;
}

size_t AppendNumber(char* buffer, size_t size, size_t at, int number)
{
    char digits[16];
    int count = 0;
    // Negating in unsigned arithmetic also covers the smallest int, whose positive value does not
    // fit an int.
    unsigned value =
        number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    // Digits come out lowest first, so 15 is stored as '5', '1' and copied backwards below. The do
    // loop makes zero yield one digit.
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < static_cast<int>(sizeof(digits)));
    if (number < 0 && at + 1 < size)
    {
        buffer[at++] = '-';
    }
    while (count > 0 && at + 1 < size)
    {
        buffer[at++] = digits[--count];
    }
    buffer[at] = '\0';
    return at;
}

void WriteAll(int file, const char* text, size_t length)
{
    // write may take only part of the text, so the loop goes on from where it stopped.
    while (length > 0)
    {
        const ssize_t written = write(file, text, length);
        // Giving up on an error or on no progress keeps the handler from looping forever on a
        // descriptor that takes nothing.
        if (written <= 0)
        {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

} // namespace

void InstallCrashReport()
{
    // Formatting happens here because snprintf and std::string may not be used in a signal
    // handler. Text too long for a buffer is cut and still terminated.
    std::snprintf(g_crashPrefix, sizeof(g_crashPrefix), "Fjellbrand %s crashed on signal ",
                  GetBuildVersion());
    std::snprintf(g_crashSuffix, sizeof(g_crashSuffix), ". %s\n", CrashMessage().c_str());
    // Comes last, so that a signal right after it already finds both texts complete.
    window::InstallCrashHandler(ReportCrash, ReportTermination);
}

void ReportCrash(int signalNumber)
{
    WriteAll(2, kCrashHeader, sizeof(kCrashHeader) - 1);
    // Large enough for the longest report: 1023 bytes of prefix, 11 for a signed 32-bit number,
    // 1023 of suffix and the terminator make 2058. It sits on the stack because a handler must not
    // allocate.
    char line[2100];
    size_t length = AppendText(line, sizeof(line), 0, g_crashPrefix);
    length = AppendNumber(line, sizeof(line), length, signalNumber);
    length = AppendText(line, sizeof(line), length, g_crashSuffix);
    WriteAll(2, line, length);
    AppendToLogFileInSignalHandler(line, length);
}

void ReportTermination(int signalNumber)
{
    // Standard error first: it needs no lock and no allocation.
    WriteAll(2, kCrashHeader, sizeof(kCrashHeader) - 1);
    // The report logs, and the crash may have struck while the log's lock was
    // held: should the report hang, the alarm ends the process.
    alarm(kCrashReportSeconds);

    char comment[1024];
    std::snprintf(comment, sizeof(comment), "Fjellbrand %s", GetBuildVersion());
    online::Hub::SetMiniDumpComment(comment);
    online::Hub::WriteMiniDump(static_cast<uint32_t>(signalNumber), nullptr, 0);

    SDL_Window* gameWindow = nullptr;
    // Each pointer is tested because termination can strike before the platform, its game or its
    // window exists.
    if (Platform* platform = GetPlatform())
    {
        if (Game* game = platform->GetGame())
        {
            if (SystemModules* modules = game->GetSystemModules())
            {
                // The modules leave exclusive mode before SDL changes the window, and both happen
                // before the message box, which a full-screen window could hide.
                modules->LeaveExclusiveFullscreen();
            }
        }
        gameWindow = platform->GetWindow();
        if (gameWindow != nullptr)
        {
            SDL_SetWindowFullscreen(gameWindow, 0);
        }
    }
    const std::string message = CrashMessage();
    Log(kLogAlways, kLogGeneral, "%s", message.c_str());
    // Without a display nobody has to answer a box, so the alarm stays armed for whatever follows.
    if (window::HasDisplay())
    {
        // The player closes the box in their own time.
        alarm(0);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), nullptr);
    }
}

int RunProgram(int argc, const char* const* argv, PlatformSetup setup, void* context)
{
    EchoLogLine("Fjellbrand is starting...");
    // With a debugger attached no handlers are installed, so the fault stops in the debugger.
    if (!IsDebuggerAttached())
    {
        InstallCrashReport();
    }
    const std::string arguments = JoinArguments(argc, argv);
    CommandLine::Parse(arguments.c_str());
    if (WantsSwitchHelp())
    {
        CensusCount(CensusCategory::CommandLineSwitch, -1, "help");
        CensusRun(CensusCategory::CommandLineSwitch, -1, "help");
        std::fputs(SwitchHelpText().c_str(), stdout);
        std::fflush(stdout);
        // Leaves before the platform object is created, so asking for help opens no window.
        return 0;
    }

    // A second run in the same process builds its new platform first; the assignment then deletes
    // the old one, so pointers from GetPlatform do not survive it.
    PlatformObject() = std::make_unique<Platform>();
    Platform& platform = *PlatformObject();
    if (setup != nullptr)
    {
        setup(platform, context);
    }
    if (!platform.Init())
    {
        return kExitInitFailed;
    }
    const int32_t status = platform.Run();
    // Negative results become 3 and the others pass through: -1 exits with 3, while 4 exits with
    // 4.
    if (status < 0)
    {
        return kExitFrontEndFailed;
    }
    return status;
}
