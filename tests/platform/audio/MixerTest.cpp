/*
 * Checks the mixer by its output: tests write small banks of simple waves, start instances and
 * compare the rendered left and right samples with values worked out by hand. With manual output a
 * sound moves on only when Render asks for frames, so ends, fades and states can be checked to the
 * frame. The expected levels multiply the sample by parameter, bus, distance and side, and then
 * add up the voices. The device test instead lets SDL pull the frames and watches them through a
 * capture hook.
 */
#include "platform/audio/Mixer.h"

#include <atomic>
#include <cmath>

#include <SDL.h>

#include "SoundSystemFixture.h"
#include "core/Thread.h"

namespace
{

using audio::EventHandle;
using audio::InstanceHandle;
using audio::PlayState;
using audio::Result;
using fjtest::ConstantWave;
using fjtest::Steady;
using fjtest::StereoFrames;
using formats::BankEventDesc;
using formats::BankWriter;

constexpr int16_t kHalf = 16384; // 0.5 after scaling

class MixerTest : public audiotest::SoundSystemFixture
{
protected:
    // One event of a constant sound at 0.5.
    EventHandle LoadOne(BankEventDesc event, int frames = 1000, int rate = 48000)
    {
        // Works on a copy of the description, so the sound index and default path set here do not
        // reach the caller, who can load the same description again.
        BankWriter writer;
        event.sound = writer.AddSound(ConstantWave(kHalf, frames, rate));
        if (event.path.empty())
        {
            event.path = "event:/sfx/tone";
        }
        writer.AddEvent(event);
        // The counter gives each load its own file: tone0.bank, then tone1.bank. The event is
        // taken by its position in the new bank, because two loads may share a path.
        return Events(Load(writer, "tone" + std::to_string(m_banks++) + ".bank"))[0];
    }

    void SetListener(const Vector3& position)
    {
        audio::SpatialAttributes listener;
        listener.position = position;
        ASSERT_EQ(m_system->SetListener(0, listener), Result::kOk);
    }

    void Place(InstanceHandle instance, const Vector3& position)
    {
        audio::SpatialAttributes attributes;
        attributes.position = position;
        ASSERT_EQ(m_system->SetInstanceSpatial(instance, attributes), Result::kOk);
    }

