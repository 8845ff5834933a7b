// Short tours of the whole program, played by the driver as a keyboard
// player would.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelLooks.h"
#include "PlayDriver.h"
#include "TourMoves.h"
#include "TourScripts.h"
#include "app/PlatformServices.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/InventoryExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"
#include "session/ingame/InGameState.h"
#include "session/players/CharacterProgress.h"
#include "session/states/OnlineState.h"
#include "support/TestPaths.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
    {
        text += item + " ";
    }
    return text;
}

// The way every keyboard tour here begins: from the title through the main
// menu's local play into character select, given a second to settle.
const std::string kIntoCharacterSelect = R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Enter
wait state CharacterSelect
wait 1
)";

// Plays the script to its end on the recording device with the game's log at
// level 1; the script must load.
void PlayTour(const std::string& script, double timeoutSeconds, e2e::PlayReport& report)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = timeoutSeconds;
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
}

// What every tour's report must show: the driver got through the script,
// the program ended cleanly, and it went through these states, entered these
// destinations and showed these screens.
void ExpectTour(const e2e::PlayReport& report, const std::vector<std::string>& states,
                const std::vector<std::string>& destinations,
                std::initializer_list<const char*> screens)
{
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    EXPECT_EQ(report.states, states) << report.Summary();
    EXPECT_EQ(report.destinations, destinations) << report.Summary();
    for (const char* screen : screens)
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }
}

