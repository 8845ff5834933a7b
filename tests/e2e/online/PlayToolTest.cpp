// fjplay as a person or a CI job runs it, rather than a tour's test: its help,
// and what the end of its standard input means.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlayDriver.h"
#include "platform/online/ChildProcess.h"
#include "support/TempDir.h"

namespace
{

using namespace std::chrono_literals;

// Sanitised on a loaded machine the program takes a while to reach its menu;
// this only ends a run that has stalled.
constexpr std::chrono::milliseconds kRunTime = 600s;

std::string PlayTool()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fjplay").string();
}

// Everything the process tells until it ends (or the time runs out).
std::string AllItTells(fjtest::ChildProcess& process)
{
    std::string told;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    while (std::chrono::steady_clock::now() < deadline &&
           process.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())))
    {
        told += line + "\n";
    }
    return told;
}

// fjplay with `script`, its standard input as the shell redirects it (empty:
// the test's pipe).
std::unique_ptr<fjtest::ChildProcess>
StartPlayTool(const fjtest::TempDir& folder, const std::string& script, const std::string& input)
{
    const std::string path = folder.File("script.txt");
    std::ofstream(path) << script;
    std::vector<std::string> args = {"--script", path, "--", "-gpu", "recording"};
    if (input.empty())
    {
        return std::make_unique<fjtest::ChildProcess>(PlayTool(), args);
    }
    args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" " + input, PlayTool()});
    return std::make_unique<fjtest::ChildProcess>("/bin/sh", args);
}

TEST(PlayToolTest, HelpTellsTheOptionsTheLinesAndTheScriptLanguage)
{
    fjtest::ChildProcess help(PlayTool(), {"--help"});
    ASSERT_TRUE(help.IsStarted());
    const std::string told = AllItTells(help);
    EXPECT_EQ(help.Stop(0, 10s), 0) << told;
    for (const char* what :
         {"--script <file>", "--pictures <folder>", "--pace <r>", "state Online/CharacterSelect",
          "go <name>", "quit", "fall", "agree <us> <step> <fact>=<value>", "crew camera <x>"})
    {
        EXPECT_NE(told.find(what), std::string::npos) << what << "\n" << told;
    }
    EXPECT_NE(told.find(e2e::kScriptLanguage), std::string::npos) << told;
}

// fjplay run with `args`, its standard error joined to its output: all it
// tells, and its exit status.
std::pair<std::string, int> RunPlayTool(const std::vector<std::string>& args)
{
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", PlayTool()};
    shell.insert(shell.end(), args.begin(), args.end());
    fjtest::ChildProcess tool("/bin/sh", shell);
    EXPECT_TRUE(tool.IsStarted());
    const std::string told = AllItTells(tool);
    return {told, tool.Stop(0, 60s)};
}

// An option given wrongly says which, what is wrong with it and what to
// give, before anything runs; so does a script that cannot be read.
TEST(PlayToolTest, AWrongOptionOrScriptSaysWhatIsWrongAndWhatToDo)
{
    fjtest::TempDir folder;
    const std::string script = folder.File("script.txt");
    std::ofstream(script) << "wait state MainMenu\n";
    const std::string typo = folder.File("typo.txt");
    std::ofstream(typo) << "wait state MainMenu\npress Retrun\n";
    const std::string nul = folder.File("nul.txt");
    std::ofstream(nul) << std::string("wait state MainMenu\npress Return\0 3\n", 36);
    struct Case
    {
        std::vector<std::string> args;
        std::string said;
        int status;
    };
    const Case cases[] = {
        {{"--script", script, "--gpu", "gl"},
         "fjplay: unknown option \"--gpu\" (fjplay --help "
         "lists the options; the program's own switches go "
         "after --)",
         2},
        {{"--script", script, "--timeout"}, "fjplay: --timeout needs a value", 2},
        {{"--script", script, "--timeout", "soon"},
         "fjplay: --timeout takes seconds of game time above 0, not \"soon\"",
         2},
        {{"--script", script, "--loss", "2"},
         "fjplay: --loss takes a share of the packets from 0 to 1, not \"2\"",
         2},
        {{"--script", script, "--window", "960"},
         "fjplay: --window takes a width and a height from 64 to 8192 joined by x (960x720 for "
         "4:3 pictures), not \"960\"",
         2},
        {{"--script", script, "--tour", "fjord"},
         "fjplay: --tour takes ruin, the one tour fjplay plays itself, not \"fjord\"",
         2},
        {{"--timeout", "5"}, "fjplay: no script to play: --script <file> names it", 2},
        // What the script says goes wrong ends the run as a failed script
        // does, with 1: never with the program's 2 of a damaged archive.
        {{"--script", folder.File("none.txt")},
         "failure the script " + folder.File("none.txt") +
             " cannot be read: No such file or directory\nexit 1\n",
         1},
        {{"--script", typo},
         "failure " + typo +
             " line 2: \"press Retrun\": no key is named "
             "\"Retrun\": keys are SDL's key names",
         1},
        {{"--script", nul},
         "failure " + nul + " line 2: a NUL byte at character 13: a script is plain text\nexit 1\n",
         1},
    };
    for (const Case& c : cases)
    {
        const auto [told, status] = RunPlayTool(c.args);
        EXPECT_NE(told.find(c.said), std::string::npos) << c.said << "\n" << told;
        EXPECT_EQ(status, c.status) << told;
    }
}

