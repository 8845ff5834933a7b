// The product's game class over the sample data, without a window: what it
// registers, its tables, the language it chooses and the order of start-up
// and shutdown.
#include "app/shell/Fjellbrand.h"

#include <gtest/gtest.h>

#include "ShellTestKit.h"
#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "render/commands/SystemModules.h"
#include "session/dialogs/HostOptionsDialog.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/ConnectStates.h"
#include "session/states/InitialState.h"
#include "session/states/MainMenuState.h"
#include "session/states/OnlineState.h"
#include "session/states/ShutdownStates.h"
#include "support/LogCapture.h"
#include "support/TestClock.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// Runs the real game class headless over a sample archive and checks what it registers, the
// language it picks, when it stores progress and the log its start-up and shutdown leave. Start
// parses a switch string, builds a game and initializes it; a test then inspects it or moves the
// test clock and calls Frame. The command line, archive path and running flag outlive a single
// game, so the fixture puts them back after each test. The language table test needs no game and
// calls static functions of App.
class FjellbrandTest : public ::testing::Test
{
protected:
    FjellbrandTest()
    {
        shelltest::UseHeadlessDrivers();
        // Set in the constructor so that it is in place before a test calls Start, which
        // initializes the game over this archive.
        App::SetArchivePathForTesting(shelltest::SampleArchive());
    }
    ~FjellbrandTest() override
    {
        // Tests that shut the game down themselves also reset the pointer, so shutdown is not run
        // a second time here. It must come before the lines below, which take away the archive
        // path and switches the game was started with.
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
        // One test calls Start several times, so the switches of the previous game are dropped
        // first. The new ones must be parsed before Initialize, which runs with them.
        CommandLine::Clear();
        CommandLine::Parse(switches);
        m_game = std::make_unique<Fjellbrand>(PlatformHandle{});
        // EXPECT rather than ASSERT, because ASSERT can only return from a function without a
        // result.
        EXPECT_EQ(m_game->Initialize(), StartupStatus::Run);
        return *m_game;
    }

    // Declared before the game so that it is destroyed after it.
    fjtest::TestClock m_clock;
    std::unique_ptr<Fjellbrand> m_game;
};

TEST_F(FjellbrandTest, RegistersItsStatesDialogsAndAchievementsAndStartsInTheInitialState)
{
    Fjellbrand& game = Start();
    FrontEnd& frontEnd = *game.GetFrontEnd();
    // Each id holds the class the session flow expects to find there.
    EXPECT_NE(dynamic_cast<InitialState*>(frontEnd.GetState(1)), nullptr);
    EXPECT_NE(dynamic_cast<MainMenuState*>(frontEnd.GetState(2)), nullptr);
    EXPECT_NE(dynamic_cast<OnlineState*>(frontEnd.GetState(3)), nullptr);
    EXPECT_NE(dynamic_cast<ShutdownState*>(frontEnd.GetState(4)), nullptr);
    DialogManager& dialogs = frontEnd.GetDialogs();
    for (int32_t id = 0; id <= 6; ++id)
    {
        EXPECT_NE(dialogs.GetDialog(id), nullptr) << "dialog " << id;
    }
    EXPECT_NE(dialogs.Get<InGameMenuDialog>(Fjellbrand::DialogId::InGameMenu), nullptr);
    EXPECT_NE(dialogs.Get<HostOptionsDialog>(Fjellbrand::DialogId::HostOptions), nullptr);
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
        // All achievements share one socket picture. Pictures are compared by the id of their file
        // name, not by the path itself.
        EXPECT_EQ(socket, FilenameIdOf("DATA:UI\\Textures\\achievement_socket.png"));
        if (id == 8)
        {
            EXPECT_EQ(title, 5400);
            EXPECT_EQ(icon, FilenameIdOf("DATA:UI\\Textures\\achievement_lokisharded.png"));
        }
    }
    // Position and id are not the same thing: id 13 stands at index 4, which moves ids 4 to 12 one
    // place back. That is why rows[11] below has id 10.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 13, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The rows registered, by name.
    const auto& rows = Fjellbrand::Achievements();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_STREQ(rows[4].platformName, "ACH_FULL_BOAT");
    EXPECT_STREQ(rows[4].statistic, "ach_full_boat");
    EXPECT_STREQ(rows[11].platformName, "ACH_WELCOME_TO_THE_FELDRA");
    EXPECT_EQ(rows[11].id, 10);
}

