/*
 * Serialises the bodies of the session messages and lists the built-in message types with their
 * factories. Each Read takes the fields in the order and widths its Write used, since nothing in
 * the body marks them.
 */
#include "net/SessionMessages.h"

#include <array>

#include "core/BitStream.h"
#include "net/BlobMessages.h"

namespace
{

// The size must match the rows: with a row too few, the last entry would hold a null factory.
constexpr std::array<SessionMessageType, 6> kSessionMessageTypes = {{
    {HostKickClient::kTypeId, &MakeNetMessage<HostKickClient>, NetMessageSender::Host},
    {ClientSendAuthenticationTicket::kTypeId, &MakeNetMessage<ClientSendAuthenticationTicket>,
     NetMessageSender::Any},
    {HostAssignClientID::kTypeId, &MakeNetMessage<HostAssignClientID>, NetMessageSender::Host},
    {ClientRequestRemoveJoinPlayer::kTypeId, &MakeNetMessage<ClientRequestRemoveJoinPlayer>,
     NetMessageSender::Any},
    {BlobUpdateMessage::kTypeId, &MakeNetMessage<BlobUpdateMessage>, NetMessageSender::Any},
    {BlobAckMessage::kTypeId, &MakeNetMessage<BlobAckMessage>, NetMessageSender::Any},
}};

} // namespace

std::span<const SessionMessageType> GetSessionMessageTypes()
{
    return kSessionMessageTypes;
}

void ClientSendAuthenticationTicket::Write(BitStreamWriter& writer) const
{
    m_ticket.Write(writer);
}

bool ClientSendAuthenticationTicket::Read(BitStreamReader& reader)
{
    return m_ticket.Read(reader);
}

void HostAssignClientID::Write(BitStreamWriter& writer) const
{
    writer.WriteUInt8(m_clientId, 8);
}

bool HostAssignClientID::Read(BitStreamReader& reader)
{
    // The field is overwritten before the check, so after a false result its value means nothing.
    m_clientId = reader.ReadUInt8(8);
    return !reader.Failed();
}

void ClientRequestRemoveJoinPlayer::Write(BitStreamWriter& writer) const
{
    writer.WriteBool(m_join);
    // The key takes all 32 bits, so a negative one such as the default -1 survives the trip.
    writer.WriteInt(m_key, 32);
}

bool ClientRequestRemoveJoinPlayer::Read(BitStreamReader& reader)
{
    m_join = reader.ReadBool();
    m_key = reader.ReadInt32(32);
    return !reader.Failed();
}
