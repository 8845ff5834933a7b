/*
 * Gives each test a fresh system and the steps from a bank description to rendered samples:
 * WriteBank makes the file, Load opens it, Events lists its handles, Play starts an instance and
 * Render pulls frames. The helpers use m_system and m_mixer, so a test that puts another system in
 * m_system must fetch m_mixer again, and must leave one system there for TearDown to release.
 */
#pragma once
// A sound system with manual output over banks written to a temporary
// folder, and the log captured, for the stand-in's tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/BankWriter.h"
#include "platform/audio/SoundSystem.h"
#include "support/AudioFrames.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace audiotest
{

class SoundSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_system = MakeSystem(32, audio::kMixerRightHanded);
        ASSERT_NE(m_system, nullptr);
        m_system->GetMixer(&m_mixer);
    }

    void TearDown() override
    {
        // Null when MakeSystem failed in SetUp: googletest calls TearDown even after a fatal
        // failure there.
        if (m_system)
        {
            m_system->Release();
        }
    }

    // An initialised system with manual output.
    static audio::SoundSystem* MakeSystem(int voices, uint32_t mixerFlags)
    {
        audio::SoundSystem* system = nullptr;
        if (audio::SoundSystem::Create(audio::kInterfaceVersion, &system) != audio::Result::kOk)
        {
            return nullptr;
        }
        audio::Mixer* mixer = nullptr;
        system->GetMixer(&mixer);
        // Has to come before Initialize, after which the output kind can no longer be changed.
        mixer->SetOutput(audio::OutputKind::kManual);
        if (system->Initialize(voices, 0, mixerFlags, nullptr) != audio::Result::kOk)
        {
            // Create has succeeded by this point, so the system must be released even though it
            // was never initialised.
            system->Release();
            return nullptr;
        }
        return system;
    }

    std::string WriteBank(const formats::BankWriter& writer, const std::string& name)
    {
        std::string path = m_dir.File(name);
        EXPECT_TRUE(writer.WriteTo(path));
        return path;
    }

    // Banks loaded side by side need different names, or the second is written over the first
    // one's file.
    audio::BankHandle Load(const formats::BankWriter& writer, const std::string& name = "a.bank")
    {
        audio::BankHandle bank;
        EXPECT_EQ(m_system->LoadBank(WriteBank(writer, name).c_str(), 0, &bank),
                  audio::Result::kOk);
        return bank;
    }

    // The bank's events in bank order.
    std::vector<audio::EventHandle> Events(audio::BankHandle bank)
    {
        std::vector<audio::EventHandle> events(64);
        int32_t count = 0;
        EXPECT_EQ(m_system->GetBankEvents(bank, events.data(), 64, &count), audio::Result::kOk);
        // Cuts the 64 prepared handles down to the number the call filled in, so size() is the
        // event count for banks of up to 64 events.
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
        audio::PlayState state = audio::PlayState::kStopped;
        EXPECT_EQ(m_system->GetInstanceState(instance, &state), audio::Result::kOk);
        return state;
    }

    fjtest::StereoFrames Render(int frames) { return fjtest::RenderFrames(*m_mixer, frames); }

    std::string LogText() const { return m_log.Text(); }

    // Declared first: the log outlives the system, which may log as it goes.
    fjtest::LogCapture m_log;
    fjtest::TempDir m_dir;
    audio::SoundSystem* m_system = nullptr;
    audio::Mixer* m_mixer = nullptr;
};

} // namespace audiotest
