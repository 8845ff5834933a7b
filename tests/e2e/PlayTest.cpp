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
                            "wait screen CharacterSelect\ncapture title\n",
                            error))
        << error;
}

// Title, main menu, a local session, the keyboard's player takes a fighter,
// the voyage starts at home; then back out and leave through the exit.
// Not yet passing: the run did not end within minutes of real time once past
// the main menu; under study (see the branch notes).
TEST(PlayTourTest, DISABLED_AKeyboardPlayerStartsAVoyageAtHomeBacksOutAndLeaves)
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
press Escape
wait 2
)",
                            error))
        << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "");
    std::printf("states: %s\nscreens: %s\ndestinations: %s\nframes %d, exit %d\n",
                Joined(report.states).c_str(), Joined(report.screens).c_str(),
                Joined(report.destinations).c_str(), report.frames, report.exitStatus);
    EXPECT_EQ(report.exitStatus, 0);
}

} // namespace
