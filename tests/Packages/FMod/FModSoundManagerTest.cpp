/*
 * Checks the sound manager end to end: banks are written to a temporary folder, the manager loads
 * them as it is constructed, and the tests judge it by rendered samples, the cue table, bus levels
 * and log text. GameBank builds the usual bank, WriteBank stores it, Start creates the manager and
 * empties the log, and Render or Hears then pulls frames out of the mixer. Banks must therefore be
 * written before the manager is created. Playback moves on by rendered frames, not by the dt given
 * to Update, so expected levels can be worked out as sample level times strength, distance loss
 * and bus fader.
 */
#include "Packages/FMod/FModSoundManager.h"

#include <memory>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/Hash.h"
#include "formats/BankWriter.h"
#include "platform/audio/SoundSystem.h"
#include "support/AudioFrames.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace
{

using audio::Result;
using fjtest::ConstantWave;
using fjtest::Steady;
using fjtest::StereoFrames;
using formats::BankEventDesc;
using formats::BankWriter;

// 16384 of 32768 is half of full scale, so this sound is heard as 0.5 at full strength and without
// distance loss.
constexpr int16_t kHalf = 16384;
// Longer than the 480 frames a 10 ms fade takes in these tests, so one block is enough for a fade
// or a level change to finish.
constexpr int kBlock = 512;

const uint32_t kSelect = HashLowerCase("event:/ui/ui_main_select");
const uint32_t kRow = HashLowerCase("event:/music/mus_row");
const uint32_t kFire = HashLowerCase("event:/sfx/fire_loop");
const uint32_t kHit = HashLowerCase("event:/sfx/hit");
const uint32_t kCrackle = HashName("crackle");

// The game's bank: one event of each kind the game plays, and a snapshot.
BankWriter GameBank(int16_t rowLevel = kHalf)
{
    BankWriter writer;
    int32_t half = writer.AddSound(ConstantWave(kHalf, 2000));
    // The other sound's 2000 frames let a test watch a one-shot end; this short one serves the
    // looping music event, which repeats it. A rowLevel of 8192 makes the music 0.25 instead of
    // 0.5.
    int32_t row = writer.AddSound(ConstantWave(rowLevel, 100));
    const formats::BankParameterDesc strength{"strength", 0.0f, 1.0f, 1.0f,
                                              BankWriter::kRoleVolume};

    BankEventDesc select;
    select.path = "event:/ui/ui_main_select";
    select.bus = "bus:/UI";
    select.sound = half;
    select.parameters = {strength};
    writer.AddEvent(select);

    BankEventDesc music;
    music.path = "event:/music/mus_row";
    music.oneShot = false;
    music.bus = "bus:/MUSIC";
    music.sound = row;
    music.fadeOutMs = 10;
    music.parameters = {strength};
    writer.AddEvent(music);

    BankEventDesc fire;
    fire.path = "event:/sfx/fire_loop";
    fire.oneShot = false;
    fire.is3D = true;
    fire.bus = "bus:/SFX";
    fire.sound = half;
    // Between the two distances the level falls in a straight line, (11 - d) / 10: 0.8 at 3 units,
    // 0.7 at 4 and 0.5 at 6.
    fire.minDistance = 1.0f;
    fire.maxDistance = 11.0f;
    // The order counts, because the event table numbers the parameters from 0 as listed here. Both
    // act on the volume, so their values multiply.
    fire.parameters = {strength, {"crackle", 0.0f, 1.0f, 1.0f, BankWriter::kRoleVolume}};
    writer.AddEvent(fire);

    BankEventDesc hit;
    hit.path = "event:/sfx/hit";
    hit.is3D = true;
    hit.bus = "bus:/SFX";
    hit.sound = half;
    writer.AddEvent(hit);

    BankEventDesc snapshot;
    snapshot.path = "snapshot:/pause";
    writer.AddEvent(snapshot);
    return writer;
}

class FModSoundManagerTest : public ::testing::Test
{
protected:
    // Ends the manager while the bank folder and the log capture still exist.
    void TearDown() override { m_manager.reset(); }

    void WriteBank(const std::string& name, const BankWriter& writer)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(formats::WriteFile(m_dir.File("fmod/desktop/" + name), writer.Build()));
    }

    FModSoundManager& Start()
    {
        m_manager = std::make_unique<FModSoundManager>(m_dir.Path(), audio::OutputKind::kManual);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(m_manager->GetSoundSystem(), nullptr);
        // Drops the bank loading lines, so that a test can expect an empty log. Tests that check
        // those lines construct the manager themselves.
        ClearLog();
        return *m_manager;
    }

    StereoFrames Render(int frames)
    {
        audio::Mixer* mixer = nullptr;
        m_manager->GetSoundSystem()->GetMixer(&mixer);
        return fjtest::RenderFrames(*mixer, frames);
    }

    // Renders one block for changes to ramp in, then checks a steady one.
    ::testing::AssertionResult Hears(float left, float right)
    {
        // Each call uses up 576 frames in all, which counts against the 2000 frames of a one-shot.
        Render(kBlock);
        return Steady(Render(64), 0, 64, left, right);
    }

    int InstanceCount()
    {
        // Starts at -1 so that a failed query cannot pass for "no instances".
        int32_t count = -1;
        m_manager->GetSoundSystem()->GetInstanceCount(&count);
        return count;
    }

    float BusLevel(const char* path)
    {
        audio::BusHandle bus;
        // Stays at -1 when the bus is not found. The sound system refuses -1 as a level, so the
        // two cannot be confused.
        float level = -1.0f;
        if (m_manager->GetSoundSystem()->FindBus(path, &bus) == Result::kOk)
        {
            m_manager->GetSoundSystem()->GetBusLevel(bus, &level);
        }
        return level;
    }

    std::string LogText() const { return m_log.Text(); }
    void ClearLog() { m_log.Clear(); }

    static size_t Count(const std::string& text, const std::string& needle)
    {
        size_t count = 0;
        // The search resumes one character after the start of each match, so overlapping matches
        // count too: "aa" is found twice in "aaa".
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        {
            ++count;
        }
        return count;
    }

    // Declared first: the log outlives the manager, which logs as it goes.
    fjtest::LogCapture m_log;
    fjtest::TempDir m_dir;
    std::unique_ptr<FModSoundManager> m_manager;
};

