#pragma once
// Link statistics of one remote client, copied by the online connection
// manager from the peer connection, and their text for the network debug
// display.
#include <cstdint>
#include <string>

struct ConnectionStats
{
    ConnectionStats() = default;
    ConnectionStats(float roundTripTime, float packetLoss, uint32_t bytesSent,
                    uint32_t bytesReceived, float sendKbps, float receiveKbps, float sendInterval,
                    int32_t resendCount, int32_t sendQueueLength)
        : roundTripTime(roundTripTime), packetLoss(packetLoss), bytesSent(bytesSent),
          bytesReceived(bytesReceived), sendKbps(sendKbps), receiveKbps(receiveKbps),
          sendInterval(sendInterval), resendCount(resendCount), sendQueueLength(sendQueueLength)
    {
    }

    void Clear() { *this = ConnectionStats(); }

    // Seven lines: rates, RTT and interval in whole milliseconds, loss rounded
    // to whole percent, resends and queued messages. At most 1023 characters.
    std::string ToString() const;

    float roundTripTime = 0.0f; // seconds
    float packetLoss = 0.0f;    // percent
    uint32_t bytesSent = 0;     // low 32 bits of the 64-bit count
    uint32_t bytesReceived = 0; // low 32 bits of the 64-bit count
    float sendKbps = 0.0f;
    float receiveKbps = 0.0f;
    float sendInterval = 0.0f; // seconds between two packets
    int32_t resendCount = 0;
    int32_t sendQueueLength = 0;
};
