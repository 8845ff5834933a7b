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
//
// A hot loop takes the state into a local (GetState), steps it with the
// static NextFloats and Skip, and gives it back (SetState): a local whose
// address is never taken stays in a register, where a member reached
// through a reference is reloaded after every store to an int.
class RngTripleStream
{
public:
    explicit RngTripleStream(Rng& rng) : m_rng(rng), m_state(rng.GetState()) {}
    ~RngTripleStream();
    RngTripleStream(const RngTripleStream&) = delete;
    RngTripleStream& operator=(const RngTripleStream&) = delete;

    void NextFloats(float& r1, float& r2, float& r3) { NextFloats(m_state, r1, r2, r3); }
    // Three steps without their numbers.
    void Skip() { Skip(m_state); }

    uint32_t GetState() const { return m_state; }
    void SetState(uint32_t state) { m_state = state; }

    static void NextFloats(uint32_t& state, float& r1, float& r2, float& r3)
    {
        const uint32_t s1 = state * kA1 + kC1;
        const uint32_t s2 = state * kA2 + kC2;
        const uint32_t s3 = state * kA3 + kC3;
        state = s3;
        r1 = ToFloat(s1);
        r2 = ToFloat(s2);
        r3 = ToFloat(s3);
    }
    static void Skip(uint32_t& state) { state = state * kA3 + kC3; }

    // Rng::NextFloat's number for a state: its 15 output bits / 32767 in
    // single precision. The quotient is taken as a product in double
    // precision and rounded once to float, which gives the float division's
    // result exactly for every one of the 32768 outputs (no quotient n /
    // 32767 lies near enough to a rounding boundary for the product's error
    // to cross it), without waiting on the divider.
    static float ToFloat(uint32_t state)
    {
        const auto bits = static_cast<int32_t>((state >> 16) & 0x7FFF);
        return static_cast<float>(static_cast<double>(bits) * (1.0 / 32767.0));
    }

private:
    // One, two and three steps of state = state * 214013 + 2531011.
    static constexpr uint32_t kA1 = 214013u;
    static constexpr uint32_t kC1 = 2531011u;
    static constexpr uint32_t kA2 = kA1 * kA1;
    static constexpr uint32_t kC2 = kA1 * kC1 + kC1;
    static constexpr uint32_t kA3 = kA2 * kA1;
    static constexpr uint32_t kC3 = kA1 * kC2 + kC1;

    Rng& m_rng;
    uint32_t m_state;
};
