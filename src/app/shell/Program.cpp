#include "app/shell/Program.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <SDL2/SDL.h>
#include <unistd.h>

#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/Game.h"
#include "core/CommandLine.h"
#include "core/Log.h"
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
    return PlatformObject().get();
}

std::string JoinArguments(int argc, const char* const* argv)
{
    std::string joined;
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

void ReportCrash(int signalNumber)
{
    // Standard error first: it needs no lock and no allocation.
    static const char kLine[] = "Fjellbrand has crashed; writing the crash report\n";
    [[maybe_unused]] const ssize_t written = write(2, kLine, sizeof(kLine) - 1);
    // The report logs, and the crash may have struck while the log's lock was
    // held: should the report hang, the alarm ends the process.
    alarm(kCrashReportSeconds);

    char comment[1024];
    std::snprintf(comment, sizeof(comment), "Fjellbrand %s", GetBuildVersion());
    online::Hub::SetMiniDumpComment(comment);
    online::Hub::WriteMiniDump(static_cast<uint32_t>(signalNumber), nullptr, 0);

    SDL_Window* gameWindow = nullptr;
    if (Platform* platform = GetPlatform())
    {
        if (Game* game = platform->GetGame())
        {
            if (SystemModules* modules = game->GetSystemModules())
            {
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
    if (!IsDebuggerAttached())
    {
        window::InstallCrashHandler(ReportCrash);
    }
    const std::string arguments = JoinArguments(argc, argv);
    CommandLine::Parse(arguments.c_str());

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
    if (status < 0)
    {
        return kExitFrontEndFailed;
    }
    return status;
}
