// The game object below the front end: start-up statuses, the fixed-step
// frame on a test clock, input delivery, focus and the key bindings.
#include "app/shell/Game.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ShellTestKit.h"
#include "app/PlatformServices.h"
#include "app/input/InputManager.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/SystemModules.h"
#include "support/LogCapture.h"

namespace
{

using shelltest::StepGame;

class GameTest : public ::testing::Test
{
protected:
    GameTest() { shelltest::UseHeadlessDrivers(); }
    ~GameTest() override
    {
        if (m_game)
        {
            m_game->DoShutdown();
        }
    }

    StepGame& Start()
    {
        m_game = std::make_unique<StepGame>();
        EXPECT_EQ(m_game->Initialize(), StartupStatus::Run);
        return *m_game;
    }

    // Runs one frame per entry of `seen`, each of which is the elapsed time
    // that frame reads; the first is the 0.016 s every game starts with.
    // Returns the steps of each frame.
    std::vector<int32_t> RunFrames(const std::vector<double>& seen)
    {
        std::vector<int32_t> counts;
        for (size_t i = 0; i < seen.size(); ++i)
        {
            // What this frame lasts is what the next one reads.
            m_clock.AdvanceSeconds(i + 1 < seen.size() ? seen[i + 1] : 0.0);
            const int32_t before = m_game->steps;
            m_game->Frame();
            counts.push_back(m_game->steps - before);
        }
        return counts;
    }