TEST_F(FModSoundManagerTest, TheEventTableKeysEventsByTheirPathAndParametersByName)
{
    BankWriter writer = GameBank();
    // A path longer than the manager's path buffer cannot be read back whole
    // and is left out without a word.
    BankEventDesc longPath;
    longPath.path = "event:/" + std::string(1100, 'x');
    writer.AddEvent(longPath);
    WriteBank("game.bank", writer);
    // Start is not used here, because it would clear the load line that is checked at the end.
    m_manager = std::make_unique<FModSoundManager>(m_dir.Path(), audio::OutputKind::kManual);

    const auto& table = m_manager->GetEventTable();
    // Six events were written; the snapshot and the overlong path are left out, which leaves four.
    EXPECT_EQ(table.size(), 4u);
    for (uint32_t id : {kSelect, kRow, kFire, kHit})
    {
        EXPECT_EQ(table.count(id), 1u) << std::hex << id;
    }
    EXPECT_EQ(table.count(HashLowerCase("snapshot:/pause")), 0u);
    // The game may spell a path in any letter case.
    EXPECT_EQ(HashLowerCase("event:/UI/UI_Main_Select"), kSelect);

    const FmodEventEntry& fire = table.at(kFire);
    EXPECT_EQ(fire.parameters.size(), 2u);
    // The value is the parameter's index within the event, in the order GameBank lists them.
    EXPECT_EQ(fire.parameters.at(kSoundParamStrength), 0);
    EXPECT_EQ(fire.parameters.at(kCrackle), 1);
    EXPECT_TRUE(table.at(kHit).parameters.empty());
    auto guid = BankWriter::GuidForPath("event:/sfx/fire_loop");
    EXPECT_EQ(std::memcmp(fire.guid.bytes, guid.data(), 16), 0);
    EXPECT_EQ(kSoundParamStrength, HashName("strength"));
    // Only the level-1 line of the bank load.
    EXPECT_EQ(Count(LogText(), "\n"), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "L1-Audio: FMOD: Loading bank "), 1u) << LogText();
}

