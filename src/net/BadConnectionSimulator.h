#pragma once
// Puts every outgoing packet of the peer-to-peer manager through a simulated
// bad link: a share of packets dropped, each delayed by a random lag and
// paced to a bandwidth. With the default settings (1024 kbit/s, no lag, no
// loss) a packet offered in a send pass leaves in the same pass.
//
// Calling order in a send pass: Send for every packet, then Update, then
// PopReleased until it returns false. Main thread only; all times come from
// GetMicroseconds, so tests drive it with the test clock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/Rng.h"
#include "core/Timer.h"
#include "net/ExponentialAverage.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

class BadConnectionSimulator
{
public:
    // At or above this bandwidth (kbit/s) packets are not paced.
    static constexpr int32_t kUnpacedBandwidth = 256;
    static constexpr int32_t kMaxLagMilliseconds = 1000;

    // Seeds its generator from the clock.
    BadConnectionSimulator();

    void Send(const PeerId& peer, const PacketBuffer& packet);
    // Moves every packet whose release time has come to the released list,
    // earliest release first.
    void Update();
    // The oldest released packet; false (with a cleared peer and an empty
    // buffer) when none is waiting.
    bool PopReleased(PeerId& peer, PacketBuffer& packet);

    // Values of 1 or less become 1. A change reschedules the delayed packets.
    void SetBandwidth(int32_t kbps);
    // These affect only packets offered later.
    void SetLagMin(int32_t milliseconds) { m_lagMin = milliseconds; }
    void SetLagMax(int32_t milliseconds) { m_lagMax = milliseconds; }
    void SetPacketLoss(int32_t percent) { m_packetLoss = percent; }

    uint64_t GetBytesReleased() const { return m_bytesReleased; }
    float GetThroughputKbps() const { return m_throughputAverage.value; }
    float GetPacketsPerSecond() const { return m_packetRateAverage.value; }
    float GetQueuedBytes() const { return m_queuedBytesAverage.value; }
    size_t GetDelayedCount() const { return m_delayed.size(); }
    int32_t GetBandwidth() const { return m_bandwidth; }

    // Test seam: restarts the generator from a fixed seed.
    void SeedForTesting(uint32_t seed) { m_random.Seed(seed); }

private:
    struct DelayedPacket
    {
        PeerId peer;
        PacketBuffer packet;
        int32_t lag;
        uint64_t releaseTime;
    };
    struct ReleasedPacket
    {
        PeerId peer;
        PacketBuffer packet;
    };

    static bool ReleaseTimeLess(const DelayedPacket& a, const DelayedPacket& b)
    {
        return a.releaseTime < b.releaseTime;
    }
    // Microseconds the link is busy with `bytes` at the current bandwidth.
    uint64_t LinkMicroseconds(int32_t bytes) const;

    Rng m_random{0};
    int32_t m_bandwidth = 1024;
    int32_t m_lagMin = 0;
    int32_t m_lagMax = 0;
    int32_t m_packetLoss = 0;
    std::vector<DelayedPacket> m_delayed;
    std::deque<ReleasedPacket> m_released;
    Timer m_throughputTimer;
    uint64_t m_bytesAtThroughputSample = 0;
    Timer m_packetRateTimer;
    int32_t m_packetsSinceSample = 0;
    uint64_t m_nextFreeTime;
    uint64_t m_bytesReleased = 0;
    ExponentialAverage m_throughputAverage{10};
    ExponentialAverage m_packetRateAverage{10};
    ExponentialAverage m_queuedBytesAverage{10};
};