    fjtest::TestClock m_clock;
    std::unique_ptr<StepGame> m_game;
};

TEST_F(GameTest, FrameTimesBecomeFixedStepsAsTheAccumulatorAllows)
{
    struct Case
    {
        const char* name;
        std::vector<double> seen;
        std::vector<int32_t> steps;
        float accumulator;
    };
    const Case cases[] = {
        // 96% of a step counts as a whole one and is consumed completely.
        {"one frame of 0.016 s", {0.016}, {1}, 0.0f},
        {"two short frames", {0.016, 0.010, 0.010}, {1, 0, 1}, 0.02f - 1.0f / 60.0f},
        // A stall is clamped to 0.1 s: six steps.
        {"a stall", {0.016, 0.5}, {1, 6}, 0.0f},
        {"a frame of exactly 0.1 s", {0.016, 0.1}, {1, 6}, 0.0f},
        {"zero", {0.016, 0.0}, {1, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        EXPECT_EQ(RunFrames(c.seen), c.steps);
        EXPECT_NEAR(m_game->GetAccumulator(), c.accumulator, 1e-5f);
        m_game->DoShutdown();
        m_game.reset();
    }
}

TEST_F(GameTest, EveryFrameRendersAndPresentsEvenWithoutASteps)
{
    StepGame& game = Start();
    const int32_t before = game.GetSystemModules()->GetRenderStepCount();
    EXPECT_EQ(RunFrames({0.016, 0.0, 0.0}), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(game.GetSystemModules()->GetRenderStepCount(), before + 3);
    // Each step is framed by its pre-step and post-step.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"PreStep", "Update", "PostStep"}));
}

TEST_F(GameTest, InputReachesTheFirstStepOfAFrameOnlyAndWaitsThroughFramesWithoutSteps)
{
    StepGame& game = Start();
    InputManager& input = game.GetInputManager();
    input.SetKeyboardMappingEnabled(false);

    // Frame 1 (one step) reads 0.016; frame 2 reads 0 and runs none; frame 3
    // reads 0.05 and runs three.
    m_clock.AdvanceSeconds(0.0);
    game.Frame();
    input.KeyDown(70);
    m_clock.AdvanceSeconds(0.05);
    game.Frame();
    EXPECT_EQ(game.steps, 1);
    input.KeyDown(71);
    game.Frame();
    ASSERT_EQ(game.steps, 4);
    ASSERT_EQ(game.keysPerStep.size(), 4u);
    EXPECT_TRUE(game.keysPerStep[0].empty());
    EXPECT_EQ(game.keysPerStep[1], (std::vector<int32_t>{70, 71}));
    EXPECT_TRUE(game.keysPerStep[2].empty());
    EXPECT_TRUE(game.keysPerStep[3].empty());
}

TEST_F(GameTest, AQuitDuringAStepFinishesTheFrameAndStopsTheNext)
{
    StepGame& game = Start();
    game.quitInStep = 2;
    EXPECT_EQ(RunFrames({0.016, 0.05}), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(IsGameRunning());
    const int32_t renders = game.GetSystemModules()->GetRenderStepCount();
    m_clock.AdvanceSeconds(0.05);
    game.Frame();
    EXPECT_EQ(game.steps, 4);
    EXPECT_EQ(game.GetSystemModules()->GetRenderStepCount(), renders);
}

TEST_F(GameTest, ThePlatformsShutdownRequestEndsTheLoopOnce)
{
    StepGame& game = Start();
    online::CallbackPump::Instance().Post(online::ShutdownRequested{0});
    online::CallbackPump::Instance().Post(online::ShutdownRequested{0});
    RunFrames({0.016});
    // The request arrived in the frame's callbacks; its steps still ran.
    EXPECT_EQ(game.steps, 1);
    EXPECT_FALSE(IsGameRunning());
}

TEST_F(GameTest, StartUpStatusesSayWhatFailed)
{
    struct Case
    {
        const char* name;
        bool clientRuns;
        bool archiveOpens;
        bool renderInterface;
        int32_t status;
        const char* line;
        StartupFailure failure;
    };
    const Case cases[] = {
        {"online client not running", false, true, true, StartupStatus::ClientNotRunning,
         "Unable to initialize Steam!", StartupFailure::None},
        {"no archive", true, false, true, StartupStatus::DataMissing, nullptr,
         StartupFailure::Archive},
        {"no render interface", true, true, false, StartupStatus::DataMissing,
         "The render interface could not be created", StartupFailure::GraphicsDevice},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.clientRuns)
        {
            setenv("FJ_ONLINE_CLIENT_RUNNING", "0", 1);
        }
        fjtest::LogCapture log;
        StepGame game;
        game.fileSystemOpens = c.archiveOpens;
        game.renderInterfaceMade = c.renderInterface;
        EXPECT_EQ(game.Initialize(), c.status);
        EXPECT_EQ(game.GetStartupFailure(), c.failure);
        unsetenv("FJ_ONLINE_CLIENT_RUNNING");
        EXPECT_EQ(game.GetSystemModules(), nullptr);
        EXPECT_EQ(game.GetServices(), nullptr);
        if (c.line != nullptr)
        {
            EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        }
        // Nothing of the failed start-up keeps running or is used later.
        game.Frame();
        game.DoShutdown();
        EXPECT_EQ(game.steps, 0);
        EXPECT_EQ(game.calls, c.clientRuns && c.archiveOpens
                                  ? std::vector<std::string>{"ShutdownFileSystem"}
                                  : std::vector<std::string>{});
    }
}

// The player's message after a failed start names the folder the archive
// was looked for in when the archive failed, and when it was found says
// what failed instead, never sending the player after the archive when
// the archive was not what failed.
TEST(StartupMessageTest, SaysWhereTheArchiveWasLookedForOrWhatFailedInstead)
{
    EXPECT_FALSE(InitFileSystemAt("/nonexistent/data.torve"));
    const std::string archive = StartupMessage(StartupFailure::Archive);
    const std::string device = StartupMessage(StartupFailure::GraphicsDevice);
    const std::string modules = StartupMessage(StartupFailure::EngineModules);
    ShutdownFileSystem();
    const std::string advice = "Unable to initialize the game.\nPlease make sure to run the game "
                               "from the directory with the data.torve file.\n";
    EXPECT_EQ(archive, advice + "The game looked for it in /nonexistent");
    EXPECT_EQ(device, advice + "The archive was found in /nonexistent, but the graphics device "
                               "could not be created (the log says why; -gpu recording starts "
                               "without drawing)");
    EXPECT_EQ(modules, advice + "The archive was found in /nonexistent, but the engine's modules "
                                "could not start (the log says why)");
}

TEST_F(GameTest, AFailedGameThreadStartIsLoggedAndEndsTheLoop)
{
    fjtest::LogCapture log;
    m_game = std::make_unique<StepGame>();
    m_game->gameThreadStarts = false;
    EXPECT_EQ(m_game->Initialize(), StartupStatus::Run);
    EXPECT_FALSE(m_game->DidGameThreadStart());
    EXPECT_FALSE(IsGameRunning());
    EXPECT_NE(log.Text().find("Initialize GameThread failed"), std::string::npos);
    // No default bindings without a game thread.
    EXPECT_TRUE(m_game->GetDefaultKeyBindingMap().empty());
}

TEST_F(GameTest, FocusChangesBecomePlatformEventsOnlyWhenTheyChangeSomething)
{
    StepGame& game = Start();
    game.EnterForeground(); // never lost: nothing
    game.EnterBackground();
    game.EnterBackground();
    EXPECT_TRUE(game.IsInBackground());
    game.EnterForeground();
    game.EnterForeground();
    EXPECT_EQ(game.platformEvents,
              (std::vector<int32_t>{PlatformEventType::FocusLost, PlatformEventType::FocusGained}));
}

TEST_F(GameTest, KeyBindingsAreComparedSetAndLoadedThroughTheActiveUsersSettings)
{
    StepGame& game = Start();
    PlatformServices& services = *game.GetServices();
    services.AddPlayer(kKeyboardInputId);
    EXPECT_EQ(game.GetDefaultKeyBindingMap(), (std::map<int32_t, int32_t>{{21, 65}, {3, 75}}));

    // An empty store reads the defaults, which are never 0.
    EXPECT_TRUE(game.KeyBindingsDifferFromSettings({}));
    EXPECT_FALSE(game.KeyBindingsDifferFromSettings({{21, 65}, {3, 75}}));
    EXPECT_TRUE(game.KeyBindingsDifferFromSettings({{21, 65}, {3, 76}}));

    // A button the map lacks is stored as 0.
    game.SetKeyBindings({{21, 90}});
    EXPECT_EQ(game.GetKeyBindings(), (std::map<int32_t, int32_t>{{21, 90}}));
    EXPECT_EQ(services.GetIntOr(kKeyboardInputId, 20, -1), 90);
    EXPECT_EQ(services.GetIntOr(kKeyboardInputId, 26, -1), 0);
    EXPECT_FALSE(game.KeyBindingsDifferFromSettings({{21, 90}}));

    // Handing the manager's own map back keeps it whole.
    game.SetKeyBindings(game.GetKeyBindings());
    EXPECT_EQ(game.GetKeyBindings(), (std::map<int32_t, int32_t>{{21, 90}}));

    services.SetInt(kKeyboardInputId, 26, 77);
    game.LoadKeyBindings();
    EXPECT_EQ(game.GetKeyBindings(), (std::map<int32_t, int32_t>{{21, 90}, {3, 77}}));
}

} // namespace
