#pragma once
// The messages with which the host runs a session: client ids, kicks, player
// join and leave requests and the peers' authentication tickets. They travel
// on channel 5, which the peer connection keeps away from the game, so only
// the connection manager sees them.
//
// HostKickClient and HostAssignClientID are host-only: a copy from any client
// id but 0 is dropped where received messages are handed on.
#include <cstdint>
#include <memory>
#include <span>

#include "net/NetMessage.h"
#include "net/PacketBuffer.h"

// One built-in type of the registry.
struct SessionMessageType
{
    uint8_t typeId;
    std::shared_ptr<NetMessage> (*factory)();
    NetMessageSender sender;
};

// The four session messages and the two blob messages.
std::span<const SessionMessageType> GetSessionMessageTypes();

// 250: the host kicked the last player of the receiving client. No body.
class HostKickClient : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 250;
    HostKickClient() : NetMessage(kTypeId) {}
};

// 251: a peer's platform session ticket, sent on entering Connected. The
// ticket bytes are a secret of the sender: never log them.
class ClientSendAuthenticationTicket : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 251;

    ClientSendAuthenticationTicket() : NetMessage(kTypeId) {}
    explicit ClientSendAuthenticationTicket(const PacketBuffer& ticket)
        : NetMessage(kTypeId), m_ticket(ticket)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    const PacketBuffer& GetTicket() const { return m_ticket; }

private:
    PacketBuffer m_ticket;
};

// 252: the client id the host gives a newly connected peer; 255 says the
// session is full.
class HostAssignClientID : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 252;
    static constexpr uint8_t kFull = 255;

    HostAssignClientID() : NetMessage(kTypeId) {}
    explicit HostAssignClientID(uint8_t clientId) : NetMessage(kTypeId), m_clientId(clientId) {}
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint8_t GetClientId() const { return m_clientId; }

private:
    uint8_t m_clientId = kFull;
};

// 253: a client asks the host to add (join set) or remove one of its own
// players. The host acts only for the client id the message came from.
class ClientRequestRemoveJoinPlayer : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 253;

    ClientRequestRemoveJoinPlayer() : NetMessage(kTypeId) {}
    ClientRequestRemoveJoinPlayer(int32_t key, bool join)
        : NetMessage(kTypeId), m_key(key), m_join(join)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    int32_t GetKey() const { return m_key; }
    bool IsJoin() const { return m_join; }

private:
    int32_t m_key = -1;
    bool m_join = false;
};
