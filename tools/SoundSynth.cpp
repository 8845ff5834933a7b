/*
 * Synthesises a sound entry into 16-bit samples. SynthesizeSound has Render fill a float buffer,
 * crossfades the ends if the sound loops, then clamps and scales to integers. Render computes one
 * sample at a time from the entry's voice, while phase, filter state and noise carry over from
 * sample to sample, so samples must be made in order from the start.
 */
#include "tools/SoundSynth.h"

#include <algorithm>
#include <cmath>

#include "core/Hash.h"

namespace tools
{
namespace
{

constexpr float kSoundSynthPi = 3.14159265358979f;
constexpr float kRate = static_cast<float>(sample::kSampleRate);
// Loops are made this much longer and the extra faded into the start.
constexpr float kLoopOverlap = 0.05f;

// A small generator of our own for the noise: the same path, the same noise.
class NoiseSource
{
public:
    // The shifts and xors in Next would keep a zero state at zero for good, so the lowest bit is
    // set.
    explicit NoiseSource(uint32_t seed) : m_state(seed | 1u) {}
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Maps the low 16 bits, 0 to 65535, to the range from -1 to just under 1.
        return static_cast<float>(m_state & 0xFFFF) / 32768.0f - 1.0f;
    }

private:
    uint32_t m_state;
};

// Phase is in turns, not radians: 0.25 gives the peak and 1 completes a cycle.
float Sine(float phase)
{
    return std::sin(2.0f * kSoundSynthPi * phase);
}

// Attack then exponential decay; `t` and `length` in seconds.
float Pluck(float t, float length, float attack = 0.005f)
{
    // Silence outside the note lets Shimmer pass a negative time for notes that have not started.
    if (t < 0.0f || t > length)
    {
        return 0.0f;
    }
    const float rise = std::min(1.0f, t / attack);
    // Falls to exp(-5), about 0.007, at the end of the note, whatever its length.
    const float fall = std::exp(-5.0f * t / length);
    const float tail = std::min(1.0f, (length - t) / 0.01f); // no click at the end
    return rise * fall * tail;
}

// Fills `out` with the voice; `t` is seconds from the start.
void Render(const sample::SoundEntry& e, std::vector<float>& out, float seconds)
{
    using V = sample::SoundVoice;
    NoiseSource noise(HashLowerCase(e.path));
    const size_t count = static_cast<size_t>(seconds * kRate);
    out.assign(count, 0.0f);
    const float f = e.pitch;
    float phase = 0.0f;
    float low = 0.0f;  // one-pole low-pass state
    float band = 0.0f; // a second pole
    // Semitone steps of the arpeggios: a minor chord and its octave.
    const int kArpeggio[] = {0, 3, 7, 12, 7, 3, 0, -5};
    const int kBass[] = {0, 0, -4, -2};
    for (size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / kRate;
        float s = 0.0f;
        switch (e.voice)
        {
        case V::Blip:
            s = Sine(f * t) * Pluck(t, e.seconds) * 0.6f;
            break;
        case V::Tick:
            s = (Sine(f * t) * 0.5f + noise.Next() * 0.3f) * Pluck(t, e.seconds, 0.001f);
            break;
        case V::Chime:
            s = (Sine(f * t) * 0.5f + Sine(f * 2.76f * t) * 0.25f + Sine(f * 5.4f * t) * 0.1f) *
                Pluck(t, e.seconds);
            break;
        case V::Rise:
        case V::Fall:
        {
            const float k = e.voice == V::Rise ? 1.0f : -0.5f;
            // The pitch changes over time, so the phase is summed step by step; multiplying the
            // current pitch by t would bend it too far. Rise goes from f to 2f over the sound,
            // Fall from f to f / 2.
            phase += f * (1.0f + k * t / e.seconds) / kRate;
            s = Sine(phase) * Pluck(t, e.seconds, 0.01f) * 0.55f;
            break;
        }
        case V::Buzz:
        {
            phase += f / kRate;
            const float square = std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f;
            // Moves 15 percent of the way to the square wave at each sample, which rounds off its
            // hard edges.
            low += (square - low) * 0.15f;
            s = low * Pluck(t, e.seconds, 0.01f) * 0.45f;
            break;
        }
        case V::Burst:
        {
            // A higher pitch lets more of the noise through. The upper bound of 1 keeps the filter
            // from overshooting its input, the lower one keeps it moving at low pitches.
            low += (noise.Next() - low) * std::clamp(f / kRate * 6.0f, 0.02f, 1.0f);
            s = low * Pluck(t, e.seconds, 0.002f) * 0.9f;
            break;
        }
        case V::Thud:
        {
            phase += f * (1.0f - 0.5f * t / e.seconds) / kRate;
            s = (Sine(phase) * 0.8f + noise.Next() * 0.15f * Pluck(t, 0.03f)) *
                Pluck(t, e.seconds, 0.002f);
            break;
        }
        case V::Shimmer:
        {
            // Quick rising notes of a major chord, each ringing on.
            const int kSteps[] = {0, 4, 7, 12, 16};
            const float step = e.seconds / 8.0f;
            for (int n = 0; n < 5; ++n)
            {
                const float start = step * float(n);
                const float note = f * std::pow(2.0f, float(kSteps[n]) / 12.0f);
                // Each note's length is the time left after its start, so all five end together.
                // Their sum can reach 5 x 0.22 = 1.1, which SynthesizeSound clamps.
                s += Sine(note * (t - start)) * Pluck(t - start, e.seconds - start) * 0.22f;
            }
            break;
        }
        case V::Drone:
        {
            // One full cycle over e.seconds, between 0.2 and 1, so the swell is back at its
            // starting level when the loop repeats.
            const float swell = 0.6f + 0.4f * Sine(t / e.seconds);
            s = (Sine(f * t) * 0.3f + Sine(f * 1.5f * t) * 0.15f + Sine(f * 2.0f * t) * 0.1f) *
                swell;
            break;
        }
        case V::Wind:
        {
            low += (noise.Next() - low) * 0.03f;
            band += (low - band) * 0.2f;
            const float gust = 0.6f + 0.4f * Sine(t / e.seconds + 0.25f);
            s = band * 3.0f * gust;
            break;
        }
        case V::Ticker:
        {
            const float period = 0.06f;
            // Time restarts every 0.06 s; each tick lasts 0.035 s and the rest of the period is
            // silent.
            const float local = std::fmod(t, period);
            s = Sine(f * local) * Pluck(local, 0.035f, 0.001f) * 0.4f;
            break;
        }
        case V::Music:
        {
            // Eight arpeggio notes over a four-note bass line per round.
            const float beat = e.seconds / 8.0f;
            // Past the end of the round the tune starts over, so the overlap rendered for a loop
            // holds the opening notes again.
            const float local = std::fmod(t, e.seconds);
            // Rounding in the division could give 8 just before the end of a round; the limit
            // keeps the index inside kArpeggio. The bass index below is held to 3 likewise.
            const int n = std::min(7, static_cast<int>(local / beat));
            const float noteT = local - float(n) * beat;
            const float note = f * 4.0f * std::pow(2.0f, float(kArpeggio[n]) / 12.0f);
            s += (Sine(note * noteT) * 0.6f + Sine(note * 2.0f * noteT) * 0.15f) *
                 Pluck(noteT, beat) * 0.35f;
            const float bar = e.seconds / 4.0f;
            const int b = std::min(3, static_cast<int>(local / bar));
            const float barT = local - float(b) * bar;
            const float bass = f * std::pow(2.0f, float(kBass[b]) / 12.0f);
            s += (Sine(bass * barT) * 0.7f + Sine(bass * 2.0f * barT) * 0.2f) *
                 Pluck(barT, bar, 0.02f) * 0.35f;
            break;
        }
        }
        out[i] = s;
    }
}

} // namespace

std::vector<int16_t> SynthesizeSound(const sample::SoundEntry& entry)
{
    const float seconds = std::max(entry.seconds, 0.01f);
    std::vector<float> samples;
    if (entry.loop)
    {
        // Render past the end and fade that overlap into the start.
        Render(entry, samples, seconds + kLoopOverlap);
        const size_t length = static_cast<size_t>(seconds * kRate);
        const size_t overlap = samples.size() - length;
        for (size_t i = 0; i < overlap; ++i)
        {
            const float k = static_cast<float>(i) / static_cast<float>(overlap);
            // At i = 0 the sample comes wholly from samples[length], the one that follows the last
            // sample kept, so the jump back to the start continues the wave. Halfway through, both
            // count half, and then the start takes over.
            samples[i] = samples[i] * k + samples[length + i] * (1.0f - k);
        }
        samples.resize(length);
    }
    else
    {
        Render(entry, samples, seconds);
    }
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Clamping comes first because voices can exceed 1 when summed. Full scale becomes 30000,
        // which stays inside the 16-bit limit of 32767.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 30000.0f));
    }
    return out;
}

} // namespace tools
