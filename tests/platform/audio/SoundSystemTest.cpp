/*
 * Checks the sound system's calls by their result codes and by what they leave behind, not by
 * samples. The fixture tests load the bank from TwoEventBank and follow what depends on what: a
 * bank brings events and buses, an event makes instances, and unloading the bank ends both its
 * events and their instances. Refused calls must leave stored values alone, and a handle to
 * something freed must stay invalid even when its slot is used again. Creation and initialisation
 * are tested without the fixture, whose system is already initialised.
 */
#include "platform/audio/SoundSystem.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "SoundSystemFixture.h"

namespace
{

using audio::BankHandle;
using audio::EventHandle;
using audio::InstanceHandle;
using audio::Result;
using audio::SoundSystem;
using fjtest::ConstantWave;
using formats::BankEventDesc;
using formats::BankWriter;

class SoundSystemTest : public audiotest::SoundSystemFixture
{
};

// The tests rely on this order and these numbers. Event 0 is a one-shot on the UI bus with two
// parameters, the first defaulting to 0.75; event 1 is a loop on the MUSIC bus. Both use the same
// sound index, so the bank holds a single sound of 100 frames.
BankWriter TwoEventBank()
{
    BankWriter writer;
    int32_t sound = writer.AddSound(ConstantWave(1000, 100));
    BankEventDesc select;
    select.path = "event:/ui/Select";
    select.sound = sound;
    select.bus = "bus:/UI";
    select.parameters = {{"strength", 0.0f, 1.0f, 0.75f, BankWriter::kRoleVolume},
                         {"pitch", -1.0f, 1.0f, 0.0f, 0}};
    writer.AddEvent(select);
    BankEventDesc loop;
    loop.path = "event:/music/loop";
    loop.oneShot = false;
    loop.sound = sound;
    loop.bus = "bus:/MUSIC";
    writer.AddEvent(loop);
    return writer;
}

TEST(SoundSystemLifecycleTest, CreateAndInitializeCheckTheirArguments)
{
    // A bogus pointer that is not null, so the check below proves that a refused Create clears the
    // output instead of leaving it as it was.
    SoundSystem* system = reinterpret_cast<SoundSystem*>(1);
    EXPECT_EQ(SoundSystem::Create(audio::kInterfaceVersion + 1, &system), Result::kVersionMismatch);
    EXPECT_EQ(system, nullptr);
    EXPECT_EQ(SoundSystem::Create(audio::kInterfaceVersion, nullptr), Result::kInvalidArgument);

    ASSERT_EQ(SoundSystem::Create(audio::kInterfaceVersion, &system), Result::kOk);
    audio::Mixer* mixer = nullptr;
    ASSERT_EQ(system->GetMixer(&mixer), Result::kOk);
    EXPECT_EQ(mixer->SetOutput(audio::OutputKind::kManual), Result::kOk);

    struct FormatCase
    {
        int32_t rate, layout, raw;
        Result expected;
    };
    // The cases run in order on one mixer, and the last accepted one decides the format read back
    // below. Rate 0 selects the default: the case before it sets 44100, yet the result is 48000.
    // So 0 does not mean keeping the current rate.
    const FormatCase formats[] = {
        {-1, 6, 0, Result::kInvalidArgument},
        {100, 6, 0, Result::kInvalidArgument},
        {48000, 8, 0, Result::kInvalidArgument},
        {48000, 6, 33, Result::kInvalidArgument},
        {44100, 3, 0, Result::kOk},
        {0, 6, 0, Result::kOk},
    };
    for (const FormatCase& f : formats)
    {
        EXPECT_EQ(mixer->SetSoftwareFormat(f.rate, f.layout, f.raw), f.expected) << f.rate;
    }
    EXPECT_EQ(mixer->GetSampleRate(), 48000);
    EXPECT_EQ(mixer->GetSpeakerLayout(), 6);

    // Nothing works before Initialize.
    BankHandle bank;
    EXPECT_EQ(system->LoadBank("x.bank", 0, &bank), Result::kNotInitialized);
    EXPECT_EQ(system->Update(), Result::kNotInitialized);
    float frame[2];
    EXPECT_EQ(mixer->Render(frame, 1), Result::kNotInitialized);

    int dummy = 0;
    // Each refused call has one bad argument: no voices, a nonzero second argument, an unknown
    // mixer flag, a last argument that is not null. None of them uses up the one allowed
    // initialisation, since the valid call after them still succeeds.
    EXPECT_EQ(system->Initialize(0, 0, 0, nullptr), Result::kInvalidArgument);
    EXPECT_EQ(system->Initialize(32, 1, 0, nullptr), Result::kInvalidArgument);
    EXPECT_EQ(system->Initialize(32, 0, 8, nullptr), Result::kInvalidArgument);
    EXPECT_EQ(system->Initialize(32, 0, 0, &dummy), Result::kInvalidArgument);
    EXPECT_EQ(system->Initialize(32, 0, audio::kMixerRightHanded, nullptr), Result::kOk);
    EXPECT_EQ(system->Initialize(32, 0, 0, nullptr), Result::kAlreadyInitialized);
    // The mixer's format and output are fixed by Initialize; even the values already in force are
    // refused afterwards.
    EXPECT_EQ(mixer->SetSoftwareFormat(48000, 6, 0), Result::kAlreadyInitialized);
    EXPECT_EQ(mixer->SetOutput(audio::OutputKind::kDevice), Result::kAlreadyInitialized);
    EXPECT_EQ(mixer->Render(frame, -1), Result::kInvalidArgument);
    EXPECT_EQ(mixer->Render(nullptr, 1), Result::kInvalidArgument);
    EXPECT_EQ(system->Update(), Result::kOk);
    EXPECT_EQ(system->Release(), Result::kOk);
}

TEST(SoundSystemLifecycleTest, EveryResultHasADescription)
{
    // Codes 0 to 10 must each have a text of their own kind and not the fallback. A result added
    // after 10 is covered only if this bound is raised with it.
    for (int code = 0; code <= 10; ++code)
    {
        std::string text = audio::DescribeResult(static_cast<Result>(code));
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "unknown result") << code;
    }
    EXPECT_STREQ(audio::DescribeResult(static_cast<Result>(99)), "unknown result");
}

