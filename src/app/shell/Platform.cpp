// The platform object's start-up, main loop and window: SDL, the log file,
// the game window, the save folder and the game object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/Game.h"
#include "app/shell/GameSwitches.h"
#include "app/shell/Program.h"
#include "app/shell/RenderWindow.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/FileSourceRegistry.h"
#include "core/Log.h"
#include "core/LogNotice.h"
#include "core/Timer.h"
#include "platform/window/EventSweep.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ScanCodes.h"

namespace
{

// Together with the product name this picks the preference folder, so changing either sends the
// game to another folder and leaves earlier saves behind.
constexpr const char* kCompany = "Torve Entertainment Inc";
constexpr const char* kControllerMappings = "gamecontrollerdb.txt";
constexpr int32_t kSmallestWindow = 64;
constexpr int32_t kLargestWindow = 8192;
constexpr const char* kArchiveMessage =
    "Unable to initialize the game.\nPlease make sure to run the game from the directory with the "
    "data.torve file.";

} // namespace

// Every message opens with the same text, and the failure only chooses the line added to it. It
// works without a file system too, in which case the path stays empty.
std::string StartupMessage(StartupFailure failure)
{
    std::string message = kArchiveMessage;
    const ConsoleFileSystem* files = GetFileSystem();
    const std::string path = files != nullptr ? files->GetArchivePath() : std::string();
    std::string folder;
    if (!path.empty())
    {
        const std::filesystem::path file(path);
        std::error_code failed;
        // The overload with an error code does not throw. If the path cannot be made absolute, the
        // folder is taken from the path as it stands; "data.torve" seen from /games gives /games.
        const std::filesystem::path whole = std::filesystem::absolute(file, failed);
        folder = (failed ? file : whole).parent_path().string();
    }
    const std::string where = folder.empty() ? std::string("the folder it was run from") : folder;
    switch (failure)
    {
    case StartupFailure::GraphicsDevice:
        // The archive was there: telling the player where it was looked for
        // would send them after the wrong fault.
        message += "\nThe archive was found in " + where +
                   ", but the graphics device could not be created (the log says why; -gpu "
                   "recording starts without drawing)";
        break;
    case StartupFailure::EngineModules:
        message += "\nThe archive was found in " + where +
                   ", but the engine's modules could not start (the log says why)";
        break;
    default:
        // The game reads the archive beside its executable, which is not
        // always the folder it was run from, so the player is told where to
        // put it.
        if (!path.empty())
        {
            message += "\nThe game looked for it in " + where;
        }
        break;
    }
    return message;
}

namespace
{
// What a player is told when the archive is there but damaged: running the
// game from elsewhere would not help, a good copy of the file would.
std::string DamagedArchiveMessage()
{
    std::string message = "Unable to start the game: its data file data.torve is damaged.\n"
                          "Please install the game again, or build its data again.";
    const ConsoleFileSystem* files = GetFileSystem();
    const std::string path = files != nullptr ? files->GetArchivePath() : std::string();
    if (!path.empty())
    {
        message += "\nThe damaged file: " + path;
    }
    return message;
}

// The window's events, passed to the game object.
class GameEventSink : public window::EventSink
{
public:
    // Holds a reference only, so the game must outlive the sink. PumpEvents makes a new one for
    // each sweep.
    explicit GameEventSink(Game& game) : m_game(game) {}
    void KeyDown(int32_t key) override { m_game.KeyDown(key); }
    void KeyRepeat(int32_t key) override { m_game.KeyRepeat(key); }
    void KeyUp(int32_t key) override { m_game.KeyUp(key); }
    void MouseMove(float x, float y) override { m_game.MouseMove(x, y); }
    void MouseButtonDown(int32_t button, float x, float y) override
    {
        m_game.MouseButtonDown(button, x, y);
    }
    void MouseButtonUp(int32_t button, float x, float y) override
    {
        m_game.MouseButtonUp(button, x, y);
    }
    void MouseWheel(float amount) override { m_game.MouseWheel(amount); }
    void ControllersChanged() override { m_game.ControllersChanged(); }
    void TouchDown(int32_t id, float x, float y) override { m_game.TouchDown(id, x, y); }
    void TouchUp(int32_t id) override { m_game.TouchUp(id); }
    void TouchMove(int32_t id, float x, float y) override { m_game.TouchMove(id, x, y); }
    void EnterForeground() override { m_game.EnterForeground(); }
    void EnterBackground() override { m_game.EnterBackground(); }

private:
    Game& m_game;
};

// The log level the "loglevel" switch asks for: 1 or 2 as given, anything
// else 0.
int ChosenLogLevel()
{
    int level = 0;
    // An unusable value falls back to 0 silently here, because this runs before the log is open;
    // ReportSwitchProblems tells the player afterwards.
    if (!CommandLine::GetInt("loglevel", level) || (level != 1 && level != 2))
    {
        return 0;
    }
    return level;
}

void AddControllerMappings(const std::string& file)
{
    // The final 1 hands the stream to SDL, which closes it. A file that adds no mapping is logged
    // like one that is absent, and neither stops the start-up.
    const int added = SDL_GameControllerAddMappingsFromRW(SDL_RWFromFile(file.c_str(), "rb"), 1);
    if (added >= 1)
    {
        Log(kLogInfo, kLogSDL, "Added %d game controller mappings from %s", added, file.c_str());
    }
    else
    {
        Log(kLogInfo, kLogSDL, "Unable to find controller mappings at %s", file.c_str());
    }
}

} // namespace

