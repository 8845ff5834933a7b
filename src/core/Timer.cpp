#include "core/Timer.h"

#include <atomic>
#include <ctime>

#include <SDL.h>

namespace
{
// The test clock: when `counterFixed` is set, the counter and frequency come
// from here instead of SDL; likewise for the calendar time.
struct ClockOverride
{
    std::atomic<bool> counterFixed{false};
    std::atomic<uint64_t> counter{0};
    std::atomic<uint64_t> frequency{1};
    std::atomic<bool> calendarFixed{false};
    std::atomic<int64_t> calendarSeconds{0};
};

ClockOverride& Override()
{
    static ClockOverride clock;
    return clock;
}

uint64_t CounterToMicroseconds(uint64_t counter, uint64_t frequency)
{
    constexpr uint64_t kPerSecond = 1000000;
    if (frequency == 0)
    {
        return 0;
    }
    // counter * 1000000 would wrap once a nanosecond counter passes about five
    // hours. Whole seconds and the remainder are converted apart; the
    // remainder is below the frequency, so its product fits 64 bits for any
    // real frequency, and 128 bits beyond that.
    const uint64_t seconds = counter / frequency;
    const uint64_t rest = counter % frequency;
    if (frequency <= UINT64_MAX / kPerSecond)
    {
        return seconds * kPerSecond + rest * kPerSecond / frequency;
    }
    return seconds * kPerSecond +
           static_cast<uint64_t>(static_cast<unsigned __int128>(rest) * kPerSecond / frequency);
}

uint64_t RealFrequency()
{
    // Read once: SDL's frequency never changes while the program runs.
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    return frequency;
}
} // namespace

uint64_t GetMicroseconds()
{
    ClockOverride& clock = Override();
    if (clock.counterFixed.load(std::memory_order_acquire))
    {
        return CounterToMicroseconds(clock.counter.load(std::memory_order_relaxed),
                                     clock.frequency.load(std::memory_order_relaxed));
    }
    return CounterToMicroseconds(SDL_GetPerformanceCounter(), RealFrequency());
}

int64_t GetCalendarSeconds()
{
    ClockOverride& clock = Override();
    if (clock.calendarFixed.load(std::memory_order_acquire))
    {
        return clock.calendarSeconds.load(std::memory_order_relaxed);
    }
    return static_cast<int64_t>(std::time(nullptr));
}

void SetClockForTesting(uint64_t counter, uint64_t frequency)
{
    ClockOverride& clock = Override();
    clock.counter.store(counter, std::memory_order_relaxed);
    clock.frequency.store(frequency, std::memory_order_relaxed);
    clock.counterFixed.store(true, std::memory_order_release);
}

void SetCalendarSecondsForTesting(int64_t seconds)
{
    ClockOverride& clock = Override();
    clock.calendarSeconds.store(seconds, std::memory_order_relaxed);
    clock.calendarFixed.store(true, std::memory_order_release);
}

void ResetClockForTesting()
{
    ClockOverride& clock = Override();
    clock.counterFixed.store(false, std::memory_order_release);
    clock.calendarFixed.store(false, std::memory_order_release);
}

float Timer::Seconds(uint64_t from, uint64_t to)
{
    const int64_t micro = static_cast<int64_t>(to - from);
    return static_cast<float>(static_cast<double>(micro) / 1000000.0);
}

float Timer::Elapsed() const
{
    return Seconds(m_start, GetMicroseconds());
}

float Timer::Lap()
{
    const uint64_t now = GetMicroseconds();
    const float seconds = Seconds(m_start, now);
    m_start = now;
    return seconds;
}