TEST_F(SoundSystemTest, MissingAndDamagedBanksAreLoggedAndRefused)
{
    BankHandle bank;
    std::string missing = m_dir.File("missing.bank");
    EXPECT_EQ(m_system->LoadBank(missing.c_str(), 0, &bank), Result::kFileNotFound);
    // A failed load must leave the handle empty, so that a caller who misses the result code does
    // not go on with a bank.
    EXPECT_FALSE(bank);
    // A folder exists under the name but cannot be read as a bank, and it gets the same result as
    // a missing file.
    std::filesystem::create_directory(m_dir.File("folder.bank"));
    EXPECT_EQ(m_system->LoadBank(m_dir.File("folder.bank").c_str(), 0, &bank),
              Result::kFileNotFound);

    std::vector<uint8_t> bytes = TwoEventBank().Build();
    // Dropping the last 3 bytes leaves a file that opens but ends too early, so it is refused as a
    // bad bank and not as a missing one.
    bytes.resize(bytes.size() - 3);
    formats::WriteFile(m_dir.File("cut.bank"), bytes);
    EXPECT_EQ(m_system->LoadBank(m_dir.File("cut.bank").c_str(), 0, &bank), Result::kBadBank);
    EXPECT_FALSE(bank);
    // good.bank is never written, yet the result is not kFileNotFound: the second argument is
    // checked before the file is looked for.
    EXPECT_EQ(m_system->LoadBank(m_dir.File("good.bank").c_str(), 1, &bank),
              Result::kInvalidArgument);

    std::string log = LogText();
    EXPECT_NE(log.find("audio: cannot open bank " + missing), std::string::npos) << log;
    EXPECT_NE(log.find("folder.bank"), std::string::npos) << log;
    EXPECT_NE(log.find("audio: bank " + m_dir.File("cut.bank") + " refused: truncated"),
              std::string::npos)
        << log;

    // The system carries on.
    bank = Load(TwoEventBank());
    EXPECT_TRUE(bank);
    EXPECT_EQ(m_system->LoadBankSamples(bank), Result::kOk);
}

