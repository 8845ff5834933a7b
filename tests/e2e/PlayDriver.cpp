#include "PlayDriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <SDL2/SDL.h>

#include "ShellTestKit.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/FrameCapture.h"
#include "app/shell/Game.h"
#include "app/shell/Program.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "game/objects/GameTemplate.h"
#include "platform/window/CrashHandler.h"
#include "render/commands/SystemModules.h"
#include "session/states/OnlineState.h"
#include "support/TempDir.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/ScreenManager.h"

namespace e2e
{
namespace
{

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int32_t kPressFrames = 10;

const char* StateName(int32_t id)
{
    switch (id)
    {
    case Fjellbrand::StateId::Initial:
        return "Initial";
    case Fjellbrand::StateId::MainMenu:
        return "MainMenu";
    case Fjellbrand::StateId::Online:
        return "Online";
    case Fjellbrand::StateId::Shutdown:
        return "Shutdown";
    default:
        return "(loading)";
    }
}

const char* SubStateName(int32_t id)
{
    static const char* const names[] = {
        "None",   "Connect",   "CharacterSelect", "OverworldMap",        "VoyageStart",
        "InGame", "VoyageEnd", "OnlineShutdown",  "DestinationAnnounce", "Credits"};
    return id >= 0 && id < 10 ? names[id] : "(unknown)";
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void PushKey(int32_t code, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(code);
    SDL_PushEvent(&event);
}

void PushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

struct Run
{
    const PlayDriver* driver = nullptr;
    const std::vector<PlayStep>* steps = nullptr;
    PlayReport* report = nullptr;
    fjtest::TestClock clock;
    std::string preferences;
    double timeoutSeconds = 0.0;
    size_t step = 0;
    // Frames left in the current step, and presses left of it.
    int32_t framesInStep = 0;
    int32_t pressesLeft = 0;
    bool keyDown = false;
    bool quitSent = false;
    std::string current;
    std::vector<std::string> shown;
    const GameTemplate* destination = nullptr;

    void Observe(FrontEnd& frontEnd)
    {
        int32_t stateId = FrontEnd::kNoStateId;
        for (int32_t id : {1, 2, 3, 4})
        {
            if (frontEnd.IsCurrentState(id))
            {
                stateId = id;
            }
        }
        std::string name = StateName(stateId);
        auto* online = dynamic_cast<OnlineState*>(frontEnd.GetState(Fjellbrand::StateId::Online));
        if (stateId == Fjellbrand::StateId::Online && online != nullptr)
        {
            name += std::string("/") + SubStateName(online->GetCurrentSubStateId());
        }
        if (name != current)
        {
            current = name;
            report->states.push_back(name);
        }
        if (online != nullptr && online->GetCurrentDestination() != destination)
        {
            destination = online->GetCurrentDestination();
            if (destination != nullptr)
            {
                report->destinations.push_back(destination->GetFileName());
            }
        }
        ScreenManager& screens = frontEnd.GetScreenManager();
        for (int32_t i = 0; i < screens.GetScreenCount(); ++i)
        {
            UIScreen* screen = screens.GetScreen(i);
            if (screen == nullptr)
            {
                continue;
            }
            const std::string& screenName = screen->GetName();
            const bool isShown = frontEnd.IsScreenShown(i);
            const auto at = std::find(shown.begin(), shown.end(), screenName);
            if (isShown && at == shown.end())
            {
                shown.push_back(screenName);
                report->screens.push_back("+" + screenName);
            }
            else if (!isShown && at != shown.end())
            {
                shown.erase(at);
                report->screens.push_back("-" + screenName);
            }
        }
    }

    bool Matches(const PlayStep& s) const
    {
        if (s.kind == PlayStep::Kind::WaitScreen)
        {
            // Screens keep their names in capitals.
            std::string name = s.name;
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return std::find(shown.begin(), shown.end(), name) != shown.end();
        }
        if (current == s.name)
        {
            return true;
        }
        const auto slash = current.find('/');
        return slash != std::string::npos && current.substr(slash + 1) == s.name;
    }

    void Fail(const std::string& why)
    {
        report->failure = why;
        quitSent = true;
        PushQuit();
    }

    void Next()
    {
        ++step;
        framesInStep = 0;
        report->stepsDone = static_cast<int32_t>(step);
    }

    void Frame(App& game)
    {
        clock.AdvanceSeconds(kFrameSeconds);
        FrontEnd* frontEnd = game.GetFrontEnd();
        if (frontEnd == nullptr)
        {
            return;
        }
        Observe(*frontEnd);
        if (quitSent || step >= steps->size())
        {
            return;
        }
        const PlayStep& s = (*steps)[step];
        const int32_t frame = framesInStep++;
        switch (s.kind)
        {
        case PlayStep::Kind::Pause:
            if (frame + 1 >= static_cast<int32_t>(s.seconds * 60.0 + 0.5))
            {
                Next();
            }
            break;
        case PlayStep::Kind::WaitState:
        case PlayStep::Kind::WaitScreen:
            if (Matches(s))
            {
                Next();
            }
            else if (frame >= static_cast<int32_t>(timeoutSeconds * 60.0))
            {
                Fail("line " + std::to_string(s.line) + ": " +
                     (s.kind == PlayStep::Kind::WaitScreen ? "screen " : "state ") + s.name +
                     " never came; the state was " + current);
            }
            break;
        case PlayStep::Kind::Press:
        {
            if (frame == 0)
            {
                pressesLeft = pressesLeft > 0 ? pressesLeft : s.count;
            }
            const int32_t beat = frame % (2 * kPressFrames);
            if (s.until != PlayStep::Kind::Pause)
            {
                PlayStep wait = s;
                wait.kind = s.until;
                if (beat == 0 && Matches(wait))
                {
                    Next();
                    break;
                }
                if (frame >= static_cast<int32_t>(timeoutSeconds * 60.0))
                {
                    Fail("line " + std::to_string(s.line) + ": " + s.name +
                         " never came; the state was " + current);
                    break;
                }
                pressesLeft = 2;
            }
            if (beat == 0)
            {
                PushKey(s.code, true);
            }
            else if (beat == kPressFrames)
            {
                PushKey(s.code, false);
            }
            else if (beat == 2 * kPressFrames - 1 && --pressesLeft == 0)
            {
                Next();
            }
            break;
        }
        case PlayStep::Kind::Hold:
            if (frame == 0)
            {
                PushKey(s.code, true);
            }
            if (frame + 1 >= static_cast<int32_t>(s.seconds * 60.0 + 0.5))
            {
                PushKey(s.code, false);
                Next();
            }
            break;
        case PlayStep::Kind::Capture:
        {
            auto* render = game.GetSystemModules()->GetEngineModules().renderInterface;
            if (render == nullptr || !CaptureWindow(*render, preferences + s.name + ".png"))
            {
                Fail("line " + std::to_string(s.line) + ": the frame could not be saved");
            }
            Next();
            break;
        }
        case PlayStep::Kind::Sync:
            if (!driver->sync || driver->sync(s.name))
            {
                Next();
            }
            break;
        }
    }
};

void Hook(Platform& platform, int32_t frame, void* context)
{
    Run& run = *static_cast<Run*>(context);
    run.report->frames = frame + 1;
    if (auto* game = dynamic_cast<App*>(platform.GetGame()))
    {
        run.Frame(*game);
        if (run.driver->onFrame)
        {
            run.driver->onFrame(*game, *run.report);
        }
    }
    else
    {
        run.clock.AdvanceSeconds(kFrameSeconds);
    }
}

void Setup(Platform& platform, void* context)
{
    platform.SetFrameHook(Hook, context);
}

int32_t KeyCode(std::string name)
{
    if (name == "Enter")
    {
        name = "Return";
    }
    return static_cast<int32_t>(SDL_GetScancodeFromName(name.c_str()));
}

} // namespace

bool PlayReport::SawState(const std::string& state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool PlayReport::SawScreen(const std::string& screen) const
{
    return std::find(screens.begin(), screens.end(), "+" + screen) != screens.end();
}

bool PlayDriver::Load(const std::string& script, std::string& error)
{
    m_steps.clear();
    std::istringstream lines(script);
    std::string text;
    int32_t number = 0;
    while (std::getline(lines, text))
    {
        ++number;
        std::istringstream words(text);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
        {
            continue;
        }
        PlayStep step;
        step.line = number;
        std::string word;
        bool good = true;
        if (verb == "wait")
        {
            words >> word;
            if (word == "state" || word == "screen")
            {
                step.kind =
                    word == "state" ? PlayStep::Kind::WaitState : PlayStep::Kind::WaitScreen;
                good = static_cast<bool>(words >> step.name);
            }
            else
            {
                step.kind = PlayStep::Kind::Pause;
                char* end = nullptr;
                step.seconds = std::strtod(word.c_str(), &end);
                good = !word.empty() && *end == '\0' && step.seconds > 0.0;
            }
        }
        else if (verb == "press" || verb == "hold")
        {
            good = static_cast<bool>(words >> word);
            step.code = KeyCode(word);
            good = good && step.code != SDL_SCANCODE_UNKNOWN;
            if (verb == "press")
            {
                step.kind = PlayStep::Kind::Press;
                std::string next;
                if (words >> next)
                {
                    std::string kind;
                    if (next == "until" && (words >> kind >> step.name) &&
                        (kind == "state" || kind == "screen"))
                    {
                        step.until = kind == "state" ? PlayStep::Kind::WaitState
                                                     : PlayStep::Kind::WaitScreen;
                    }
                    else
                    {
                        char* end = nullptr;
                        step.count = static_cast<int32_t>(std::strtol(next.c_str(), &end, 10));
                        good = good && *end == '\0' && step.count > 0;
                    }
                }
            }
            else
            {
                step.kind = PlayStep::Kind::Hold;
                good = good && (words >> step.seconds) && step.seconds > 0.0;
            }
        }
        else if (verb == "sync")
        {
            step.kind = PlayStep::Kind::Sync;
            good = static_cast<bool>(words >> step.name);
        }
        else if (verb == "capture")
        {
            step.kind = PlayStep::Kind::Capture;
            good = (words >> step.name) && IsSafeCaptureName(step.name + ".png");
        }
        else
        {
            good = false;
        }
        if (!good)
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + text + "\"";
            m_steps.clear();
            return false;
        }
        m_steps.push_back(step);
    }
    return true;
}

PlayReport PlayDriver::Run(const std::vector<std::string>& arguments)
{
    PlayReport report;
    fjtest::TempDir home;
    shelltest::UseHeadlessDrivers();
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    App::SetArchivePathForTesting(shelltest::SampleArchive());

    e2e::Run run;
    run.driver = this;
    run.steps = &m_steps;
    run.report = &report;
    run.timeoutSeconds = timeoutSeconds;
    run.preferences = home.File("Torve Entertainment Inc/Fjellbrand/");
    std::vector<const char*> argv = {"fjellbrand"};
    for (const std::string& argument : arguments)
    {
        argv.push_back(argument.c_str());
    }
    report.exitStatus = RunProgram(static_cast<int>(argv.size()), argv.data(), Setup, &run);
    if (report.failure.empty() && run.step < m_steps.size())
    {
        report.failure = "the program ended before line " + std::to_string(m_steps[run.step].line) +
                         "; the state was " + run.current;
    }
    report.log = ReadText(run.preferences + "Log.txt");

    App::SetArchivePathForTesting(std::string());
    CommandLine::Clear();
    ResetLogForTesting();
    ResetGameRunningForTesting();
    window::UninstallCrashHandler();
    unsetenv("XDG_DATA_HOME");
    return report;
}

} // namespace e2e
