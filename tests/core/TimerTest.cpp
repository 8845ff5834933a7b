#include "core/Timer.h"

#include <gtest/gtest.h>

#include "support/TestClock.h"

namespace
{

using fjtest::TestClock;

TEST(TimerTest, MicrosecondsFromCounterAndFrequency)
{
    struct Case
    {
        uint64_t counter;
        uint64_t frequency;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 1000000000, 0},
        {999, 1000000000, 0},
        {1000, 1000000000, 1},
        {1500000000, 1000000000, 1500000},
        {3579545, 3579545, 1000000},   // an odd frequency
        {3579544, 3579545, 999999},    // truncates like the plain quotient
        {10000000, 10000000, 1000000}, // 100 ns ticks
        // A nanosecond counter after 10 hours: counter * 1000000 wraps 64 bits
        // (about 1.8e13 counts), yet the result is exact.
        {36000000000000ull, 1000000000, 36000000000ull},
        // And after 200 days of uptime, with a sub-microsecond remainder.
        {17280000000000123ull, 1000000000, 17280000000000ull},
        // A frequency whose remainder product needs more than 64 bits.
        {UINT64_MAX - 1, UINT64_MAX, 999999},
        {5, 0, 0}, // no frequency: no time rather than a division fault
    };
    TestClock clock;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.counter);
        clock.SetCounter(c.counter, c.frequency);
        EXPECT_EQ(GetMicroseconds(), c.expected);
    }
    // The naive product really does wrap for the 10-hour case.
    EXPECT_NE(36000000000000ull * 1000000ull / 1000000000ull, 36000000000ull);
}

TEST(TimerTest, RealClockMovesForward)
{
    const uint64_t first = GetMicroseconds();
    const uint64_t second = GetMicroseconds();
    EXPECT_GE(second, first);
    EXPECT_GT(GetCalendarSeconds(), 1600000000);
}

TEST(TimerTest, ElapsedAndLap)
{
    constexpr uint64_t kFrequency = 1000000000;
    TestClock clock;
    clock.SetCounter(7 * kFrequency, kFrequency);
    Timer timer;
    EXPECT_EQ(timer.Elapsed(), 0.0f);

    clock.SetCounter(7 * kFrequency + 250000000, kFrequency);
    EXPECT_EQ(timer.Elapsed(), 0.25f);
    EXPECT_EQ(timer.Elapsed(), 0.25f); // Elapsed never moves the start

    EXPECT_EQ(timer.Lap(), 0.25f);
    EXPECT_EQ(timer.Elapsed(), 0.0f); // a lap restarts at once

    // Successive laps add up to the total without gaps.
    Timer total;
    float sum = 0.0f;
    uint64_t now = 7 * kFrequency + 250000000;
    for (uint64_t step : {1000000ull, 16666667ull, 333ull, 2000000000ull})
    {
        now += step;
        clock.SetCounter(now, kFrequency);
        sum += timer.Lap();
    }
    EXPECT_NEAR(sum, total.Elapsed(), 2e-6f);
    EXPECT_FLOAT_EQ(total.Elapsed(), 2.017667f);

    clock.SetCounter(now + 5 * kFrequency, kFrequency);
    timer.Reset();
    EXPECT_EQ(timer.Elapsed(), 0.0f);
}

TEST(TimerTest, CounterGoingBackwardsGivesNegativeSeconds)
{
    // Signed difference: a clock reset by the test seam reads as negative
    // time rather than as an enormous positive one.
    TestClock clock(2000000);
    Timer timer;
    clock.Set(1500000);
    EXPECT_EQ(timer.Elapsed(), -0.5f);
}

TEST(TimerTest, CalendarSecondsCanBeFixed)
{
    {
        TestClock clock;
        clock.SetCalendarSeconds(123);
        EXPECT_EQ(GetCalendarSeconds(), 123);
    }
    EXPECT_GT(GetCalendarSeconds(), 1600000000);
}

// A test's own clock inside a fixture's: when the inner one ends, the outer
// one's time is back, not the real clock.
TEST(TimerTest, TestClocksNestAndRestoreTheEnclosingClock)
{
    TestClock outer(5'000'000);
    outer.SetCalendarSeconds(77);
    {
        TestClock inner(9'000'000);
        EXPECT_EQ(GetMicroseconds(), 9'000'000u);
        EXPECT_EQ(GetCalendarSeconds(), TestClock::kDefaultCalendarSeconds);
        inner.AdvanceSeconds(0.25);
        EXPECT_EQ(GetMicroseconds(), 9'250'000u);
    }
    EXPECT_EQ(GetMicroseconds(), 5'000'000u);
    EXPECT_EQ(GetCalendarSeconds(), 77);
    outer.Advance(1);
    EXPECT_EQ(GetMicroseconds(), 5'000'001u);
}

} // namespace
