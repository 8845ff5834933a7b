/*
 * Keeps nested clocks as a linked stack, g_current being the innermost. Each setter stores its
 * values and then pushes the whole state to the program's timer through Apply.
 */
#include "support/TestClock.h"

#include <cmath>

#include "core/Timer.h"

namespace fjtest
{

namespace
{
// The innermost live clock; the test thread alone makes and ends them.
TestClock* g_current = nullptr;
} // namespace

TestClock::TestClock(uint64_t startMicroseconds) : m_enclosing(g_current)
{
    g_current = this;
    Set(startMicroseconds);
}

TestClock::~TestClock()
{
    g_current = m_enclosing;
    if (m_enclosing)
    {
        // The inner clock's values are still in force, so the enclosing clock must write its own
        // counter and calendar time again.
        m_enclosing->Apply();
    }
    else
    {
        ResetClockForTesting();
    }
}

void TestClock::Set(uint64_t microseconds)
{
    m_microseconds = microseconds;
    // At a frequency of 1,000,000, one tick is one microsecond, so both fields hold the same
    // number.
    m_counter = microseconds;
    m_frequency = 1'000'000;
    Apply();
}

void TestClock::AdvanceSeconds(double seconds)
{
    if (seconds > 0.0)
    {
        Advance(static_cast<uint64_t>(std::llround(seconds * 1e6)));
    }
}

void TestClock::SetCalendarSeconds(int64_t seconds)
{
    m_calendarSeconds = seconds;
    Apply();
}

void TestClock::SetCounter(uint64_t counter, uint64_t frequency)
{
    m_counter = counter;
    m_frequency = frequency;
    Apply();
}

void TestClock::Apply() const
{
    SetClockForTesting(m_counter, m_frequency);
    SetCalendarSecondsForTesting(m_calendarSeconds);
}

} // namespace fjtest
