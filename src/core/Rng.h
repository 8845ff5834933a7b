#pragma once
// The program's random generator: a 32-bit linear congruential generator with
// 15-bit outputs. Its constants, output bits and float conversion are part of
// the game's behaviour (peers and level building replay the same sequence
// from the same seed), so none of them may change.
//
// A generator belongs to one thread; it takes no lock. Copying a generator
// copies its future sequence.
#include <cstdint>

class Rng
{
public:
    static constexpr int kMax = 32767;

    // The seed is stepped once on its way in: state = seed * 214013 + 2531011.
    explicit Rng(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed) { m_state = seed * 214013u + 2531011u; }

    // Seeds from the calendar time in seconds modulo 100000000, read through
    // GetCalendarSeconds (Timer.h), so two generators seeded within the same
    // second give the same sequence.
    void SeedFromTime();

    // One step: 0 to 32767, bits 16 to 30 of the new state.
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

    // Next / 32767 in single precision: [0, 1], both ends reachable.
    float NextFloat() { return static_cast<float>(Next()) / 32767.0f; }

    // NextFloat * (b - a) + a in single precision; also for a > b. Always one step.
    float NextRange(float a, float b) { return NextFloat() * (b - a) + a; }

    uint32_t GetState() const { return m_state; }

private:
    uint32_t m_state;
};
