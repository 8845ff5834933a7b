/*
 * Sorts incoming records into deliverable messages in two steps: OnMessage filters and stores
 * them, and CollectReady later hands them out and moves the cursor. The cursor means the next
 * expected number on a reliable channel but the last delivered one on an unreliable channel, so
 * the two branches compare against it differently.
 */
#include "net/ReceiveChannel.h"

#include "core/Log.h"
#include "net/MessagePacket.h"
#include "net/NetLimits.h"
#include "net/NetMessage.h"

namespace
{
size_t ReceiveChannelWindowSlot(SequenceNumber sequence)
{
    return sequence.GetValue() % netlimits::kReliableWindow;
}
} // namespace

// With these starting values both kinds accept sequence 1 as their first record.
ReceiveChannel::ReceiveChannel(int32_t channelIndex, bool reliable)
    : m_channelIndex(channelIndex), m_reliable(reliable), m_cursor(reliable ? 1 : 0)
{
}

bool ReceiveChannel::OnMessage(std::shared_ptr<MessagePacket> message)
{
    const int32_t ahead = SequenceNumber::Difference(message->GetSequence(), m_cursor);
    if (m_reliable)
    {
        if (ahead < 0 || ahead >= netlimits::kReliableWindow)
        {
            return false;
        }
        if (m_pending.empty())
        {
            m_pending.resize(netlimits::kReliableWindow);
        }
        std::shared_ptr<MessagePacket>& slot =
            m_pending[ReceiveChannelWindowSlot(message->GetSequence())];
        if (slot)
        {
            return false;
        }
        slot = std::move(message);
        ++m_pendingCount;
        return true;
    }
    // Zero is refused too, because the cursor's own number was already delivered.
    if (ahead <= 0 || m_pending.size() >= static_cast<size_t>(netlimits::kMaxUnreliablePending))
    {
        return false;
    }
    m_pending.push_back(std::move(message));
    m_pendingCount = m_pending.size();
    return true;
}

void ReceiveChannel::CollectReady(std::vector<std::shared_ptr<NetMessage>>& out)
{
    // This also keeps the reliable branch from indexing the ring before OnMessage has made it.
    if (m_pendingCount == 0)
    {
        return;
    }
    if (m_reliable)
    {
        for (;;)
        {
            // With the cursor at 5 and records 6 and 7 waiting, nothing is delivered; once 5
            // arrives, all three go out and the cursor stops at 8.
            std::shared_ptr<MessagePacket>& slot = m_pending[ReceiveChannelWindowSlot(m_cursor)];
            if (!slot)
            {
                break;
            }
            Deliver(*slot, out);
            slot.reset();
            --m_pendingCount;
            // The cursor moves on even when Deliver found the record unreadable, so one bad record
            // cannot block those behind it.
            m_cursor.Add(1);
        }
        return;
    }
    // Only strictly newer records: a packet that arrived twice between two
    // updates must not deliver its message twice.
    for (const auto& record : m_pending)
    {
        // Late records are skipped as well: with the cursor at 4, arrivals 6, 5, 7 deliver 6 and
        // 7.
        if (SequenceNumber::Difference(record->GetSequence(), m_cursor) > 0)
        {
            Deliver(*record, out);
            m_cursor = record->GetSequence();
        }
    }
    m_pending.clear();
    m_pendingCount = 0;
}

void ReceiveChannel::Deliver(const MessagePacket& record,
                             std::vector<std::shared_ptr<NetMessage>>& out)
{
    std::shared_ptr<NetMessage> message = record.ToNetMessage(m_channelIndex);
    if (!message)
    {
        ++m_unreadable;
        return;
    }
    out.push_back(std::move(message));
}
