// The roster half of P2PConnectionManager: client ids, player slots, the
// session messages that change them and blob 7, which mirrors them on the
// clients.
#include "net/P2PConnectionManager.h"

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/BlobsManager.h"
#include "net/FixedBufferStream.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectedClient.h"
#include "net/P2PConnection.h"
#include "net/SessionMessages.h"

#include <algorithm>
#include <array>

using netprotocol::kNoClient;
using netprotocol::kRosterBlob;
using netprotocol::kSessionChannel;

namespace
{
// The roster blob holds at most this many client ids and slots.
constexpr int32_t kRosterBlobEntries = 3;
constexpr int32_t kClientIdBits = 2;
} // namespace

bool P2PConnectionManager::IsClientPresent(uint8_t clientId)
{
    return clientId != kNoClient && (clientId == m_localClientId || FindClientById(clientId));
}

void P2PConnectionManager::OnClientConnected(uint8_t clientId, P2PConnectedClient& peer,
                                             std::vector<NetEvent>& events)
{
    GetClientName(clientId, m_connectName);
    Log(1, kLogNetwork, "%s: ClientID %d (%s) Connected", m_name.c_str(), clientId,
        m_connectName.c_str());
    peer.SetClientId(clientId);
    events.emplace_back(NetEventType::ClientJoined, clientId);
    m_blobs->AddClient(clientId);
    m_announcedClientIds.insert(clientId);
    m_rosterDirty = true;
}

void P2PConnectionManager::OnClientDisconnected(P2PConnectedClient& peer,
                                                std::vector<NetEvent>& events)
{
    const uint8_t clientId = peer.GetClientId();
    if (!m_announcedClientIds.contains(clientId))
    {
        peer.SetClientId(kNoClient);
        m_rosterDirty = true;
        return;
    }
    GetClientName(clientId, m_disconnectName);
    Log(1, kLogNetwork, "%s: ClientID %d (%s) Disconnected", m_name.c_str(), clientId,
        m_disconnectName.c_str());
    for (int32_t slot = 0; slot < m_rosterSize; ++slot)
    {
        if (m_roster[slot].clientId == clientId)
            ClearRosterSlot(slot, events);
    }
    events.emplace_back(NetEventType::ClientLeft, clientId);
    m_blobs->RemoveClient(clientId, events);
    m_announcedClientIds.erase(clientId);
    peer.SetClientId(kNoClient);
    m_rosterDirty = true;
}

void P2PConnectionManager::SetRosterSlot(int32_t slot, uint8_t clientId, int32_t key,
                                         std::vector<NetEvent>& events)
{
    if (slot < 0 || slot >= m_rosterSize)
        return;
    m_roster[slot] = {clientId, key};
    events.emplace_back(NetEventType::PlayerAdded, slot, clientId, key);
    m_rosterDirty = true;
}

void P2PConnectionManager::ClearRosterSlot(int32_t slot, std::vector<NetEvent>& events)
{
    if (slot < 0 || slot >= m_rosterSize)
        return;
    events.emplace_back(NetEventType::PlayerRemoved, slot, m_roster[slot].clientId,
                        m_roster[slot].key);
    m_roster[slot] = RosterSlot();
    m_rosterDirty = true;
}

int32_t P2PConnectionManager::CountSlotsOfClient(uint8_t clientId) const
{
    return static_cast<int32_t>(std::count_if(m_roster.begin(), m_roster.end(),
                                              [&](const RosterSlot& s)
                                              { return s.clientId == clientId; }));
}

int32_t P2PConnectionManager::CountFreeSlots()
{
    int32_t used = 0;
    for (int32_t c = 0; c < m_maxClients && c < kNoClient; ++c)
    {
        if (IsClientPresent(static_cast<uint8_t>(c)))
            used += std::max(1, CountSlotsOfClient(static_cast<uint8_t>(c)));
    }
    return m_rosterSize - used;
}

