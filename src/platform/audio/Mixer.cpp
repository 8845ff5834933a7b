/*
 * Mixes voices into interleaved float output, either from SDL's audio callback or on request
 * through Render. Both routes meet in RenderBlocks, which clears an accumulator, lets the
 * MixSource add to it, clamps the sum and shows the block to the capture hook. StartVoice,
 * AdvanceVoice and MixVoice act on a Voice whose read position is 32.32 fixed point, so a sound of
 * any rate is resampled as it plays. The format and output kind must be chosen before Open, since
 * both setters refuse an open mixer.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>

#include <SDL.h>

#include "core/Log.h"
#include "platform/audio/BankReader.h"

namespace audio
{
namespace
{

// Maps 16-bit samples to -1.0 up to just below 1.0.
constexpr float kSampleScale = 1.0f / 32768.0f;
// Two to the power of -32: turns the low half of a 32.32 position into a fraction of a frame.
constexpr float kFractionScale = 1.0f / 4294967296.0f;
constexpr int32_t kDeviceBufferFrames = 1024;
constexpr int32_t kMaxSpeakerLayout = 7;
constexpr int32_t kMaxRawSpeakers = 32;
constexpr int32_t kMinOutputRate = 8000;
constexpr int32_t kMaxOutputRate = 192000;

// Blends linearly between two samples, then scales. Halfway from 0 to 16384 is 8192, which gives
// 0.25.
inline float Interpolate(int16_t a, int16_t b, float fraction)
{
    float fa = static_cast<float>(a);
    return (fa + (static_cast<float>(b) - fa) * fraction) * kSampleScale;
}

} // namespace

Mixer::~Mixer()
{
    Close();
}

// Refused while open, because the device and the step of each started voice are derived from the
// rate. A rate of 0 selects the default. All checks come before the first assignment, so a refused
// call changes nothing.
Result Mixer::SetSoftwareFormat(int32_t sampleRate, int32_t speakerLayout, int32_t rawSpeakers)
{
    if (IsOpen())
    {
        return Result::kAlreadyInitialized;
    }
    if (sampleRate != 0 && (sampleRate < kMinOutputRate || sampleRate > kMaxOutputRate))
    {
        return Result::kInvalidArgument;
    }
    if (speakerLayout < 0 || speakerLayout > kMaxSpeakerLayout || rawSpeakers < 0 ||
        rawSpeakers > kMaxRawSpeakers)
    {
        return Result::kInvalidArgument;
    }
    m_sampleRate = sampleRate == 0 ? kDefaultSampleRate : sampleRate;
    m_speakerLayout = speakerLayout;
    m_rawSpeakers = rawSpeakers;
    return Result::kOk;
}

Result Mixer::SetOutput(OutputKind output)
{
    if (IsOpen())
    {
        return Result::kAlreadyInitialized;
    }
    if (output != OutputKind::kDevice && output != OutputKind::kManual)
    {
        return Result::kInvalidArgument;
    }
    m_output = output;
    return Result::kOk;
}

// Only for manual output: with a device, the callback renders into the same accumulator. A null
// buffer is accepted when `frames` is 0.
Result Mixer::Render(float* out, int32_t frames)
{
    if (!IsOpen())
    {
        return Result::kNotInitialized;
    }
    if (m_output != OutputKind::kManual)
    {
        return Result::kWrongOutput;
    }
    if (frames < 0 || (frames > 0 && !out))
    {
        return Result::kInvalidArgument;
    }
    RenderBlocks(out, frames);
    return Result::kOk;
}

void Mixer::SetCaptureHook(CaptureHook hook, void* user)
{
    // The lock keeps the callback out while the two fields change, so it never pairs a new hook
    // with the old user pointer. Without a device there is no callback to hold off.
    if (m_device != 0)
    {
        SDL_LockAudioDevice(m_device);
    }
    m_captureHook = hook;
    m_captureUser = user;
    if (m_device != 0)
    {
        SDL_UnlockAudioDevice(m_device);
    }
}

// The source and the accumulator must be ready before the device opens, since the callback may run
// as soon as playback starts. A device that fails to open is logged and not reported to the
// caller.
void Mixer::Open(MixSource* source)
{
    m_source = source;
    m_accumulator.assign(static_cast<size_t>(kMaxBlockFrames) * kOutputChannels, 0.0f);
    if (m_output == OutputKind::kDevice)
    {
        OpenDevice();
    }
}

bool Mixer::OpenDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        Log(kLogAlways, kLogAudio, "audio: no audio output (%s); running without sound",
            SDL_GetError());
        return false;
    }
    // Records that Close owes SDL a matching quit.
    m_audioSubsystem = true;
    SDL_AudioSpec wanted{};
    wanted.freq = m_sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &Mixer::DeviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No format changes allowed: SDL converts to whatever the device wants,
    // so the mixer always renders the format it was set up with.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
    {
        Log(kLogAlways, kLogAudio,
            "audio: cannot open the output device (%s); running without sound", SDL_GetError());
        // Undone here, flag included, so that Close does not quit the subsystem a second time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioSubsystem = false;
        return false;
    }
    Log(kLogInfo, kLogAudio, "audio: output through %s at %d Hz", SDL_GetCurrentAudioDriver(),
        m_sampleRate);
    // SDL opens devices paused. From this call on, DeviceCallback can run on SDL's audio thread.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

// The device goes first, while the source is still set, because a running callback may be using
// it. Each step clears its own mark, so a second call does nothing.
void Mixer::Close()
{
    // Closing waits for a running callback to finish, so the caller must not
    // hold anything the callback takes.
    if (m_device != 0)
    {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_audioSubsystem)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioSubsystem = false;
    }
    m_source = nullptr;
}

void Mixer::DeviceCallback(void* user, uint8_t* stream, int length)
{
    auto* mixer = static_cast<Mixer*>(user);
    // SDL gives the length in bytes. With two channels of 4-byte floats, 8192 bytes are 1024
    // frames.
    int32_t frames = length / static_cast<int32_t>(kOutputChannels * sizeof(float));
    mixer->RenderBlocks(reinterpret_cast<float*>(stream), frames);
}

void Mixer::RenderBlocks(float* out, int32_t frames)
{
    for (int32_t done = 0; done < frames;)
    {
        // The accumulator holds kMaxBlockFrames frames, so a longer request is split and the last
        // block takes the remainder.
        int32_t count = std::min(kMaxBlockFrames, frames - done);
        float* accumulator = m_accumulator.data();
        // Sources add to the accumulator, so the previous block has to be cleared. With no source
        // the result is silence.
        std::fill_n(accumulator, count * kOutputChannels, 0.0f);
        if (m_source)
        {
            m_source->MixBlock(accumulator, count);
        }
        float* block = out + static_cast<size_t>(done) * kOutputChannels;
        for (int32_t i = 0; i < count * kOutputChannels; ++i)
        {
            // Voices sum without a limit, so the total can leave the range. Clamping here, once,
            // keeps the sum exact until the end.
            block[i] = std::clamp(accumulator[i], -1.0f, 1.0f);
        }
        // The hook sees what is output, after clamping, one block at a time. With a device it runs
        // inside the audio callback.
        if (m_captureHook)
        {
            m_captureHook(m_captureUser, block, count);
        }
        done += count;
    }
}

// Resets the voice completely. It borrows the sound, which must outlive its use by the voice.
void Mixer::StartVoice(Voice& voice, const SoundData* sound, bool looping) const
{
    voice = Voice();
    voice.sound = sound && sound->frames > 0 ? sound : nullptr;
    voice.looping = looping;
    if (voice.sound)
    {
        // Source frames per output frame in 32.32: a 24000 Hz sound at 48000 Hz output gets half a
        // frame, 1 << 31.
        voice.step =
            (static_cast<uint64_t>(sound->sampleRate) << 32) / static_cast<uint64_t>(m_sampleRate);
    }
    // A sound with nothing to play ends at once unless it loops (as silence).
    voice.finished = !voice.sound && !looping;
}

// Moves a voice on in time without mixing it, so that an unheard sound keeps its place. At
// position 90 of 100 with a step of one frame, 25 frames lead to 15 when it loops and finish it
// when it does not.
void Mixer::AdvanceVoice(Voice& voice, int32_t frames)
{
    // A voice that is not heard ramps in from silence when it is heard again.
    voice.primed = true;
    voice.gainLeft = 0.0f;
    voice.gainRight = 0.0f;
    if (!voice.sound || voice.finished || frames <= 0)
    {
        return;
    }
    uint64_t length = static_cast<uint64_t>(voice.sound->frames) << 32;
    voice.position += voice.step * static_cast<uint64_t>(frames);
    if (voice.position >= length)
    {
        if (voice.looping)
        {
            voice.position %= length;
        }
        else
        {
            voice.finished = true;
        }
    }
}

// Adds one voice to the accumulator while its gains move in a straight line to the targets.
// Position and gains are carried over in the voice, so consecutive blocks join without a jump.
void Mixer::MixVoice(Voice& voice, float targetLeft, float targetRight, float* accumulator,
                     int32_t frames)
{
    // The first block starts at full target gain, so the attack of a sound is not softened by a
    // ramp.
    if (!voice.primed)
    {
        voice.primed = true;
        voice.gainLeft = targetLeft;
        voice.gainRight = targetRight;
    }
    const SoundData* sound = voice.sound;
    // A silent loop still takes on the targets, though it adds nothing.
    if (!sound || voice.finished || frames <= 0)
    {
        voice.gainLeft = targetLeft;
        voice.gainRight = targetRight;
        return;
    }
    const int16_t* data = sound->samples.data();
    const bool stereo = sound->channels == 2;
    const uint64_t length = static_cast<uint64_t>(sound->frames) << 32;
    // Below this position the frame after the read position exists.
    const uint64_t lastFrame = static_cast<uint64_t>(sound->frames - 1) << 32;
    const uint64_t step = voice.step;
    uint64_t position = voice.position;
    float left = voice.gainLeft;
    float right = voice.gainRight;
    // The gain is stepped before each use, so going from 0 to 1 over 4 frames plays 0.25, 0.5,
    // 0.75 and 1.
    const float deltaLeft = (targetLeft - left) / static_cast<float>(frames);
    const float deltaRight = (targetRight - right) / static_cast<float>(frames);
    float* out = accumulator;

    int32_t i = 0;
    while (i < frames)
    {
        if (position >= length)
        {
            // The end is noticed when another frame is wanted. A voice that ends exactly with a
            // block is marked finished on the next call.
            if (!voice.looping)
            {
                voice.finished = true;
                break;
            }
            // The remainder keeps the fraction, and still works when one step is longer than the
            // whole sound.
            position %= length;
        }
        if (position < lastFrame)
        {
            // Rounds up the number of steps until the last frame is reached, so the inner loops
            // need no end check. In whole frames, with the last at 9, position 4 and step 2, this
            // gives 3: positions 4, 6 and 8 each have a frame after them. A one-frame sound never
            // comes here.
            uint64_t fits = (lastFrame - position + step - 1) / step;
            int32_t run = static_cast<int32_t>(std::min<uint64_t>(fits, frames - i));
            if (stereo)
            {
                for (int32_t k = 0; k < run; ++k)
                {
                    // The high half of the position is the frame index. Samples are interleaved,
                    // so s[2] and s[3] belong to the next frame.
                    const int16_t* s = data + 2 * (position >> 32);
                    float fraction =
                        static_cast<float>(static_cast<uint32_t>(position)) * kFractionScale;
                    left += deltaLeft;
                    right += deltaRight;
                    out[0] += Interpolate(s[0], s[2], fraction) * left;
                    out[1] += Interpolate(s[1], s[3], fraction) * right;
                    out += 2;
                    position += step;
                }
            }
            else
            {
                for (int32_t k = 0; k < run; ++k)
                {
                    const int16_t* s = data + (position >> 32);
                    float fraction =
                        static_cast<float>(static_cast<uint32_t>(position)) * kFractionScale;
                    // A mono sample is interpolated once and feeds both sides, each with its own
                    // gain.
                    float value = Interpolate(s[0], s[1], fraction);
                    left += deltaLeft;
                    right += deltaRight;
                    out[0] += value * left;
                    out[1] += value * right;
                    out += 2;
                    position += step;
                }
            }
            i += run;
        }
        else
        {
            // The last frame of the sound: it leads into the first frame when
            // the sound loops and holds its value when it does not.
            const int16_t* s = data + (stereo ? 2 : 1) * (position >> 32);
            const int16_t* next = voice.looping ? data : s;
            float fraction = static_cast<float>(static_cast<uint32_t>(position)) * kFractionScale;
            left += deltaLeft;
            right += deltaRight;
            if (stereo)
            {
                out[0] += Interpolate(s[0], next[0], fraction) * left;
                out[1] += Interpolate(s[1], next[1], fraction) * right;
            }
            else
            {
                float value = Interpolate(s[0], next[0], fraction);
                out[0] += value * left;
                out[1] += value * right;
            }
            out += 2;
            position += step;
            ++i;
        }
    }
    voice.position = position;
    // Set exactly rather than from the running sums, so rounding does not build up and a sound
    // that ended early still holds the targets.
    voice.gainLeft = targetLeft;
    voice.gainRight = targetRight;
}

} // namespace audio
