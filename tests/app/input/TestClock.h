#pragma once
// Fixes the core clock for the lifetime of a test and moves it on by hand,
// so every Timer lap is exactly what the test says.
#include "core/Timer.h"

#include <cmath>
#include <cstdint>

namespace fjtest
{

class TestClock
{
public:
    TestClock() { Apply(); }
    ~TestClock() { ResetClockForTesting(); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(double seconds)
    {
        m_microseconds += static_cast<uint64_t>(std::llround(seconds * 1e6));
        Apply();
    }

private:
    void Apply() { SetClockForTesting(m_microseconds, 1000000); }

    uint64_t m_microseconds = 1000000;
};

} // namespace fjtest
