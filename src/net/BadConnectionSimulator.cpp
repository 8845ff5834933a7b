/*
 * Packets pass through two stages here. Send either discards a packet or stamps it with a release
 * time and appends it to the delayed list, which is not in release order; Update sorts that list
 * and moves the due part to a queue that PopReleased empties from the front. Send and SetBandwidth
 * share m_nextFreeTime, the moment from which the next packet's lag may start counting.
 */
#include "net/BadConnectionSimulator.h"

#include <algorithm>

#include "net/NetProtocol.h"

using netprotocol::kProtocolOverhead;

namespace
{
constexpr float kSampleSeconds = 0.25f;
} // namespace

BadConnectionSimulator::BadConnectionSimulator() : m_nextFreeTime(GetMicroseconds())
{
    m_random.SeedFromTime();
}

uint64_t BadConnectionSimulator::LinkMicroseconds(int32_t bytes) const
{
    // bytes / (kbit/s * 1000 / 8) seconds, in whole microseconds.
    if (bytes <= 0)
    {
        return 0;
    }
    // 1000 bytes at 128 kbit/s give 1000 * 8000 / 128 = 62500 microseconds. SetBandwidth keeps the
    // divisor at 1 or more.
    return static_cast<uint64_t>(bytes) * 8000u / static_cast<uint64_t>(m_bandwidth);
}

void BadConnectionSimulator::Send(const PeerId& peer, const PacketBuffer& packet)
{
    const int32_t size = packet.length + kProtocolOverhead;
    // Decided before any scheduling, so a lost packet takes up no link time.
    if (m_random.Next() % 100 < m_packetLoss)
    {
        return;
    }
    const uint64_t start = std::max(GetMicroseconds(), m_nextFreeTime);
    const float lagMin = static_cast<float>(m_lagMin);
    const float drawn = m_random.NextFloat() * (static_cast<float>(m_lagMax) - lagMin) + lagMin;
    // Clamped before the conversion, which truncates as the range does.
    const float clamped = std::clamp(drawn, 0.0f, static_cast<float>(kMaxLagMilliseconds));
    const int32_t lag = static_cast<int32_t>(clamped);
    m_delayed.push_back({peer, packet, lag, start + static_cast<uint64_t>(lag) * 1000});
    if (m_bandwidth < kUnpacedBandwidth)
    {
        m_nextFreeTime += LinkMicroseconds(size);
    }
}

void BadConnectionSimulator::Update()
{
    const uint64_t now = GetMicroseconds();
    // Stable, so packets due at the same moment leave in the order offered.
    std::stable_sort(m_delayed.begin(), m_delayed.end(), ReleaseTimeLess);
    size_t due = 0;
    while (due < m_delayed.size() && m_delayed[due].releaseTime <= now)
    {
        DelayedPacket& entry = m_delayed[due];
        m_bytesReleased += static_cast<uint64_t>(entry.packet.length + kProtocolOverhead);
        // Rates are sampled only as packets leave, so both averages hold their last value while
        // nothing is released. 16000 bytes over 0.5 s give 128000 / 500 = 256 kbit/s.
        if (m_throughputTimer.Elapsed() > kSampleSeconds)
        {
            const float seconds = m_throughputTimer.Lap();
            m_throughputAverage.Add(
                static_cast<float>(m_bytesReleased - m_bytesAtThroughputSample) * 8.0f /
                (seconds * 1000.0f));
            m_bytesAtThroughputSample = m_bytesReleased;
        }
        ++m_packetsSinceSample;
        if (m_packetRateTimer.Elapsed() >= kSampleSeconds)
        {
            const float seconds = m_packetRateTimer.Lap();
            m_packetRateAverage.Add(static_cast<float>(m_packetsSinceSample) / seconds);
            m_packetsSinceSample = 0;
        }
        m_released.push_back({entry.peer, entry.packet});
        ++due;
    }
    m_delayed.erase(m_delayed.begin(), m_delayed.begin() + static_cast<std::ptrdiff_t>(due));

    // Counted after the erase, and on every call, so an empty list pulls this average towards 0.
    int64_t queued = 0;
    for (const DelayedPacket& entry : m_delayed)
    {
        queued += entry.packet.length + kProtocolOverhead;
    }
    m_queuedBytesAverage.Add(static_cast<float>(queued));
}

bool BadConnectionSimulator::PopReleased(PeerId& peer, PacketBuffer& packet)
{
    if (m_released.empty())
    {
        peer.Clear();
        packet.Clear();
        return false;
    }
    // Both parts are copied out before pop_front destroys the entry.
    peer = m_released.front().peer;
    packet = m_released.front().packet;
    m_released.pop_front();
    return true;
}

void BadConnectionSimulator::SetBandwidth(int32_t kbps)
{
    const int32_t bandwidth = kbps > 1 ? kbps : 1;
    if (bandwidth == m_bandwidth)
    {
        return;
    }
    m_bandwidth = bandwidth;
    const uint64_t now = GetMicroseconds();
    m_nextFreeTime = now;
    for (DelayedPacket& entry : m_delayed)
    {
        // Reuses the lag drawn in Send but counts it afresh: a packet with a 40 ms lag is due 40
        // ms from now, however long it has waited.
        entry.releaseTime = now + static_cast<uint64_t>(entry.lag) * 1000;
        m_nextFreeTime += LinkMicroseconds(entry.packet.length);
    }
}