// A line the driver cannot read is named with what is wrong with it and
// how to write it, and nothing runs: a key or a pad's control no one has,
// a pad beyond the four, a number left out or out of range, a state no
// machine has (found as the script is read, not a time-out later).
TEST(PlayDriverScriptTest, ALineItCannotReadIsNamedWithWhyAndNothingRuns)
{
    struct Case
    {
        std::string script;
        std::string error;
    };
    const std::string states = "(Initial, MainMenu, Online, Shutdown, Connect, CharacterSelect, "
                               "OverworldMap, VoyageStart, InGame, VoyageEnd, OnlineShutdown, "
                               "DestinationAnnounce, Credits)";
    const std::string keys = "keys are SDL's key names: Return or Enter, Escape, Space, "
                             "Backspace, Tab, Up, Down, Left, Right, A to Z, 0 to 9, F1 to F12, "
                             "`, ...";
    const std::string pads = "a pad's buttons are A, B, X, Y, Back, Start, LeftShoulder, "
                             "RightShoulder, LeftStick, RightStick, DpUp, DpDown, DpLeft, "
                             "DpRight, Guide; its axes LeftX, LeftY, RightX, RightY, LeftTrigger, "
                             "RightTrigger";
    const std::string until = "until takes state, screen or focus and a name";
    const std::string untilSync = "until takes state, screen, focus or sync and a name";
    const Case cases[] = {
        {"wait state MainMenu\njump\n",
         "line 2: \"jump\": no step begins with \"jump\": wait, press, hold, down, up, pad, "
         "capture, sample, repeat, end, sync, steer, start or close (fjplay --help tells each)"},
        {"press NoSuchKey\n", "line 1: \"press NoSuchKey\": no key is named \"NoSuchKey\": "},
        {"# fine\nwait -1\n",
         "line 2: \"wait -1\": a wait takes seconds above 0 and at most 3600, or state, screen "
         "or focus and a name, not \"-1\""},
        {"wait\n", "line 1: \"wait\": wait needs seconds above 0 and at most 3600, or state, "
                   "screen or focus and a name (wait 1.5, wait state MainMenu)"},
        {"wait state MainMnu\n", "line 1: \"wait state MainMnu\": no state is named \"MainMnu\" "},
        {"wait state Online/Nowhere\n",
         "line 1: \"wait state Online/Nowhere\": no state is named \"Online/Nowhere\" "},
        {"hold Right\n", "line 1: \"hold Right\": hold needs how long, in seconds above 0 and at "
                         "most 3600 (hold Right 2)"},
        {"hold Right soon\n", "line 1: \"hold Right soon\": hold needs how long, in seconds above "
                              "0 and at most 3600 (hold Right 2), not \"soon\""},
        {"press Enter 0\n", "line 1: \"press Enter 0\": a press is made a whole number of times "
                            "from 1 (press Down 3), not \"0\""},
        {"press Enter until Menu\n", "line 1: \"press Enter until Menu\": " + until +
                                         " (press Return until screen MainMenuOptions)"},
        {"press Enter until state Menu\n",
         "line 1: \"press Enter until state Menu\": no state is named \"Menu\" "},
        {"capture ../up\n", "line 1: \"capture ../up\": a capture needs a picture's name of "
                            "letters, digits, '.', '-' and '_' (capture title)"},
        {"wait focus\n", "line 1: \"wait focus\": wait focus needs a name (wait focus ButtonYes)"},
        {"press Down until focus\n", "line 1: \"press Down until focus\": until focus needs a "
                                     "name (press Return until screen MainMenuOptions)"},
        {"wait 1 2\n", "line 1: \"wait 1 2\": \"2\" follows a whole step: one step a line"},
        {"sample\n",
         "line 1: \"sample\": sample needs a name to note the players under (sample start)"},
        {"pad 0 press A\n", "line 1: \"pad 0 press A\": pads are numbered 1 to 4, not \"0\""},
        {"pad 5 press A\n", "line 1: \"pad 5 press A\": pads are numbered 1 to 4, not \"5\""},
        {"pad\n", "line 1: \"pad\": a pad's step names the pad, 1 to 4, and what it does (pad 1 "
                  "press A)"},
        {"pad 1 press Jump\n",
         "line 1: \"pad 1 press Jump\": a pad has no button or axis named \"Jump\": "},
        {"pad 1 wait 1\n", "line 1: \"pad 1 wait 1\": a pad's step presses, holds, downs or ups "
                           "one of its controls (pad 1 press A), not \"wait\""},
        {"pad 1 press LeftX\n", "line 1: \"pad 1 press LeftX\": an axis is held at a share of "
                                "its reach, not pressed (pad 1 hold LeftX 1.0 2)"},
        {"pad 1 hold LeftX 2\n",
         "line 1: \"pad 1 hold LeftX 2\": an axis is held at a share of its reach from -1 to 1 "
         "(pad 1 hold LeftX 1.0 2), not \"2\""},
        {"pad 1 hold LeftX 1.5 2\n",
         "line 1: \"pad 1 hold LeftX 1.5 2\": an axis is held at a share of its reach from -1 to "
         "1 (pad 1 hold LeftX 1.0 2), not \"1.5\""},
        {"pad 2 hold A\n", "line 1: \"pad 2 hold A\": hold needs how long, in seconds above 0 "
                           "and at most 3600 (pad 1 hold A 0.5)"},
        {"pad 2 capture x\n", "line 1: \"pad 2 capture x\": a pad's step presses, holds, downs "
                              "or ups one of its controls (pad 1 press A), not \"capture\""},
        {"pad 1 down LeftX\n", "line 1: \"pad 1 down LeftX\": an axis is held at a share of its "
                               "reach from -1 to 1 (pad 1 down LeftX 1.0)"},
        {"up D 1\n", "line 1: \"up D 1\": \"1\" follows a whole step: one step a line"},
        {"close now\n", "line 1: \"close now\": \"now\" follows a whole step: one step a line"},
        {"press A\nend\n", "line 2: \"end\": an end with no repeat open before it"},
        {"repeat until\n",
         "line 1: \"repeat until\": " + untilSync + " (repeat until state InGame)"},
        {"repeat 3\nend\n", "line 1: \"repeat 3\": repeat runs until something holds (repeat "
                            "until state InGame)"},
        {"repeat until state A\nrepeat until state B\nend\n",
         "line 1: \"repeat until state A\": no state is named \"A\" "},
        {"repeat until state InGame\nrepeat until state MainMenu\nend\n",
         "line 1: the repeat has no end: a line \"end\" closes it"},
        {"steer crab\n", "line 1: \"steer crab\": steer needs a target and how long: seconds, or "
                         "until something holds (steer foe 30, steer smith until sync at)"},
        {"steer crab 0\n", "line 1: \"steer crab 0\": steer takes seconds above 0 and at most "
                           "3600 or until something holds (steer foe 30), not \"0\""},
        {"steer crab until\n",
         "line 1: \"steer crab until\": " + untilSync + " (steer smith until sync at)"},
        {"steer crab until sync\n", "line 1: \"steer crab until sync\": until sync needs a name "
                                    "(steer smith until sync at)"},
        {"steer crab until time x\n",
         "line 1: \"steer crab until time x\": " + untilSync + " (steer smith until sync at)"},
        {"steer crab 2 3\n", "line 1: \"steer crab 2 3\": \"3\" follows a whole step: one step a "
                             "line"},
        {"pad 1 steer crab 2\n", "line 1: \"pad 1 steer crab 2\": a pad's step presses, holds, "
                                 "downs or ups one of its controls (pad 1 press A), not "
                                 "\"steer\""},
        // A NUL byte is named by where it stands, the line not quoted: the
        // failure's line would end at it.
        {std::string("wait 1\npress Return\0 3\n", 23),
         "line 2: a NUL byte at character 13: a script is plain text"},
        {std::string("# a\0note\nwait 1\n", 16),
         "line 1: a NUL byte at character 4: a script is plain text"},
    };
    for (const Case& c : cases)
    {
        e2e::PlayDriver driver;
        std::string error;
        EXPECT_FALSE(driver.Load(c.script, error)) << c.script;
        // A message that ends in a blank goes on with a list of names.
        const std::string expected = c.error;
        if (expected.back() == ' ' || expected.back() == ':' || expected.back() == '"')
        {
            EXPECT_EQ(error.substr(0, expected.size()), expected);
        }
        else
        {
            EXPECT_EQ(error, expected);
        }
    }
    {
        e2e::PlayDriver driver;
        std::string error;
        EXPECT_FALSE(driver.Load("wait state MainMnu\n", error));
        EXPECT_NE(error.find(states), std::string::npos) << error;
        EXPECT_FALSE(driver.Load("press NoSuchKey\n", error));
        EXPECT_NE(error.find(keys), std::string::npos) << error;
        EXPECT_FALSE(driver.Load("pad 1 press Jump\n", error));
        EXPECT_NE(error.find(pads), std::string::npos) << error;
    }
    e2e::PlayDriver driver;
    std::string error;
    EXPECT_TRUE(driver.Load("wait 0.5\n\n  # a note\npress Enter 3\nhold Right 2\n"
                            "wait screen CharacterSelect\ncapture title\nwait focus ButtonYes\n"
                            "press Down until focus ButtonExitToDesktop\n"
                            "sample start\npad 1 press A 2\npad 2 hold LeftX -1.0 2\n"
                            "pad 3 press start until state CharacterSelect\npad 4 hold A 0.5\n"
                            "pad 1 hold RightTrigger 1 0.25\ndown D\npad 1 down LeftX 1.0\n"
                            "pad 1 up LeftX\nup D\nrepeat until state OverworldMap\n"
                            "repeat until focus ButtonYes\npress Left\nend\npress J\nend\n"
                            "steer crab 2.5\nsteer foe until sync won\n"
                            "steer foe until state OverworldMap\nclose\n",
                            error))
        << error;
}