    int m_banks = 0;
};

TEST_F(MixerTest, AOneShotEndsByItselfAndIsFreedOnceReleased)
{
    InstanceHandle instance = Play(LoadOne(BankEventDesc(), 1000));
    // Releasing a playing instance does not cut it; it lets a later Update free it once it has
    // stopped. The 1000 frames end inside the second Render, after 600 + 400.
    ASSERT_EQ(m_system->ReleaseInstance(instance), Result::kOk);

    StereoFrames first = Render(600);
    EXPECT_TRUE(Steady(first, 0, 600, 0.5f, 0.5f));
    // Still playing: Update frees only what has stopped.
    EXPECT_EQ(m_system->Update(), Result::kOk);
    EXPECT_EQ(StateOf(instance), PlayState::kPlaying);

    StereoFrames rest = Render(600);
    EXPECT_TRUE(Steady(rest, 0, 400, 0.5f, 0.5f));
    EXPECT_TRUE(Steady(rest, 400, 600, 0.0f, 0.0f));
    EXPECT_EQ(StateOf(instance), PlayState::kStopped);
    EXPECT_EQ(m_system->Update(), Result::kOk);
    int32_t count = -1;
    EXPECT_EQ(m_system->GetInstanceCount(&count), Result::kOk);
    EXPECT_EQ(count, 0);
}

TEST_F(MixerTest, ALoopingEventPlaysUntilStopped)
{
    BankEventDesc loop;
    loop.oneShot = false;
    InstanceHandle instance = Play(LoadOne(loop, 100));
    // 5000 frames are 50 passes of the 100-frame sound, so a gap at the loop point would break the
    // steady level.
    StereoFrames frames = Render(5000);
    EXPECT_TRUE(Steady(frames, 0, 5000, 0.5f, 0.5f));
    EXPECT_EQ(StateOf(instance), PlayState::kPlaying);

    EXPECT_EQ(m_system->StopInstance(instance, audio::StopMode::kImmediate), Result::kOk);
    EXPECT_EQ(StateOf(instance), PlayState::kStopped);
    EXPECT_TRUE(Steady(Render(600), 0, 600, 0.0f, 0.0f));
    // Not released: it stays, and can play again.
    EXPECT_EQ(m_system->Update(), Result::kOk);
    EXPECT_EQ(m_system->StartInstance(instance), Result::kOk);
    EXPECT_TRUE(Steady(Render(10), 0, 10, 0.5f, 0.5f));
}

TEST_F(MixerTest, StoppingWithFadeOutRampsDownOverTheFadeTime)
{
    BankEventDesc loop;
    loop.oneShot = false;
    loop.fadeOutMs = 10; // 480 frames at 48 kHz
    InstanceHandle instance = Play(LoadOne(loop, 100));
    Render(100);
    EXPECT_EQ(m_system->StopInstance(instance, audio::StopMode::kFadeOut), Result::kOk);
    EXPECT_EQ(StateOf(instance), PlayState::kStopping);

    StereoFrames fade = Render(600);
    for (int i = 0; i < 480; ++i)
    {
        // The ramp is one step down on its first frame: 0.5 * 479/480 for i = 0, then 0.25 for i =
        // 239 and 0 for i = 479. The last fade frame is thus already silent.
        float expected = 0.5f * (1.0f - static_cast<float>(i + 1) / 480.0f);
        ASSERT_NEAR(fade.Left(i), expected, 1e-3f) << i;
        ASSERT_EQ(fade.Left(i), fade.Right(i)) << i;
    }
    EXPECT_TRUE(Steady(fade, 480, 600, 0.0f, 0.0f));
    EXPECT_EQ(StateOf(instance), PlayState::kStopped);

    // An event without a fade time stops at once even when fading is
    // allowed.
    loop.fadeOutMs = 0;
    // The fade time is part of the event in the bank, so the change needs a new bank and a new
    // instance.
    InstanceHandle cut = Play(LoadOne(loop, 100));
    EXPECT_EQ(m_system->StopInstance(cut, audio::StopMode::kFadeOut), Result::kOk);
    EXPECT_EQ(StateOf(cut), PlayState::kStopped);
}

TEST_F(MixerTest, BusFadersAndTheMasterScaleTheMix)
{
    BankEventDesc music;
    music.oneShot = false;
    music.bus = "bus:/MUSIC";
    Play(LoadOne(music, 100));
    audio::BusHandle musicBus, master;
    ASSERT_EQ(m_system->FindBus("bus:/MUSIC", &musicBus), Result::kOk);
    ASSERT_EQ(m_system->FindBus("bus:/", &master), Result::kOk);

    struct Case
    {
        float musicLevel;
        float masterLevel;
    };
    // Levels multiply from bus to master: {0.25, 0.5} gives 0.5 * 0.25 * 0.5 = 0.0625. A level
    // above 1 is accepted and amplifies: 1.5 gives 0.75.
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {0.25f, 0.5f}, {0.0f, 1.0f}, {1.5f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.musicLevel);
        ASSERT_EQ(m_system->SetBusLevel(musicBus, c.musicLevel), Result::kOk);
        ASSERT_EQ(m_system->SetBusLevel(master, c.masterLevel), Result::kOk);
        // A change ramps over one block; the next is steady.
        Render(audio::Mixer::kMaxBlockFrames);
        float expected = 0.5f * c.musicLevel * c.masterLevel;
        EXPECT_TRUE(Steady(Render(256), 0, 256, expected, expected));
    }
}

