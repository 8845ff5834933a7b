// The program as a whole: its arguments and log switches, the window, the
// exit statuses, the crash report, a scripted run in process on a test
// clock, and the game executable itself started headless.
#include "app/shell/Program.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ShellTestKit.h"
#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/Game.h"
#include "app/shell/GameSwitches.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "platform/os/DebugOutput.h"
#include "platform/window/CrashHandler.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/OptionsCategories.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/players/PlayerSlots.h"
#include "session/states/InitialState.h"
#include "session/states/OnlineState.h"
#include "support/LoaderWaits.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "ui/elements/SelectionBox.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/LoadingState.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/widgets/Label.h"

namespace
{

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ProgramArgumentsTest, ArgumentsAfterTheProgramAreJoinedWithSingleBlanks)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* joined;
    };
    const Case cases[] = {
        {{"fjellbrand"}, ""},
        {{"fjellbrand", "-loglevel", "2", "-no_xinput"}, "-loglevel 2 -no_xinput"},
        {{"fjellbrand", "-connect_lobby", "two words"}, "-connect_lobby two words"},
        {{"fjellbrand", ""}, ""},
        {{"fjellbrand", "", "-console"}, " -console"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(JoinArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.joined);
    }
    EXPECT_EQ(JoinArguments(0, nullptr), "");
}

TEST(ProgramArgumentsTest, TheLogLevelAndLogFileComeFromTheSwitchesAndThePreferencePath)
{
    struct Case
    {
        const char* switches;
        int level;
    };
    const Case cases[] = {{"", 0},
                          {"-loglevel 1", 1},
                          {"-loglevel 2", 2},
                          {"-loglevel 3", 0},
                          {"-loglevel 5", 0},
                          {"-loglevel x", 0},
                          {"-loglevel -1", 0},
                          {"-loglevel", 0}};
    for (const Case& c : cases)
    {
        CommandLine::Clear();
        CommandLine::Parse(c.switches);
        EXPECT_EQ(LogLevelFromSwitches(), c.level) << c.switches;
    }
    CommandLine::Clear();
    EXPECT_EQ(LogFilePath("/home/u/.local/share/T/F/"), "/home/u/.local/share/T/F/Log.txt");
    EXPECT_EQ(LogFilePath("C:\\Prefs\\"), "C:\\Prefs\\Log.txt");
    EXPECT_EQ(LogFilePath("/prefs"), "/prefs/Log.txt");
}

TEST(CrashReportTest, TheMessageNamesTheSupportAddress)
{
    EXPECT_EQ(CrashMessage(), std::string("Whoops! Something went terribly wrong and Fjellbrand "
                                          "has crashed. Please contact ") +
                                  GetSupportAddress() + " to get help.");
    EXPECT_STREQ(GetBuildVersion(), "Build 1.0");
}

void ReportToStandardError(int signalNumber)
{
    std::fprintf(stderr, "crash report for signal %d\n", signalNumber);
}