// The language's reference (fjplay --help, the README) shows each step by
// an example: every example is a step the driver reads, so the reference
// cannot teach a step the driver refuses.
TEST(PlayDriverScriptTest, EveryExampleOfTheScriptLanguageIsAStepTheDriverReads)
{
    std::istringstream reference(e2e::kScriptLanguage);
    std::string examples;
    for (std::string line; std::getline(reference, line);)
    {
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
        {
            examples += line.substr(2, line.find("  ", 2) - 2) + "\n";
        }
    }
    e2e::PlayDriver driver;
    std::string error;
    EXPECT_TRUE(driver.Load(examples, error)) << error << "\n" << examples;
    // A step the reference leaves out is one nobody can learn.
    for (const char* step : {"wait ", "wait state ", "wait screen ", "wait focus ", "press ",
                             "hold ", "down ", "up ", "pad ", "capture ", "sample ", "repeat ",
                             "end\n", "sync ", "steer ", "start ", "close\n"})
    {
        EXPECT_NE(("\n" + examples).find(std::string("\n") + step), std::string::npos) << step;
    }
}

// The README teaches the language from the same reference, word for word.
TEST(PlayDriverScriptTest, TheReadmeHoldsTheScriptLanguageAsTheDriverReadsIt)
{
    const std::filesystem::path readme =
        std::filesystem::path(fjtest::SourceDir()).parent_path() / "README.md";
    std::ifstream file(readme);
    ASSERT_TRUE(file) << readme;
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::string("```\n") + e2e::kScriptLanguage + "```\n"), std::string::npos)
        << "the README's script language differs from e2e::kScriptLanguage";
}