TEST_F(SoundSystemTest, DescribesTheEventsOfABank)
{
    BankHandle bank = Load(TwoEventBank());
    int32_t count = 0;
    EXPECT_EQ(m_system->GetBankEventCount(bank, &count), Result::kOk);
    EXPECT_EQ(count, 2);
    EventHandle first[1];
    // Room for one handle out of two is not an error: the call fills what fits and reports 1, the
    // number written, not the number in the bank. GetBankEventCount gives the total.
    EXPECT_EQ(m_system->GetBankEvents(bank, first, 1, &count), Result::kOk);
    EXPECT_EQ(count, 1);
    std::vector<EventHandle> events = Events(bank);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], first[0]);

    char path[64];
    int32_t length = 0;
    EXPECT_EQ(m_system->GetEventPath(events[0], path, sizeof path, &length), Result::kOk);
    EXPECT_STREQ(path, "event:/ui/Select");
    // The 16 characters of the path plus the terminating zero. The path also keeps its capital S.
    EXPECT_EQ(length, 17);
    // Too small a buffer: as much as fits, and the size needed.
    EXPECT_EQ(m_system->GetEventPath(events[0], path, 7, &length), Result::kTruncated);
    EXPECT_STREQ(path, "event:");
    EXPECT_EQ(length, 17);

    bool oneShot = false;
    EXPECT_EQ(m_system->IsEventOneShot(events[0], &oneShot), Result::kOk);
    EXPECT_TRUE(oneShot);
    EXPECT_EQ(m_system->IsEventOneShot(events[1], &oneShot), Result::kOk);
    EXPECT_FALSE(oneShot);

    EXPECT_EQ(m_system->GetEventParameterCount(events[0], &count), Result::kOk);
    EXPECT_EQ(count, 2);
    audio::ParameterInfo info;
    EXPECT_EQ(m_system->GetEventParameter(events[0], 1, &info), Result::kOk);
    EXPECT_STREQ(info.name, "pitch");
    EXPECT_EQ(info.minimum, -1.0f);
    EXPECT_EQ(info.maximum, 1.0f);
    // Valid indices are 0 and 1, so 2 is the first one past the end and -1 the last one before the
    // start.
    EXPECT_EQ(m_system->GetEventParameter(events[0], 2, &info), Result::kInvalidArgument);
    EXPECT_EQ(m_system->GetEventParameter(events[0], -1, &info), Result::kInvalidArgument);

    audio::Guid guid;
    EXPECT_EQ(m_system->GetEventGuid(events[1], &guid), Result::kOk);
    // The writer derives the GUID from the path, so the test can work out the expected 16 bytes
    // without reading them from the bank.
    auto expected = BankWriter::GuidForPath("event:/music/loop");
    EXPECT_EQ(std::memcmp(guid.bytes, expected.data(), 16), 0);
    EventHandle found;
    EXPECT_EQ(m_system->FindEvent(guid, &found), Result::kOk);
    EXPECT_EQ(found, events[1]);
    // A single changed bit must already miss, so a near match is not accepted.
    guid.bytes[0] ^= 1;
    EXPECT_EQ(m_system->FindEvent(guid, &found), Result::kNotFound);
}