TEST_F(MixerTest, AVolumeParameterScalesItsInstanceOnly)
{
    BankEventDesc event;
    event.oneShot = false;
    // The first parameter has the volume role: its place in the range 0 to 2 is the gain, so the
    // default of 2 plays at full level. The second has no role.
    event.parameters = {{"strength", 0.0f, 2.0f, 2.0f, BankWriter::kRoleVolume},
                        {"pitch", 0.0f, 1.0f, 0.0f, 0}};
    EventHandle handle = LoadOne(event, 100);
    InstanceHandle quiet = Play(handle);
    InstanceHandle full = Play(handle);
    ASSERT_EQ(m_system->SetInstanceParameter(quiet, 0, 0.5f), Result::kOk); // a quarter
    ASSERT_EQ(m_system->SetInstanceParameter(full, 1, 0.0f), Result::kOk);  // no effect
    // The two instances add up: 0.5 * 0.25 + 0.5 * 1 = 0.625. The parameters were set before the
    // first Render, so there is no ramp to skip.
    EXPECT_TRUE(Steady(Render(256), 0, 256, 0.5f * 1.25f, 0.5f * 1.25f));
}

TEST_F(MixerTest, ThreeDimensionalEventsFadeWithDistanceAndPanAcrossTheListener)
{
    BankEventDesc event;
    event.oneShot = false;
    event.is3D = true;
    // Between the two distances the level falls in a straight line, (10 - d) / 8. At d = 6 the
    // gain is 0.5, which gives 0.25 a side; at d = 8 it is 0.25, which gives 0.125.
    event.minDistance = 2.0f;
    event.maxDistance = 10.0f;
    InstanceHandle instance = Play(LoadOne(event, 100));
    SetListener(Vector3(0.0f, 0.0f, 0.0f));

    struct Case
    {
        Vector3 position;
        float left;
        float right;
    };
    // Panning lowers only the side away from the sound, by the sideways part of its direction. For
    // {1, 1, 0} that part is about 0.71, so the left keeps about 0.29 and the right stays full.
    // The distance, about 1.41, is under the minimum and costs nothing.
    const float diagonal = 1.0f - std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 0}, 0.5f, 0.5f},            // on the listener: centred
        {{0, 2, 0}, 0.5f, 0.5f},            // ahead, within the minimum distance
        {{0, 6, 0}, 0.25f, 0.25f},          // half way to silence
        {{0, -8, 0}, 0.125f, 0.125f},       // behind is not quieter
        {{0, 10, 0}, 0.0f, 0.0f},           // at the maximum distance
        {{0, 50, 0}, 0.0f, 0.0f},           // beyond it
        {{2, 0, 0}, 0.0f, 0.5f},            // hard right (+X)
        {{-2, 0, 0}, 0.5f, 0.0f},           // hard left
        {{1, 1, 0}, 0.5f * diagonal, 0.5f}, // ahead and to the right
        {{0, 0, 2}, 0.5f, 0.5f},            // above: centred
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.position.x << "," << c.position.y << "," << c.position.z);
        Place(instance, c.position);
        // One looping instance moves from case to case, so this block takes up the change from the
        // previous case's gains and is thrown away.
        Render(audio::Mixer::kMaxBlockFrames);
        EXPECT_TRUE(Steady(Render(64), 0, 64, c.left, c.right));
    }

    // Moving the listener moves the sound the other way.
    Place(instance, Vector3(0.0f, 0.0f, 0.0f));
    SetListener(Vector3(2.0f, 0.0f, 0.0f));
    Render(audio::Mixer::kMaxBlockFrames);
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.5f, 0.0f));

    // A listener without a left and right (forward along up) hears it centred.
    audio::SpatialAttributes upright;
    upright.forward = Vector3(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(m_system->SetListener(0, upright), Result::kOk);
    Place(instance, Vector3(2.0f, 0.0f, 0.0f));
    Render(audio::Mixer::kMaxBlockFrames);
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.5f, 0.5f));
}

