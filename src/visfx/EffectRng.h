#pragma once
// The one random generator of the visual effects. Every random number an
// effect uses (instance seeds and lifetimes, emission shapes, particle
// launches and turbulence, lightning shapes, sun-beam wedges, random
// placements) is drawn from it, in an order each kind fixes, so that a run
// seeded the same way draws the same effects.
//
// Main thread only, like everything that draws effects.
#include <array>
#include <cstdint>

#include "core/Rng.h"

constexpr uint32_t kEffectRngSeed = 12345;

// The generator, seeded with kEffectRngSeed before its first use.
Rng& GetEffectRng();
// Restarts the sequence (start-up does it with kEffectRngSeed; tests too).
void SeedEffectRng(uint32_t seed = kEffectRngSeed);

// N successive NextFloat values, in order (r[0] drawn first).
template <int N> std::array<float, N> NextFloats(Rng& rng)
{
    std::array<float, N> r;
    for (float& value : r)
    {
        value = rng.NextFloat();
    }
    return r;
}

// The generator's numbers three at a time, for loops that draw three per
// item (particle turbulence): the same numbers Rng::NextFloat gives, in the
// same order, but each triple is computed straight from the state before
// it, so a loop waits on one step per item rather than three. Holds the
// state while it lives and hands it back to the generator when destroyed;
// nothing else may draw from the generator meanwhile.
class RngTripleStream
{
public:
    explicit RngTripleStream(Rng& rng) : m_rng(rng), m_state(rng.GetState()) {}
    ~RngTripleStream();
    RngTripleStream(const RngTripleStream&) = delete;
    RngTripleStream& operator=(const RngTripleStream&) = delete;

    void NextFloats(float& r1, float& r2, float& r3)
    {
        const uint32_t s1 = m_state * kA1 + kC1;
        const uint32_t s2 = m_state * kA2 + kC2;
        const uint32_t s3 = m_state * kA3 + kC3;
        m_state = s3;
        r1 = ToFloat(s1);
        r2 = ToFloat(s2);
        r3 = ToFloat(s3);
    }
    // Three steps without their numbers.
    void Skip() { m_state = m_state * kA3 + kC3; }

private:
    // One, two and three steps of state = state * 214013 + 2531011.
    static constexpr uint32_t kA1 = 214013u;
    static constexpr uint32_t kC1 = 2531011u;
    static constexpr uint32_t kA2 = kA1 * kA1;
    static constexpr uint32_t kC2 = kA1 * kC1 + kC1;
    static constexpr uint32_t kA3 = kA2 * kA1;
    static constexpr uint32_t kC3 = kA1 * kC2 + kC1;

    static float ToFloat(uint32_t state)
    {
        return static_cast<float>(static_cast<int>((state >> 16) & 0x7FFF)) / 32767.0f;
    }

    Rng& m_rng;
    uint32_t m_state;
};