TEST_F(SoundSystemTest, TheEarliestBankAnswersForAGuidUntilItIsUnloaded)
{
    BankHandle first = Load(TwoEventBank(), "first.bank");
    BankHandle second = Load(TwoEventBank(), "second.bank");
    // Written in capitals on purpose: it must give the same GUID as "event:/music/loop", which
    // shows that the GUID does not depend on letter case.
    auto guidBytes = BankWriter::GuidForPath("EVENT:/MUSIC/LOOP");
    audio::Guid guid;
    std::memcpy(guid.bytes, guidBytes.data(), 16);

    EventHandle found;
    ASSERT_EQ(m_system->FindEvent(guid, &found), Result::kOk);
    // Both banks hold an event with this GUID. Handles differ between banks, so comparing them
    // tells which bank answered.
    EXPECT_EQ(found, Events(first)[1]);

    // Left playing, to show that unloading a bank does not wait for its instances to stop or for
    // an Update.
    InstanceHandle playing = Play(found);
    EXPECT_EQ(m_system->UnloadBank(first), Result::kOk);
    EXPECT_EQ(m_system->UnloadBank(first), Result::kInvalidHandle);
    // The unloaded bank's events and their instances are gone at once.
    audio::PlayState state;
    EXPECT_EQ(m_system->GetInstanceState(playing, &state), Result::kInvalidHandle);
    bool oneShot;
    EXPECT_EQ(m_system->IsEventOneShot(found, &oneShot), Result::kInvalidHandle);
    ASSERT_EQ(m_system->FindEvent(guid, &found), Result::kOk);
    EXPECT_EQ(found, Events(second)[1]);
}

TEST_F(SoundSystemTest, SampleBytesCountTheDecodedSamplesOfEveryLoadedBank)
{
    int64_t bytes = -1;
    EXPECT_EQ(m_system->GetSampleBytes(&bytes), Result::kOk);
    EXPECT_EQ(bytes, 0);
    // One mono sound of 100 frames in each, shared by its two events.
    BankHandle first = Load(TwoEventBank(), "first.bank");
    Load(TwoEventBank(), "second.bank");
    EXPECT_EQ(m_system->GetSampleBytes(&bytes), Result::kOk);
    // 2 banks * 100 frames * 2 bytes per 16-bit sample = 400. Counting the sound once for each
    // event would give 800. Unloading one bank leaves 200.
    EXPECT_EQ(bytes, 2 * 100 * 2);
    EXPECT_EQ(m_system->UnloadBank(first), Result::kOk);
    EXPECT_EQ(m_system->GetSampleBytes(&bytes), Result::kOk);
    EXPECT_EQ(bytes, 100 * 2);
    EXPECT_EQ(m_system->GetSampleBytes(nullptr), Result::kInvalidArgument);
}

TEST_F(SoundSystemTest, BusesComeFromTheBanksAndIgnoreLetterCase)
{
    audio::BusHandle bus;
    EXPECT_EQ(m_system->FindBus("bus:/", &bus), Result::kOk);
    // The master bus is there without any bank, while the others appear with the bank whose events
    // name them. The handle still holds the master from the line before, so the check after this
    // shows that a failed search clears it.
    EXPECT_EQ(m_system->FindBus("bus:/UI", &bus), Result::kNotFound);
    EXPECT_FALSE(bus);

    Load(TwoEventBank());
    EXPECT_EQ(m_system->FindBus("bus:/ui", &bus), Result::kOk);
    float level = 0.0f;
    EXPECT_EQ(m_system->GetBusLevel(bus, &level), Result::kOk);
    EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(m_system->SetBusLevel(bus, 0.25f), Result::kOk);
    // Negative levels and NaN are refused, not clamped, and the 0.25 set before them must still be
    // read back.
    EXPECT_EQ(m_system->SetBusLevel(bus, -0.5f), Result::kInvalidArgument);
    EXPECT_EQ(m_system->SetBusLevel(bus, std::numeric_limits<float>::quiet_NaN()),
              Result::kInvalidArgument);
    EXPECT_EQ(m_system->GetBusLevel(bus, &level), Result::kOk);
    EXPECT_EQ(level, 0.25f);
    EXPECT_EQ(m_system->SetBusLevel(audio::BusHandle{}, 1.0f), Result::kInvalidHandle);
    EXPECT_EQ(m_system->FindBus("bus:/MUSIC", &bus), Result::kOk);
    // No event in the bank plays through this bus, so loading the bank has not created it.
    EXPECT_EQ(m_system->FindBus("bus:/SFX", &bus), Result::kNotFound);
}

