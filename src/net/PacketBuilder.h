#pragma once
// Fills a connection's outgoing data packets and remembers which reliable
// records each packet carried until the peer's acknowledgements judge it.
//
// A packet takes first the records of packets judged lost (in the order they
// were lost), and only when none are left over, new records from channels
// 0 to 5 in turn. The records of a packet judged lost go back in line for the
// next packet with their sequence and channel unchanged; those of a packet
// judged delivered are confirmed to their send channel.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "net/DataPacket.h"
#include "net/SendChannel.h"

class MessagePacket;

// Reliable records by the packet that carried them.
class InFlightMessages
{
public:
    void Add(uint16_t packetSequence, std::shared_ptr<MessagePacket> message);
    // Forgets the packet's entry; appends its records to `removed`.
    void Remove(uint16_t packetSequence, std::vector<std::shared_ptr<MessagePacket>>& removed);
    // Moves the packet's records to the lost list.
    void MarkLost(uint16_t packetSequence);
    // Appends the lost list to `out` and empties it.
    void TakeLost(std::deque<std::shared_ptr<MessagePacket>>& out);

    size_t GetLostCount() const { return m_lost.size(); }
    size_t GetPacketCount() const { return m_table.size(); }
    // Records in the table and the lost list.
    size_t GetMessageCount() const { return m_messageCount; }

private:
    std::vector<std::shared_ptr<MessagePacket>> m_lost;
    std::map<uint16_t, std::vector<std::shared_ptr<MessagePacket>>> m_table;
    size_t m_messageCount = 0;
};

class PacketBuilder
{
public:
    using Channels = std::vector<std::unique_ptr<SendChannel>>;

    PacketBuilder();

    std::unique_ptr<DataPacket> BuildPacket(Channels& channels);
    // The peer has the packet: its reliable records are confirmed to their
    // channels.
    void OnPacketAcked(uint16_t packetSequence, Channels& channels);
    void OnPacketLost(uint16_t packetSequence);

    // The sequence the next packet takes (low 16 bits of the counter).
    SequenceNumber GetNextPacketSequence() const;
    const InFlightMessages& GetInFlight() const { return m_inFlight; }
    size_t GetResendQueueLength() const { return m_resendQueue.size(); }
    // Reliable records not yet confirmed: in flight, lost or waiting to resend.
    size_t GetUnconfirmedCount() const
    {
        return m_inFlight.GetMessageCount() + m_resendQueue.size();
    }

private:
    uint32_t m_nextPacketSequence = 1;
    std::deque<std::shared_ptr<MessagePacket>> m_resendQueue;
    InFlightMessages m_inFlight;
    std::vector<std::shared_ptr<MessagePacket>> m_scratch;
};