TEST_F(FModSoundManagerTest, TheFirstBankInDirectoryOrderKeepsAnEventBothHold)
{
    // The two banks hold the same events and differ in the music's level, 0.25 against 0.5, so the
    // sound heard at the end tells which one was kept.
    WriteBank("a.bank", GameBank(8192));
    WriteBank("b.bank", GameBank(kHalf));
    formats::WriteFile(m_dir.File("fmod/desktop/notes.txt"), {1, 2, 3});
    m_manager = std::make_unique<FModSoundManager>(m_dir.Path(), audio::OutputKind::kManual);
    std::string log = LogText();

    std::string folder = m_dir.File("fmod/desktop/");
    size_t first = log.find("L1-Audio: FMOD: Loading bank " + folder + "a.bank\n");
    size_t second = log.find("L1-Audio: FMOD: Loading bank " + folder + "b.bank\n");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    // A file that does not end in .bank is passed over without a log line.
    EXPECT_EQ(Count(log, "notes.txt"), 0u);
    EXPECT_EQ(Count(log, "L0-Audio: FMOD Event found in multiple banks! event:/music/mus_row\n"),
              1u)
        << log;
    // Every event of the second bank is reported, each once.
    EXPECT_EQ(Count(log, "found in multiple banks"), 4u) << log;

    uint32_t cue = 100;
    m_manager->Spawn2DCue(cue, kRow, 1.0f);
    EXPECT_TRUE(Hears(0.25f, 0.25f)); // a.bank's quieter sound
}

TEST_F(FModSoundManagerTest, WithoutBanksTheGameRunsSilentAndSaysWhy)
{
    m_manager = std::make_unique<FModSoundManager>(m_dir.Path(), audio::OutputKind::kManual);
    std::string log = LogText();
    EXPECT_NE(log.find("L0-Audio: FMOD: No banks in " + m_dir.File("fmod/desktop/")),
              std::string::npos)
        << log;
    ClearLog();

    uint32_t cue = 7;
    // Neither id is in the empty table, so each spawn logs one line and leaves no cue behind.
    m_manager->Spawn2DCue(cue, kSelect, 1.0f);
    m_manager->SpawnOneOff3DCue(cue, 0xDEADBEEF, Vector3(), Vector3(), 1.0f);
    m_manager->SetMusicVolume(0.5f);
    m_manager->Update(0.016f);
    log = LogText();
    char line[64];
    std::snprintf(line, sizeof line, "L2-Audio: FMOD Event 0x%X not found!\n", kSelect);
    EXPECT_EQ(Count(log, line), 1u) << log;
    EXPECT_EQ(Count(log, "L2-Audio: FMOD Event 0xDEADBEEF not found!\n"), 1u) << log;
    // The two lines are those of the failed spawns; the volume change and the update add none,
    // even though no music bus exists.
    EXPECT_EQ(Count(log, "\n"), 2u) << log;
    EXPECT_TRUE(m_manager->GetPlayingCues().empty());
    EXPECT_TRUE(Steady(Render(256), 0, 256, 0.0f, 0.0f));
}