TEST_F(SoundSystemTest, InstanceParametersStartAtTheirDefaultsAndStayInRange)
{
    InstanceHandle instance;
    ASSERT_EQ(m_system->CreateInstance(Events(Load(TwoEventBank()))[0], &instance), Result::kOk);
    float value = 0.0f;
    EXPECT_EQ(m_system->GetInstanceParameter(instance, 0, &value), Result::kOk);
    EXPECT_EQ(value, 0.75f);

    struct Case
    {
        int32_t index;
        float value;
        Result result;
        float stored;
    };
    // Values outside the range are clamped and accepted: 3 becomes 1 for the first parameter, and
    // -5 becomes -1 for the second. NaN has no nearest bound and is refused. The order matters:
    // the 1.0 expected after NaN is what the clamped 3 left behind.
    const Case cases[] = {
        {0, 0.5f, Result::kOk, 0.5f},
        {0, 3.0f, Result::kOk, 1.0f},
        {1, -5.0f, Result::kOk, -1.0f},
        {0, std::numeric_limits<float>::quiet_NaN(), Result::kInvalidArgument, 1.0f},
        {2, 0.5f, Result::kInvalidArgument, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(m_system->SetInstanceParameter(instance, c.index, c.value), c.result);
        // Index 2 is past the end and has no value to read back, so the stored column of that case
        // is not used.
        if (c.index < 2)
        {
            EXPECT_EQ(m_system->GetInstanceParameter(instance, c.index, &value), Result::kOk);
            EXPECT_EQ(value, c.stored);
        }
    }

    audio::SpatialAttributes bad;
    // One coordinate that is not finite is enough for the whole set of attributes to be refused,
    // for an instance as for the listener.
    bad.position.x = std::numeric_limits<float>::infinity();
    EXPECT_EQ(m_system->SetInstanceSpatial(instance, bad), Result::kInvalidArgument);
    EXPECT_EQ(m_system->SetListener(0, bad), Result::kInvalidArgument);
    // Index 0 is the only listener the tests use successfully; 1 is already out of range, even
    // with valid attributes.
    EXPECT_EQ(m_system->SetListener(1, audio::SpatialAttributes()), Result::kInvalidArgument);
    EXPECT_EQ(m_system->StopInstance(instance, static_cast<audio::StopMode>(2)),
              Result::kInvalidArgument);
}

TEST_F(SoundSystemTest, AReleasedInstanceIsFreedByTheUpdateAfterItStops)
{
    std::vector<EventHandle> events = Events(Load(TwoEventBank()));
    InstanceHandle idle, looping;
    ASSERT_EQ(m_system->CreateInstance(events[0], &idle), Result::kOk);
    looping = Play(events[1]);
    EXPECT_EQ(m_system->ReleaseInstance(idle), Result::kOk);
    EXPECT_EQ(m_system->ReleaseInstance(looping), Result::kOk);
    int32_t count = 0;
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    // ReleaseInstance frees nothing by itself: both instances are still counted until Update runs.
    EXPECT_EQ(count, 2);

    // The idle one was never started: it goes now. The looping one plays on.
    EXPECT_EQ(m_system->Update(), Result::kOk);
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_system->StartInstance(idle), Result::kInvalidHandle);
    EXPECT_EQ(StateOf(looping), audio::PlayState::kPlaying);

    // The loop would never end by itself. Stopping it meets the second condition for being freed,
    // after the release above, and the next Update removes it.
    EXPECT_EQ(m_system->StopInstance(looping, audio::StopMode::kImmediate), Result::kOk);
    EXPECT_EQ(m_system->Update(), Result::kOk);
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    EXPECT_EQ(count, 0);
    // A stale handle stays stale when its slot is reused.
    InstanceHandle reused;
    ASSERT_EQ(m_system->CreateInstance(events[0], &reused), Result::kOk);
    EXPECT_NE(reused, looping);
    EXPECT_EQ(m_system->ReleaseInstance(looping), Result::kInvalidHandle);
    EXPECT_EQ(m_system->SetInstanceParameter(looping, 0, 1.0f), Result::kInvalidHandle);
}

