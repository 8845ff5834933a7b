/*
 * Pins the debug text of the connection statistics, with its units and rounding, and the zeroed
 * state after Clear.
 */
#include "net/ConnectionStats.h"

#include <gtest/gtest.h>

namespace
{

TEST(ConnectionStatsTest, DebugText)
{
    // Times are held in seconds: 0.05 prints as 50ms and 0.0333 as 33ms. A loss of 2.6 rounds up
    // to 3%.
    const ConnectionStats stats(0.05f, 2.6f, 1000, 2000, 12.5f, 7.25f, 0.0333f, 4, 7);
    EXPECT_EQ(stats.ToString(), "12.500000 Kbps Sent\n7.250000 Kbps Received\n50ms RTT\n3% PL\n"
                                "33ms between packets\n4 Resends\n7 Messages in Send Queue");
}

TEST(ConnectionStatsTest, ClearZeroesEveryValue)
{
    ConnectionStats stats(1.0f, 2.0f, 3, 4, 5.0f, 6.0f, 7.0f, 8, 9);
    stats.Clear();
    EXPECT_EQ(stats.roundTripTime, 0.0f);
    EXPECT_EQ(stats.bytesReceived, 0u);
    EXPECT_EQ(stats.sendQueueLength, 0);
    EXPECT_EQ(stats.ToString(), "0.000000 Kbps Sent\n0.000000 Kbps Received\n0ms RTT\n0% PL\n"
                                "0ms between packets\n0 Resends\n0 Messages in Send Queue");
}

} // namespace