TEST_F(FModSoundManagerTest, ADamagedBankIsLoggedAndSkipped)
{
    std::vector<uint8_t> broken = GameBank().Build();
    // Inverting one byte keeps the file's length, so it is the checksum that gives the damage
    // away.
    broken[broken.size() - 5] ^= 0xFF;
    ASSERT_TRUE(formats::WriteFile(m_dir.File("fmod/desktop/a_broken.bank"), broken));
    BankWriter other;
    BankEventDesc event;
    event.path = "event:/other";
    other.AddEvent(event);
    // This name sorts after a_broken.bank, so finding its event shows that loading went on after
    // the refusal.
    WriteBank("b_other.bank", other);
    m_manager = std::make_unique<FModSoundManager>(m_dir.Path(), audio::OutputKind::kManual);

    std::string log = LogText();
    EXPECT_NE(log.find("audio: bank " + m_dir.File("fmod/desktop/a_broken.bank") +
                       " refused: checksum mismatch"),
              std::string::npos)
        << log;
    // The message is matched in two halves, around the line number of the call site, so the test
    // does not depend on that number.
    EXPECT_NE(log.find("L0-Audio: Packages\\FMod\\FModSoundManager("), std::string::npos) << log;
    EXPECT_NE(log.find("): FMOD error: the bank file is damaged or not a bank\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(m_manager->GetEventTable().size(), 1u);
    EXPECT_EQ(m_manager->GetEventTable().count(HashLowerCase("event:/other")), 1u);
}

TEST_F(FModSoundManagerTest, ACueStartsWithItsStrengthAndFadesOutWhenRemoved)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t cue = 41;
    manager.Spawn2DCue(cue, kRow, 0.5f);
    ASSERT_EQ(manager.GetPlayingCues().count(cue), 1u);
    EXPECT_EQ(manager.GetPlayingCues().at(cue).eventId, kRow);
    // Sample level 0.5 times strength 0.5.
    EXPECT_TRUE(Hears(0.25f, 0.25f));

    // Update2DCue changes nothing.
    manager.Update2DCue(cue, 1.0f);
    EXPECT_TRUE(Hears(0.25f, 0.25f));

    // The 3D family finds a 2D cue: both share one table.
    manager.Remove3DCue(cue);
    EXPECT_TRUE(manager.GetPlayingCues().empty());
    StereoFrames fade = Render(kBlock);
    // The fade starts from 0.25. Along a straight line over 480 frames, frame 400 would stand at
    // 0.25 * 80 / 480, about 0.04.
    EXPECT_GT(fade.Left(0), 0.2f);
    EXPECT_LT(fade.Left(400), 0.05f);
    EXPECT_TRUE(Steady(fade, 480, kBlock, 0.0f, 0.0f));
    // A dt of 0 will do: the fade has already run its course in the rendered frames.
    manager.Update(0.0f);
    EXPECT_EQ(InstanceCount(), 0);
    EXPECT_EQ(Count(LogText(), "\n"), 0u) << LogText();
}

TEST_F(FModSoundManagerTest, OneOffCuesPlayOutAndAreFreed)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t cue = 3;
    manager.SpawnOneOff2DCue(cue, kSelect, 0.5f);
    // A one-off gets no entry in the cue table, and a later test shows that StopAll does not cut
    // it.
    EXPECT_TRUE(manager.GetPlayingCues().empty());
    EXPECT_TRUE(Steady(Render(1000), 0, 1000, 0.25f, 0.25f));
    manager.Update(0.0f);
    // Only 1000 of the 2000 frames have played, so the instance is still there. The next render
    // takes the other 1000 and then 100 frames of silence.
    EXPECT_EQ(InstanceCount(), 1);
    StereoFrames rest = Render(1100);
    EXPECT_TRUE(Steady(rest, 0, 1000, 0.25f, 0.25f));
    EXPECT_TRUE(Steady(rest, 1000, 1100, 0.0f, 0.0f));
    manager.Update(0.0f);
    EXPECT_EQ(InstanceCount(), 0);

    // An event without a "strength" parameter plays at its own level.
    manager.SpawnOneOff3DCue(cue, kHit, Vector3(0.0f, 0.5f, 0.0f), Vector3(), 0.1f);
    // The strength of 0.1 has no parameter to act on; otherwise this would be 0.05.
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.5f, 0.5f));
    EXPECT_EQ(Count(LogText(), "\n"), 0u) << LogText();
}

// A looping event whose id reads as a negative number when signed.
std::string HighBitLoopPath()
{
    // Tries loop_0, loop_1 and so on, and stops at the first path whose hash has its top bit set.
    for (int i = 0;; ++i)
    {
        std::string path = "event:/music/loop_" + std::to_string(i);
        if (HashLowerCase(path.c_str()) & 0x80000000u)
        {
            return path;
        }
    }
}

TEST_F(FModSoundManagerTest, ALoopingEventIsRefusedAsAOneOff)
{
    BankWriter writer = GameBank();
    BankEventDesc loop;
    loop.path = HighBitLoopPath();
    loop.oneShot = false;
    loop.sound = 0;
    writer.AddEvent(loop);
    WriteBank("game.bank", writer);
    FModSoundManager& manager = Start();
    uint32_t id = HashLowerCase(loop.path.c_str());
    uint32_t cue = 9;

    // The 3D call comes first, while the log is still empty: it refuses without a message, whereas
    // the 2D call logs one line.
    manager.SpawnOneOff3DCue(cue, id, Vector3(), Vector3(), 1.0f);
    EXPECT_EQ(LogText(), "");
    manager.SpawnOneOff2DCue(cue, id, 1.0f);
    // The message prints the id as a signed number, so an id of 0x80000001 would read -2147483647.
    // An id without the top bit would look the same either way and prove nothing.
    std::string expected = "L0-Audio: FMOD: Can't spawn looping sound " +
                           std::to_string(static_cast<int32_t>(id)) + " as a one off!\n";
    EXPECT_EQ(Count(LogText(), expected), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "\n"), 1u) << LogText();
    EXPECT_EQ(InstanceCount(), 0);
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.0f, 0.0f));
}

