#pragma once
// The way from a started game to its main menu, shared by the program's
// benchmarks: the menu frame measures the menu, the voyage benchmarks start
// their voyages from it.
#include <chrono>
#include <string>

#include "app/shell/Fjellbrand.h"
#include "core/Thread.h"
#include "support/LoaderWaits.h"
#include "support/TestClock.h"
#include "ui/frontend/FrontEnd.h"

namespace appbench
{

// Plays the intro (its 7.5 s at a tenth of a second a frame) to the main
// menu, then sets the render settings to a 1280 x 720 window, whatever the
// stored settings asked for, and plays 30 frames of 1/60 s more so that the
// menu loads what its screens need. The title's loaders run on their own
// threads in real time, while these frames run as fast as the machine
// allows: a frame spent waiting on them, and every frame once the intro's
// time is up, leaves them a millisecond. Gives up after two minutes of real
// time. Returns "" on the main menu, else what went wrong.
inline std::string ReachMainMenu(Fjellbrand& game, fjtest::TestClock& clock)
{
    using Clock = std::chrono::steady_clock;
    FrontEnd& frontEnd = *game.GetFrontEnd();
    const auto start = Clock::now();
    constexpr int kIntroFrames = 100;
    for (int i = 0; !frontEnd.IsCurrentState(Fjellbrand::StateId::MainMenu) &&
                    Clock::now() - start < std::chrono::minutes(2);
         ++i)
    {
        clock.AdvanceSeconds(0.1);
        game.Frame();
        if (i > kIntroFrames || fjtest::WaitsOnLoaders(frontEnd))
        {
            Thread::Sleep(1);
        }
    }
    frontEnd.SetRenderSettings(1280, 720, 60.0f, 0);
    for (int i = 0; i < 30; ++i)
    {
        clock.AdvanceSeconds(1.0 / 60.0);
        game.Frame();
    }
    return frontEnd.IsCurrentState(Fjellbrand::StateId::MainMenu) ? "" : "the main menu never came";
}

} // namespace appbench
