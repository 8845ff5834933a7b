#include "platform/online/InProcessTransport.h"

#include "core/Timer.h"

#include <algorithm>

namespace online
{
namespace
{
// A probability from the settings as 0 to 1 (NaN as 0).
float ClampRate(float rate)
{
    if (!(rate > 0.0f))
        return 0.0f;
    return std::min(rate, 1.0f);
}
} // namespace

InProcessTransport::InProcessTransport() : m_rng(m_faults.seed) {}

void InProcessTransport::Attach(uint64_t userId)
{
    ScopedLock lock(m_mutex);
    m_queues[userId];
}

void InProcessTransport::Detach(uint64_t userId)
{
    ScopedLock lock(m_mutex);
    m_queues.erase(userId);
}

bool InProcessTransport::Draw(float rate)
{
    // Next() gives 0..32767, so a rate of 1 is always true and 0 never.
    return rate > 0.0f &&
           static_cast<float>(m_rng.Next()) < rate * static_cast<float>(Rng::kMax + 1);
}

void InProcessTransport::Enqueue(Queue& queue, uint64_t sendTime, const Datagram& datagram)
{
    if (queue.inFlight.size() >= kMaxInFlight)
    {
        ++m_overflow;
        return;
    }
    uint64_t arrival = sendTime + m_faults.lagMicroseconds;
    if (m_faults.jitterMicroseconds > 0)
    {
        // Two draws give 30 bits, the most jitter SetFaults lets through.
        const uint64_t wide =
            (static_cast<uint64_t>(m_rng.Next()) << 15) | static_cast<uint64_t>(m_rng.Next());
        arrival += wide % (m_faults.jitterMicroseconds + 1);
    }
    else
    {
        arrival = std::max(arrival, queue.lastArrival);
    }
    queue.lastArrival = std::max(queue.lastArrival, arrival);
    queue.inFlight.emplace(arrival, datagram);
}

bool InProcessTransport::Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes,
                              uint32_t size)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    auto it = m_queues.find(receiverId);
    if (it == m_queues.end())
        return false;
    ++m_sent;
    if (Draw(m_faults.lossRate))
    {
        ++m_lost;
        return true;
    }
    Datagram datagram;
    datagram.senderId = senderId;
    datagram.bytes.assign(bytes, bytes + size);
    const bool twice = Draw(m_faults.duplicateRate);
    Enqueue(it->second, now, datagram);
    if (twice)
    {
        ++m_duplicated;
        Enqueue(it->second, now, datagram);
    }
    return true;
}

void InProcessTransport::TakeArrived(uint64_t receiverId, std::vector<Datagram>& out)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    auto it = m_queues.find(receiverId);
    if (it == m_queues.end())
        return;
    auto& inFlight = it->second.inFlight;
    auto end = inFlight.upper_bound(now);
    for (auto arrived = inFlight.begin(); arrived != end; ++arrived)
        out.push_back(std::move(arrived->second));
    inFlight.erase(inFlight.begin(), end);
}

void InProcessTransport::SetFaults(const PacketFaults& faults)
{
    ScopedLock lock(m_mutex);
    m_faults = faults;
    m_faults.lossRate = ClampRate(m_faults.lossRate);
    m_faults.duplicateRate = ClampRate(m_faults.duplicateRate);
    m_faults.jitterMicroseconds = std::min(m_faults.jitterMicroseconds, kMaxJitterMicroseconds);
    m_rng.Seed(m_faults.seed);
}

uint64_t InProcessTransport::GetSentCount() const
{
    ScopedLock lock(m_mutex);
    return m_sent;
}

uint64_t InProcessTransport::GetLostCount() const
{
    ScopedLock lock(m_mutex);
    return m_lost;
}

uint64_t InProcessTransport::GetDuplicatedCount() const
{
    ScopedLock lock(m_mutex);
    return m_duplicated;
}

uint64_t InProcessTransport::GetOverflowCount() const
{
    ScopedLock lock(m_mutex);
    return m_overflow;
}

} // namespace online
