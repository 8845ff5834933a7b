/*
 * Assembles outgoing packets and tracks the reliable records in each until it is acked or lost.
 * BuildPacket files them under the packet's sequence; OnPacketAcked takes them out and confirms
 * them, while OnPacketLost parks them in a lost list that the next BuildPacket drains into the
 * resend queue. The same shared record moves through all these places.
 */
#include "net/PacketBuilder.h"

#include "core/Log.h"
#include "net/MessagePacket.h"

// ---------------------------------------------------------------- in flight

void InFlightMessages::Add(uint16_t packetSequence, std::shared_ptr<MessagePacket> message)
{
    m_table[packetSequence].push_back(std::move(message));
    ++m_messageCount;
}

void InFlightMessages::Remove(uint16_t packetSequence,
                              std::vector<std::shared_ptr<MessagePacket>>& removed)
{
    auto it = m_table.find(packetSequence);
    // A packet without reliable records has no entry, so judging it, or judging one twice, changes
    // nothing.
    if (it == m_table.end())
    {
        return;
    }
    m_messageCount -= it->second.size();
    removed.insert(removed.end(), it->second.begin(), it->second.end());
    m_table.erase(it);
}

void InFlightMessages::MarkLost(uint16_t packetSequence)
{
    auto it = m_table.find(packetSequence);
    if (it == m_table.end())
    {
        return;
    }
    // The message count stays as it is, because it covers lost records until TakeLost hands them
    // on.
    m_lost.insert(m_lost.end(), it->second.begin(), it->second.end());
    m_table.erase(it);
}

void InFlightMessages::TakeLost(std::deque<std::shared_ptr<MessagePacket>>& out)
{
    m_messageCount -= m_lost.size();
    out.insert(out.end(), m_lost.begin(), m_lost.end());
    m_lost.clear();
}

// ---------------------------------------------------------------- builder

PacketBuilder::PacketBuilder()
{
    m_scratch.reserve(32);
}

SequenceNumber PacketBuilder::GetNextPacketSequence() const
{
    return SequenceNumber(static_cast<uint16_t>(m_nextPacketSequence));
}

std::unique_ptr<DataPacket> PacketBuilder::BuildPacket(Channels& channels)
{
    m_inFlight.TakeLost(m_resendQueue);
    const SequenceNumber sequence = GetNextPacketSequence();
    auto packet = std::make_unique<DataPacket>(sequence);

    while (!m_resendQueue.empty())
    {
        // This refers to the queue's own front element, so pop_front must come last, after the log
        // and Add have used it.
        const std::shared_ptr<MessagePacket>& record = m_resendQueue.front();
        if (!packet->TryAdd(record))
        {
            Log(kLogVerbose, kLogNetwork, "%d Messages left to resend",
                static_cast<int>(m_resendQueue.size()));
            break;
        }
        Log(kLogVerbose, kLogNetwork, "Resending Message (SeqNr %d Channel %d) in packet %d",
            record->GetSequence().GetValue(), record->GetChannel(), sequence.GetValue());
        m_inFlight.Add(sequence.GetValue(), record);
        m_resendQueue.pop_front();
    }

    if (m_resendQueue.empty())
    {
        for (auto& channel : channels)
        {
            while (channel->CanSendFront())
            {
                if (!packet->TryAdd(channel->Front()))
                {
                    // The record stays queued in its channel, and later channels may still fill
                    // the room left.
                    break;
                }
                std::shared_ptr<MessagePacket> record = channel->PopFront();
                // Unreliable records are not tracked, so a lost packet never brings them back.
                if (channel->IsReliable())
                {
                    m_inFlight.Add(sequence.GetValue(), std::move(record));
                }
            }
        }
    }

    // The counter advances even for an empty packet; when it reaches 65536 the 16-bit sequence is
    // 0 again.
    ++m_nextPacketSequence;
    return packet;
}

void PacketBuilder::OnPacketAcked(uint16_t packetSequence, Channels& channels)
{
    m_scratch.clear();
    m_inFlight.Remove(packetSequence, m_scratch);
    for (const auto& record : m_scratch)
    {
        const int32_t channel = record->GetChannel();
        if (channel >= 0 && channel < static_cast<int32_t>(channels.size()))
        {
            channels[static_cast<size_t>(channel)]->Confirm(record->GetSequence());
        }
    }
    m_scratch.clear();
}

void PacketBuilder::OnPacketLost(uint16_t packetSequence)
{
    m_inFlight.MarkLost(packetSequence);
}