TEST_F(MixerTest, ALeftHandedFrameSwapsTheSides)
{
    audio::SoundSystem* leftHanded = MakeSystem(32, 0);
    ASSERT_NE(leftHanded, nullptr);
    // From here m_system is the left-handed system and the variable leftHanded holds the fixture's
    // own, which goes back at the end for TearDown to release. The mixer must be fetched again
    // because Render uses m_mixer, not m_system.
    std::swap(leftHanded, m_system);
    m_system->GetMixer(&m_mixer);
    BankEventDesc event;
    event.oneShot = false;
    event.is3D = true;
    InstanceHandle instance = Play(LoadOne(event, 100));
    // Within the minimum distance, on the +X side.
    Place(instance, Vector3(0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.5f, 0.0f));
    m_system->Release();
    m_system = leftHanded;
}

TEST_F(MixerTest, SoundsAreResampledToTheOutputRate)
{
    // A ramp at 24 kHz: each source frame lasts two output frames, and the
    // frame between two samples is their average.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 100; ++i)
    {
        ramp.push_back(static_cast<int16_t>(i * 100));
    }
    BankWriter writer;
    BankEventDesc event;
    event.path = "event:/ramp";
    event.sound = writer.AddSound(formats::MakeWave(ramp, 1, 24000));
    writer.AddEvent(event);
    Play(Events(Load(writer))[0]);
    StereoFrames frames = Render(256);
    // 100 source frames make 200 output frames. The last two are checked apart, since source
    // position 99.5 has no following sample to average with.
    for (int i = 0; i < 198; ++i)
    {
        // Output frame i lies at source position i / 2: frame 2 is the sample 100, and frame 3,
        // between 100 and 200, is 150. So the values rise by 50 a frame.
        ASSERT_NEAR(frames.Left(i), i * 50.0f / 32768.0f, 1e-5f) << i;
    }
    // The last source frame holds, then the sound has ended.
    EXPECT_NEAR(frames.Left(198), 9900.0f / 32768.0f, 1e-5f);
    EXPECT_NEAR(frames.Left(199), 9900.0f / 32768.0f, 1e-5f);
    EXPECT_TRUE(Steady(frames, 200, 256, 0.0f, 0.0f));
}

TEST_F(MixerTest, StereoSoundsKeepTheirSidesAndTheSumIsClamped)
{
    BankWriter writer;
    BankEventDesc event;
    event.path = "event:/stereo";
    event.oneShot = false;
    // Two interleaved frames of left 0.25 and right -0.5; the different sizes and signs would show
    // up swapped or blended sides.
    event.sound = writer.AddSound(formats::MakeWave({8192, -16384, 8192, -16384}, 2, 48000));
    writer.AddEvent(event);
    EventHandle stereo = Events(Load(writer))[0];
    Play(stereo);
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.25f, -0.5f));
    Play(stereo);
    Play(stereo);
    // Three copies sum to 0.75 and -1.5. Only the right side passes the limit and is held at -1;
    // the left keeps its sum.
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.75f, -1.0f));
}

TEST_F(MixerTest, OverTheVoiceLimitTheLoudestAreHeard)
{
    audio::SoundSystem* twoVoices = MakeSystem(2, audio::kMixerRightHanded);
    ASSERT_NE(twoVoices, nullptr);
    std::swap(twoVoices, m_system);
    m_system->GetMixer(&m_mixer);
    BankEventDesc event;
    event.oneShot = false;
    event.parameters = {{"gain", 0.0f, 1.0f, 1.0f, BankWriter::kRoleVolume}};
    EventHandle handle = LoadOne(event, 100);
    const float gains[] = {0.25f, 1.0f, 0.5f};
    for (float gain : gains)
    {
        InstanceHandle instance = Play(handle);
        ASSERT_EQ(m_system->SetInstanceParameter(instance, 0, gain), Result::kOk);
    }
    // The gains 1 and 0.5 are heard: 0.5 * 1.5 = 0.75. All three would give 0.875, and the first
    // two started would give 0.625.
    EXPECT_TRUE(Steady(Render(64), 0, 64, 0.75f, 0.75f));
    m_system->Release();
    m_system = twoVoices;
}

