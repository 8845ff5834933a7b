/*
 * Carries datagrams between attached users by filing each copy under its computed arrival time and
 * handing it over once the clock reaches that time. Send rolls the fault dice and queues up to two
 * copies; TakeArrived drains what is due. One mutex guards the queues, dice and counters together.
 */
#include "platform/online/InProcessTransport.h"

#include "core/Timer.h"

namespace online
{

void InProcessTransport::Attach(uint64_t userId)
{
    ScopedLock lock(m_mutex);
    // Indexing creates an empty queue when there is none; attaching twice keeps what is already in
    // flight.
    m_queues[userId];
}

void InProcessTransport::Detach(uint64_t userId)
{
    ScopedLock lock(m_mutex);
    m_queues.erase(userId);
}

void InProcessTransport::Enqueue(Queue& queue, uint64_t sendTime, const Datagram& datagram)
{
    if (queue.inFlight.size() >= kMaxInFlight)
    {
        ++m_overflow;
        return;
    }
    const uint64_t arrival = m_dice.Arrival(sendTime, queue.lastArrival);
    queue.inFlight.emplace(arrival, datagram);
}

bool InProcessTransport::Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes,
                              uint32_t size)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    auto it = m_queues.find(receiverId);
    if (it == m_queues.end())
    {
        return false;
    }
    ++m_sent;
    // A lost datagram still counts as sent and returns true, so the sender cannot tell; false
    // means only that the receiver is not attached.
    if (m_dice.Draw(m_dice.Get().lossRate))
    {
        ++m_lost;
        return true;
    }
    Datagram datagram;
    datagram.senderId = senderId;
    datagram.bytes.assign(bytes, bytes + size);
    const bool twice = m_dice.Draw(m_dice.Get().duplicateRate);
    Enqueue(it->second, now, datagram);
    // The second copy gets its own arrival time and limit check: with 4095 in flight the first
    // fits and the second counts as overflow.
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
    {
        return;
    }
    auto& inFlight = it->second.inFlight;
    // upper_bound includes datagrams due exactly now: at 500, arrivals 400 and 500 are taken and
    // 501 stays.
    auto end = inFlight.upper_bound(now);
    for (auto arrived = inFlight.begin(); arrived != end; ++arrived)
    {
        out.push_back(std::move(arrived->second));
    }
    inFlight.erase(inFlight.begin(), end);
}

void InProcessTransport::SetFaults(const PacketFaults& faults)
{
    ScopedLock lock(m_mutex);
    m_dice.Set(faults);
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
