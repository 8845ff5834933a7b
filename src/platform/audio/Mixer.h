#pragma once
// The low-level half of the sound system: the output format, the output
// (an SDL audio device, or frames pulled by the owner), and the arithmetic
// that adds one playing sound into a block of stereo frames.
//
// What it does:
// - renders interleaved stereo 32-bit float frames at one sample rate (48000
//   unless the software format says otherwise), in blocks of at most
//   kMaxBlockFrames; other speaker layouts are accepted and kept, and still
//   rendered as stereo;
// - resamples each sound linearly to the output rate;
// - ramps each voice's left and right gains linearly across a block, from
//   where the last block ended to the new target, so that fader, parameter,
//   position and fade-out changes never click;
// - clamps the sum to [-1, 1].
// What it does not do: effects, Doppler, streaming, more than two channels.
//
// Threads: with device output, SDL's audio thread calls Render; the source
// it mixes from (the SoundSystem) locks its own state. The capture hook runs
// on whichever thread renders.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace audio
{

struct SoundData;

// One playing sound as the mixer sees it. Owned by the sound system's
// instance; the mixer only advances it.
struct Voice
{
    const SoundData* sound = nullptr;
    // Read position in source frames, 32.32 fixed point.
    uint64_t position = 0;
    // Source frames per output frame, 32.32 fixed point.
    uint64_t step = 0;
    bool looping = false;
    // Set when a sound that does not loop has played its last frame.
    bool finished = false;
    // The gains reached at the end of the last mixed block; a voice that has
    // not been mixed yet starts at its first target instead of ramping.
    bool primed = false;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
};

// What the mixer renders from: adds `frames` frames of every playing voice
// into `accumulator` (zeroed by the mixer, 2 floats per frame).
class MixSource
{
public:
    virtual ~MixSource() = default;
    virtual void MixBlock(float* accumulator, int32_t frames) = 0;
};

// Called with each rendered block (interleaved stereo) after it is final.
using CaptureHook = void (*)(void* user, const float* frames, int32_t count);

class Mixer
{
public:
    static constexpr int32_t kDefaultSampleRate = 48000;
    static constexpr int32_t kMaxBlockFrames = 512;
    static constexpr int32_t kOutputChannels = 2;

    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Before the sound system is initialised only. A sample rate of 0 means
    // the default; speaker layouts are 0 to 7; raw speakers 0 to 32.
    Result SetSoftwareFormat(int32_t sampleRate, int32_t speakerLayout, int32_t rawSpeakers);
    // Before the sound system is initialised only.
    Result SetOutput(OutputKind output);

    int32_t GetSampleRate() const { return m_sampleRate; }
    int32_t GetSpeakerLayout() const { return m_speakerLayout; }
    OutputKind GetOutput() const { return m_output; }
    // True while an SDL device is open and pulling frames.
    bool IsDeviceOpen() const { return m_device != 0; }

    // Renders `frames` frames into `out` (2 floats per frame). Only for
    // manual output (a device renders by itself), from one thread at a time.
    Result Render(float* out, int32_t frames);

    // Replaces the hook (null: none). Set it before output starts or while
    // rendering is manual; the device thread reads it without a lock.
    void SetCaptureHook(CaptureHook hook, void* user);

    // Called by the sound system. Open fixes the format; with device output
    // it opens and starts the default SDL output device, and when that fails
    // it logs the reason and carries on without sound.
    void Open(MixSource* source);
    void Close();
    bool IsOpen() const { return m_source != nullptr; }

    // Prepares a voice to play `sound` from its start at this output rate.
    void StartVoice(Voice& voice, const SoundData* sound, bool looping) const;

    // Adds `frames` frames of the voice into `accumulator`, ramping its gains
    // to the targets by the last frame, and advances it. A voice that does
    // not loop is marked finished at the end of its sound and adds nothing
    // more.
    static void MixVoice(Voice& voice, float targetLeft, float targetRight, float* accumulator,
                         int32_t frames);
    // Advances the voice as MixVoice would, adding nothing: for voices that
    // are silent or over the voice limit.
    static void AdvanceVoice(Voice& voice, int32_t frames);

private:
    static void DeviceCallback(void* user, uint8_t* stream, int length);
    void RenderBlocks(float* out, int32_t frames);
    bool OpenDevice();

    int32_t m_sampleRate = kDefaultSampleRate;
    int32_t m_speakerLayout = kSpeakerLayoutDefault;
    int32_t m_rawSpeakers = 0;
    OutputKind m_output = OutputKind::kDevice;
    MixSource* m_source = nullptr;
    uint32_t m_device = 0;
    bool m_audioSubsystem = false;
    CaptureHook m_captureHook = nullptr;
    void* m_captureUser = nullptr;
    std::vector<float> m_accumulator;
};

} // namespace audio
