#pragma once
// The one way a test fixes the program's clocks. While a TestClock lives, the
// microsecond counter and the calendar time read what it says and move only
// when the test moves them, so every Timer lap and every time-out is exactly
// what the test asks for. When it goes out of scope it puts back what was
// there before: the clock of the TestClock it was made inside of, or the real
// clocks.
//
// Make, move and destroy it on the test's own thread; any thread of the
// program may read the clock meanwhile. Scopes nest (a fixture's clock and a
// test's own), but must end in the reverse order they began.
#include <cstdint>

namespace fjtest
{

class TestClock
{
public:
    static constexpr uint64_t kDefaultStartMicroseconds = 1'000'000;
    static constexpr int64_t kDefaultCalendarSeconds = 1'700'000'000;

    explicit TestClock(uint64_t startMicroseconds = kDefaultStartMicroseconds);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Microseconds of the counter as GetMicroseconds reads them.
    uint64_t Now() const { return m_microseconds; }
    void Set(uint64_t microseconds);
    void Advance(uint64_t microseconds) { Set(m_microseconds + microseconds); }
    // Rounded to the nearest microsecond; negative steps move nothing.
    void AdvanceSeconds(double seconds);

    // Seconds since 1970 as GetCalendarSeconds reads them.
    void SetCalendarSeconds(int64_t seconds);

    // The raw performance counter and its frequency, for tests of the
    // conversion to microseconds itself. Now() is not updated; the next Set
    // or Advance returns to a one-megahertz counter.
    void SetCounter(uint64_t counter, uint64_t frequency);

private:
    void Apply() const;

    TestClock* m_enclosing;
    uint64_t m_counter = 0;
    uint64_t m_frequency = 1'000'000;
    uint64_t m_microseconds = 0;
    int64_t m_calendarSeconds = kDefaultCalendarSeconds;
};

} // namespace fjtest