// A clean run's log holds no fault line; the host SDL's word on itself is
// not the game's.
TEST(PlayReportTest, FaultLinesAreTheLinesThatTellOfAFault)
{
    e2e::PlayReport report;
    report.log = "12:00.00-L0-Init: Starting Loading Sequence\n"
                 "12:00.00-L0-SDL: Failed loading udev_device_get_action: undefined symbol\n"
                 "12:00.00-L0-Game: Template DATA:X.ENTITY is refused: its record runs past\n"
                 "12:00.00-L1-Graphics: No display to fill: the window stays windowed\n"
                 "12:00.00-L0-Game: Templates .destination are not built into this program\n"
                 "12:00.00-L0-Shutdown: Exit status 0\n";
    EXPECT_EQ(report.FaultLines(),
              (std::vector<std::string>{
                  "12:00.00-L0-Game: Template DATA:X.ENTITY is refused: its record runs past",
                  "12:00.00-L0-Game: Templates .destination are not built into this program"}));
}

// A run that would not end is quit, and says why: a script that ends with
// the program still running gets the timeout and no more, and so does a
// repeat whose state never comes; frames the program spends on its loaders
// count for neither. (The title's intro counts its time from when it is
// shown, loading included, so how far the program got, the intro or the
// main menu, depends on how long its loaders took in real time: the failure
// names whichever state the program was in, and the repeat waits for a
// state no run reaches without a player.)
TEST(PlayTourTest, ARunThatWouldNotEndIsQuitAndSaysWhy)
{
    struct Case
    {
        const char* script;
        const char* failure;
        int32_t frames;
    };
    const Case cases[] = {
        // 1 s of the script and half a second more.
        {"wait 1\n", "the program did not end after the last step; the state was ", 60 + 31},
        {"repeat until state CharacterSelect\nwait 0.25\nend\n",
         "line 1: state CharacterSelect never came; the state was ", 33},
    };
    for (const Case& c : cases)
    {
        e2e::PlayDriver driver;
        driver.timeoutSeconds = 0.5;
        std::string error;
        ASSERT_TRUE(driver.Load(c.script, error)) << error;
        const e2e::PlayReport report = driver.Run({"-gpu", "recording"});
        ASSERT_FALSE(report.states.empty()) << report.Summary();
        EXPECT_EQ(report.failure, c.failure + report.states.back());
        EXPECT_TRUE(report.states.back() == "Initial" || report.states.back() == "MainMenu")
            << report.Summary();
        EXPECT_GT(report.loadingFrames, 0) << c.script;
        EXPECT_EQ(report.frames - report.loadingFrames, c.frames) << c.script;
        EXPECT_EQ(report.exitStatus, 0);
    }
}