bool P2PConnectionManager::CanClientAddPlayer(uint8_t requester)
{
    int32_t total = 0;
    for (int32_t c = 0; c < m_maxClients && c < kNoClient; ++c)
    {
        const uint8_t clientId = static_cast<uint8_t>(c);
        if (!IsClientPresent(clientId))
            continue;
        const int32_t n = CountSlotsOfClient(clientId);
        if (clientId == requester)
        {
            if (n >= m_maxPlayersPerClient)
                return false;
            total += n;
        }
        else
        {
            total += std::max(1, n);
        }
    }
    return total < m_rosterSize;
}

void P2PConnectionManager::AddPlayer(uint8_t clientId, int32_t key, std::vector<NetEvent>& events)
{
    if (!IsClientPresent(clientId) || !CanClientAddPlayer(clientId))
        return;
    for (const RosterSlot& slot : m_roster)
    {
        if (slot.clientId == clientId && slot.key == key)
            return;
    }
    for (int32_t slot = 0; slot < m_rosterSize; ++slot)
    {
        if (m_roster[slot].clientId == kNoClient)
        {
            SetRosterSlot(slot, clientId, key, events);
            return;
        }
    }
}

void P2PConnectionManager::RemovePlayer(uint8_t clientId, int32_t key,
                                        std::vector<NetEvent>& events)
{
    if (!IsClientPresent(clientId))
        return;
    for (int32_t slot = 0; slot < m_rosterSize; ++slot)
    {
        if (m_roster[slot].clientId == clientId && m_roster[slot].key == key)
        {
            ClearRosterSlot(slot, events);
            return;
        }
    }
}

void P2PConnectionManager::KickPlayerSlot(int32_t slot, std::vector<NetEvent>& events)
{
    if (slot < 0 || slot >= m_rosterSize)
        return;
    const uint8_t clientId = m_roster[slot].clientId;
    if (clientId == 0 || clientId == kNoClient)
        return;
    ClearRosterSlot(slot, events);
    if (CountSlotsOfClient(clientId) == 0)
        SendMessageNow(clientId, std::make_shared<HostKickClient>(), kSessionChannel, events);
}

void P2PConnectionManager::WriteRoster()
{
    for (const NetEvent& event : m_sessionMessages)
    {
        if (!event.message ||
            event.message->GetTypeId() != ClientRequestRemoveJoinPlayer::kTypeId ||
            event.message->GetChannel() != kSessionChannel)
            continue;
        // A client acts only for itself: the sender's client id, never one
        // named in the message.
        const auto& request = static_cast<const ClientRequestRemoveJoinPlayer&>(*event.message);
        if (request.IsJoin())
            AddPlayer(event.clientId, request.GetKey(), m_updateEvents);
        else
            RemovePlayer(event.clientId, request.GetKey(), m_updateEvents);
    }
    if (!m_rosterDirty)
        return;
    m_rosterDirty = false;

    PacketBuffer blob;
    FixedBufferStream stream(blob.data.data(), PacketBuffer::kCapacity);
    {
        BitStreamWriter writer(stream);
        for (int32_t i = 1; i < m_maxClients && i < kNoClient; ++i)
        {
            P2PConnectedClient* peer = FindClientById(static_cast<uint8_t>(i));
            const bool present = peer && peer->GetState() == P2PConnectedClient::Connected;
            writer.WriteBool(present);
            if (present)
                peer->WritePeerId(writer);
        }
        for (const RosterSlot& slot : m_roster)
        {
            const bool occupied = slot.clientId != kNoClient && slot.key != -1;
            writer.WriteBool(occupied);
            if (occupied)
            {
                writer.WriteUInt(slot.clientId, kClientIdBits);
                writer.WriteInt(slot.key, 32);
            }
        }
        writer.Flush();
    }
    blob.length = stream.GetLength();
    m_blobs->UpdateBlob(kRosterBlob, blob, 0.0f);

    const int32_t assigned = CountAssignedClients();
    int32_t limit = (assigned + 1) + std::min(m_maxClients - assigned - 1, CountFreeSlots());
    limit = std::clamp(limit, 0, m_maxClients);
    SetLobbyMemberLimit(limit);
}

