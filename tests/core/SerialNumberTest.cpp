/*
 * Pins the signed gap between two 16-bit serial numbers: the difference modulo 65536 read as a
 * signed value, so 0 - 65535 gives 1 and a gap of exactly 32768 gives -32768 in either order.
 */
#include "core/SerialNumber.h"

#include <gtest/gtest.h>

namespace
{

TEST(SerialNumberTest, DifferenceReadsTheGapAcrossTheWrap)
{
    const struct
    {
        uint16_t a;
        uint16_t b;
        int32_t expected;
    } cases[] = {
        {5, 5, 0},          {100, 84, 16},      {84, 100, -16},    {0, 65535, 1},
        {65535, 0, -1},     {10, 65530, 16},    {65530, 10, -16},  {32767, 0, 32767},
        {32768, 0, -32768}, {0, 32768, -32768}, {0, 32769, 32767},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
        EXPECT_EQ(SerialDifference(c.a, c.b), c.expected);
    }
}

} // namespace