// Frames on the recording device go nowhere: a tour there draws into a
// small windowed back buffer without multisampling, whatever a new
// profile's settings ask for (the desktop's 1920 x 1080), so that every
// target the device keeps in memory is a small one. The player's settings
// say so too, so that the front end does not switch back.
TEST(PlayTourTest, ATourOnTheRecordingDeviceDrawsIntoASmallWindowedBackBuffer)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 30.0;
    std::string error;
    ASSERT_TRUE(driver.Load("wait state MainMenu\nwait 0.5\nclose\n", error)) << error;
    struct Seen
    {
        int32_t width = -1;
        int32_t height = -1;
        int32_t fullScreen = -1;
        int32_t antiAlias = -1;
    } seen;
    driver.onFrame = [&](App& game, const e2e::PlayReport& report)
    {
        if (report.states.empty() || report.states.back() != "MainMenu")
        {
            return;
        }
        if (RenderInterface* render = game.GetSystemModules()->GetEngineModules().renderInterface)
        {
            seen.width = render->GetWidth();
            seen.height = render->GetHeight();
        }
        PlatformServices* services = game.GetPlatformServices();
        const int32_t user = services->GetActiveUser();
        seen.fullScreen = services->GetIntOr(user, FrontEnd::SettingKey::FullScreen, -1);
        seen.antiAlias = services->GetIntOr(user, FrontEnd::SettingKey::AntiAlias, -1);
    };
    const e2e::PlayReport report = driver.Run({"-gpu", "recording"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 360);
    EXPECT_EQ(seen.fullScreen, 0);
    EXPECT_EQ(seen.antiAlias, 0);
}

// The title's resources load in real time while frames run as fast as the
// machine allows: a wait whose time-out is shorter than the load still sees
// the intro come, and the window close.
TEST(PlayTourTest, ATimeOutStandsStillWhileTheProgramLoads)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 1.0 / 30.0;
    std::string error;
    ASSERT_TRUE(driver.Load("wait screen Intro\nclose\n", error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_TRUE(report.SawScreen("INTRO")) << report.Summary();
    EXPECT_GT(report.loadingFrames, 2) << report.Summary();
    EXPECT_EQ(report.exitStatus, 0);
}

// The shortest way in and out: the keyboard opens a local session, and at
// character select, before taking a fighter, the back key ends the session;
// the player is on the main menu again and leaves through its exit. No level
// is entered.
TEST(PlayTourTest, AKeyboardPlayerOpensCharacterSelectBacksOutAndLeaves)
{
    e2e::PlayReport report;
    ASSERT_NO_FATAL_FAILURE(PlayTour(kIntoCharacterSelect + R"(
press Escape
wait state MainMenu
press Down until focus ButtonExitToDesktop
press Enter
)",
                                     30.0, report));
    ExpectTour(report,
               {"Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect",
                "Online/OnlineShutdown", "MainMenu", "Shutdown"},
               {}, {"CHARACTERSELECT", "ONLINESHUTDOWN", "SHUTDOWN"});
    EXPECT_FALSE(report.SawScreen("GAMEMAIN")) << report.Summary();
    EXPECT_EQ(Joined(report.FaultLines()), "") << report.log;
}

// Title, main menu, a local session: the keyboard's player takes a fighter
// and the voyage starts; a new profile has not played the tutorial, so that
// is where it starts. Escape in the level pauses it with the in-game menu,
// whose quit asks first; the session ends back on the main menu, and the
// player leaves through its exit.
TEST(PlayTourTest, AKeyboardPlayerStartsTheVoyageQuitsFromThePauseMenuAndLeaves)
{
    e2e::PlayReport report;
    ASSERT_NO_FATAL_FAILURE(PlayTour(kIntoCharacterSelect + R"(
press Enter
wait 1
press Enter
wait state InGame
wait 2
)" + e2e::kKeyboardQuitsFromThePauseMenu +
                                         R"(
press Down until focus ButtonExitToDesktop
press Enter
)",
                                     90.0, report));
    ExpectTour(report,
               {"Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect", "Online/InGame",
                "Online/OnlineShutdown", "MainMenu", "Shutdown"},
               {"DATA:DESTINATIONS/START_TUTORIAL.DESTINATION"},
               {"CHARACTERSELECT", "GAMEMAIN", "INGAMEMENUOPTIONS", "GENERALDIALOG",
                "ONLINESHUTDOWN", "SHUTDOWN"});
    EXPECT_EQ(Joined(report.FaultLines()), "") << report.log;
}

