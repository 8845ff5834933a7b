/*
 * Runs the bank tool on event lists and checks what it packs and what it refuses. The fixture lays
 * out WAV files, good and bad, that the lists name relative to their own folder. One test packs a
 * full list and reads the bank back through the audio reader, comparing buses, sounds, events and
 * parameters. The other goes through faulty lists, each of which must give a single escaped error
 * line and no bank.
 */
#include "tools/BankTool.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "formats/BankWriter.h"
#include "platform/audio/BankReader.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "tools/ToolCommon.h"

namespace
{

using fjtest::ToolRun;

ToolRun RunBank(const std::vector<std::string>& args)
{
    return fjtest::RunTool(tools::RunBankTool, args);
}

class BankToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two good files differ in channels and sample rate, so the packing test can tell from
        // the bank which sound is which.
        formats::WriteFile(m_dir.File("sounds/tone.wav"),
                           formats::MakeWave({1, 2, 3, 4}, 1, 44100));
        formats::WriteFile(m_dir.File("sounds/wide.wav"),
                           formats::MakeWave({5, 6, 7, 8}, 2, 48000));
        // Only the RIFF tag and a size, with nothing after them, so the file ends before it can
        // say that it is a WAVE file.
        formats::WriteFile(m_dir.File("sounds/eight.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0});
        // Block alignment (bytes 32-33) that the game's reader refuses.
        formats::WriteFile(m_dir.File("sounds/align0.wav"), WithBlockAlign(MakeMono(), 0));
        formats::WriteFile(m_dir.File("sounds/align2.wav"),
                           WithBlockAlign(formats::MakeWave({1, 2}, 2, 48000), 2));
        // A good WAV file outside the list's folder, and a link to it inside.
        formats::WriteFile(m_outside.File("away.wav"), MakeMono());
        // With an error code the call does not throw. A system that refuses to make the link then
        // fails here with its reason, not later in an unrelated check.
        std::error_code error;
        std::filesystem::create_symlink(m_outside.File("away.wav"), m_dir.File("sounds/link.wav"),
                                        error);
        ASSERT_FALSE(error) << error.message();
    }

    static std::vector<uint8_t> MakeMono() { return formats::MakeWave({1, 2, 3, 4}, 1, 44100); }

    // Works on its own copy and writes the low byte first, so 2 becomes the bytes 2 and 0. The
    // wave must be at least 34 bytes long.
    static std::vector<uint8_t> WithBlockAlign(std::vector<uint8_t> wave, uint16_t blockAlign)
    {
        wave[32] = static_cast<uint8_t>(blockAlign);
        wave[33] = static_cast<uint8_t>(blockAlign >> 8);
        return wave;
    }

    // Each call overwrites the same events.txt, so a returned path stands for the latest text
    // only. The file lies in m_dir, which makes names such as sounds/tone.wav resolve from there.
    std::string List(const std::string& text)
    {
        std::string path = m_dir.File("events.txt");
        formats::WriteTextFile(path, text);
        return path;
    }

    fjtest::TempDir m_dir;
    // A second folder, so that the link leads to a WAV file that is good in itself and only its
    // place can be the reason to refuse it.
    fjtest::TempDir m_outside;
};

TEST_F(BankToolTest, PacksAnEventListIntoABankTheGameReads)
{
    // The list also covers a comment, a blank line, leading spaces and repeated spaces. A "-" in
    // place of the WAV file means that the event has no sound.
    std::string list = List("# the game's sounds\n"
                            "\n"
                            "event:/ui/select sounds/tone.wav bus=bus:/UI "
                            "param=strength:0:1:1:volume\n"
                            "  event:/sfx/fire   sounds/wide.wav loop 3d bus=bus:/SFX min=2 max=30 "
                            "fade=250 param=crackle:-1:1:0\n"
                            "event:/sfx/again ./sounds/../sounds/tone.wav oneshot 2d\n"
                            "snapshot:/pause -\n");
    std::string bank = m_dir.File("game.bank");
    ToolRun run = RunBank({"pack", list, bank});
    ASSERT_EQ(run.status, 0) << run.err;
    // Four events but two sounds: the first and third lines name the same file, and the snapshot
    // has none.
    EXPECT_EQ(run.out, "packed 4 events (2 sounds) into " + bank + "\n");
    EXPECT_TRUE(run.err.empty());

    std::vector<uint8_t> bytes = formats::ReadFile(bank);
    audio::BankContents contents;
    std::string reason;
    // An assertion, because the checks below index into contents and mean nothing after a failed
    // read.
    ASSERT_TRUE(audio::ReadBank(bytes.data(), bytes.size(), contents, reason)) << reason;
    // Buses are numbered in the order the list first names them, so bus 0 is bus:/UI and bus 1 is
    // bus:/SFX.
    EXPECT_EQ(contents.buses, (std::vector<std::string>{"bus:/UI", "bus:/SFX"}));
    ASSERT_EQ(contents.sounds.size(), 2u);
    EXPECT_EQ(contents.sounds[0].sampleRate, 44100);
    EXPECT_EQ(contents.sounds[1].channels, 2);
    ASSERT_EQ(contents.events.size(), 4u);

    // This line of the list gives neither oneshot nor loop, and neither 2d nor 3d, so these checks
    // fix the defaults.
    const audio::BankEvent& select = contents.events[0];
    EXPECT_EQ(select.path, "event:/ui/select");
    EXPECT_TRUE(select.oneShot);
    EXPECT_FALSE(select.is3D);
    EXPECT_EQ(select.bus, 0);
    EXPECT_EQ(select.sound, 0);
    ASSERT_EQ(select.parameters.size(), 1u);
    // The role is the optional last field of a parameter. Without it, as in crackle:-1:1:0, the
    // role is kNone, and the numbers are minimum, maximum and default.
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

    // A WAV file used twice is stored once, however it is named.
    EXPECT_EQ(contents.events[2].sound, 0);
    // Minus one stands for no sound and for no bus, since 0 is a valid index.
    EXPECT_EQ(contents.events[3].sound, -1);
    EXPECT_EQ(contents.events[3].bus, -1);
}

TEST_F(BankToolTest, ErrorsPrintOneLineAndWriteNoBank)
{
    using namespace std::string_literals;
    std::string bank = m_dir.File("out.bank");
    struct Case
    {
        const char* name;
        std::string list; // "" runs with a missing list
        const char* message;
        std::string listPath = {}; // run with this path instead of the list
    };
    const Case cases[] = {
        {"missing list", "", "cannot read"},
        {"list is a folder", "", "a folder, not a file", m_dir.Path() + "sounds"},
        {"no wav", "event:/a\n", "line 1: no WAV file"},
        {"missing wav", "event:/a sounds/none.wav\n", "cannot read 'sounds/none.wav'"},
        {"wav is a folder", "event:/a sounds\n", "line 1: cannot read 'sounds': a folder"},
        {"bad wav", "event:/a sounds/eight.wav\n", "not a RIFF/WAVE file"},
        {"block align 0", "event:/a sounds/align0.wav\n",
         "line 1: 'sounds/align0.wav' has a block"},
        {"stereo block align 2", "event:/a sounds/align2.wav\n", "block alignment"},
        {"wav above the folder", "event:/a sounds/../../away.wav\n", "outside the list's folder"},
        {"absolute wav", "event:/a " + m_dir.File("sounds/tone.wav") + "\n", "outside"},
        {"wav through a link", "event:/a sounds/link.wav\n", "'sounds/link.wav' is outside"},
        {"zero byte in wav name", "event:/a sounds/tone.wav\0x\n"s, "holds a zero byte"},
        {"zero byte in event path", "event:/a\0b -\n"s, "event path 'event:/a\\x00b' holds a zero"},
        {"zero byte in parameter", "event:/a - param=p\0q:0:1:0\n"s, "parameter name"},
        {"zero byte in bus", "event:/a - bus=bus:/S\0FX\n"s, "bus path 'bus:/S\\x00FX' holds"},
        {"long event path", "event:/" + std::string(4096, 'e') + " -\n", "too long"},
        {"option", "event:/a - loud\n", "unknown option 'loud'"},
        {"escaped option", "event:/a - loud\x1b[2J\n", "unknown option 'loud\\x1B[2J'"},
        {"bus", "event:/a - bus=music\n", "bus:/"},
        {"distance", "# first\nevent:/a - 3d min=5 max=5\n", "line 2: distances"},
        {"number", "event:/a - min=two\n", "bad minimum distance 'two'"},
        {"fade", "event:/a - fade=1.5\n", "whole milliseconds"},
        {"parameter", "event:/a - param=p:0:1\n", "bad parameter"},
        {"range", "event:/a - param=p:1:0:0.5\n", "reversed"},
        {"default", "event:/a - param=p:0:1:2\n", "default"},
        {"twice", "event:/a -\nEVENT:/A -\n", "line 2: event 'EVENT:/A' is listed twice"},
        // The game knows an event by the hash of its path; these two collide.
        {"same id", "event:/a~ -\nevent:/b_ -\n", "line 2: events 'event:/a~' and 'event:/b_'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A path of the case's own goes first, then an empty text selects a file that does not
        // exist. Only a case with text writes a list.
        std::string list = !c.listPath.empty() ? c.listPath
                           : c.list.empty()    ? m_dir.File("missing.txt")
                                               : List(c.list);
        ToolRun run = RunBank({"pack", list, bank});
        EXPECT_EQ(run.status, tools::kToolFailed);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A search backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(run.err.rfind("fjbank: ", 0), 0u) << run.err;
        // Text from the list is printed escaped.
        EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end() - 1,
                                 [](char ch) { return ch >= 0 && ch < 0x20; }))
            << run.err;
        // All cases name the same bank, so a file left by any of them would show up here.
        EXPECT_FALSE(formats::FileExists(bank));
    }

    // No arguments, one argument too few, and a command the tool does not know.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"pack", "x"}, {"unpack", "a", "b"}})
    {
        ToolRun run = RunBank(args);
        EXPECT_EQ(run.status, tools::kToolUsage);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The list itself is good, so the missing folder of the bank is the only thing that can fail.
    ToolRun unwritable = RunBank({"pack", List("event:/a -\n"), m_dir.File("no/dir/x.bank")});
    EXPECT_EQ(unwritable.status, tools::kToolFailed);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

} // namespace