// Returns the folder, or an empty string with the reason in why. Both environment checks come
// before the SDL call, since SDL reads the same variables and creates folders as it goes.
std::string ChoosePreferenceDirectory(std::string& why)
{
    why.clear();
    // The XDG rules ignore a base folder that is empty or relative; SDL would
    // take it as it is and make the folders at the filesystem root or
    // wherever the game was started.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] != '/')
    {
        EchoLogLine("XDG_DATA_HOME (\"%s\") is not an absolute path: it is ignored", data);
        // Removes the variable for the whole process, so SDL and the check below both see it as
        // unset and fall back to HOME.
        unsetenv("XDG_DATA_HOME");
    }
    if (std::getenv("XDG_DATA_HOME") == nullptr)
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
        {
            why = "neither XDG_DATA_HOME nor HOME names an absolute folder";
            return std::string();
        }
    }
    char* made = SDL_GetPrefPath(kCompany, GetProductName());
    if (made == nullptr)
    {
        why = SDL_GetError();
        SDL_ClearError();
        return std::string();
    }
    // SDL owns the allocation until SDL_free, so the text is copied first.
    std::string path = made;
    SDL_free(made);
    // SDL takes a file of the folder's name for the folder itself.
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        why = path + " is not a folder";
        return std::string();
    }
    // Creating a file in a folder takes search permission as well as write permission, hence both
    // flags.
    if (access(path.c_str(), W_OK | X_OK) != 0)
    {
        why = path + " cannot be written";
        return std::string();
    }
    return path;
}

std::string LogFilePath(const std::string& preferenceDirectory)
{
    std::string path = preferenceDirectory;
    // Adds a separator only where one is missing: "/a/b" and "/a/b/" both give "/a/b/Log.txt".
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
    {
        path += '/';
    }
    return path + "Log.txt";
}

int LogLevelFromSwitches()
{
    return ChosenLogLevel();
}

Platform::Platform() = default;

Platform::~Platform() = default;

int32_t Platform::TranslateScancode(int32_t scancode)
{
    return window::TranslateScancode(scancode);
}

