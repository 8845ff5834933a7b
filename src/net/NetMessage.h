#pragma once
// The base of every message that machines exchange, and the registry that
// turns an 8-bit type id read from the wire back into an object.
//
// A message writes its own fields to a bit stream and reads them back; on the
// wire it is its 8-bit type id followed by those fields. Messages are always
// handled through shared pointers: the sender, a queued send, a channel and a
// NetEvent may hold the same object.
//
// Peer input rules:
// - Read must only read the fields Write wrote. It may return false to refuse
//   a record whose contents cannot be represented (a byte field longer than
//   its buffer); the receive path then drops the message.
// - Messages that only the host sends register as NetMessageSender::Host.
//   IsNetMessageAcceptedFrom is the one check, made where received messages
//   are handed on, that drops them when they come from any client id but 0.
#include <cstdint>
#include <functional>
#include <memory>

#include "net/NetProtocol.h"

class BitStreamReader;
class BitStreamWriter;

class NetMessage
{
public:
    explicit NetMessage(uint8_t typeId) : m_typeId(typeId) {}
    virtual ~NetMessage() = default;

    virtual int32_t GetType() const { return m_typeId; }
    virtual void Write(BitStreamWriter& /*writer*/) const {}
    // True when the record was taken; false refuses it.
    virtual bool Read(BitStreamReader& /*reader*/) { return true; }

    uint8_t GetTypeId() const { return m_typeId; }
    // netprotocol::kNoChannel for a message made on this machine; a received
    // message holds the channel (0 to 5) it arrived on.
    int32_t GetChannel() const { return m_channel; }
    void SetChannel(int32_t channel) { m_channel = channel; }

private:
    uint8_t m_typeId;
    int32_t m_channel = netprotocol::kNoChannel;
};

using NetMessageFactory = std::function<std::shared_ptr<NetMessage>()>;

// A factory for a message class with a default constructor.
template <class T> std::shared_ptr<NetMessage> MakeNetMessage()
{
    return std::make_shared<T>();
}

// Who may send a message type: any peer, or only the host (client id 0).
enum class NetMessageSender
{
    Any,
    Host,
};

// Makes the type id create messages with the factory; a second registration
// of the same id replaces the first. Registrations may happen at any time
// before the first message is read.
void RegisterNetMessageType(uint8_t typeId, NetMessageFactory factory,
                            NetMessageSender sender = NetMessageSender::Any);

// A new default message of the registered class; empty for an unknown id.
std::shared_ptr<NetMessage> CreateNetMessage(uint8_t typeId);

// The type id in 8 bits, then the message's own fields.
void WriteNetMessage(const NetMessage& message, BitStreamWriter& writer);

// Reads the type id and the message's fields. Empty for an unknown type id
// (nothing beyond the 8 bits is read) or a record the message refused.
std::shared_ptr<NetMessage> ReadNetMessage(BitStreamReader& reader);

// The class name of a game message (type ids 31 to 59); "Unknown!" otherwise.
const char* NetMessageTypeName(int32_t typeId);

// False when the message's type is sent only by the host and the sender is
// not client 0. Every path that hands received messages on asks this.
bool IsNetMessageAcceptedFrom(const NetMessage& message, uint8_t senderClientId);