TEST_F(FjellbrandTest, PlayerProgressIsStoredOnlyWhileTheOnlineStateIsCurrent)
{
    Fjellbrand& game = Start();
    FrontEnd& frontEnd = *game.GetFrontEnd();
    auto* online = dynamic_cast<OnlineState*>(frontEnd.GetState(Fjellbrand::StateId::Online));
    ASSERT_NE(online, nullptr);
    PlatformServices& services = *game.GetServices();
    // Moves the clock by one sixtieth of a second and runs a frame. Each ChangeState below is
    // followed by such a step before the current state is checked.
    const auto step = [&]
    {
        m_clock.AdvanceSeconds(1.0 / 60.0);
        game.Frame();
    };
    // The keyboard player sits in the online state's first slot with the
    // first character chosen: a slot SaveProgress would store.
    const auto seat = [&]
    {
        PlayerSlot* slot = online->GetPlayerSlots().GetSlot(0);
        ASSERT_NE(slot, nullptr);
        slot->Occupy(PlayerSlot::kLocal, 0, kKeyboardInputId, "Solveig");
        slot->SetCharacter(0);
        ASSERT_TRUE(online->GetPlayerSlots().HasCharacter(0));
    };
    // Asks the services for the keyboard player's progress under the key of character 0, the one
    // seat chooses. Only whether it exists matters, so the bytes are thrown away.
    const auto stored = [&]
    {
        std::vector<uint8_t> bytes;
        return services.GetBlob(kKeyboardInputId, ProgressKeyOf(0), bytes);
    };
    step(); // the keyboard player is added in the first frame
    ASSERT_FALSE(stored());

    frontEnd.ChangeState(Fjellbrand::StateId::MainMenu, false);
    step();
    ASSERT_TRUE(frontEnd.IsCurrentState(Fjellbrand::StateId::MainMenu));
    // The online state's slot is filled although the main menu is current. With a slot that could
    // be stored, only the current state can hold the save back.
    seat();
    game.StorePlayerProgress();
    EXPECT_FALSE(stored()) << "saved while the main menu is current";

    frontEnd.ChangeState(Fjellbrand::StateId::Online, false);
    step();
    ASSERT_TRUE(frontEnd.IsCurrentState(Fjellbrand::StateId::Online));
    // The slot is filled again, so the result does not depend on whether the change of state kept
    // it.
    seat();
    game.StorePlayerProgress();
    EXPECT_TRUE(stored());
}

TEST_F(FjellbrandTest, TheKeyTableIsBuiltOnceAndBecomesTheDefaultMap)
{
    Fjellbrand& game = Start();
    const std::vector<KeyBindingRow>& rows = game.GetDefaultKeyBindings();
    // Compares addresses: the second call must return the same vector, not an equal one built
    // anew.
    EXPECT_EQ(&rows, &game.GetDefaultKeyBindings());
    ASSERT_EQ(rows.size(), 16u);
    // Maps each button to its key code. There are sixteen rows and sixteen entries here, so no two
    // rows may share a button, or the map would come out shorter.
    const std::map<int32_t, int32_t> expected = {
        {21, 65}, {22, 68}, {19, 87}, {20, 83}, {13, 85}, {14, 79}, {3, 75},  {5, 74},
        {6, 73},  {4, 76},  {7, 81},  {8, 69},  {25, 49}, {26, 50}, {23, 51}, {24, 52}};
    EXPECT_EQ(game.GetDefaultKeyBindingMap(), expected);
    // Settings keys run 20-35, the right stick's in their own order.
    EXPECT_EQ(rows.front().settingsKey, 20);
    // Counting on from 20, row 12 would have 32 and row 14 would have 34. They have 33 and 32
    // instead, so a settings key cannot be worked out from the row's index.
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
        // The fixture's destructor sees only the last game, so each pass ends its own game before
        // the next Start.
        m_game->DoShutdown();
        m_game.reset();
        ResetGameRunningForTesting();
    }
    // This game is never initialized, so the question must be answerable before start-up.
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
    // Matching is case-sensitive: "FR" falls back to 0, as empty and unknown codes do. That is
    // also the index of English, so the result does not tell an unknown code from "en". Variants
    // share an index, as "zh", "zh-Hans" and "zh-Hant" all give 7.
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
    // -1 means that no language switch was found, which keeps it apart from index 0. With two
    // switches, the fixed order of testing decides and not their order on the command line:
    // "-russian -spanish" gives 4.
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
    // There is no fixture here to clean up, so the last row's switches are removed by hand.
    CommandLine::Clear();
}

TEST_F(FjellbrandTest, StartUpAndShutdownRunInOrder)
{
    // Made before Start so that it catches the start-up lines too.
    fjtest::LogCapture log(1);
    Fjellbrand& game = Start();
    EXPECT_NE(game.GetSystemModules(), nullptr);
    // One advance is enough for two steps. The first frame reads the 0.016 s every game starts
    // with, and the second reads the time that passed here. Each is 96% of a sixtieth of a second,
    // which counts as a whole step.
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
        // Each search starts where the last line was found, so the lines must come in this order,
        // though others may stand between them. A missing line leaves the offset alone, and the
        // rest are still looked for.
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

// The loader reads the whole archive as it is made: the game's template
// kinds and extensions must be known by then, or the voyage has no
// destinations and the fighters no bodies.
TEST_F(FjellbrandTest, TheGamesTemplatesAndExtensionsAreReadFromTheSampleData)
{
    // The archive is read while the game starts, so the capture must exist before Start for the
    // last check to see those messages.
    fjtest::LogCapture log(1);
    Fjellbrand& game = Start();
    ITemplateLoader* loader = game.GetFrontEnd()->GetTemplateLoader();
    ASSERT_NE(loader, nullptr);
    for (const char* path :
         {CharacterSelectState::kHomeDestination, CharacterSelectState::kTutorialDestination})
    {
        uint32_t id = 0;
        EXPECT_NE(loader->GetTemplate(TemplateType::Destination, GetFilenameId(id, path)), nullptr)
            << path;
    }
    uint32_t id = 0;
    // The cast gives null both for a missing template and for one of another class, and the ASSERT
    // below stops the test before the pointer is used.
    const auto* fighter = dynamic_cast<const EntityTemplate*>(loader->GetTemplate(
        TemplateType::Entity, GetFilenameId(id, "DATA:Entities/Players/Rundak01_Hammer.entity")));
    ASSERT_NE(fighter, nullptr);
    EXPECT_NE(fighter->GetExtensionTemplate(ExtensionType::Visuals), nullptr);
    EXPECT_NE(fighter->GetExtensionTemplate(ExtensionType::Health), nullptr);
    EXPECT_EQ(log.Text().find("not built into this program"), std::string::npos) << log.Text();
}

} // namespace