TEST(CrashReportDeathTest, AFatalSignalOrTerminateRunsTheReportOnceAndTheProcessStillEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            window::InstallCrashHandler(ReportToStandardError);
            std::raise(SIGSEGV);
        },
        [](int) { return true; }, "crash report for signal 11");
    EXPECT_EXIT(
        {
            window::InstallCrashHandler(ReportToStandardError);
            std::terminate();
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
        "crash report for signal 6\n(.|\n)*$");
    // The program's own reports: on a signal the prepared text; on
    // std::terminate the dump through the online stand-in, then the message
    // (logged, as no display is here); and the process ends.
    EXPECT_EXIT(
        {
            InstallCrashReport();
            std::raise(SIGSEGV);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
        "Fjellbrand has crashed; writing the crash report\nFjellbrand Build 1.0 crashed on "
        "signal 11\\. Whoops!");
    EXPECT_EXIT(
        {
            InstallCrashReport();
            std::terminate();
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
        "Fjellbrand has crashed; writing the crash report");
    window::UninstallCrashHandler();
}

// A fatal signal while the log is in the middle of a line, with its locks
// held: the report takes no lock and allocates nothing, so it still reaches
// standard error and the log file, and the signal still ends the process
// (not the alarm that ends a report that hangs).
TEST(CrashReportDeathTest, AFatalSignalWhileTheLogWritesALineIsStillReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again and takes the parent's log file.
    constexpr const char* kInherited = "FJ_CRASH_TEST_LOG";
    std::unique_ptr<fjtest::TempDir> folder;
    std::string logPath;
    if (const char* inherited = std::getenv(kInherited))
    {
        logPath = inherited;
    }
    else
    {
        folder = std::make_unique<fjtest::TempDir>();
        logPath = folder->File("Log.txt");
        setenv(kInherited, logPath.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            ResetLogForTesting();
            OpenLogFile(logPath.c_str(), kLogAlways, kLogAll);
            InstallCrashReport();
            os::SetDebugSink(
                [](const char* text)
                {
                    if (std::strstr(text, "the last line") != nullptr)
                    {
                        std::raise(SIGSEGV);
                    }
                });
            Log(kLogAlways, kLogGeneral, "the last line");
        },
        [](int status)
        {
            return !(WIFEXITED(status) && WEXITSTATUS(status) == 0) &&
                   !(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
        },
        "crashed on signal 11\\. Whoops!");
    unsetenv(kInherited);
    const std::string log = ReadText(logPath);
    EXPECT_NE(log.find(std::string("Fjellbrand Build 1.0 crashed on signal 11. ") + CrashMessage()),
              std::string::npos)
        << log;
    window::UninstallCrashHandler();
}

// The program waits on its loader threads: the title's resources and the
// whole archive while the intro plays, and what the next front-end state
// needs on the loading screen. They work in real time while the scripted
// frames below run on the test clock as fast as the machine allows, so on a
// busy machine a load can take thousands of frames. A script's time-out
// counts only the frames it did not spend waiting on a loader; one wait
// longer than kLimitSeconds of real time is a hang, and ends the run.
class LoaderWait
{
public:
    static constexpr double kLimitSeconds = 120.0;

    // Call once a frame, with the front end once there is one. True when
    // the frame waits on a loader; such a frame hands the loader a moment
    // of real time.
    bool Frame(FrontEnd* frontEnd)
    {
        if (frontEnd == nullptr || !fjtest::WaitsOnLoaders(*frontEnd))
        {
            m_waiting = false;
            ++m_scriptFrames;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        m_since = m_waiting ? m_since : now;
        m_waiting = true;
        m_hung = m_hung || std::chrono::duration<double>(now - m_since).count() > kLimitSeconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    // The frames run outside a wait, this one included.
    int32_t ScriptFrames() const { return m_scriptFrames; }
    // Whether one wait outlasted kLimitSeconds.
    bool Hung() const { return m_hung; }

private:
    std::chrono::steady_clock::time_point m_since;
    bool m_waiting = false;
    bool m_hung = false;
    int32_t m_scriptFrames = 0;
};

void PushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Runs the program in process: headless drivers, a preference folder of its
// own, the recording backend and the sample data.
class ProgramRunTest : public ::testing::Test
{
protected:
    ProgramRunTest()
    {
        shelltest::UseHeadlessDrivers();
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        App::SetArchivePathForTesting(shelltest::SampleArchive());
    }
    ~ProgramRunTest() override
    {
        App::SetArchivePathForTesting(std::string());
        unsetenv("FJ_ONLINE_CLIENT_RUNNING");
        CommandLine::Clear();
        ResetLogForTesting();
        ResetGameRunningForTesting();
        window::UninstallCrashHandler();
    }

    std::string LogText() const
    {
        return ReadText(m_home.File("Torve Entertainment Inc/Fjellbrand/Log.txt"));
    }

    // Without a script of its own the program is not expected to run its
    // loop (a failed start): one that starts anyway is quit at its first
    // frame, so the test fails on its status at once instead of waiting for
    // a quit that never comes.
    int Run(std::vector<const char*> args, PlatformSetup setup = nullptr, void* context = nullptr)
    {
        args.insert(args.begin(), "fjellbrand");
        if (setup == nullptr)
        {
            setup = [](Platform& platform, void*)
            { platform.SetFrameHook([](Platform&, int32_t, void*) { PushQuit(); }, nullptr); };
        }
        return RunProgram(static_cast<int>(args.size()), args.data(), setup, context);
    }

    fjtest::TempDir m_home;
};

TEST_F(ProgramRunTest, InitOpensTheLogAndTheLoadingWindowAt1280By720)
{
    CommandLine::Parse("-loglevel 2 -gpu recording");
    // SDL keeps the text of a failure inside it whether or not the call
    // that met it failed (here as a probe for a library it can do without
    // leaves it): a start that succeeds logs none of it.
    SDL_SetError("Failed loading a library SDL can do without");
    Platform platform;
    ASSERT_TRUE(platform.Init());
    const std::string log = LogText();
    EXPECT_EQ(log.find("Failed loading"), std::string::npos) << log;
    EXPECT_EQ(log.find("(Line "), std::string::npos) << log;
    ASSERT_NE(platform.GetWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(platform.GetWindow()), "Loading...");
    int32_t width = 0;
    int32_t height = 0;
    platform.GetWindowSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(GetLogLevel(), 2);
    EXPECT_EQ(platform.GetPreferenceDirectory(),
              m_home.File("Torve Entertainment Inc/Fjellbrand/"));
    SDL_DestroyWindow(platform.GetWindow());
    SDL_Quit();
}

struct Script
{
    fjtest::TestClock* clock = nullptr;
    int32_t quitAtFrame = 300;
    std::string titleInLoop;
    int32_t frames = 0;
};

void RunScript(Platform& platform, int32_t frame, void* context)
{
    Script& script = *static_cast<Script*>(context);
    script.frames = frame + 1;
    script.clock->AdvanceSeconds(1.0 / 60.0);
    if (frame == 0)
    {
        script.titleInLoop = SDL_GetWindowTitle(platform.GetWindow());
    }
    if (frame == 10)
    {
        // Keys held and released, the console key among them: the front end
        // takes them as any other input.
        for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP})
        {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.scancode = SDL_SCANCODE_GRAVE;
            SDL_PushEvent(&event);
        }
    }
    if (frame == script.quitAtFrame)
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void ScriptSetup(Platform& platform, void* context)
{
    platform.SetFrameHook(RunScript, context);
}

TEST_F(ProgramRunTest, AHeadlessRunOnTheSampleDataRunsItsFramesAndEndsCleanlyOnAQuit)
{
    fjtest::TestClock clock;
    Script script;
    script.clock = &clock;
    EXPECT_EQ(Run({"-gpu", "recording", "-loglevel", "1", "-console"}, ScriptSetup, &script), 0);
    EXPECT_EQ(script.titleInLoop, "Fjellbrand");
    // The frame of the quit still ran.
    EXPECT_EQ(script.frames, 301);
    const std::string log = LogText();
    EXPECT_NE(log.find("301 frames and 301 steps were run"), std::string::npos) << log;
    EXPECT_NE(log.find("Exit status 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    // Every puppet, sprite and effect the first state preloads has a reader.
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(GetPlatform()->GetGame(), nullptr);
    EXPECT_EQ(GetPlatform()->GetWindow(), nullptr);
}

// A player's visit, driven by keys through SDL as a keyboard would: wait for
// the main menu, take the press-start page with Enter, start a local game on
// the first button, back out of character select with Escape, and on the
// main menu again walk down to the exit and take it. The shutdown state then
// ends the program itself.
struct Tour
{
    enum class Phase
    {
        WaitForMenu,
        PressStart,
        StartGame,
        WaitForCharacterSelect,
        BackOut,
        WalkToExit,
        Leaving,
    };

    fjtest::TestClock* clock = nullptr;
    LoaderWait loader;
    Phase phase = Phase::WaitForMenu;
    int32_t mainMenuAt = -1;
    int32_t optionsAt = -1;
    int32_t sessionAt = -1;
    int32_t characterSelectAt = -1;
    int32_t onlineShutdownAt = -1;
    int32_t menuAgainAt = -1;
    int32_t shutdownAt = -1;
    // Which slot the keyboard's player took in character select; -1 none.
    int32_t keyboardSlot = -1;
    int32_t localPlayers = 0;
    // The focused button of the menu page when Enter went down.
    std::vector<std::string> enteredOn;
    bool forcedQuit = false;
    std::vector<int32_t> keysSent;
    SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
};

void PushKey(SDL_Scancode code, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

std::string FocusedMenuButton(FrontEnd& frontEnd)
{
    UIScreen* page =
        frontEnd.GetScreenManager().GetScreen(frontEnd.GetScreenIndex("MainMenuOptions"));
    UIElement* focused = page ? page->GetFocused() : nullptr;
    if (focused == nullptr)
    {
        return "(none)";
    }
    for (const char* name :
         {"ButtonStartGame", "ButtonOnlineGame", "ButtonOptions", "ButtonExitToDesktop"})
    {
        if (focused->GetNameHash() == HashName(name))
        {
            return name;
        }
    }
    return "(another)";
}

void RunTour(Platform& platform, int32_t frame, void* context)
{
    using Phase = Tour::Phase;
    Tour& tour = *static_cast<Tour*>(context);
    tour.clock->AdvanceSeconds(1.0 / 60.0);
    auto* game = dynamic_cast<App*>(platform.GetGame());
    FrontEnd* frontEnd = game ? game->GetFrontEnd() : nullptr;
    tour.loader.Frame(frontEnd);
    // A safety net: a tour that goes astray still ends, and says so.
    if (!tour.forcedQuit && (tour.loader.ScriptFrames() > 90 * 60 || tour.loader.Hung()))
    {
        tour.forcedQuit = true;
        PushQuit();
    }
    if (frontEnd == nullptr)
    {
        return;
    }
    auto* online = dynamic_cast<OnlineState*>(frontEnd->GetState(Fjellbrand::StateId::Online));
    const bool menu = frontEnd->IsCurrentState(Fjellbrand::StateId::MainMenu);
    const bool optionsPage =
        menu && frontEnd->IsScreenShown(frontEnd->GetScreenIndex("MainMenuOptions"));
    const int32_t subState =
        frontEnd->IsCurrentState(Fjellbrand::StateId::Online) && online != nullptr
            ? online->GetCurrentSubStateId()
            : -1;
    if (tour.shutdownAt < 0 && frontEnd->IsCurrentState(Fjellbrand::StateId::Shutdown))
    {
        tour.shutdownAt = frame;
    }
    if (tour.onlineShutdownAt < 0 && subState == SessionSubState::OnlineShutdown)
    {
        tour.onlineShutdownAt = frame;
    }

    // Keys go down on the first frame of a 20-frame beat and up ten frames
    // later, so that no two presses merge into one.
    const int32_t beat = frame % 20;
    if (beat == 10 && tour.held != SDL_SCANCODE_UNKNOWN)
    {
        PushKey(tour.held, false);
        tour.held = SDL_SCANCODE_UNKNOWN;
    }
    auto press = [&](SDL_Scancode code, int32_t key)
    {
        if (key == 13 && optionsPage)
        {
            tour.enteredOn.push_back(FocusedMenuButton(*frontEnd));
        }
        PushKey(code, true);
        tour.held = code;
        tour.keysSent.push_back(key);
    };

    switch (tour.phase)
    {
    case Phase::WaitForMenu:
        if (menu)
        {
            tour.mainMenuAt = frame;
            tour.phase = Phase::PressStart;
        }
        break;
    case Phase::PressStart:
        // The press-start page answers once its first showing is over.
        if (optionsPage)
        {
            tour.optionsAt = frame;
            tour.phase = Phase::StartGame;
        }
        else if (beat == 0)
        {
            press(SDL_SCANCODE_RETURN, 13);
        }
        break;
    case Phase::StartGame:
        // The first button has the focus when the page opens.
        if (beat == 0)
        {
            press(SDL_SCANCODE_RETURN, 13);
            tour.phase = Phase::WaitForCharacterSelect;
        }
        break;
    case Phase::WaitForCharacterSelect:
        if (tour.sessionAt < 0 && subState >= 0)
        {
            tour.sessionAt = frame;
        }
        if (subState == SessionSubState::CharacterSelect)
        {
            tour.characterSelectAt = frame;
            tour.phase = Phase::BackOut;
        }
        break;
    case Phase::BackOut:
        // Once the keyboard's player has joined, one Escape: that lone
        // player without a character leaves the session, which goes back to
        // the main menu's button page.
        if (optionsPage)
        {
            tour.menuAgainAt = frame;
            tour.phase = Phase::WalkToExit;
        }
        else if (subState == SessionSubState::CharacterSelect && tour.keyboardSlot < 0)
        {
            PlayerSlots& slots = online->GetPlayerSlots();
            tour.keyboardSlot = slots.FindByController(8);
            tour.localPlayers = slots.CountLocal();
        }
        else if (tour.keyboardSlot >= 0 && beat == 0 &&
                 std::count(tour.keysSent.begin(), tour.keysSent.end(), 27) == 0)
        {
            press(SDL_SCANCODE_ESCAPE, 27);
        }
        break;
    case Phase::WalkToExit:
        if (beat == 0)
        {
            const auto downs = std::count(tour.keysSent.begin(), tour.keysSent.end(), 40);
            // From the first button, three steps down reach the exit.
            if (downs < 3)
            {
                press(SDL_SCANCODE_DOWN, 40);
            }
            else
            {
                press(SDL_SCANCODE_RETURN, 13);
                tour.phase = Phase::Leaving;
            }
        }
        break;
    case Phase::Leaving:
        break;
    }
}

void TourSetup(Platform& platform, void* context)
{
    platform.SetFrameHook(RunTour, context);
}

TEST_F(ProgramRunTest, AKeyboardPlayerVisitsCharacterSelectBacksOutAndLeavesThroughTheExit)
{
    fjtest::TestClock clock;
    Tour tour;
    tour.clock = &clock;
    EXPECT_EQ(Run({"-gpu", "recording", "-loglevel", "1"}, TourSetup, &tour), 0);
    EXPECT_FALSE(tour.loader.Hung()) << "a load never finished";
    EXPECT_FALSE(tour.forcedQuit) << "the tour never left by itself";
    // The intro plays its 7.5 s before the main menu comes.
    EXPECT_GE(tour.mainMenuAt, 450);
    EXPECT_GT(tour.optionsAt, tour.mainMenuAt);
    // Enter on the first button starts a local session for the keyboard,
    // whose player sits alone in the first slot of character select.
    EXPECT_GT(tour.sessionAt, tour.optionsAt);
    EXPECT_GE(tour.characterSelectAt, tour.sessionAt);
    EXPECT_EQ(tour.keyboardSlot, 0);
    EXPECT_EQ(tour.localPlayers, 1);
    // Escape leaves through the session's shutdown back to the buttons.
    EXPECT_GT(tour.onlineShutdownAt, tour.characterSelectAt);
    EXPECT_GT(tour.menuAgainAt, tour.onlineShutdownAt);
    EXPECT_GT(tour.shutdownAt, tour.menuAgainAt);
    EXPECT_EQ(tour.enteredOn, (std::vector<std::string>{"ButtonStartGame", "ButtonExitToDesktop"}));
    // Escape once, three steps down, Enter on the exit, and nothing more.
    ASSERT_GE(tour.keysSent.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(tour.keysSent.end() - 5, tour.keysSent.end()),
              (std::vector<int32_t>{27, 40, 40, 40, 13}));
    const std::string log = LogText();
    EXPECT_NE(log.find("Exit status 0"), std::string::npos) << log;
    for (const char* fault : {"FATAL", "refused", "is missing", "outside a step"})
    {
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    }
}

// The render side's view modes reach the front end, and the options dialog
// offers them: a keyboard player opens the options from the main menu. The
// stored defaults ask for desktop full screen at 1920 x 1080; without a
// display the window stays as it is.
struct OptionsVisit
{
    fjtest::TestClock* clock = nullptr;
    LoaderWait loader;
    bool shown = false;
    bool quitSent = false;
    std::vector<int32_t> keysSent;
    std::vector<std::string> enteredOn;
    SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
    std::vector<ViewMode> viewModes;
    std::vector<DisplayMode> modes;
    int32_t currentMode = -1;
    std::vector<std::string> windowModes;
    int32_t windowModeSelected = -1;
    std::vector<std::string> resolutions;
    int32_t resolutionSelected = -1;
    std::array<int, 2> windowSize = {0, 0};
    uint32_t windowFlags = 0;
};

std::vector<std::string> Texts(const SelectionBox* box)
{
    std::vector<std::string> texts;
    for (const auto& option : box->GetOptions())
    {
        texts.push_back(option.text);
    }
    return texts;
}

void RunOptionsVisit(Platform& platform, int32_t frame, void* context)
{
    OptionsVisit& visit = *static_cast<OptionsVisit*>(context);
    visit.clock->AdvanceSeconds(1.0 / 60.0);
    auto* game = dynamic_cast<App*>(platform.GetGame());
    FrontEnd* frontEnd = game ? game->GetFrontEnd() : nullptr;
    visit.loader.Frame(frontEnd);
    auto quit = [&]
    {
        visit.quitSent = true;
        PushQuit();
    };
    if (!visit.quitSent && (visit.loader.ScriptFrames() > 60 * 60 || visit.loader.Hung()))
    {
        quit();
    }
    if (frontEnd == nullptr || visit.quitSent)
    {
        return;
    }
    const int32_t beat = frame % 20;
    if (beat == 10 && visit.held != SDL_SCANCODE_UNKNOWN)
    {
        PushKey(visit.held, false);
        visit.held = SDL_SCANCODE_UNKNOWN;
    }
    const bool menu = frontEnd->IsCurrentState(Fjellbrand::StateId::MainMenu);
    const bool optionsPage =
        menu && frontEnd->IsScreenShown(frontEnd->GetScreenIndex("MainMenuOptions"));
    auto* options = frontEnd->GetDialogs().Get<OptionsV2Dialog>(Fjellbrand::DialogId::Options);
    auto* video = options ? dynamic_cast<OptionsV2Dialog::VideoCategory*>(
                                options->GetCategory(OptionsV2Dialog::Category::Video))
                          : nullptr;
    if (options != nullptr && options->IsShown() && video != nullptr &&
        video->GetWindowModeBox() != nullptr && video->GetResolutionBox() != nullptr)
    {
        visit.shown = true;
        visit.viewModes =
            game->GetSystemModules()->GetEngineModules().renderInterface->GetViewModes();
        visit.modes = frontEnd->GetDisplayModes();
        visit.currentMode = frontEnd->GetCurrentDisplayMode();
        visit.windowModes = Texts(video->GetWindowModeBox());
        visit.windowModeSelected = video->GetWindowModeBox()->GetSelectedIndex();
        visit.resolutions = Texts(video->GetResolutionBox());
        visit.resolutionSelected = video->GetResolutionBox()->GetSelectedIndex();
        SDL_GetWindowSize(platform.GetWindow(), &visit.windowSize[0], &visit.windowSize[1]);
        visit.windowFlags = SDL_GetWindowFlags(platform.GetWindow());
        quit();
        return;
    }
    if (beat == 0 && menu)
    {
        // Enter takes the press-start page; then two steps down from the
        // first button reach the options.
        const auto downs = std::count(visit.keysSent.begin(), visit.keysSent.end(), 40);
        const SDL_Scancode code =
            optionsPage && downs < 2 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_RETURN;
        if (code == SDL_SCANCODE_RETURN && optionsPage)
        {
            visit.enteredOn.push_back(FocusedMenuButton(*frontEnd));
        }
        PushKey(code, true);
        visit.held = code;
        visit.keysSent.push_back(code == SDL_SCANCODE_DOWN ? 40 : 13);
    }
}

void OptionsVisitSetup(Platform& platform, void* context)
{
    platform.SetFrameHook(RunOptionsVisit, context);
}

TEST_F(ProgramRunTest, TheOptionsOfferTheRenderSidesModesAndAHeadlessWindowStaysWindowed)
{
    fjtest::TestClock clock;
    OptionsVisit visit;
    visit.clock = &clock;
    EXPECT_EQ(Run({"-gpu", "recording", "-loglevel", "1"}, OptionsVisitSetup, &visit), 0);
    EXPECT_FALSE(visit.loader.Hung()) << "a load never finished";
    ASSERT_TRUE(visit.shown) << "the options never opened";
    EXPECT_EQ(visit.enteredOn, (std::vector<std::string>{"ButtonOptions"}));

    // The front end holds the render side's list as it is.
    ASSERT_EQ(visit.modes.size(), visit.viewModes.size());
    for (size_t i = 0; i < visit.modes.size(); ++i)
    {
        const DisplayMode& mode = visit.modes[i];
        const ViewMode& view = visit.viewModes[i];
        EXPECT_EQ((std::array<float, 4>{float(mode.width), float(mode.height), mode.refreshRate,
                                        float(mode.kind)}),
                  (std::array<float, 4>{float(view.width), float(view.height), view.refreshRate,
                                        float(view.kind)}))
            << "mode " << i;
    }
    // The stored defaults: desktop full screen at 1920 x 1080, the fourth
    // preset, offered among the desktop sizes.
    ASSERT_GE(visit.currentMode, 0);
    const DisplayMode& current = visit.modes[static_cast<size_t>(visit.currentMode)];
    EXPECT_EQ((std::array<int32_t, 3>{current.width, current.height, current.kind}),
              (std::array<int32_t, 3>{1920, 1080, 1}));
    EXPECT_EQ(visit.windowModes.size(), 2u);
    EXPECT_EQ(visit.windowModeSelected, 1);
    ASSERT_EQ(visit.resolutions.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(visit.resolutions.begin() + 1, visit.resolutions.end()),
              (std::vector<std::string>{"2560 x 1440", "1920 x 1080", "1600 x 900", "1280 x 720",
                                        "960 x 540"}));
    EXPECT_EQ(visit.resolutionSelected, 2);

    // No display to fill: the window keeps its size and stays windowed.
    EXPECT_EQ(visit.windowSize, (std::array<int, 2>{1280, 720}));
    EXPECT_EQ(visit.windowFlags & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("No display to fill: the window stays windowed (full-screen state 1 asked)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Exit status 0"), std::string::npos) << log;
    for (const char* fault : {"FATAL", "refused", "is missing", "outside a step"})
    {
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    }
}

TEST_F(ProgramRunTest, FailedStartsSayWhyAndExitWithTheirStatus)
{
    struct Case
    {
        const char* name;
        const char* archive;
        bool clientRuns;
        int exitCode;
        const char* message;
        // The folder the message names, after the message; empty: none.
        std::string folder;
    };
    const Case cases[] = {
        {"missing archive", "/nonexistent/data.torve", true, 1,
         "Unable to initialize the game.\nPlease make sure to run the game from the directory "
         "with the data.torve file.",
         "/nonexistent"},
        {"online client not running", nullptr, false, 4,
         "Steam needs to be running to be able to start this game.", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        App::SetArchivePathForTesting(c.archive == nullptr ? shelltest::SampleArchive()
                                                           : c.archive);
        if (!c.clientRuns)
        {
            setenv("FJ_ONLINE_CLIENT_RUNNING", "0", 1);
        }
        EXPECT_EQ(Run({"-gpu", "recording"}), c.exitCode);
        unsetenv("FJ_ONLINE_CLIENT_RUNNING");
        const std::string log = LogText();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A player told to run the game "from the directory with" the
        // archive is told which folder the game looked in: beside the
        // program, which need not be the folder it was run from.
        if (!c.folder.empty())
        {
            EXPECT_NE(
                log.find(std::string(c.message) + "\nThe game looked for it in " + c.folder + "\n"),
                std::string::npos)
                << log;
        }
        if (c.archive != nullptr)
        {
            EXPECT_NE(log.find(std::string("The data archive ") + c.archive + " cannot be opened"),
                      std::string::npos)
                << log;
        }
        EXPECT_NE(log.find("Game::DoShutdown"), std::string::npos) << log;
        ResetLogForTesting();
        CommandLine::Clear();
    }
}

// The sample archive's bytes with `ranges` (offset, length) scrambled: each
// byte changed, so that no range keeps a byte as it was.
void WriteScrambledArchive(const std::string& to,
                           const std::vector<std::pair<int64_t, int64_t>>& ranges)
{
    std::ifstream in(shelltest::SampleArchive(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t state = 0x9E3779B9u;
    for (const auto& [offset, length] : ranges)
    {
        for (int64_t i = offset; i < offset + length && i < static_cast<int64_t>(bytes.size()); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bytes[static_cast<size_t>(i)] =
                static_cast<char>(bytes[static_cast<size_t>(i)] ^ static_cast<char>(state | 1u));
        }
    }
    std::ofstream(to, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs frames until the game ends by itself, giving the loader threads a
// moment of real time each frame; quits after `limit` frames.
struct FramesUntilStopped
{
    int32_t limit = 3000;
    int32_t frames = 0;
};

void RunFramesUntilStopped(Platform& platform, void* context)
{
    platform.SetFrameHook(
        [](Platform&, int32_t frame, void* data)
        {
            auto& run = *static_cast<FramesUntilStopped*>(data);
            run.frames = frame + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (frame == run.limit)
            {
                PushQuit();
            }
        },
        context);
}

// A damaged archive (its directory whole, files in it scrambled; or cut
// short) is no missing one: the player is told that the file is damaged,
// not where to run the game from, and the game stops with a failure
// status, whether the damage shows while it starts or only when a loader
// reads the file later.
TEST_F(ProgramRunTest, ADamagedArchiveIsSaidAndTheGameStopsWithAFailure)
{
    std::map<uint32_t, ArchiveEntry> entries;
    int64_t length = 0;
    {
        FreadFileSystem sample(shelltest::SampleArchive());
        ASSERT_TRUE(sample.Init());
        entries = sample.GetEntries();
        sample.Close();
        length = static_cast<int64_t>(std::filesystem::file_size(shelltest::SampleArchive()));
    }
    int64_t filesStart = length;
    for (const auto& [id, entry] : entries)
    {
        filesStart = entry.offset >= 0 ? std::min<int64_t>(filesStart, entry.offset) : filesStart;
    }
    ASSERT_LT(filesStart, length);

    // Twelve blocks of 2 KB spread over the files, the directory whole.
    std::vector<std::pair<int64_t, int64_t>> blocks;
    for (int64_t k = 0; k < 12; ++k)
    {
        blocks.emplace_back(filesStart + (length - filesStart - 2048) * k / 12, 2048);
    }
    // The title's font, which a loader reads while the intro plays.
    const auto font = entries.find(FilenameIdOf("DATA:Fonts/DejaVuSansTitle_0.png"));
    ASSERT_NE(font, entries.end());
    const std::string scrambled = m_home.File("scrambled.torve");
    const std::string fontless = m_home.File("fontless.torve");
    const std::string cut = m_home.File("cut.torve");
    const std::string badHeader = m_home.File("header.torve");
    WriteScrambledArchive(scrambled, blocks);
    WriteScrambledArchive(badHeader, {{0, 1}});
    WriteScrambledArchive(fontless, {{font->second.offset + font->second.storedSize / 2, 64}});
    {
        std::ifstream whole(shelltest::SampleArchive(), std::ios::binary);
        std::vector<char> bytes(100000);
        whole.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(whole.gcount(), 100000);
        std::ofstream(cut, std::ios::binary).write(bytes.data(), whole.gcount());
    }

    struct Case
    {
        const char* name;
        std::string archive;
        // What the log names as the cause.
        const char* cause;
        // Whether frames ran before the damage showed.
        bool whileRunning;
        // What the stop's line says after the archive's path (null: not
        // checked, as several files are damaged and the loader threads
        // decide which is read first).
        const char* stop;
    };
    const Case cases[] = {
        {"12 blocks of 2 KB scrambled", scrambled, "The data archive is damaged: its file", false,
         nullptr},
        {"the title font scrambled", fontless,
         "The data archive is damaged: its file DATA:FONTS/DEJAVUSANSTITLE_0.PNG", true,
         " is damaged (DATA:FONTS/DEJAVUSANSTITLE_0.PNG cannot be read): the game stops"},
        {"cut to its first 100,000 bytes", cut,
         "Damaged archive directory: a record names bytes beyond the end", false,
         " is damaged: the game stops"},
        {"its header's first byte changed", badHeader, "L0-FileSystem: Unrecognized File Header",
         false, " is damaged: the game stops"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        App::SetArchivePathForTesting(c.archive);
        FramesUntilStopped run;
        EXPECT_EQ(Run({"-gpu", "recording"}, RunFramesUntilStopped, &run), 2);
        EXPECT_LT(run.frames, run.limit) << "the game played on";
        EXPECT_EQ(run.frames > 0, c.whileRunning);
        const std::string log = LogText();
        EXPECT_NE(log.find(c.cause), std::string::npos) << log;
        EXPECT_NE(log.find("Unable to start the game: its data file data.torve is damaged.\n"
                           "Please install the game again, or build its data again.\n"
                           "The damaged file: " +
                           c.archive),
                  std::string::npos)
            << log;
        if (c.stop != nullptr)
        {
            EXPECT_NE(log.find("The data archive " + c.archive + c.stop), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("run the game from the directory"), std::string::npos) << log;
        EXPECT_NE(log.find("Exit status 2"), std::string::npos) << log;
        ResetLogForTesting();
        CommandLine::Clear();
    }
}

TEST_F(ProgramRunTest, WithoutAVideoDriverSDLCannotStartAndTheExitIsNotZero)
{
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    EXPECT_EQ(Run({"-gpu", "recording"}), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The preference folder: where the log and saves go is said on standard
// output, and so is why there is none; nothing is made outside the user's
// own folders.
TEST_F(ProgramRunTest, ThePreferenceFolderIsNamedOrWhyThereIsNone)
{
    const char* savedHome = std::getenv("HOME");
    const std::string originalHome = savedHome ? savedHome : "";
    const std::string home = m_home.File("user");
    std::filesystem::create_directories(home);
    const std::string xdg = m_home.File("data");
    const std::string company = xdg + "/Torve Entertainment Inc";
    const std::string underHome = home + "/.local/share/Torve Entertainment Inc/Fjellbrand/";
    struct Case
    {
        const char* name;
        // Null: unset.
        const char* xdgValue;
        const char* homeValue;
        // A file made where a folder would be.
        std::string fileAt;
        std::string expected;
        const char* said;
    };
    const Case cases[] = {
        {"a usable XDG_DATA_HOME", xdg.c_str(), home.c_str(), "", company + "/Fjellbrand/",
         "Saves go to "},
        {"a file for the maker's folder", xdg.c_str(), home.c_str(), company, "",
         "No preference folder: "},
        {"a file for the game's folder", xdg.c_str(), home.c_str(), company + "/Fjellbrand", "",
         "is not a folder"},
        {"an empty XDG_DATA_HOME", "", home.c_str(), "", underHome, "Saves go to "},
        {"a relative XDG_DATA_HOME", "data", home.c_str(), "", underHome, "Saves go to "},
        {"an empty XDG_DATA_HOME and HOME", "", "", "", "",
         "neither XDG_DATA_HOME nor HOME names an absolute folder"},
        {"neither set", nullptr, nullptr, "", "",
         "neither XDG_DATA_HOME nor HOME names an absolute folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(xdg);
        std::filesystem::remove_all(home + "/.local");
        if (!c.fileAt.empty())
        {
            std::filesystem::create_directories(std::filesystem::path(c.fileAt).parent_path());
            std::ofstream(c.fileAt) << "not a folder";
        }
        c.xdgValue ? setenv("XDG_DATA_HOME", c.xdgValue, 1) : unsetenv("XDG_DATA_HOME");
        c.homeValue ? setenv("HOME", c.homeValue, 1) : unsetenv("HOME");
        CommandLine::Parse("-gpu recording");
        testing::internal::CaptureStdout();
        {
            Platform platform;
            EXPECT_TRUE(platform.Init());
            EXPECT_EQ(platform.GetPreferenceDirectory(), c.expected);
            SDL_DestroyWindow(platform.GetWindow());
            SDL_Quit();
        }
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (!c.expected.empty())
        {
            EXPECT_NE(said.find("Logging to file " + c.expected + "Log.txt"), std::string::npos)
                << said;
            EXPECT_TRUE(std::filesystem::exists(c.expected + "Log.txt"));
        }
        ResetLogForTesting();
        CommandLine::Clear();
    }
    setenv("HOME", originalHome.c_str(), 1);
    setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
}

// Switches the game does not take and values it cannot use: one line each,
// on standard output and (once the log is open) in the log, naming the
// default used.
TEST(GameSwitchesTest, UnusableSwitchesGetOneLineEachAndUsableOnesNone)
{
    struct Case
    {
        const char* switches;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"-gpu recording -loglevel 2 -console -showfps -recordmode -no_xinput -lastframe a.png "
         "-connect_lobby 5 -french -ru",
         {}},
        {"-gpu GL -loglevel 0x2", {}},
        {"-gpu vulkan", {"-gpu takes gl or recording, not \"vulkan\": drawing through OpenGL"}},
        {"-gpu", {"-gpu takes gl or recording, not \"\": drawing through OpenGL"}},
        {"-loglevel 0", {}},
        {"-loglevel 3", {"-loglevel takes 0, 1 or 2, not \"3\": level 0 is used"}},
        {"-loglevel 7", {"-loglevel takes 0, 1 or 2, not \"7\": level 0 is used"}},
        {"-loglevel x", {"-loglevel takes 0, 1 or 2, not \"x\": level 0 is used"}},
        {"-loglevel 1x", {"-loglevel takes 0, 1 or 2, not \"1x\": level 0 is used"}},
        // The sign starts a switch: "-1" is one of its own.
        {"-loglevel -1",
         {"Unknown switch -1: ignored (--help lists the switches)",
          "-loglevel takes 0, 1 or 2, not \"\": level 0 is used"}},
        {"-bogus -Console x",
         {"Unknown switch -Console: ignored (--help lists the switches)",
          "Unknown switch -bogus: ignored (--help lists the switches)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.switches);
        CommandLine::Clear();
        CommandLine::Parse(c.switches);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReportSwitchProblems(), static_cast<int>(c.lines.size()));
        std::string expected;
        for (const std::string& line : c.lines)
        {
            expected += line + "\n";
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
    CommandLine::Clear();
}

TEST(GameSwitchesTest, HelpIsAskedWithEitherFormAndListsEverySwitchTheGameReads)
{
    for (const char* switches : {"--help", "-help", "-gpu recording --help"})
    {
        CommandLine::Clear();
        CommandLine::Parse(switches);
        EXPECT_TRUE(WantsSwitchHelp()) << switches;
    }
    CommandLine::Clear();
    CommandLine::Parse("-gpu help");
    EXPECT_FALSE(WantsSwitchHelp());
    CommandLine::Clear();
    const std::string help = SwitchHelpText();
    for (const char* name :
         {"-gpu gl|recording", "-loglevel 0|1|2", "-console", "-showfps", "-recordmode",
          "-no_xinput", "-connect_lobby <id>", "-lastframe <name>.png", "-french", "-help"})
    {
        EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name << help;
    }
}

// Read where they are read: a language the game lacks and a lobby id that
// does not parse, each said once on standard output and in the log.
TEST_F(ProgramRunTest, ALanguageTheGameLacksAndAnUnreadableLobbyIdAreSaidOnce)
{
    fjtest::TestClock clock;
    Script script;
    script.clock = &clock;
    script.quitAtFrame = 30;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run({"-gpu", "recording", "-german", "-connect_lobby", "12ab", "-bogus"}, ScriptSetup,
                  &script),
              0);
    const std::string said = testing::internal::GetCapturedStdout();
    const std::string log = LogText();
    for (const char* line : {"The language -german asks for is not supported: English is used",
                             "-connect_lobby \"12ab\" is not a lobby id: no lobby is joined",
                             "Unknown switch -bogus: ignored"})
    {
        for (const std::string* text : {&said, &log})
        {
            const size_t first = text->find(line);
            EXPECT_NE(first, std::string::npos) << line << "\n" << *text;
            EXPECT_EQ(text->find(line, first + 1), std::string::npos) << line << "\n" << *text;
        }
    }
}

// A save that cannot be read is set aside, and the player is told through
// the general dialog.
struct NoticeWatch
{
    fjtest::TestClock* clock = nullptr;
    LoaderWait loader;
    bool quitSent = false;
    int32_t shownAt = -1;
    std::string text;
};

void WatchForNotice(Platform& platform, int32_t frame, void* context)
{
    NoticeWatch& watch = *static_cast<NoticeWatch*>(context);
    watch.clock->AdvanceSeconds(1.0 / 60.0);
    auto* game = dynamic_cast<App*>(platform.GetGame());
    FrontEnd* frontEnd = game ? game->GetFrontEnd() : nullptr;
    watch.loader.Frame(frontEnd);
    const bool outOfTime = watch.loader.ScriptFrames() > 60 * 60 || watch.loader.Hung();
    if (watch.quitSent || (frontEnd == nullptr && !outOfTime))
    {
        return;
    }
    auto* general =
        frontEnd ? frontEnd->GetDialogs().Get<GeneralDialog>(DialogId::General) : nullptr;
    const bool shown = general != nullptr && general->IsShown();
    if (shown || outOfTime)
    {
        watch.quitSent = true;
        if (shown)
        {
            watch.shownAt = frame;
            auto* label = dynamic_cast<Label*>(frontEnd->FindScreenElement(
                frontEnd->GetScreenIndex("GeneralDialog"), "LabelText"));
            watch.text = label ? label->GetText() : "(no label)";
        }
        PushQuit();
    }
}

void NoticeWatchSetup(Platform& platform, void* context)
{
    platform.SetFrameHook(WatchForNotice, context);
}

TEST_F(ProgramRunTest, ADamagedSaveIsSetAsideAndThePlayerIsTold)
{
    setenv("FJ_ONLINE_USER_ID", "424242", 1);
    const std::string save = m_home.File("Torve Entertainment Inc/Fjellbrand/424242/progress.save");
    std::filesystem::create_directories(std::filesystem::path(save).parent_path());
    std::ofstream(save) << "a flipped byte and worse";
    fjtest::TestClock clock;
    NoticeWatch watch;
    watch.clock = &clock;
    EXPECT_EQ(Run({"-gpu", "recording"}, NoticeWatchSetup, &watch), 0);
    unsetenv("FJ_ONLINE_USER_ID");
    EXPECT_FALSE(watch.loader.Hung()) << "a load never finished";
    EXPECT_GE(watch.shownAt, 0) << "the player was never told";
    EXPECT_EQ(watch.text, "Your saved game could not be read. It was set aside, and the game "
                          "starts afresh.");
    EXPECT_TRUE(std::filesystem::exists(save + ".damaged"));
    const std::string log = LogText();
    EXPECT_NE(log.find("424242/progress.save: "), std::string::npos) << log;
}

// The game executable itself, headless: it starts on the sample data beside
// it, runs until its log shows the online user's statistics arrived (frames
// have run by then), ends cleanly on SIGINT as SDL turns it into a quit, and
// neither it nor the sanitizers report an error.
TEST(GameExecutableTest, StartsHeadlessAndQuitsCleanlyOnAnInterrupt)
{
    fjtest::TempDir home;
    const std::string program = shelltest::GameProgramPath();
    const std::string errors = home.File("stderr.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // A runner started in the background hands its children an ignored
        // interrupt, and the game leaves an ignored interrupt ignored, as a
        // program should: it is given the default a terminal gives a player.
        signal(SIGINT, SIG_DFL);
        execl(program.c_str(), program.c_str(), "-gpu", "recording", "-loglevel", "1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string logPath = home.File("Torve Entertainment Inc/Fjellbrand/Log.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline)
    {
        ready = ReadText(logPath).find("Received stats and achievements") != std::string::npos;
        if (!ready)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            FAIL() << "ended before it was asked to\n" << ReadText(logPath) << ReadText(errors);
        }
    }
    EXPECT_TRUE(ready) << ReadText(logPath);
    kill(child, SIGINT);
    // A game that does not quit is a failure of this test, never a hang of
    // the whole run.
    int status = 0;
    pid_t ended = 0;
    const auto quitBy = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < quitBy)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended != child)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "did not quit on the interrupt\n" << ReadText(logPath);
    }
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(errors);
    const std::string log = ReadText(logPath);
    EXPECT_NE(log.find("Exit status 0"), std::string::npos) << log;
    EXPECT_EQ(ReadText(errors).find("Sanitizer"), std::string::npos) << ReadText(errors);
    EXPECT_EQ(ReadText(errors).find("runtime error"), std::string::npos) << ReadText(errors);
}

// The executable asked for help lists its switches on standard output and
// ends at once, starting nothing (no window, no log, no preference folder).
TEST(GameExecutableTest, HelpListsTheSwitchesAndStartsNothing)
{
    fjtest::TempDir home;
    const std::string program = shelltest::GameProgramPath();
    const std::string output = home.File("stdout.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended != child)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "did not end after --help\n" << ReadText(output);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = ReadText(output);
    EXPECT_NE(said.find("Usage: fjellbrand"), std::string::npos) << said;
    EXPECT_NE(said.find("  -gpu gl|recording "), std::string::npos) << said;
    EXPECT_NE(said.find("  -connect_lobby <id> "), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(home.File("Torve Entertainment Inc")));
}

} // namespace
