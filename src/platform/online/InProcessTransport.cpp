#include "platform/online/InProcessTransport.h"

#include "core/Timer.h"

namespace online
{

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

bool InProcessTransport::Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes,
                              uint32_t size)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    auto it = m_queues.find(receiverId);
    if (it == m_queues.end())
        return false;
    ++m_sent;
    // Next() gives 0..32767, so a rate of 1 loses everything and 0 nothing.
    if (m_faults.lossRate > 0.0f &&
        static_cast<float>(m_rng.Next()) < m_faults.lossRate * static_cast<float>(Rng::kMax + 1))
    {
        ++m_lost;
        return true;
    }
    if (it->second.size() >= kMaxInFlight)
    {
        ++m_overflow;
        return true;
    }
    InFlight packet;
    packet.arrivalTime = now + m_faults.lagMicroseconds;
    packet.datagram.senderId = senderId;
    packet.datagram.bytes.assign(bytes, bytes + size);
    it->second.push_back(std::move(packet));
    return true;
}

void InProcessTransport::TakeArrived(uint64_t receiverId, std::vector<Datagram>& out)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    auto it = m_queues.find(receiverId);
    if (it == m_queues.end())
        return;
    // First in, first out: a datagram never overtakes one sent before it,
    // even when the lag was shortened in between.
    std::deque<InFlight>& queue = it->second;
    while (!queue.empty() && queue.front().arrivalTime <= now)
    {
        out.push_back(std::move(queue.front().datagram));
        queue.pop_front();
    }
}

void InProcessTransport::SetFaults(const PacketFaults& faults)
{
    ScopedLock lock(m_mutex);
    m_faults = faults;
    if (!(m_faults.lossRate > 0.0f))
        m_faults.lossRate = 0.0f; // also for NaN
    if (m_faults.lossRate > 1.0f)
        m_faults.lossRate = 1.0f;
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

uint64_t InProcessTransport::GetOverflowCount() const
{
    ScopedLock lock(m_mutex);
    return m_overflow;
}

} // namespace online
