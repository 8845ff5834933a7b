#pragma once
// The sample data's sounds, synthesised: tones, noise bursts and short
// arpeggio loops, 16-bit mono at sample::kSampleRate. The same entry always
// gives the same samples (the noise is seeded from the event path). A
// looping sound ends where it starts: its tail is faded into its head, so
// the loop has no click.
#include <cstdint>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools
{

std::vector<int16_t> SynthesizeSound(const sample::SoundEntry& entry);

} // namespace tools
