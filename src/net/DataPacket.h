#pragma once
// The body of a data packet: the packet's own sequence number, the
// acknowledgement of the peer's packets, and up to 255 message records.
//
// Wire form (little-endian): sequence (2), ack (2), ack bits (2; bit 15 - k
// set when packet ack - 1 - k arrived), record count (1), then the records
// back to back. A body is at most 1199 bytes, so with its type byte a data
// packet fits 1200. A body with no records is valid: it still carries the
// acknowledgements.
//
// Read treats the body as hostile: a body shorter than its header, a record
// count the body cannot hold, or any malformed record drops the whole packet.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/MessagePacket.h"
#include "net/SequenceNumber.h"

class Stream;

class DataPacket
{
public:
    static constexpr int32_t kHeaderSize = 7;
    static constexpr int32_t kMaxRecords = 255;
    // Exclusive bound on the body size: a body is at most 1199 bytes.
    static constexpr uint32_t kSizeLimit = 1200;

    // An outgoing packet with the given sequence and an empty body.
    explicit DataPacket(SequenceNumber sequence);
    // An incoming packet before its body is read.
    static std::unique_ptr<DataPacket> DataPacketIncoming();

    // Appends the record when it fits (at most 255 records, body below 1200
    // bytes); a refused record stays with its owner for a later packet.
    bool TryAdd(std::shared_ptr<MessagePacket> message);

    void Write(Stream& stream) const;
    // Reads a body from the stream's position to its end; empty when the body
    // is refused.
    static std::unique_ptr<DataPacket> Read(Stream& stream);

    void SetAck(SequenceNumber ack) { m_ack = ack; }
    void SetAckBits(uint16_t bits) { m_ackBits = bits; }
    void ClearMessages() { m_messages.clear(); }

    const std::vector<std::shared_ptr<MessagePacket>>& GetMessages() const { return m_messages; }
    SequenceNumber GetSequence() const { return m_sequence; }
    SequenceNumber GetAck() const { return m_ack; }
    uint16_t GetAckBits() const { return m_ackBits; }
    // Outgoing: header plus the wire size of every record. Incoming: the
    // length of the body it was read from.
    uint32_t GetSize() const { return m_size; }

private:
    DataPacket() = default;

    std::vector<std::shared_ptr<MessagePacket>> m_messages;
    SequenceNumber m_sequence;
    uint32_t m_size = 0;
    SequenceNumber m_ack;
    uint16_t m_ackBits = 0;
};