TEST_F(FModSoundManagerTest, ThreeDimensionalCuesFollowTheirPositionAndTheListener)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t cue = 12;
    // Six units ahead: half way between the distances.
    manager.Spawn3DCue(cue, kFire, Vector3(0.0f, 6.0f, 0.0f), Vector3(), 1.0f);
    // Sample level 0.5 times (11 - 6) / 10; a source straight ahead is equally loud on both sides.
    EXPECT_TRUE(Hears(0.25f, 0.25f));

    // Three units to the right, at half strength.
    manager.Update3DCue(cue, Vector3(3.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    // Sample level 0.5, distance factor (11 - 3) / 10 and strength 0.5 give 0.2, all of it on the
    // right because the source is directly to that side.
    EXPECT_TRUE(Hears(0.0f, 0.5f * 0.8f * 0.5f));

    // The listener: translation row for the position, second row forward,
    // third row up. Facing +X, the sound at +X is straight ahead.
    Matrix listener(0, -1, 0, 0, //
                    1, 0, 0, 0,  //
                    0, 0, 1, 0,  //
                    -1, 0, 0, 1);
    // The listener moves to x = -1, so the sound at x = 3 is now 4 units away and its distance
    // factor drops from 0.8 to 0.7.
    manager.Set3DListener(listener, Vector3(0.0f, 2.0f, 0.0f));
    audio::SpatialAttributes attributes;
    ASSERT_EQ(manager.GetSoundSystem()->GetListener(0, &attributes), Result::kOk);
    EXPECT_EQ(attributes.position, Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(attributes.forward, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(attributes.up, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(attributes.velocity, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(Hears(0.5f * 0.7f * 0.5f, 0.5f * 0.7f * 0.5f));

    // Parameters by name hash, through either family; an unknown hash does
    // nothing and says nothing.
    manager.Set2DCueParameter(cue, kCrackle, 0.5f);
    // Half the crackle value halves the 0.175 heard before.
    EXPECT_TRUE(Hears(0.0875f, 0.0875f));
    manager.Set3DCueParameter(cue, HashName("no_such_parameter"), 0.0f);
    // No cue was spawned under this handle, and the call is as quiet as one with an unknown
    // parameter.
    manager.Set3DCueParameter(cue + 1, kCrackle, 0.0f);
    EXPECT_TRUE(Hears(0.0875f, 0.0875f));
    EXPECT_EQ(LogText(), "");
}

TEST_F(FModSoundManagerTest, VolumesSetTheBusFaders)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t cue = 1;
    manager.Spawn2DCue(cue, kRow, 1.0f);
    manager.SetMusicVolume(0.5f);
    manager.SetSoundEffectsVolume(0.25f);
    manager.SetUIVolume(0.75f);
    // These levels are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(BusLevel("bus:/MUSIC"), 0.5f);
    EXPECT_EQ(BusLevel("bus:/SFX"), 0.25f);
    EXPECT_EQ(BusLevel("bus:/UI"), 0.75f);
    // Sample level 0.5 times the music fader of 0.5; the other two faders do not touch this bus.
    EXPECT_TRUE(Hears(0.25f, 0.25f));

    // A level the sound system refuses is logged with the call site.
    manager.SetMusicVolume(-1.0f);
    // The refused level leaves the fader where it was.
    EXPECT_EQ(BusLevel("bus:/MUSIC"), 0.5f);
    std::string log = LogText();
    // Being found at position 8 means that this is the first message in the log, behind eight
    // leading characters that the test does not check.
    EXPECT_EQ(log.find("-L0-Audio: Packages\\FMod\\FModSoundManager("), 8u) << log;
    EXPECT_NE(log.find("): FMOD error: an argument is out of range\n"), std::string::npos) << log;
}

TEST_F(FModSoundManagerTest, WithoutAUIBusTheUIVolumeIsIgnored)
{
    BankWriter writer;
    BankEventDesc music;
    music.path = "event:/music/mus_row";
    // The only bus this bank names, so the UI and the sound-effects buses do not exist.
    music.bus = "bus:/MUSIC";
    writer.AddEvent(music);
    WriteBank("music.bank", writer);
    FModSoundManager& manager = Start();
    manager.SetUIVolume(0.0f);
    manager.SetSoundEffectsVolume(0.0f);
    manager.SetMusicVolume(0.5f);
    // The starting value of BusLevel, which shows that the bus was not found. Unlike a refused
    // level, a missing bus logs nothing.
    EXPECT_EQ(BusLevel("bus:/UI"), -1.0f);
    EXPECT_EQ(BusLevel("bus:/MUSIC"), 0.5f);
    EXPECT_EQ(LogText(), "");
}

TEST_F(FModSoundManagerTest, StopAllCutsEveryCueAndForgetsIt)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t music = 1, fire = 2, oneOff = 3;
    manager.Spawn2DCue(music, kRow, 1.0f);
    // At 1 unit, the minimum distance, nothing is lost, so this adds 0.5.
    manager.Spawn3DCue(fire, kFire, Vector3(0.0f, 1.0f, 0.0f), Vector3(), 1.0f);
    manager.SpawnOneOff2DCue(oneOff, kSelect, 0.5f);
    EXPECT_TRUE(Steady(Render(64), 0, 64, 1.0f, 1.0f)); // 0.5 + 0.5 + 0.25, clamped

    manager.StopAll();
    EXPECT_TRUE(manager.GetPlayingCues().empty());
    // The released one-off plays on; the cues stop at once.
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.25f, 0.25f));
    // Both handles are forgotten by now, so this call and the next one must change nothing and log
    // nothing.
    manager.Remove2DCue(music);
    manager.Update3DCue(fire, Vector3(), Vector3(), 1.0f);
    manager.Update(0.0f);
    // The one-off remains, with 128 of its 2000 frames played.
    EXPECT_EQ(InstanceCount(), 1);
    EXPECT_EQ(LogText(), "");
}

TEST_F(FModSoundManagerTest, SpawningOnAHandleInUseEndsTheEarlierSound)
{
    WriteBank("game.bank", GameBank());
    FModSoundManager& manager = Start();
    uint32_t cue = 77;
    manager.Spawn2DCue(cue, kRow, 1.0f);
    manager.Spawn2DCue(cue, kRow, 0.5f);
    ASSERT_EQ(manager.GetPlayingCues().size(), 1u);
    // The first fades out over its 10 ms; the second plays on.
    Render(kBlock);
    // The second cue alone gives 0.5 * 0.5; with the first still at full level the sum would be
    // 0.75.
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.25f, 0.25f));
    manager.Update(0.0f);
    EXPECT_EQ(InstanceCount(), 1);
    manager.Remove2DCue(cue);
    Render(kBlock);
    manager.Update(0.0f);
    // The handle reaches only the second sound, so a count of 0 shows that the first one was not
    // left running.
    EXPECT_EQ(InstanceCount(), 0);
}

