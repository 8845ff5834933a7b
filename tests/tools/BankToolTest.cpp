#include "platform/audio/BankReader.h"

#include "support/BankWriter.h"
#include "support/TempDir.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{

using fjtest::ToolRun;

ToolRun RunTool(const std::vector<std::string>& args)
{
    return fjtest::RunTool(fjtest::RunBankTool, args);
}

class BankToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fjtest::WriteFile(m_dir.File("sounds/tone.wav"), fjtest::MakeWave({1, 2, 3, 4}, 1, 44100));
        fjtest::WriteFile(m_dir.File("sounds/wide.wav"), fjtest::MakeWave({5, 6, 7, 8}, 2, 48000));
        fjtest::WriteFile(m_dir.File("sounds/eight.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    }

    std::string List(const std::string& text)
    {
        std::string path = m_dir.File("events.txt");
        fjtest::WriteTextFile(path, text);
        return path;
    }

    fjtest::TempDir m_dir;
};

TEST_F(BankToolTest, PacksAnEventListIntoABankTheGameReads)
{
    std::string list = List("# the game's sounds\n"
                            "\n"
                            "event:/ui/select sounds/tone.wav bus=bus:/UI "
                            "param=strength:0:1:1:volume\n"
                            "  event:/sfx/fire   sounds/wide.wav loop 3d bus=bus:/SFX min=2 max=30 "
                            "fade=250 param=crackle:-1:1:0\n"
                            "event:/sfx/again sounds/tone.wav oneshot 2d\n"
                            "snapshot:/pause -\n");
    std::string bank = m_dir.File("game.bank");
    ToolRun run = RunTool({"pack", list, bank});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "packed 4 events (2 sounds) into " + bank + "\n");
    EXPECT_TRUE(run.err.empty());

    std::vector<uint8_t> bytes = fjtest::ReadFile(bank);
    audio::BankContents contents;
    std::string reason;
    ASSERT_TRUE(audio::ReadBank(bytes.data(), bytes.size(), contents, reason)) << reason;
    EXPECT_EQ(contents.buses, (std::vector<std::string>{"bus:/UI", "bus:/SFX"}));
    ASSERT_EQ(contents.sounds.size(), 2u);
    EXPECT_EQ(contents.sounds[0].sampleRate, 44100);
    EXPECT_EQ(contents.sounds[1].channels, 2);
    ASSERT_EQ(contents.events.size(), 4u);

    const audio::BankEvent& select = contents.events[0];
    EXPECT_EQ(select.path, "event:/ui/select");
    EXPECT_TRUE(select.oneShot);
    EXPECT_FALSE(select.is3D);
    EXPECT_EQ(select.bus, 0);
    EXPECT_EQ(select.sound, 0);
    ASSERT_EQ(select.parameters.size(), 1u);
    EXPECT_EQ(select.parameters[0].role, audio::ParameterRole::kVolume);

    const audio::BankEvent& fire = contents.events[1];
    EXPECT_FALSE(fire.oneShot);
    EXPECT_TRUE(fire.is3D);
    EXPECT_EQ(fire.bus, 1);
    EXPECT_EQ(fire.sound, 1);
    EXPECT_EQ(fire.minDistance, 2.0f);
    EXPECT_EQ(fire.maxDistance, 30.0f);
    EXPECT_EQ(fire.fadeOutMs, 250u);
    ASSERT_EQ(fire.parameters.size(), 1u);
    EXPECT_EQ(fire.parameters[0].name, "crackle");
    EXPECT_EQ(fire.parameters[0].minimum, -1.0f);
    EXPECT_EQ(fire.parameters[0].role, audio::ParameterRole::kNone);

    // A WAV file used twice is stored once.
    EXPECT_EQ(contents.events[2].sound, 0);
    EXPECT_EQ(contents.events[3].sound, -1);
    EXPECT_EQ(contents.events[3].bus, -1);
}

TEST_F(BankToolTest, ErrorsPrintOneLineAndWriteNoBank)
{
    std::string bank = m_dir.File("out.bank");
    struct Case
    {
        const char* name;
        std::string list; // "" runs with a missing list
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"missing list", "", 1, "cannot read"},
        {"no wav", "event:/a\n", 1, "line 1: no WAV file"},
        {"missing wav", "event:/a sounds/none.wav\n", 1, "cannot read"},
        {"bad wav", "event:/a sounds/eight.wav\n", 1, "not a RIFF/WAVE file"},
        {"option", "event:/a - loud\n", 1, "unknown option 'loud'"},
        {"bus", "event:/a - bus=music\n", 1, "bus:/"},
        {"distance", "# first\nevent:/a - 3d min=5 max=5\n", 1, "line 2: distances"},
        {"number", "event:/a - min=two\n", 1, "bad minimum distance 'two'"},
        {"fade", "event:/a - fade=1.5\n", 1, "whole milliseconds"},
        {"parameter", "event:/a - param=p:0:1\n", 1, "bad parameter"},
        {"range", "event:/a - param=p:1:0:0.5\n", 1, "reversed"},
        {"default", "event:/a - param=p:0:1:2\n", 1, "default"},
        {"twice", "event:/a -\nEVENT:/A -\n", 1, "listed twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string list = c.list.empty() ? m_dir.File("missing.txt") : List(c.list);
        ToolRun run = RunTool({"pack", list, bank});
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("fjbank: ", 0), 0u) << run.err;
        EXPECT_FALSE(fjtest::FileExists(bank));
    }

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"pack", "x"}, {"unpack", "a", "b"}})
    {
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    ToolRun unwritable = RunTool({"pack", List("event:/a -\n"), m_dir.File("no/dir/x.bank")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

} // namespace
