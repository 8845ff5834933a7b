#pragma once
// One serialised message inside a data packet: the message's bit-stream form
// with its channel and its sequence number within that channel.
//
// A record is made once per message and shared by pointer between a send
// queue, the packet being built, the in-flight table, the resend queue and a
// receive channel; a resend carries the same bytes again without
// serialising the message anew.
//
// Wire form: sequence (2 bytes), (channel << 12) | length (2 bytes), then
// length bytes of message data. Records from a peer are checked as they are
// read: a length above 1100 or past the end of the body, or a channel above 5,
// refuses the record (and with it the packet).
#include <array>
#include <cstdint>
#include <memory>

#include "net/NetProtocol.h"
#include "net/SequenceNumber.h"

class BinaryReader;
class BinaryWriter;
class NetMessage;

class MessagePacket
{
public:
    static constexpr int32_t kMaxDataLength = 1100;
    static constexpr int32_t kHeaderSize = 4;

    // An empty record (channel unset), as the reader starts from.
    MessagePacket() = default;
    // Serialises the message now: later changes to it are not sent. A message
    // whose form exceeds 1100 bytes leaves the record empty and IsOversized().
    explicit MessagePacket(const NetMessage& message);

    int32_t GetWireSize() const { return m_length + kHeaderSize; }

    void Write(BinaryWriter& writer) const;
    // Reads one record from a body with `bytesLeft` bytes remaining; empty
    // when the record is malformed (see above).
    static std::shared_ptr<MessagePacket> Read(BinaryReader& reader, int32_t bytesLeft);

    // The message the data holds, with its channel field set to `channel`;
    // empty for a type id without a class or a record its class refused. Only
    // the record's length is read: a message cut short is refused.
    std::shared_ptr<NetMessage> ToNetMessage(int32_t channel) const;

    int32_t GetChannel() const { return m_channel; }
    void SetChannel(int32_t channel) { m_channel = channel; }
    SequenceNumber GetSequence() const { return m_sequence; }
    void SetSequence(SequenceNumber sequence) { m_sequence = sequence; }
    int32_t GetTypeId() const { return m_typeId; }
    int32_t GetLength() const { return m_length; }
    const uint8_t* GetData() const { return m_data.data(); }
    bool IsOversized() const { return m_oversized; }

private:
    std::array<uint8_t, kMaxDataLength> m_data{};
    int32_t m_length = 0;
    int32_t m_typeId = 0;
    SequenceNumber m_sequence;
    int32_t m_channel = netprotocol::kNoChannel;
    bool m_oversized = false;
};
