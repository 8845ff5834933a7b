// StartUp: from a new game object to the end of its first frame, which runs
// the first front-end step: the online stand-in, the archive and the
// language, the engine modules, the platform services, every template and
// every screen of the sample data, the front end's start, one step, one
// render step and the present. Its floor opens the same archive and reads its
// directory. Shutdown is not timed.
//
// MainMenuFrame/<backend>: one frame of the running game on the main menu
// with one fixed step (front-end step, render step, present) on the recording
// backend and on OpenGL (Mesa's software renderer, windowed at 1280 x 720,
// SDL's offscreen driver). Its
// floor is the same frame without a step: render step and present alone.
// Time comes from a test clock, so that every work frame runs exactly one
// step and every floor frame none; work and floor take turns going first.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "BenchmarkRun.h"
#include "MainMenu.h"
#include "app/shell/Fjellbrand.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "support/TestClock.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The game on an OpenGL window of its own, without the platform object.
class WindowedGame : public Fjellbrand
{
public:
    WindowedGame() : Fjellbrand(PlatformHandle{}) {}

protected:
    std::unique_ptr<RenderInterface> CreateRenderInterface() override { return m_window.Open(); }

private:
    appbench::BenchWindow m_window;
};

void Prepare()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    App::SetArchivePathForTesting(appbench::SampleArchive());
}

void StartUp(benchmark::State& state)
{
    Prepare();
    CommandLine::Clear();
    double work = 0.0;
    double floor = 0.0;
    bool floorFirst = false;
    for (auto _ : state)
    {
        auto runFloor = [&]
        {
            const auto start = Clock::now();
            InitFileSystemAt(appbench::SampleArchive().c_str());
            benchmark::DoNotOptimize(GetFileSystem());
            ShutdownFileSystem();
            floor += Seconds(start, Clock::now());
        };
        if (floorFirst)
        {
            runFloor();
        }
        auto game = std::make_unique<Fjellbrand>(PlatformHandle{});
        const auto start = Clock::now();
        const int32_t status = game->Initialize();
        game->Frame();
        work += Seconds(start, Clock::now());
        if (status != StartupStatus::Run || game->GetStepCount() != 1)
        {
            state.SkipWithError("the game did not start");
        }
        game->DoShutdown();
        game.reset();
        ResetGameRunningForTesting();
        if (!floorFirst)
        {
            runFloor();
        }
        floorFirst = !floorFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_start"] = work / n * 1e3;
    state.counters["floor_ms_per_start"] = floor / n * 1e3;
}

void MainMenuFrame(benchmark::State& state)
{
    Prepare();
    CommandLine::Clear();
    const bool gl = state.range(0) != 0;
    if (gl && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("no SDL video");
        return;
    }
    fjtest::TestClock clock;
    std::unique_ptr<Fjellbrand> game;
    if (gl)
    {
        game = std::make_unique<WindowedGame>();
    }
    else
    {
        game = std::make_unique<Fjellbrand>(PlatformHandle{});
    }
    // Every way out leaves the process as it found it, for the benchmarks
    // that follow.
    auto finish = [&]
    {
        game->DoShutdown();
        game.reset();
        ResetGameRunningForTesting();
        if (gl)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    };
    if (game->Initialize() != StartupStatus::Run)
    {
        state.SkipWithError("the game did not start");
        finish();
        return;
    }
    // A frame reads what the frame before it lasted: before each frame the
    // clock moves by what the next one is to read.
    constexpr double kStep = 1.0 / 60.0;
    bool nextIsWork = true;
    auto frame = [&](bool followedByWork)
    {
        clock.AdvanceSeconds(followedByWork ? kStep : 0.0);
        game->Frame();
    };
    FrontEnd* frontEnd = game->GetFrontEnd();
    std::string fault = appbench::ReachMainMenu(*game, clock);
    const int32_t mode = frontEnd->GetCurrentDisplayMode();
    const auto& modes = frontEnd->GetDisplayModes();
    if (fault.empty() && (mode < 0 || mode >= static_cast<int32_t>(modes.size()) ||
                          modes[static_cast<size_t>(mode)].kind != 0))
    {
        fault = "the main menu is not in a window";
    }
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        finish();
        return;
    }
    double work = 0.0;
    double floor = 0.0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        // Order within the iteration: work then floor, or floor then work.
        const bool workFirst = nextIsWork;
        for (int half = 0; half < 2; ++half)
        {
            const bool isWork = (half == 0) == workFirst;
            // What follows this frame: the other half, or the next
            // iteration's first (which is this iteration's second kind).
            const bool followedByWork = half == 0 ? !isWork : isWork;
            const int64_t before = game->GetStepCount();
            const auto start = Clock::now();
            frame(followedByWork);
            (isWork ? work : floor) += Seconds(start, Clock::now());
            if (isWork)
            {
                steps += game->GetStepCount() - before;
            }
        }
        nextIsWork = !workFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = work / n * 1e3;
    state.counters["floor_ms_per_frame"] = floor / n * 1e3;
    state.counters["steps_per_frame"] = static_cast<double>(steps) / n;
    finish();
}

BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MainMenuFrame)->Arg(0)->ArgName("gl")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(MainMenuFrame)->Arg(1)->ArgName("gl")->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return fjbench::RunBenchmarks(argc, argv);
}