void P2PConnectionManager::ReadRoster()
{
    if (m_localClientId == kNoClient)
    {
        for (const NetEvent& event : m_sessionMessages)
        {
            if (event.clientId != 0 || !event.message ||
                event.message->GetTypeId() != HostAssignClientID::kTypeId)
                continue;
            const uint8_t clientId =
                static_cast<const HostAssignClientID&>(*event.message).GetClientId();
            if (clientId == HostAssignClientID::kFull)
            {
                Log(0, kLogNetwork, "Host game is full, disconnecting");
                SetError(14, -1, 0);
                MarkDisconnecting();
                continue;
            }
            // Client id 0 is the host's own, and ids past the session's are
            // none a client can hold.
            if (clientId == 0 || clientId >= m_maxClients || m_localClientId != kNoClient)
                continue;
            m_localClientId = clientId;
            if (P2PConnectedClient* host = FindClientById(0))
            {
                m_updateEvents.emplace_back(NetEventType::SessionStarted);
                OnClientConnected(0, *host, m_updateEvents);
            }
            StopLobbySearch();
        }
    }
    for (const NetEvent& event : m_sessionMessages)
    {
        if (event.clientId == 0 && event.message &&
            event.message->GetTypeId() == HostKickClient::kTypeId)
        {
            SetError(8, -1, 0);
            MarkDisconnecting();
        }
    }

    if (m_localClientId == kNoClient || m_state != InLobby)
        return;
    PacketBuffer blob;
    if (!m_blobs->GetHostRoster(blob))
        return;

    std::array<PeerId, kRosterBlobEntries> peerIds{};
    std::array<RosterSlot, kRosterBlobEntries> slots{};
    MemoryStream stream(blob.data.data(), blob.length);
    BitStreamReader reader(stream);
    for (int32_t i = 1; i < m_maxClients && i < kRosterBlobEntries; ++i)
    {
        if (reader.ReadBool())
            peerIds[i].Read(reader);
    }
    for (int32_t j = 0; j < m_rosterSize && j < kRosterBlobEntries; ++j)
    {
        if (reader.ReadBool())
        {
            slots[j].clientId = static_cast<uint8_t>(reader.ReadUInt32(kClientIdBits));
            slots[j].key = reader.ReadInt32(32);
        }
    }
    if (reader.Failed())
        return;

    for (int32_t i = 1; i < m_maxClients && i < kRosterBlobEntries; ++i)
    {
        const uint8_t clientId = static_cast<uint8_t>(i);
        if (clientId == m_localClientId)
            continue;
        if (!peerIds[i].IsValid())
        {
            for (auto& peer : m_peers)
            {
                if (peer->GetClientId() == clientId)
                    OnClientDisconnected(*peer, m_updateEvents);
            }
            continue;
        }
        P2PConnectedClient* peer = FindClientByPeerId(peerIds[i]);
        if (peer)
        {
            if (peer->GetState() == P2PConnectedClient::Connected &&
                peer->GetClientId() == kNoClient)
                OnClientConnected(clientId, *peer, m_updateEvents);
        }
        else if (!PeersFollowLobby())
        {
            AddPeer(peerIds[i]);
        }
    }

    for (int32_t j = 0; j < m_rosterSize && j < kRosterBlobEntries; ++j)
    {
        const RosterSlot& wanted = slots[j];
        const RosterSlot current = m_roster[j];
        if (wanted == current)
            continue;
        if (wanted.clientId == kNoClient)
        {
            ClearRosterSlot(j, m_updateEvents);
            continue;
        }
        if (wanted.clientId >= m_maxClients)
            continue;
        if (wanted.clientId == m_localClientId || FindClientById(wanted.clientId))
        {
            if (current.clientId != kNoClient)
                ClearRosterSlot(j, m_updateEvents);
            SetRosterSlot(j, wanted.clientId, wanted.key, m_updateEvents);
        }
    }
}