// Brings up SDL, the preference folder, the log and the window, in that order. False means the
// program cannot go on; a missing folder or log file is not such a case.
bool Platform::Init()
{
    if (CommandLine::HasArgument("no_xinput"))
    {
        CensusRun(CensusCategory::CommandLineSwitch, -1, "no_xinput");
        // The hint has to be set before SDL_Init, which starts the joystick code that reads it.
        SDL_SetHint("SDL_XINPUT_ENABLED", "0");
    }
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC |
                 SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
    {
        // The log file is not open yet, so this goes to standard output, flushed at once because
        // the program is about to end.
        std::printf("SDL cannot start its video, input and timers (%s): the game stops.\n",
                    SDL_GetError());
        std::fflush(stdout);
        return false;
    }
    // SDL keeps the text of the last thing that went wrong inside it even
    // when the call as a whole succeeded (a system library it probes for and
    // does without, say): that text means nothing to the player, so it is
    // dropped here and SDL's errors are logged only where a call failed.
    SDL_ClearError();
    SDL_ShowCursor(0);

    std::string why;
    m_preferenceDirectory = ChoosePreferenceDirectory(why);
    if (m_preferenceDirectory.empty())
    {
        EchoLogLine("No preference folder: %s. The game runs without a log file and saves "
                    "nothing.",
                    why.c_str());
    }
    else
    {
        const std::string logPath = LogFilePath(m_preferenceDirectory);
        OpenLogFile(logPath.c_str(), ChosenLogLevel(), kLogAll);
        if (IsLogFileOpen())
        {
            Log(kLogAlways, kLogInit, "Saves go to %s", m_preferenceDirectory.c_str());
        }
        else
        {
            EchoLogLine("The log file %s cannot be written: the game runs without one. Saves go "
                        "to %s",
                        logPath.c_str(), m_preferenceDirectory.c_str());
        }
    }
    // Runs after the log is opened so that its lines reach the file as well, and after SDL has
    // started.
    ReportSwitchProblems();

    m_windowWidth = m_initialWidth;
    m_windowHeight = m_initialHeight;
    // The rendering preparation must run before the window is made, because the flags it returns
    // go into the creation call.
    const uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | PrepareWindowForRendering();
    m_window = SDL_CreateWindow("Loading...", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                m_initialWidth, m_initialHeight, flags);
    if (m_window == nullptr)
    {
        Log(kLogAlways, kLogSDL, "The game window cannot be made (%s): the game stops",
            SDL_GetError());
        // Undoes the SDL start here, before the caller is told of the failure.
        SDL_Quit();
        return false;
    }
    // What SDL noted while making a window it did make is no failure.
    SDL_ClearError();
    return true;
}

// Needs a successful Init. Whatever status the start-up gives, control falls through to the same
// teardown at the end, so a failed start is cleaned up like a finished game.
int32_t Platform::Run()
{
    CreateFileSourceRegistry();
    // SDL may fail to name the executable's folder and return null; the mappings beside the
    // executable are then skipped.
    if (char* base = SDL_GetBasePath())
    {
        const std::string file = std::string(base) + kControllerMappings;
        SDL_free(base);
        AddControllerMappings(file);
    }
    if (!m_preferenceDirectory.empty())
    {
        MountSaveGame(m_preferenceDirectory);
        // Read second, so that a mapping in the player's own folder replaces a shipped one for the
        // same controller.
        AddControllerMappings(m_preferenceDirectory + kControllerMappings);
    }

    // The game is made after the saves are mounted, so they are in place before Initialize runs.
    m_game = CreateGameApp(PlatformHandle{this});
    SDL_SetWindowTitle(m_window, GetProductName());
    int32_t status = m_game->Initialize();
    switch (status)
    {
    case StartupStatus::Run:
    {
        for (int32_t frame = 0;; ++frame)
        {
            const uint64_t turnStart = GetMicroseconds();
            if (m_frameHook != nullptr)
            {
                // The hook runs before the events of its frame are swept, with a frame number that
                // starts at 0.
                m_frameHook(*this, frame, m_frameHookContext);
            }
            // This call also runs the frame, so the loop ends after the last frame has been
            // completed, not before it.
            if (PumpEvents())
            {
                break;
            }
            if (m_framePacing > 0.0f)
            {
                const float spent = static_cast<float>(GetMicroseconds() - turnStart) * 1e-6f;
                if (spent < m_framePacing)
                {
                    // Sleeps for what is left of the turn, cut to whole milliseconds: a pacing of
                    // 0.0167 s with 0.010 s spent leaves 6.7 ms and waits 6. A pacing of 0 turns
                    // the wait off.
                    SDL_Delay(static_cast<uint32_t>((m_framePacing - spent) * 1000.0f));
                }
            }
        }
        if (!m_game->DidGameThreadStart())
        {
            // The loop was entered because Initialize returned Run, so a front end that failed to
            // start later needs a status of its own. This is tested before archive damage and wins
            // over it.
            status = -1;
        }
        else if (m_game->GetStopStatus() == StartupStatus::DataUnreadable)
        {
            status = StartupStatus::DataUnreadable;
            // Shown before the teardown, while the window that owns the box and the file system
            // that names the archive are still there.
            window::ShowErrorMessage("Error", DamagedArchiveMessage().c_str(), m_window);
        }
        break;
    }
    case StartupStatus::DataMissing:
        window::ShowErrorMessage("Error", StartupMessage(m_game->GetStartupFailure()).c_str(),
                                 m_window);
        break;
    case StartupStatus::DataUnreadable:
        window::ShowErrorMessage("Error", DamagedArchiveMessage().c_str(), m_window);
        break;
    case StartupStatus::ClientNotRunning:
        window::ShowErrorMessage(
            "Error", "Steam needs to be running to be able to start this game.", m_window);
        break;
    case StartupStatus::NotLoggedOn:
        window::ShowErrorMessage("Error", "Steam user is not logged in.", m_window);
        break;
    default:
        break;
    }

    if (m_game)
    {
        // The game goes first because its rendering borrows the window. Destroying the window or
        // stopping SDL earlier would pull both from under its shutdown.
        m_game->DoShutdown();
        m_game.reset();
    }
    if (m_window != nullptr)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    SDL_Quit();
    // Created before the game and destroyed after it, so the registry covers the game's whole
    // life.
    DestroyFileSourceRegistry();
    Log(kLogAlways, kLogShutdown, "Exit status %d", status);
    return status;
}

