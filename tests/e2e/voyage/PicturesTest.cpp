// The README's pictures, taken on the OpenGL backend (SDL's offscreen driver,
// Mesa's software renderer), and the shortcut that makes taking them
// affordable: a picture run draws only the frames just before each capture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureLookahead.h"
#include "PlayDriver.h"
#include "TourScripts.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "game/levels/Destination.h"
#include "game/simulation/Simulation.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/states/OnlineState.h"
#include "support/TempDir.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The tutorial with its pictures; the fight is pictured once the grunts
// have come in and the crew has met them, rather than as they come.
std::string TheTutorialWithItsPictures()
{
    std::string tutorial = e2e::kThreePlayersThroughTheTutorialMarked;
    const std::string asTheyCome = "@wait 2.5\n@capture fight\n";
    const size_t at = tutorial.find(asTheyCome);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
    {
        tutorial.replace(at, asTheyCome.size(),
                         "wait 2.5\npad 1 press X 2\npad 2 press X 2\npress J 2\n"
                         "pad 1 press X 2\npad 2 press X 2\npress J 2\ncapture fight\n");
    }
    return e2e::WithPictures(tutorial, true);
}

// The tutorial up to its fight picture; the window is then closed.
std::string ThroughTheTutorialsPictures()
{
    const std::string tutorial = TheTutorialWithItsPictures();
    const std::string last = "capture fight\n";
    return tutorial.substr(0, tutorial.find(last) + last.size()) + "close\n";
}

// Plays `script` on OpenGL with its pictures saved in `folder`. (The window
// keeps the program's size: under SDL's offscreen driver the drawing
// surface does not follow a window made smaller.)
e2e::PlayReport PlayWithPictures(const std::string& script, const std::string& folder,
                                 int32_t drawnBeforeCapture,
                                 std::function<bool(const std::string&)> sync = {},
                                 App** seen = nullptr)
{
    e2e::PlayDriver driver;
    // Undrawn frames take a millisecond or so, and the waits count frames
    // while the archive loads in real time beside them: a wait that gives
    // up after 90 s of game time could give up after a few real seconds.
    driver.timeoutSeconds = 1800.0;
    driver.captureFolder = folder;
    driver.drawnBeforeCapture = drawnBeforeCapture;
    driver.sync = std::move(sync);
    if (seen != nullptr)
    {
        driver.onFrame = [seen](App& game, const e2e::PlayReport&) { *seen = &game; };
    }
    std::string error;
    EXPECT_TRUE(driver.Load(script, error)) << error;
    return driver.Run({"-gpu", "gl", "-loglevel", "1"});
}

// Drawing only the last frames before each capture must not change what a
// capture shows: the title, the character select (puppets whose animation
// runs from their spawn) and a level (a scene with lighting, grading and
// post effects) come out the same to the byte as when the run draws three
// times as long before each. (Drawing every frame of the tour on the
// software renderer takes the better part of an hour, so the run that draws
// longer stands in for it.)
TEST(PicturesTest, DrawingOnlyTheFramesBeforeEachCaptureSavesTheSamePictures)
{
    fjtest::TempDir longer;
    fjtest::TempDir few;
    const std::string script = ThroughTheTutorialsPictures();
    // Each run in a process of its own, forked before either starts: the
    // program keeps some state for the whole process, and a second game in
    // one process need not draw a level to the same bytes as a first, drawn
    // or not.
    const auto run = [&](const std::string& folder, int32_t drawnBeforeCapture)
    {
        EXPECT_EXIT(
            {
                const e2e::PlayReport report = PlayWithPictures(script, folder, drawnBeforeCapture);
                if (!report.failure.empty())
                {
                    std::fprintf(stderr, "%s\n", report.Summary().c_str());
                }
                std::_Exit(report.failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    };
    run(longer.Path(), 3 * e2e::kDrawnBeforeCapture);
    run(few.Path(), e2e::kDrawnBeforeCapture);
    for (const char* name : {"title.png", "character-select.png", "fight.png"})
    {
        const std::string drawnLonger = ReadBytes(fs::path(longer.Path()) / name);
        // An undrawn window (one colour) packs into a few kilobytes.
        EXPECT_GT(drawnLonger.size(), 20000u) << name;
        EXPECT_TRUE(drawnLonger == ReadBytes(fs::path(few.Path()) / name)) << name;
    }
}

OnlineState* Online(App* game)
{
    FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
    return frontEnd != nullptr
               ? dynamic_cast<OnlineState*>(frontEnd->GetState(Fjellbrand::StateId::Online))
               : nullptr;
}

// Ends the level in play as its end node would.
bool CompleteTheLevel(App* game)
{
    OnlineState* online = Online(game);
    auto* inGame =
        online != nullptr ? dynamic_cast<InGameState*>(online->GetCurrentSubState()) : nullptr;
    Simulation* simulation = inGame != nullptr ? inGame->GetSimulation() : nullptr;
    auto* level =
        simulation != nullptr ? dynamic_cast<Destination*>(simulation->FindDestination()) : nullptr;
    if (level == nullptr)
    {
        return false;
    }
    level->SetCompleted();
    return true;
}

// Whether the voyage end has counted up every player's rewards and waits
// for them to confirm (its last phase).
bool TheResultsWait(App* game)
{
    OnlineState* online = Online(game);
    auto* end =
        online != nullptr ? dynamic_cast<VoyageEndState*>(online->GetCurrentSubState()) : nullptr;
    constexpr int32_t kConfirm = 12;
    return end != nullptr && end->GetPhase() == kConfirm;
}

// The README's pictures of a short tour, saved in FJ_E2E_PICTURES (the test
// is skipped without it; scripts/pictures.sh runs it): the title, the
// character select, the tutorial's fight, the map, the longboat the crew
// sails to the shore in, then the voyage end. The whole
// voyage's script cannot yet beat the shore's crab, so this run sails to the
// shore, lands, and ends the level there as its end node would, which brings
// the voyage end with its results.
TEST(PicturesTest, TheTitleTheCharacterSelectAFightAndTheVoyageEnd)
{
    const char* folder = std::getenv("FJ_E2E_PICTURES");
    if (folder == nullptr || *folder == '\0')
    {
        GTEST_SKIP() << "FJ_E2E_PICTURES names no folder";
    }
    const std::string script = TheTutorialWithItsPictures() +
                               R"(
wait 1.5
press Enter until state InGame
wait 3
capture longboat
sync shore-won
wait state VoyageEnd
sync results-wait
wait 1
capture voyage-end
close
)";
    App* game = nullptr;
    const e2e::PlayReport report = PlayWithPictures(
        script, folder, e2e::kDrawnBeforeCapture,
        [&](const std::string& name)
        {
            return name == "shore-won" ? CompleteTheLevel(game)
                                       : name == "results-wait" && TheResultsWait(game);
        },
        &game);
    EXPECT_EQ(report.failure, "") << report.Summary();
    for (const char* name : {"title.png", "character-select.png", "fight.png", "map.png",
                             "longboat.png", "voyage-end.png"})
    {
        EXPECT_TRUE(fs::exists(fs::path(folder) / name)) << name;
    }
}

} // namespace
