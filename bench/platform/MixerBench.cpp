// The cost of mixing: playing voices rendered at 48 kHz in the device's
// 1024-frame buffers, one second of sound per iteration. The "core%" counter
// is the share of one core the mix takes: CPU time per second of sound, in
// per cent. The voices are what a busy scene plays: looping mono and stereo
// sounds, half at 44.1 kHz (resampled), half positioned in 3D around the
// listener, each with a volume parameter.
#include <cmath>

#include <benchmark/benchmark.h>

#include "formats/BankWriter.h"
#include "platform/audio/SoundSystem.h"
#include "support/TempDir.h"

namespace
{

constexpr int kOutputRate = 48000;
constexpr int kDeviceFrames = 1024;

std::vector<int16_t> Tone(int frames, int channels, float hertz, int rate)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
    {
        auto value = static_cast<int16_t>(8000.0f * std::sin(6.2831853f * hertz * i / rate));
        for (int c = 0; c < channels; ++c)
        {
            samples.push_back(value);
        }
    }
    return samples;
}

void BM_MixVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    fjtest::TempDir dir;
    formats::BankWriter writer;
    const int sounds[] = {
        writer.AddSound(formats::MakeWave(Tone(44100, 1, 220.0f, 44100), 1, 44100)),
        writer.AddSound(formats::MakeWave(Tone(48000, 2, 330.0f, 48000), 2, 48000)),
        writer.AddSound(formats::MakeWave(Tone(48000, 1, 440.0f, 48000), 1, 48000)),
        writer.AddSound(formats::MakeWave(Tone(44100, 2, 550.0f, 44100), 2, 44100)),
    };
    for (int i = 0; i < 4; ++i)
    {
        formats::BankEventDesc event;
        event.path = "event:/bench/" + std::to_string(i);
        event.oneShot = false;
        event.is3D = i % 2 == 1;
        event.bus = i < 2 ? "bus:/SFX" : "bus:/MUSIC";
        event.sound = sounds[i];
        event.maxDistance = 40.0f;
        event.parameters = {{"strength", 0.0f, 1.0f, 1.0f, formats::BankWriter::kRoleVolume}};
        writer.AddEvent(event);
    }
    writer.WriteTo(dir.File("bench.bank"));

    audio::SoundSystem* system = nullptr;
    audio::SoundSystem::Create(audio::kInterfaceVersion, &system);
    audio::Mixer* mixer = nullptr;
    system->GetMixer(&mixer);
    mixer->SetOutput(audio::OutputKind::kManual);
    mixer->SetSoftwareFormat(kOutputRate, audio::kSpeakerLayoutFivePointOne, 0);
    system->Initialize(32, 0, audio::kMixerRightHanded, nullptr);
    audio::BankHandle bank;
    if (system->LoadBank(dir.File("bench.bank").c_str(), 0, &bank) != audio::Result::kOk)
    {
        state.SkipWithError("the bench bank did not load");
        system->Release();
        return;
    }
    audio::EventHandle events[4];
    int32_t count = 0;
    system->GetBankEvents(bank, events, 4, &count);
    for (int v = 0; v < voices; ++v)
    {
        audio::InstanceHandle instance;
        system->CreateInstance(events[v % 4], &instance);
        audio::SpatialAttributes placement;
        float angle = 0.7f * v;
        placement.position = Vector3(8.0f * std::cos(angle), 8.0f * std::sin(angle), 0.0f);
        system->SetInstanceSpatial(instance, placement);
        system->SetInstanceParameter(instance, 0, 0.5f + 0.01f * v);
        system->StartInstance(instance);
    }

    std::vector<float> buffer(kDeviceFrames * 2);
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int done = 0; done < kOutputRate; done += kDeviceFrames)
        {
            mixer->Render(buffer.data(), kDeviceFrames);
            sink += buffer[done % kDeviceFrames];
        }
        benchmark::DoNotOptimize(sink);
    }
    // One second of sound per iteration (47 buffers of 1024 frames, just over).
    double seconds = static_cast<double>((kOutputRate + kDeviceFrames - 1) / kDeviceFrames) *
                     kDeviceFrames / kOutputRate;
    // An inverted rate is CPU seconds per unit counted; counting hundredths
    // of a second of sound makes it a percentage (printed with a time suffix).
    state.counters["core%"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    system->Release();
}

BENCHMARK(BM_MixVoices)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
