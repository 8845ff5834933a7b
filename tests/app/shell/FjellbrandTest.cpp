// The product's game class over the sample data, without a window: what it
// registers, its tables, the language it chooses and the order of start-up
// and shutdown.
#include "app/shell/Fjellbrand.h"

#include <gtest/gtest.h>

#include "ShellTestKit.h"
#include "app/PlatformServices.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/SystemModules.h"
#include "support/LogCapture.h"
#include "support/TestClock.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

class FjellbrandTest : public ::testing::Test
{
protected:
    FjellbrandTest()
    {
        shelltest::UseHeadlessDrivers();
        App::SetArchivePathForTesting(shelltest::SampleArchive());
    }
    ~FjellbrandTest() override
    {
        if (m_game)
        {
            m_game->DoShutdown();
        }
        App::SetArchivePathForTesting(std::string());
        CommandLine::Clear();
        ResetGameRunningForTesting();
    }

    Fjellbrand& Start(const char* switches = "")
    {
        CommandLine::Clear();
        CommandLine::Parse(switches);
        m_game = std::make_unique<Fjellbrand>(PlatformHandle{});
        EXPECT_EQ(m_game->Initialize(), StartupStatus::Run);
        return *m_game;
    }

    fjtest::TestClock m_clock;
    std::unique_ptr<Fjellbrand> m_game;
};

TEST_F(FjellbrandTest, RegistersItsDialogsAndAchievementsAndStartsInTheInitialState)
{
    Fjellbrand& game = Start();
    FrontEnd& frontEnd = *game.GetFrontEnd();
    for (int32_t id : {0, 1, 3, 4, 6})
    {
        EXPECT_NE(frontEnd.GetDialogs().GetDialog(id), nullptr) << "dialog " << id;
    }
    EXPECT_TRUE(frontEnd.IsCurrentState(Fjellbrand::StateId::Initial));

    PlatformServices& services = *game.GetServices();
    ASSERT_EQ(services.GetAchievementCount(), 14);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < services.GetAchievementCount(); ++i)
    {
        int32_t id = 0;
        int32_t title = 0;
        int32_t locked = 0;
        int32_t unlocked = 0;
        uint32_t socket = 0;
        uint32_t icon = 0;
        services.GetAchievementInfo(i, id, title, locked, unlocked, socket, icon);
        ids.push_back(id);
        EXPECT_EQ(socket, FilenameIdOf("DATA:UI\\Textures\\achievement_socket.png"));
        if (id == 8)
        {
            EXPECT_EQ(title, 5400);
            EXPECT_EQ(icon, FilenameIdOf("DATA:UI\\Textures\\achievement_lokisharded.png"));
        }
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 13, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The rows registered, by name.
    const auto& rows = Fjellbrand::Achievements();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_STREQ(rows[4].platformName, "ACH_FULL_BOAT");
    EXPECT_STREQ(rows[4].statistic, "ach_full_boat");
    EXPECT_STREQ(rows[11].platformName, "ACH_WELCOME_TO_THE_FELDRA");
    EXPECT_EQ(rows[11].id, 10);
}

TEST_F(FjellbrandTest, TheKeyTableIsBuiltOnceAndBecomesTheDefaultMap)
{
    Fjellbrand& game = Start();
    const std::vector<KeyBindingRow>& rows = game.GetDefaultKeyBindings();
    EXPECT_EQ(&rows, &game.GetDefaultKeyBindings());
    ASSERT_EQ(rows.size(), 16u);
    const std::map<int32_t, int32_t> expected = {
        {21, 65}, {22, 68}, {19, 87}, {20, 83}, {13, 85}, {14, 79}, {3, 75},  {5, 74},
        {6, 73},  {4, 76},  {7, 81},  {8, 69},  {25, 49}, {26, 50}, {23, 51}, {24, 52}};
    EXPECT_EQ(game.GetDefaultKeyBindingMap(), expected);
    // Settings keys run 20-35, the right stick's in their own order.
    EXPECT_EQ(rows.front().settingsKey, 20);
    EXPECT_EQ(rows[12].settingsKey, 33);
    EXPECT_EQ(rows[14].settingsKey, 32);
}

TEST_F(FjellbrandTest, OnlyEnglishIsShippedWhateverTheSwitchesSay)
{
    for (const char* switches : {"", "-german", "-fr", "-russian -spanish", "-ja"})
    {
        SCOPED_TRACE(switches);
        Fjellbrand& game = Start(switches);
        EXPECT_EQ(game.GetLanguageIndex(), 0);
        m_game->DoShutdown();
        m_game.reset();
        ResetGameRunningForTesting();
    }
    Fjellbrand game(PlatformHandle{});
    for (int32_t index = 0; index < 10; ++index)
    {
        EXPECT_EQ(game.IsLanguageSupported(index), index == 0) << index;
    }
}

TEST(LanguageTableTest, CodesAndSwitchesChooseTheirIndex)
{
    struct CodeCase
    {
        const char* code;
        int32_t index;
    };
    const CodeCase codes[] = {{"en", 0}, {"fr", 1},      {"it", 2},      {"de", 3},
                              {"es", 4}, {"pt", 5},      {"pt-PT", 5},   {"ja", 6},
                              {"zh", 7}, {"zh-Hans", 7}, {"zh-Hant", 7}, {"ko", 8},
                              {"ru", 9}, {"FR", 0},      {"", 0},        {"xx", 0}};
    for (const CodeCase& c : codes)
    {
        EXPECT_EQ(App::LanguageOfCode(c.code), c.index) << c.code;
    }
    struct SwitchCase
    {
        const char* switches;
        int32_t index;
    };
    const SwitchCase switches[] = {
        {"", -1},
        {"-french", 1},
        {"-fr", 1},
        {"-french -german", 1},   // French is tested before German
        {"-russian -spanish", 4}, // Spanish is tested first of all
        {"-it", 2},
        {"-korean -chinese", 8},
        {"-zh", 7},
        {"-portuguese", 5},
        {"-ru", 9},
        {"-klingon", -1},
    };
    for (const SwitchCase& c : switches)
    {
        CommandLine::Clear();
        CommandLine::Parse(c.switches);
        EXPECT_EQ(App::LanguageOfSwitches(), c.index) << c.switches;
    }
    CommandLine::Clear();
}

TEST_F(FjellbrandTest, StartUpAndShutdownRunInOrder)
{
    fjtest::LogCapture log(1);
    Fjellbrand& game = Start();
    EXPECT_NE(game.GetSystemModules(), nullptr);
    m_clock.AdvanceSeconds(0.016);
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.GetStepCount(), 2);
    game.DoShutdown();
    m_game.reset();
    const std::string text = log.Text();
    size_t at = 0;
    for (const char* line :
         {"Initialized File System", "Localization Language: English",
          "Initializing the GameThread", "Starting Loading Sequence", "Finishing Loading Sequence",
          "Game::DoShutdown", "2 frames and 2 steps were run", "Shutting down app."})
    {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after offset " << at << "\n" << text;
        if (found != std::string::npos)
        {
            at = found;
        }
    }
    // The archive and the language are closed.
    EXPECT_EQ(GetFileSystem(), nullptr);
}

} // namespace
