#pragma once
// Time for the whole program: microseconds from the high-resolution
// performance counter, the calendar time in seconds, and `Timer`, a stopwatch
// of elapsed seconds.
//
// Every clock read in the program goes through these functions, so a test
// can fix the clock with the *ForTesting seams below and stay deterministic.
// The functions are safe to call from any thread.
#include <cstdint>

// Microseconds of the performance counter: counter * 1000000 / frequency,
// computed without forming that product, so it stays exact for the whole
// range of a nanosecond counter instead of wrapping after a few hours.
uint64_t GetMicroseconds();

// Seconds since 1970-01-01 UTC.
int64_t GetCalendarSeconds();

// Test seams. SetClockForTesting fixes the performance counter and its
// frequency until it is called again or reset; SetCalendarSecondsForTesting
// fixes the calendar time. ResetClockForTesting returns both to the real
// clocks.
void SetClockForTesting(uint64_t counter, uint64_t frequency);
void SetCalendarSecondsForTesting(int64_t seconds);
void ResetClockForTesting();

// Measures elapsed time from its start. No lock: one owner thread.
class Timer
{
public:
    Timer() { Reset(); }

    // Starts again from now.
    void Reset() { m_start = GetMicroseconds(); }

    // Seconds since the start; the start stays.
    float Elapsed() const;

    // Seconds since the start, and the start becomes now, so successive laps
    // add up to the total without gaps.
    float Lap();

private:
    static float Seconds(uint64_t from, uint64_t to);

    uint64_t m_start;
};