// One turn: sweep the events into the game, then run its frame. Returns true when the loop should
// end.
bool Platform::PumpEvents()
{
    // The size goes in as last known and comes back as the sweep leaves it, so a turn without a
    // resize keeps the old values.
    window::WindowSize size{m_windowWidth, m_windowHeight};
    GameEventSink sink(*m_game);
    const bool quit = window::SweepEvents(sink, size);
    m_windowWidth = size.width;
    m_windowHeight = size.height;
    if (quit)
    {
        // Must come before Frame, which is the one that saves the picture when a capture was asked
        // for.
        m_game->OnLastFrame();
    }
    m_game->Frame();
    // The flag is read after the frame, so a quit requested during it ends the loop in the same
    // turn.
    return quit || !IsGameRunning();
}

void Platform::SetInitialWindowSize(int32_t width, int32_t height)
{
    // One side out of range rejects the pair and keeps the earlier size: 1280 x 32 changes
    // nothing. The limits themselves, 64 and 8192, are accepted. Only a call before Init affects
    // the window.
    if (width < kSmallestWindow || width > kLargestWindow || height < kSmallestWindow ||
        height > kLargestWindow)
    {
        return;
    }
    m_initialWidth = width;
    m_initialHeight = height;
}

// Asks SDL for the current size instead of using the stored one, and gives 0 x 0 while there is no
// window.
void Platform::GetWindowSize(int32_t& width, int32_t& height) const
{
    int w = 0;
    int h = 0;
    if (m_window != nullptr)
    {
        SDL_GetWindowSize(m_window, &w, &h);
    }
    width = w;
    height = h;
}

void Platform::SetFullscreenMode(int32_t mode)
{
    if (m_window == nullptr)
    {
        return;
    }
    // Without a display the window is left alone. The note is logged once per platform object, and
    // only for states 1 and 2, since asking for a window there is already met.
    if (!window::HasDisplay())
    {
        if (!m_headlessFullscreenLogged && mode >= 1 && mode <= 2)
        {
            m_headlessFullscreenLogged = true;
            Log(kLogInfo, kLogGraphics,
                "No display to fill: the window stays windowed (full-screen state %d asked)",
                static_cast<int>(mode));
        }
        return;
    }
    switch (mode)
    {
    case 0:
        SDL_SetWindowFullscreen(m_window, 0);
        break;
    case 1:
        // Covers the desktop at its present resolution, whereas state 2 below may switch the
        // display's video mode.
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
    case 2:
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        break;
    default:
        break;
    }
}
