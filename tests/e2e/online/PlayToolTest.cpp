// fjplay as a person or a CI job runs it, rather than a tour's test: its help,
// and what the end of its standard input means.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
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
          "go <name>", "quit", "fall", "agree <us> <step> <fact>=<value>"})
    {
        EXPECT_NE(told.find(what), std::string::npos) << what << "\n" << told;
    }
    EXPECT_NE(told.find(e2e::kScriptLanguage), std::string::npos) << told;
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