TEST_F(SoundSystemTest, EveryCallOnAStaleHandleIsRefusedAndChangesNothing)
{
    BankHandle oldBank = Load(TwoEventBank(), "old.bank");
    EventHandle oldEvent = Events(oldBank)[0];
    InstanceHandle oldInstance;
    ASSERT_EQ(m_system->CreateInstance(oldEvent, &oldInstance), Result::kOk);
    ASSERT_EQ(m_system->UnloadBank(oldBank), Result::kOk);
    // The new objects take the freed slots: a stale handle must not reach them.
    BankHandle bank = Load(TwoEventBank(), "new.bank");
    EventHandle event = Events(bank)[0];
    InstanceHandle instance;
    ASSERT_EQ(m_system->CreateInstance(event, &instance), Result::kOk);
    // These must hold before the table runs: if a new handle equalled its stale one, the calls
    // below would act on the new objects and the test would prove nothing.
    ASSERT_NE(bank, oldBank);
    ASSERT_NE(event, oldEvent);
    ASSERT_NE(instance, oldInstance);

    int32_t count = 0;
    EventHandle events[4];
    audio::Guid guid;
    char path[64];
    audio::ParameterInfo info;
    bool oneShot = false;
    InstanceHandle created;
    float value = 0.0f;
    audio::PlayState state;
    // The calls only run in the loop below. Apart from the handle their arguments are valid, so
    // kInvalidHandle can come only from the handle. The bus calls use an empty handle, as the test
    // has no stale one for a bus.
    const std::pair<const char*, std::function<Result()>> calls[] = {
        {"LoadBankSamples", [&] { return m_system->LoadBankSamples(oldBank); }},
        {"GetBankEventCount", [&] { return m_system->GetBankEventCount(oldBank, &count); }},
        {"GetBankEvents", [&] { return m_system->GetBankEvents(oldBank, events, 4, &count); }},
        {"GetEventGuid", [&] { return m_system->GetEventGuid(oldEvent, &guid); }},
        {"GetEventPath", [&] { return m_system->GetEventPath(oldEvent, path, 64, &count); }},
        {"GetEventParameterCount",
         [&] { return m_system->GetEventParameterCount(oldEvent, &count); }},
        {"GetEventParameter", [&] { return m_system->GetEventParameter(oldEvent, 0, &info); }},
        {"IsEventOneShot", [&] { return m_system->IsEventOneShot(oldEvent, &oneShot); }},
        {"CreateInstance", [&] { return m_system->CreateInstance(oldEvent, &created); }},
        {"SetInstanceSpatial",
         [&] { return m_system->SetInstanceSpatial(oldInstance, audio::SpatialAttributes()); }},
        {"SetInstanceParameter",
         [&] { return m_system->SetInstanceParameter(oldInstance, 0, 0.25f); }},
        {"GetInstanceParameter",
         [&] { return m_system->GetInstanceParameter(oldInstance, 0, &value); }},
        {"StartInstance", [&] { return m_system->StartInstance(oldInstance); }},
        {"StopInstance",
         [&] { return m_system->StopInstance(oldInstance, audio::StopMode::kImmediate); }},
        {"ReleaseInstance", [&] { return m_system->ReleaseInstance(oldInstance); }},
        {"GetInstanceState", [&] { return m_system->GetInstanceState(oldInstance, &state); }},
        {"SetBusLevel", [&] { return m_system->SetBusLevel(audio::BusHandle{}, 0.5f); }},
        {"GetBusLevel", [&] { return m_system->GetBusLevel(audio::BusHandle{}, &value); }},
        {"UnloadBank", [&] { return m_system->UnloadBank(oldBank); }},
    };
    for (const auto& [name, call] : calls)
    {
        EXPECT_EQ(call(), Result::kInvalidHandle) << name;
    }
    // CreateInstance must not have handed out an instance for the stale event.
    EXPECT_FALSE(created);

    // The objects in the reused slots are as they were.
    EXPECT_EQ(m_system->GetBankEventCount(bank, &count), Result::kOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_system->GetInstanceParameter(instance, 0, &value), Result::kOk);
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(StateOf(instance), audio::PlayState::kStopped);
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    EXPECT_EQ(count, 1);
    // A released instance that is not playing would be freed here, so a count that stays at 1
    // shows that the stale ReleaseInstance did not mark the new one.
    EXPECT_EQ(m_system->Update(), Result::kOk);
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    EXPECT_EQ(count, 1);
}

} // namespace
