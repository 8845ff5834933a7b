#pragma once
// The one random generator of the visual effects. Every random number an
// effect uses (instance seeds and lifetimes, emission shapes, particle
// launches and turbulence, lightning shapes, sun-beam wedges, random
// placements) is drawn from it, in an order each kind fixes, so that a run
// seeded the same way draws the same effects.
//
// Main thread only, like everything that draws effects.
#include <cstdint>

#include "core/Rng.h"

constexpr uint32_t kEffectRngSeed = 12345;

// The generator, seeded with kEffectRngSeed before its first use.
Rng& GetEffectRng();
// Restarts the sequence (start-up does it with kEffectRngSeed; tests too).
void SeedEffectRng(uint32_t seed = kEffectRngSeed);