// A capture on the recording backend is refused before the program starts,
// saying what to run it with; and a failed run ends with the status it
// returns, never the program's 0 beside a failure.
TEST(PlayToolTest, ACaptureOnTheRecordingBackendAndAFailedRunSayWhyAndEndWithOne)
{
    fjtest::TempDir folder;
    const std::string capture = folder.File("capture.txt");
    std::ofstream(capture) << "wait state MainMenu\ncapture title\n";
    auto [told, status] = RunPlayTool({"--script", capture, "--", "-gpu", "recording"});
    EXPECT_NE(told.find("failure line 2: capture saves what the window shows, and the recording "
                        "backend (-gpu recording) draws nothing: run the game with -gpu gl\n"
                        "exit 1\n"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("state "), std::string::npos) << "the program ran\n" << told;
    EXPECT_EQ(status, 1) << told;

    // The program leaves cleanly (status 0), but the script's wait for a
    // state that never comes failed first.
    const std::string never = folder.File("never.txt");
    std::ofstream(never) << "wait state MainMenu\nwait state CharacterSelect\n";
    std::tie(told, status) =
        RunPlayTool({"--script", never, "--timeout", "10", "--", "-gpu", "recording"});
    EXPECT_NE(told.find("failure line 2: state CharacterSelect never came"), std::string::npos)
        << told;
    EXPECT_NE(told.find("\nexit 1\n"), std::string::npos) << told;
    EXPECT_EQ(told.find("exit 0"), std::string::npos) << told;
    EXPECT_EQ(status, 1) << told;
}

// Standard input that is not a test's pipe (nohup and CI give /dev/null, or
// none at all) ends before the first line: the script plays on regardless,
// and its syncs pass, as nothing could ever let them pass.
TEST(PlayToolTest, WithoutATestOnStandardInputTheScriptPlaysToItsEnd)
{
    for (const char* input : {"< /dev/null", "<&-"})
    {
        SCOPED_TRACE(input);
        fjtest::TempDir folder;
        auto machine = StartPlayTool(folder,
                                     "wait state MainMenu\nsync ready\nwait 0.5\n"
                                     "press Enter until screen MainMenuOptions\nsync leave\n",
                                     input);
        ASSERT_TRUE(machine->IsStarted());
        const std::string told = AllItTells(*machine);
        for (const char* line : {"state MainMenu\n", "sync ready\n", "sync leave\n", "exit 0\n"})
        {
            EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told;
        }
        EXPECT_EQ(told.find("failure"), std::string::npos) << told;
        EXPECT_EQ(machine->Stop(0, 60s), 0) << told;
    }
}

// A test that drives the machine through a pipe and goes away leaves it
// playing alone: the machine closes its window rather than wait for ever.
TEST(PlayToolTest, WhenTheTestsPipeEndsTheMachineLeaves)
{
    fjtest::TempDir folder;
    auto machine = StartPlayTool(folder, "wait state MainMenu\nsync never\nwait 1\n", "");
    ASSERT_TRUE(machine->IsStarted());
    std::string line;
    ASSERT_TRUE(machine->ReadUntil("sync never", line, kRunTime));
    machine->CloseInput();
    const std::string told = AllItTells(*machine);
    EXPECT_NE(told.find("exit "), std::string::npos) << told;
    EXPECT_NE(machine->Stop(0, 60s), -1) << told;
}

} // namespace
