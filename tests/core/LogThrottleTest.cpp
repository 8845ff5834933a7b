#include "core/LogThrottle.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace
{

// A throttle of two sources, a line each 10 steps at most, asked in turn:
// which lines pass, and how many the passing line says were held back.
TEST(LogThrottleTest, TheFirstLinePassesThenOneAnIntervalSayingHowManyWereHeldBack)
{
    struct Call
    {
        const char* what;
        size_t source;
        uint32_t step;
        bool passes;
        // What a passing line is told was held back.
        uint32_t heldBack;
    };
    constexpr uint32_t kNear = std::numeric_limits<uint32_t>::max() - 3;
    const Call calls[] = {
        {"a source's first line, at any step", 0, 100, true, 0},
        {"again in that step", 0, 100, false, 0},
        {"one step short of the interval", 0, 109, false, 0},
        {"another source's first line", 1, 105, true, 0},
        {"the interval after the first", 0, 110, true, 2},
        {"the count starts again after a line", 0, 111, false, 0},
        {"the next interval", 0, 120, true, 1},
        {"long after: none held back since", 0, 500, true, 0},
        {"a source beyond the last shares its slot", 5, 106, false, 0},
        {"the last source's interval after its line", 1, 115, true, 1},
        {"sources past the last, alike", 7, 125, true, 0},
        {"the step counter near its end", 0, kNear, true, 0},
        {"and wrapped round, within the interval", 0, 2, false, 0},
        {"wrapped round, the interval after", 0, kNear + 10, true, 1},
    };
    LogThrottle<2> throttle(10);
    for (const Call& call : calls)
    {
        SCOPED_TRACE(call.what);
        uint32_t heldBack = 12345;
        EXPECT_EQ(throttle.Pass(call.source, call.step, heldBack), call.passes);
        EXPECT_EQ(heldBack, call.passes ? call.heldBack : 12345u);
    }
}

} // namespace
