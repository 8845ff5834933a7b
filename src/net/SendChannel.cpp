/*
 * Numbers outgoing records, queues them and limits how far a reliable channel may run ahead of
 * confirmations. Queue stamps and appends, CanSendFront gates PopFront, and Confirm slides the
 * window forward, which lets further records out.
 */
#include "net/SendChannel.h"

#include "net/MessagePacket.h"

namespace
{
size_t WindowSlot(SequenceNumber sequence)
{
    return sequence.GetValue() % netlimits::kReliableWindow;
}
} // namespace

SendChannel::SendChannel(int32_t channelIndex, bool reliable)
    : m_reliable(reliable), m_channelIndex(channelIndex)
{
}

bool SendChannel::Queue(std::shared_ptr<MessagePacket> message)
{
    message->SetChannel(m_channelIndex);
    message->SetSequence(m_nextSequence);
    if (!m_reliable)
    {
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        {
            // Since each call removes the earlier record of its type, there is at most one to
            // find. Removing it before the capacity check lets a replacement enter a full queue.
            if ((*it)->GetTypeId() == message->GetTypeId())
            {
                m_queue.erase(it);
                --m_queueLength;
                break;
            }
        }
    }
    if (m_queueLength >= static_cast<uint32_t>(netlimits::kMaxQueuedMessages))
    {
        return false;
    }
    m_queue.push_back(std::move(message));
    ++m_queueLength;
    // Advances only on success, so a refused record leaves no gap in the numbering.
    m_nextSequence.Add(1);
    return true;
}

std::shared_ptr<MessagePacket> SendChannel::Front() const
{
    return m_queue.empty() ? nullptr : m_queue.front();
}

std::shared_ptr<MessagePacket> SendChannel::PopFront()
{
    if (m_queue.empty())
    {
        return nullptr;
    }
    std::shared_ptr<MessagePacket> front = std::move(m_queue.front());
    m_queue.pop_front();
    --m_queueLength;
    return front;
}

bool SendChannel::CanSendFront() const
{
    if (m_queue.empty())
    {
        return false;
    }
    if (!m_reliable)
    {
        return true;
    }
    return SequenceNumber::Difference(m_queue.front()->GetSequence(), m_unconfirmed) <
           netlimits::kReliableWindow;
}

void SendChannel::Confirm(SequenceNumber sequence)
{
    if (!m_reliable)
    {
        return;
    }
    const int32_t offset = SequenceNumber::Difference(sequence, m_unconfirmed);
    // A repeated confirmation from behind the window would otherwise mark the slot of a newer
    // record.
    if (offset < 0 || offset >= netlimits::kReliableWindow)
    {
        return;
    }
    m_confirmed.set(WindowSlot(sequence));
    // If 6 and 7 are confirmed while 5 is missing, the window waits at 5; confirming 5 moves it to
    // 8. Each bit is cleared in passing so its slot can serve a later sequence.
    while (m_confirmed.test(WindowSlot(m_unconfirmed)))
    {
        m_confirmed.reset(WindowSlot(m_unconfirmed));
        m_unconfirmed.Add(1);
    }
}