// The way from the character select to the map: the tutorial, whose end
// starts the voyage (its cut scene, then its results), home, and from home's
// landing the map.
const std::vector<std::string> kThroughTheTutorialToTheMap = {"Initial",
                                                              "MainMenu",
                                                              "Online/Connect",
                                                              "Online/CharacterSelect",
                                                              "Online/InGame",
                                                              "Online/VoyageStart",
                                                              "Online/VoyageEnd",
                                                              "Online/InGame",
                                                              "Online/OverworldMap"};
const std::vector<std::string> kTheTutorialAndHome = {
    "DATA:DESTINATIONS/START_TUTORIAL.DESTINATION", "DATA:DESTINATIONS/START.DESTINATION"};

// Three players on one machine, a keyboard and two pads, pick three fighters
// and play the tutorial, skip the voyage's cut scene, confirm its results
// and walk from home to the overworld map (TourScripts.h); then the window
// is closed.
TEST(PlayTourTest, AKeyboardAndTwoPadsPickThreeFightersAndPlayTheTutorialToTheMap)
{
    const std::string script = e2e::kThreePlayersThroughTheTutorial + "close\n";
    e2e::PlayReport report;
    ASSERT_NO_FATAL_FAILURE(PlayTour(script, 30.0, report));
    ExpectTour(
        report, kThroughTheTutorialToTheMap, kTheTutorialAndHome,
        {"CHARACTERSELECT", "GAMEMAIN", "GAMEFADEOUT", "VOYAGESTART", "VOYAGEEND", "OVERWORLDMAP"});

    // In the level: the keyboard's player in the first slot, the pads (the
    // first inputs after the keyboard's) in the next two, three different
    // fighters, all at full health.
    const std::vector<e2e::PlayerSample> start = report.PlayersAt("start");
    ASSERT_EQ(start.size(), 3u) << report.Summary();
    std::vector<int32_t> controllers;
    std::vector<int32_t> fighters;
    for (const e2e::PlayerSample& player : start)
    {
        controllers.push_back(player.controller);
        fighters.push_back(player.character);
        EXPECT_GT(player.maxHealth, 0.0f) << player.slot;
        EXPECT_EQ(player.health, player.maxHealth) << player.slot;
    }
    EXPECT_EQ(controllers, (std::vector<int32_t>{8, 0, 1}));
    std::sort(fighters.begin(), fighters.end());
    EXPECT_EQ(std::unique(fighters.begin(), fighters.end()), fighters.end());
    // They walked to the field together.
    const std::vector<e2e::PlayerSample> field = report.PlayersAt("field");
    ASSERT_EQ(field.size(), 3u);
    for (size_t i = 0; i < field.size(); ++i)
    {
        EXPECT_GT(field[i].x, start[i].x + 10.0f) << field[i].slot;
    }
    // The grunts fought back: someone was hurt, and nobody fell for good.
    bool hurt = false;
    for (const e2e::PlayerSample& player : report.PlayersAt("fight"))
    {
        hurt = hurt || (player.health >= 0.0f && player.health < player.maxHealth);
    }
    EXPECT_TRUE(hurt);
    // On the map nobody stands in a level; all three are still the crew.
    EXPECT_EQ(report.PlayersAt("map").size(), 3u);
    EXPECT_EQ(Joined(report.FaultLines()), "") << report.log;
}

