#pragma once
// The outgoing side of one channel of a peer connection: a queue of records
// waiting for a packet, stamped with the channel's message numbers.
//
// Reliable channels send every record until the peer confirms it; they hand
// out only records within kReliableWindow of the oldest unconfirmed one, so
// that the receiver's window is never overrun. Unreliable channels keep only
// the newest queued record of each message type. The queue holds at most
// kMaxQueuedMessages records: Queue reports false beyond that, and the
// connection fails rather than grow.
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>

#include "net/NetLimits.h"
#include "net/SequenceNumber.h"

class MessagePacket;

class SendChannel
{
public:
    SendChannel(int32_t channelIndex, bool reliable);

    // Stamps channel and sequence and appends; on an unreliable channel the
    // oldest queued record of the same type id is replaced. False (nothing
    // queued) when the queue is full.
    bool Queue(std::shared_ptr<MessagePacket> message);

    // The first queued record, or empty.
    std::shared_ptr<MessagePacket> Front() const;
    std::shared_ptr<MessagePacket> PopFront();
    // Whether the first queued record may go into a packet now: always on an
    // unreliable channel, within the window on a reliable one.
    bool CanSendFront() const;

    // The peer has the reliable record with this sequence.
    void Confirm(SequenceNumber sequence);

    bool IsReliable() const { return m_reliable; }
    int32_t GetChannelIndex() const { return m_channelIndex; }
    uint32_t GetQueueLength() const { return m_queueLength; }
    SequenceNumber GetNextSequence() const { return m_nextSequence; }

private:
    std::deque<std::shared_ptr<MessagePacket>> m_queue;
    uint32_t m_queueLength = 0;
    bool m_reliable;
    int32_t m_channelIndex;
    SequenceNumber m_nextSequence{1};
    // Reliable only: the oldest record not yet confirmed, and which records
    // after it are confirmed (indexed by sequence modulo the window).
    SequenceNumber m_unconfirmed{1};
    std::bitset<netlimits::kReliableWindow> m_confirmed;
};
