#pragma once
// The incoming side of one channel of a peer connection: records of accepted
// packets wait here until the connection's update collects them.
//
// Reliable channels deliver every message once and in order: a record ahead
// of the next expected number waits for its predecessors; duplicates and old
// records are dropped, and so is anything kReliableWindow or more ahead.
// Unreliable channels deliver only records newer than the last delivered
// one; at most kMaxUnreliablePending records wait between two updates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/SequenceNumber.h"

class MessagePacket;
class NetMessage;

class ReceiveChannel
{
public:
    ReceiveChannel(int32_t channelIndex, bool reliable);

    // Keeps the record for delivery or drops it; true when it was kept.
    bool OnMessage(std::shared_ptr<MessagePacket> message);

    // Appends the messages ready for delivery, in order. A record whose type
    // id has no class, or that its class refused, is consumed and dropped
    // (and counted: TakeUnreadable).
    void CollectReady(std::vector<std::shared_ptr<NetMessage>>& out);
    // The records dropped as unreadable since the last call, for the
    // connection to log as it sees fit.
    int32_t TakeUnreadable()
    {
        const int32_t count = m_unreadable;
        m_unreadable = 0;
        return count;
    }

    bool IsReliable() const { return m_reliable; }
    int32_t GetChannelIndex() const { return m_channelIndex; }
    // Reliable: the next expected sequence. Unreliable: the last delivered.
    SequenceNumber GetCursor() const { return m_cursor; }
    size_t GetPendingCount() const { return m_pendingCount; }

private:
    void Deliver(const MessagePacket& record, std::vector<std::shared_ptr<NetMessage>>& out);

    int32_t m_channelIndex;
    bool m_reliable;
    // Unreliable: records in arrival order. Reliable: a ring of
    // kReliableWindow slots indexed by sequence, made on first use; every
    // record in it lies within the window ahead of the cursor, so a slot holds
    // at most one number and a taken slot means a duplicate.
    std::vector<std::shared_ptr<MessagePacket>> m_pending;
    size_t m_pendingCount = 0;
    SequenceNumber m_cursor;
    int32_t m_unreadable = 0;
};