// The census of the tutorial's tour: every kind the game made is one its
// factories and managers know (a kind made behind their back would escape
// the voyage's check), and each category the tutorial's data and screens
// use has kinds made.
void ExpectCensusOfTheTutorial(const e2e::CensusTable& census)
{
    EXPECT_TRUE(e2e::PublishCensus(census, "tutorial"));
    std::set<CensusCategory> reached;
    for (const e2e::CensusRow& row : census.Rows())
    {
        EXPECT_TRUE(row.registered) << row.Key() << " was made but is registered nowhere";
        if (row.made > 0)
        {
            reached.insert(row.category);
        }
    }
    for (const CensusCategory category :
         {CensusCategory::EntityExtension, CensusCategory::ExtensionTemplate,
          CensusCategory::EntityState, CensusCategory::DestinationEvent,
          CensusCategory::TriggerResultNode, CensusCategory::AttackPatternNode,
          CensusCategory::ProceduralElement, CensusCategory::SceneElement,
          CensusCategory::PuppetNode, CensusCategory::UIElement, CensusCategory::FrontEndState,
          CensusCategory::MainMenuPage, CensusCategory::SessionSubState,
          CensusCategory::InGameSubState, CensusCategory::Pane, CensusCategory::RenderCommand})
    {
        EXPECT_TRUE(reached.count(category) != 0) << CensusCategoryName(category);
    }
}

// The steered pads' moves were begun: the second pad's player raised their
// guard against a grunt that squared up to them. (Whether a grunt lies near
// enough for the first pad's grapple depends on where the blows fling it;
// the voyage's raid, with its many grunts, gives the grapple its chances,
// and the sample tests show what each move does.)
void ExpectTheMovesWereBegun(const e2e::PlayReport& report)
{
    EXPECT_GT(report.moves[static_cast<size_t>(e2e::TourMove::Guard)], 0);
}

// A steer step fights as players watching the screen would: the three (the
// keyboard and two pads, each steered from their own input) walk on
// through the tutorial, each goes for the foe nearest them once grunts
// show, in its lane, and strikes it until the level ends.
TEST(PlayTourTest, SteeredPlayersWalkOnAndBeatTheTutorialsGruntsEachFromTheirOwnInput)
{
    const std::string tour = e2e::kThreePlayersThroughTheTutorial;
    const std::string start = "sample start\n";
    const std::string script = tour.substr(0, tour.find(start) + start.size()) +
                               "steer foe until state VoyageStart\n" +
                               e2e::kTheVoyageStartSkippedToHome +
                               e2e::kTheCrewSailsFromHomeToTheMap + "sample map\nclose\n";
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 60.0;
    driver.census = true;
    // The furthest each slot got, and the lanes it went for and stood in.
    std::map<int32_t, float> furthest;
    std::set<int32_t> lanesAimed;
    std::set<int32_t> lanesStood;
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        EXPECT_EQ(target, "foe");
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return false;
        }
        furthest[player.slot] = std::max(furthest[player.slot], player.x);
        lanesStood.insert(player.lane);
        float nearest = std::numeric_limits<float>::max();
        for (const Entity* entity : level->GetEntityManager().GetEntities())
        {
            const float distance = std::fabs(entity->GetPosition().x - player.x);
            if (IsEnemyFighter(*entity) && !entity->IsDead() && distance < nearest)
            {
                nearest = distance;
                aim.x = entity->GetPosition().x;
                aim.lane = entity->GetLane();
            }
        }
        if (nearest == std::numeric_limits<float>::max())
        {
            // Nobody to fight yet: on to the right, as the level leads.
            aim.x = player.x + 10.0f;
            aim.lane = -1;
            return true;
        }
        lanesAimed.insert(aim.lane);
        // The pads' players also grapple a knocked-down grunt and guard
        // against a swing.
        return e2e::ChooseMove(game, player, aim);
    };
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    ExpectTour(report, kThroughTheTutorialToTheMap, kTheTutorialAndHome, {"OVERWORLDMAP"});
    // Every player walked on from where they landed.
    const std::vector<e2e::PlayerSample> landed = report.PlayersAt("start");
    ASSERT_EQ(landed.size(), 3u) << report.Summary();
    for (const e2e::PlayerSample& player : landed)
    {
        EXPECT_GT(furthest[player.slot], player.x + 10.0f) << player.slot;
    }
    // The grunts fell to the steered blows.
    int32_t kills = 0;
    for (const e2e::PlayerSample& player : report.PlayersAt("map"))
    {
        kills += player.statistics[CharacterProgress::Statistic::Kills];
    }
    EXPECT_GE(kills, 2) << report.Summary();
    EXPECT_EQ(Joined(report.FaultLines()), "") << report.log;
    ExpectCensusOfTheTutorial(report.census);
    ExpectTheMovesWereBegun(report);
}