TEST(FModReportTest, ReportsOnlyFailures)
{
    fjtest::LogCapture log(0);
    EXPECT_TRUE(ReportFmodError(Result::kOk, "Here", 1));
    EXPECT_FALSE(ReportFmodError(Result::kNotFound, "Here", 12));
    // Comparing the whole rest of the text also proves that the kOk call logged nothing. The first
    // eight characters are skipped.
    EXPECT_EQ(log.Text().substr(8), "-L0-Audio: Here(12): FMOD error: no such event or bus\n");
}

TEST(FModCreateTest, TheDefaultManagerLooksBesideTheExecutable)
{
    // SDL's dummy driver needs no audio device. The hint has to be set before the manager opens
    // its output.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    fjtest::LogCapture capture(0);
    std::unique_ptr<SoundManager> manager = CreateSoundManager();
    ASSERT_NE(manager, nullptr);
    manager->Update(0.0f);
    std::string log = capture.Text();
    char* base = SDL_GetBasePath();
    // SDL_GetBasePath may return null, and its string ends in a separator, so the folder can be
    // appended directly. The test relies on there being no banks beside the test program.
    std::string expected = std::string("FMOD: No banks in ") + (base ? base : "") + "fmod/desktop/";
    SDL_free(base);
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(log.find("FMOD error"), std::string::npos) << log;
    manager.reset();
}

} // namespace
