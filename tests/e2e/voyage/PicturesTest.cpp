// The README's pictures, taken on the OpenGL backend (SDL's offscreen driver,
// Mesa's software renderer), and the shortcut that makes taking them
// affordable: a picture run draws only the frames just before each capture.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "CaptureLookahead.h"
#include "PlayDriver.h"
#include "TourScripts.h"
#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "game/levels/Destination.h"
#include "game/simulation/Simulation.h"
#include "session/ingame/InGameState.h"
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

// The tutorial's script up to its first fight picture; the window is then
// closed.
std::string ThroughTheTutorialsPictures()
{
    const std::string marked = e2e::kThreePlayersThroughTheTutorialMarked;
    const std::string last = "@capture fight\n";
    return e2e::WithPictures(marked.substr(0, marked.find(last) + last.size()), true) + "close\n";
}

// Plays `script` on OpenGL with its pictures saved in `folder`; a window
// `width` x `height` (0: the program's own size).
e2e::PlayReport PlayWithPictures(const std::string& script, const std::string& folder,
                                 int32_t drawnBeforeCapture, int32_t width = 0, int32_t height = 0,
                                 std::function<bool(const std::string&)> sync = {},
                                 App** seen = nullptr)
{
    e2e::PlayDriver driver;
    driver.captureFolder = folder;
    driver.drawnBeforeCapture = drawnBeforeCapture;
    driver.sync = std::move(sync);
    driver.onFrame = [&](App& game, const e2e::PlayReport& report)
    {
        if (seen != nullptr)
        {
            *seen = &game;
        }
        if (report.frames == 1 && width > 0)
        {
            SDL_SetWindowSize(game.GetPlatformHandle().platform->GetWindow(), width, height);
        }
    };
    std::string error;
    EXPECT_TRUE(driver.Load(script, error)) << error;
    return driver.Run({"-gpu", "gl", "-loglevel", "1"});
}

// Drawing only the last frames before each capture must not change what a
// capture shows: the title, the character select (puppets whose animation
// runs from their spawn) and a level (a scene with lighting, grading and
// post effects) come out the same to the byte as when every frame is drawn.
// A small window keeps the run that draws everything short.
TEST(PicturesTest, DrawingOnlyTheFramesBeforeEachCaptureSavesTheSamePictures)
{
    fjtest::TempDir every;
    fjtest::TempDir few;
    const std::string script = ThroughTheTutorialsPictures();
    const e2e::PlayReport all = PlayWithPictures(script, every.Path(), -1, 320, 180);
    ASSERT_EQ(all.failure, "") << all.Summary();
    const e2e::PlayReport some =
        PlayWithPictures(script, few.Path(), e2e::kDrawnBeforeCapture, 320, 180);
    ASSERT_EQ(some.failure, "") << some.Summary();
    for (const char* name : {"title.png", "character-select.png", "fight.png"})
    {
        const std::string drawnEveryFrame = ReadBytes(fs::path(every.Path()) / name);
        ASSERT_FALSE(drawnEveryFrame.empty()) << name;
        EXPECT_TRUE(drawnEveryFrame == ReadBytes(fs::path(few.Path()) / name)) << name;
    }
}

// Ends the level in play as its end node would.
bool CompleteTheLevel(App* game)
{
    FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
    auto* online = frontEnd != nullptr
                       ? dynamic_cast<OnlineState*>(frontEnd->GetState(Fjellbrand::StateId::Online))
                       : nullptr;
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

// The four pictures of the README, saved in FJ_E2E_PICTURES (the test is
// skipped without it; scripts/pictures.sh runs it): the title, the
// character select, the tutorial's fight, then the voyage end. The whole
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
    const std::string script = e2e::WithPictures(e2e::kThreePlayersThroughTheTutorialMarked, true) +
                               R"(
wait 1.5
press Enter until state InGame
wait 3
sync shore-won
wait state VoyageEnd
wait 6
capture voyage-end
close
)";
    App* game = nullptr;
    const e2e::PlayReport report = PlayWithPictures(
        script, folder, e2e::kDrawnBeforeCapture, 0, 0,
        [&](const std::string& name) { return name == "shore-won" && CompleteTheLevel(game); },
        &game);
    EXPECT_EQ(report.failure, "") << report.Summary();
    for (const char* name : {"title.png", "character-select.png", "fight.png", "voyage-end.png"})
    {
        EXPECT_TRUE(fs::exists(fs::path(folder) / name)) << name;
    }
}

} // namespace