// Where an online crab tour once waited five minutes on a raid's last
// archer: the crew stood against the right edge of the wave's locked view,
// and the archer just beyond it. An archer comes in only as far as the
// view's margin, which is where a warrior held at the edge stands, so with
// a warrior there it finds no way in: it stands off, never shoots, never
// leaves, and its wave never ends. The steered crew went only for foot
// soldiers, walked on into the edge and struck the air there, and each blow
// that caught the archer knocked it further out of reach.
//
// Here the keyboard's player lands on the shore; the test locks the view a
// little ahead of it, as a wave's arena does, and once the player stands
// against the view's edge puts an archer just beyond it in its lane. Steered
// at the nearest foe, the player strikes it, steps back from the edge when
// a blow has knocked it out of reach so that it comes in again, and fells
// it; an archer that walks off alive is not felled, and the step waits on.
TEST(PlayTourTest, ASteeredPlayerAtTheViewsEdgeFellsAnArcherThatStandsJustBeyondIt)
{
    const std::string script = kIntoCharacterSelect + R"(
press Enter
wait 1
start DATA:Destinations\ICEFLOE\ICEFLOE_ENTRANCE.DESTINATION
wait state InGame
wait 1
steer foe until sync archer-felled
close
)";
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 60.0;
    bool locked = false;
    uint16_t archer = 0;
    bool felled = false;
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        EXPECT_EQ(target, "foe");
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return false;
        }
        if (!locked)
        {
            level->AddCameraLock(level->GetCameraPosition().x - 12.0f, player.x + 3.0f);
            locked = true;
        }
        else if (archer == 0 && player.edge == 1)
        {
            uint32_t file = 0;
            GetFilenameId(file, "DATA:Entities\\Enemies\\Archer.entity");
            const EntityTemplate* archerTemplate =
                GetEntityTemplate(*game.GetFrontEnd()->GetTemplateLoader(), file);
            EXPECT_TRUE(archerTemplate != nullptr &&
                        level->SpawnEntity(archer, archerTemplate,
                                           Vector3(player.x + 0.85f, player.y, 0.0f)));
        }
        return e2e::AimAtTheNearestFoe(game, player, aim);
    };
    driver.onFrame = [&](App& game, const e2e::PlayReport&)
    {
        const Simulation* level = e2e::LevelOf(game);
        const Entity* shooter =
            level != nullptr && archer != 0 ? level->GetEntity(archer) : nullptr;
        felled = felled || (shooter != nullptr && shooter->IsDead());
    };
    driver.sync = [&](const std::string& name) { return name == "archer-felled" && felled; };
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_NE(archer, 0) << report.Summary();
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
}

// A steer step with nothing to ask where to go fails the run and says so.
TEST(PlayTourTest, AStepThatSteersWithoutTheTestsSteerFails)
{
    e2e::PlayReport report;
    ASSERT_NO_FATAL_FAILURE(PlayTour("wait state MainMenu\nsteer foe 1\n", 30.0, report));
    EXPECT_EQ(report.failure, "line 2: steer has no steer to ask");
    EXPECT_EQ(report.exitStatus, 0);
}

} // namespace