TEST_F(MixerTest, TheSameScriptRendersTheSameSamples)
{
    // Combines resampling, panning, overlapping instances and a fade of 240 frames, split over two
    // Render calls so that state carried between them counts too.
    auto script = [this]
    {
        BankEventDesc event;
        event.oneShot = false;
        event.is3D = true;
        event.fadeOutMs = 5;
        EventHandle handle = LoadOne(event, 333, 44100);
        InstanceHandle a = Play(handle);
        Place(a, Vector3(3.0f, 4.0f, 0.0f));
        StereoFrames first = Render(700);
        InstanceHandle b = Play(handle);
        Place(b, Vector3(-1.0f, 0.5f, 0.0f));
        m_system->StopInstance(a, audio::StopMode::kFadeOut);
        StereoFrames second = Render(1300);
        first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
        return first.samples;
    };
    std::vector<float> once = script();
    // The second run needs a fresh system: instance b is never stopped and would still sound in
    // the old one.
    m_system->Release();
    m_system = MakeSystem(32, audio::kMixerRightHanded);
    m_system->GetMixer(&m_mixer);
    EXPECT_EQ(script(), once);
}

// Shared with the hook, which runs on the device thread: hence the atomic counter, and the event
// that wakes the waiting test.
struct Capture
{
    std::atomic<int> loudFrames{0};
    WaitEvent heard;
};

TEST(MixerDeviceTest, DeviceOutputPullsFramesThroughSDLAudio)
{
    // The dummy driver needs no sound hardware. SDL reads the hint when its audio starts, so it
    // must be set before Initialize.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    audio::SoundSystem* system = nullptr;
    ASSERT_EQ(audio::SoundSystem::Create(audio::kInterfaceVersion, &system), Result::kOk);
    audio::Mixer* mixer = nullptr;
    system->GetMixer(&mixer);
    Capture capture;
    // Installed before Initialize, so that it is in place when the device starts. The hook keeps a
    // plain pointer to capture, which must stay alive for as long as the device can call it.
    mixer->SetCaptureHook(
        [](void* user, const float* frames, int32_t count)
        {
            auto* c = static_cast<Capture*>(user);
            for (int32_t i = 0; i < count; ++i)
            {
                // count is in frames and the samples are interleaved, so 2 * i is the left side of
                // frame i. The narrow band around 0.5 passes over silence.
                if (frames[2 * i] > 0.49f && frames[2 * i] < 0.51f)
                {
                    ++c->loudFrames;
                }
            }
            if (c->loudFrames > 0)
            {
                c->heard.Signal();
            }
        },
        &capture);
    ASSERT_EQ(system->Initialize(32, 0, audio::kMixerRightHanded, nullptr), Result::kOk);
    ASSERT_TRUE(mixer->IsDeviceOpen()) << SDL_GetError();
    float frame[2];
    EXPECT_EQ(mixer->Render(frame, 1), Result::kWrongOutput);

    fjtest::TempDir dir;
    BankWriter writer;
    BankEventDesc event;
    event.path = "event:/loop";
    event.oneShot = false;
    event.sound = writer.AddSound(ConstantWave(kHalf, 64));
    writer.AddEvent(event);
    ASSERT_TRUE(writer.WriteTo(dir.File("a.bank")));
    audio::BankHandle bank;
    ASSERT_EQ(system->LoadBank(dir.File("a.bank").c_str(), 0, &bank), Result::kOk);
    EventHandle handle;
    int32_t count = 0;
    ASSERT_EQ(system->GetBankEvents(bank, &handle, 1, &count), Result::kOk);
    InstanceHandle instance;
    ASSERT_EQ(system->CreateInstance(handle, &instance), Result::kOk);
    ASSERT_EQ(system->StartInstance(instance), Result::kOk);

    // The device thread calls back every buffer (about 21 ms); the wait ends
    // as soon as the sound has come through.
    EXPECT_TRUE(capture.heard.Wait(5000));
    EXPECT_GT(capture.loudFrames.load(), 0);
    EXPECT_EQ(system->Release(), Result::kOk);
}

} // namespace
