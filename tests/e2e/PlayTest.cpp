// Short tours of the whole program, played by the driver as a keyboard
// player would.
#include <gtest/gtest.h>

#include "PlayDriver.h"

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

TEST(PlayDriverScriptTest, ALineItCannotReadIsNamedAndNothingRuns)
{
    struct Case
    {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"wait state MainMenu\njump\n", "line 2: cannot read \"jump\""},
        {"press NoSuchKey\n", "line 1: cannot read \"press NoSuchKey\""},
        {"# fine\nwait -1\n", "line 2: cannot read \"wait -1\""},
        {"hold Right\n", "line 1: cannot read \"hold Right\""},
        {"press Enter 0\n", "line 1: cannot read \"press Enter 0\""},
        {"press Enter until Menu\n", "line 1: cannot read \"press Enter until Menu\""},
        {"capture ../up\n", "line 1: cannot read \"capture ../up\""},
        {"wait focus\n", "line 1: cannot read \"wait focus\""},
        {"press Down until focus\n", "line 1: cannot read \"press Down until focus\""},
        {"wait 1 2\n", "line 1: cannot read \"wait 1 2\""},
        {"sample\n", "line 1: cannot read \"sample\""},
        {"pad 0 press A\n", "line 1: cannot read \"pad 0 press A\""},
        {"pad 5 press A\n", "line 1: cannot read \"pad 5 press A\""},
        {"pad 1 press Jump\n", "line 1: cannot read \"pad 1 press Jump\""},
        {"pad 1 wait 1\n", "line 1: cannot read \"pad 1 wait 1\""},
        {"pad 1 press LeftX\n", "line 1: cannot read \"pad 1 press LeftX\""},
        {"pad 1 hold LeftX 2\n", "line 1: cannot read \"pad 1 hold LeftX 2\""},
        {"pad 1 hold LeftX 1.5 2\n", "line 1: cannot read \"pad 1 hold LeftX 1.5 2\""},
        {"pad 2 hold A\n", "line 1: cannot read \"pad 2 hold A\""},
        {"pad 2 capture x\n", "line 1: cannot read \"pad 2 capture x\""},
        {"pad 1 down LeftX\n", "line 1: cannot read \"pad 1 down LeftX\""},
        {"up D 1\n", "line 1: cannot read \"up D 1\""},
    };
    for (const Case& c : cases)
    {
        e2e::PlayDriver driver;
        std::string error;
        EXPECT_FALSE(driver.Load(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    e2e::PlayDriver driver;
    std::string error;
    EXPECT_TRUE(driver.Load("wait 0.5\n\n  # a note\npress Enter 3\nhold Right 2\n"
                            "wait screen CharacterSelect\ncapture title\nwait focus ButtonYes\n"
                            "press Down until focus ButtonExitToDesktop\n"
                            "sample start\npad 1 press A 2\npad 2 hold LeftX -1.0 2\n"
                            "pad 3 press start until state CharacterSelect\npad 4 hold A 0.5\n"
                            "pad 1 hold RightTrigger 1 0.25\ndown D\npad 1 down LeftX 1.0\n"
                            "pad 1 up LeftX\nup D\n",
                            error))
        << error;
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

// A script that ends with the program still running does not leave it
// running: the driver gives it the timeout, then quits it and says why.
TEST(PlayTourTest, AProgramStillRunningAfterTheScriptIsQuitAndNamed)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 0.5;
    std::string error;
    ASSERT_TRUE(driver.Load("wait 1\n", error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording"});
    EXPECT_EQ(report.failure, "the program did not end after the last step; the state was Initial");
    EXPECT_EQ(report.stepsDone, 1);
    // 1 s of the script and half a second more.
    EXPECT_EQ(report.frames, 60 + 31);
    EXPECT_EQ(report.exitStatus, 0);
}

// Title, main menu, a local session: the keyboard's player takes a fighter
// and the voyage starts; a new profile has not played the tutorial, so that
// is where it starts. Escape in the level pauses it with the in-game menu,
// whose quit asks first; the session ends back on the main menu, and the
// player leaves through its exit.
TEST(PlayTourTest, AKeyboardPlayerStartsTheVoyageQuitsFromThePauseMenuAndLeaves)
{
    e2e::PlayDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Load(R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Enter
wait state CharacterSelect
wait 1
press Enter
wait 1
press Enter
wait state InGame
wait 2
press Escape until screen InGameMenuOptions
press Down until focus ButtonQuit
press Enter
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait state MainMenu
press Down until focus ButtonExitToDesktop
press Enter
)",
                            error))
        << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    EXPECT_EQ(report.states, (std::vector<std::string>{
                                 "Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect",
                                 "Online/InGame", "Online/OnlineShutdown", "MainMenu", "Shutdown"}))
        << report.Summary();
    EXPECT_EQ(report.destinations,
              (std::vector<std::string>{"DATA:DESTINATIONS/START_TUTORIAL.DESTINATION"}))
        << report.Summary();
    for (const char* screen : {"CHARACTERSELECT", "GAMEMAIN", "INGAMEMENUOPTIONS", "GENERALDIALOG",
                               "ONLINESHUTDOWN", "SHUTDOWN"})
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }
    EXPECT_EQ(Joined(report.FaultLines()), "") << report.log;
}

} // namespace
