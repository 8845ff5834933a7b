#pragma once
// Sound for the audio tests: constant test tones in, stereo frames out of a
// mixer with manual output, and a check that a stretch of frames holds a
// level. Header-only: only the tests that include it link the sound system.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/BankWriter.h"
#include "platform/audio/Mixer.h"

namespace fjtest
{

// Float mixing of 16-bit samples is exact to well within this.
constexpr float kSampleTolerance = 1e-4f;

// A mono wave file of `frames` frames, every sample `value`.
inline std::vector<uint8_t> ConstantWave(int16_t value, int frames, int rate = 48000)
{
    return formats::MakeWave(std::vector<int16_t>(static_cast<size_t>(frames), value), 1, rate);
}

// Interleaved stereo frames.
struct StereoFrames
{
    std::vector<float> samples;

    int Count() const { return static_cast<int>(samples.size() / 2); }
    float Left(int frame) const { return samples[2 * frame]; }
    float Right(int frame) const { return samples[2 * frame + 1]; }
};

// The next `frames` frames of a mixer with manual output. The buffer starts
// out of range (-9) so that frames the mixer leaves unwritten show.
inline StereoFrames RenderFrames(audio::Mixer& mixer, int frames)
{
    StereoFrames out;
    out.samples.assign(static_cast<size_t>(frames) * 2, -9.0f);
    EXPECT_EQ(mixer.Render(out.samples.data(), frames), audio::Result::kOk);
    return out;
}

// True when every frame in [from, to) has these values on both sides.
inline ::testing::AssertionResult Steady(const StereoFrames& frames, int from, int to, float left,
                                         float right)
{
    if (from < 0 || to > frames.Count())
    {
        return ::testing::AssertionFailure()
               << "frames [" << from << ", " << to << ") asked of " << frames.Count();
    }
    for (int i = from; i < to; ++i)
    {
        if (std::fabs(frames.Left(i) - left) > kSampleTolerance ||
            std::fabs(frames.Right(i) - right) > kSampleTolerance)
        {
            return ::testing::AssertionFailure()
                   << "frame " << i << " is (" << frames.Left(i) << ", " << frames.Right(i)
                   << "), expected (" << left << ", " << right << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace fjtest
