/*
 * Gives each test a fresh sound system whose output is pulled by hand. A test describes a bank
 * with a writer, Load puts it on disk and opens it, Events and Play turn it into running
 * instances, and Render returns the mixed samples for comparison. The helpers check results with
 * EXPECT, so after a failure they carry on and return default or partial values.
 */
#pragma once
// A sound system with manual output over banks written to a temporary
// folder, and the log captured, for the stand-in's tests.
#include "core/Log.h"
#include "platform/audio/SoundSystem.h"
#include "support/BankWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audiotest
{

// A mono sound at 48 kHz whose every sample is `value`.
inline std::vector<uint8_t> ConstantWave(int16_t value, int frames, int rate = 48000)
{
    return fjtest::MakeWave(std::vector<int16_t>(static_cast<size_t>(frames), value), 1, rate);
}

// Interleaved stereo frames.
struct Frames
{
    std::vector<float> samples;

    // Two samples make a frame: frame 3 is samples 6 and 7, and 512 samples are 256 frames.
    int Count() const { return static_cast<int>(samples.size() / 2); }
    float Left(int frame) const { return samples[2 * frame]; }
    float Right(int frame) const { return samples[2 * frame + 1]; }
};

class SoundSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogForTesting();
        OpenLogFile(m_dir.File("Log.txt").c_str(), 2, kLogAll);
        m_system = MakeSystem(32, audio::kMixerRightHanded);
        // A failure here leaves m_mixer null and skips the test body, but TearDown still runs,
        // hence its null check.
        ASSERT_NE(m_system, nullptr);
        m_system->GetMixer(&m_mixer);
    }

    void TearDown() override
    {
        if (m_system)
            m_system->Release();
        ResetLogForTesting();
    }

    // An initialised system with manual output.
    static audio::SoundSystem* MakeSystem(int voices, uint32_t mixerFlags)
    {
        audio::SoundSystem* system = nullptr;
        if (audio::SoundSystem::Create(audio::kInterfaceVersion, &system) != audio::Result::kOk)
            return nullptr;
        audio::Mixer* mixer = nullptr;
        system->GetMixer(&mixer);
        // Chosen before Initialize so that the system starts with manual output already in place.
        mixer->SetOutput(audio::OutputKind::kManual);
        if (system->Initialize(voices, 0, mixerFlags, nullptr) != audio::Result::kOk)
        {
            system->Release();
            return nullptr;
        }
        // The caller owns the system from here and must Release it; the failed paths above leave
        // nothing to release.
        return system;
    }

    std::string WriteBank(const fjtest::BankWriter& writer, const std::string& name)
    {
        std::string path = m_dir.File(name);
        EXPECT_TRUE(writer.WriteTo(path));
        return path;
    }

    audio::BankHandle Load(const fjtest::BankWriter& writer, const std::string& name = "a.bank")
    {
        audio::BankHandle bank;
        // The temporary path lives until the end of this whole statement, so the pointer from
        // c_str stays valid during the call.
        EXPECT_EQ(m_system->LoadBank(WriteBank(writer, name).c_str(), 0, &bank),
                  audio::Result::kOk);
        return bank;
    }

    // The bank's events in bank order.
    std::vector<audio::EventHandle> Events(audio::BankHandle bank)
    {
        // Room for 64 handles, cut afterwards to the count reported, so a bank with three events
        // gives a list of three.
        std::vector<audio::EventHandle> events(64);
        int32_t count = 0;
        EXPECT_EQ(m_system->GetBankEvents(bank, events.data(), 64, &count), audio::Result::kOk);
        events.resize(static_cast<size_t>(count));
        return events;
    }

    // A started instance of the event.
    audio::InstanceHandle Play(audio::EventHandle event)
    {
        audio::InstanceHandle instance;
        EXPECT_EQ(m_system->CreateInstance(event, &instance), audio::Result::kOk);
        EXPECT_EQ(m_system->StartInstance(instance), audio::Result::kOk);
        return instance;
    }

    audio::PlayState StateOf(audio::InstanceHandle instance)
    {
        // Also the value returned if the query fails; the EXPECT, not the state, tells the two
        // apart.
        audio::PlayState state = audio::PlayState::kStopped;
        EXPECT_EQ(m_system->GetInstanceState(instance, &state), audio::Result::kOk);
        return state;
    }

    Frames Render(int frames)
    {
        Frames out;
        // The filler lies far outside the usual range of -1 to 1, so any sample Render leaves
        // unwritten stands out.
        out.samples.assign(static_cast<size_t>(frames) * 2, -9.0f);
        EXPECT_EQ(m_mixer->Render(out.samples.data(), frames), audio::Result::kOk);
        return out;
    }

    std::string LogText()
    {
        std::vector<uint8_t> bytes = fjtest::ReadFile(m_dir.File("Log.txt"));
        return std::string(bytes.begin(), bytes.end());
    }

    fjtest::TempDir m_dir;
    audio::SoundSystem* m_system = nullptr;
    audio::Mixer* m_mixer = nullptr;
};

} // namespace audiotest
