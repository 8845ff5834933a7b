/*
 * Formats the connection figures as seven lines of text.
 */
#include "net/ConnectionStats.h"

#include <cstdio>

std::string ConnectionStats::ToString() const
{
    char text[1024];
    // The casts cut off fractions: 0.0459 s shows as 45 ms. Adding 0.499 rounds the loss, so 1.6
    // shows as 2% but 1.5 as 1%.
    std::snprintf(text, sizeof(text),
                  "%f Kbps Sent\n%f Kbps Received\n%dms RTT\n%d%% PL\n%dms between packets\n%d "
                  "Resends\n%d Messages in Send Queue",
                  static_cast<double>(sendKbps), static_cast<double>(receiveKbps),
                  static_cast<int32_t>(roundTripTime * 1000.0f),
                  static_cast<int32_t>(packetLoss + 0.499f),
                  static_cast<int32_t>(sendInterval * 1000.0f), resendCount, sendQueueLength);
    return text;
}
