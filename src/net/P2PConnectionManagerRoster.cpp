// The roster step of P2PConnectionManager: client ids given and withdrawn,
// the session messages that ask for changes, and blob 7, which the host
// publishes and clients follow. The slots and their rules are the
// SessionRoster's; this half knows the peers and the messages.
#include <algorithm>
#include <optional>

#include "core/Log.h"
#include "net/BlobsManager.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectedClient.h"
#include "net/P2PConnectionManager.h"
#include "net/SessionMessages.h"

using netprotocol::kNoClient;
using netprotocol::kRosterBlob;
using netprotocol::kSessionChannel;

// The set is rebuilt from the peers on each call, so it follows ids given or withdrawn earlier in
// the same update. Before this machine has an id of its own, only peers that have one are in it.
ClientIdSet P2PConnectionManager::GetPresentClients() const
{
    ClientIdSet present;
    if (m_localClientId != kNoClient)
    {
        present.set(m_localClientId);
    }
    for (const auto& peer : m_peers)
    {
        if (peer->GetClientId() != kNoClient)
        {
            present.set(peer->GetClientId());
        }
    }
    return present;
}

void P2PConnectionManager::OnClientConnected(uint8_t clientId, P2PConnectedClient& peer,
                                             std::vector<NetEvent>& events)
{
    GetClientName(clientId, m_connectName);
    Log(kLogInfo, kLogNetwork, "%s: ClientID %d (%s) Connected", m_name.c_str(), clientId,
        m_connectName.c_str());
    peer.SetClientId(clientId);
    events.emplace_back(NetEventType::ClientJoined, clientId);
    m_blobs->AddClient(clientId);
    // This record pairs the join with a later leave: OnClientDisconnected reports ClientLeft only
    // for ids found here.
    m_announcedClientIds.insert(clientId);
    m_roster.MarkChanged();
}

// Withdraws the peer's client id but leaves the peer itself in m_peers, so callers may loop over
// that list while calling this.
void P2PConnectionManager::OnClientDisconnected(P2PConnectedClient& peer,
                                                std::vector<NetEvent>& events)
{
    const uint8_t clientId = peer.GetClientId();
    // A peer that was never announced, for instance one still without an id, gets no ClientLeft,
    // since no ClientJoined went out for it.
    if (!m_announcedClientIds.contains(clientId))
    {
        peer.SetClientId(kNoClient);
        m_roster.MarkChanged();
        return;
    }
    GetClientName(clientId, m_disconnectName);
    Log(kLogInfo, kLogNetwork, "%s: ClientID %d (%s) Disconnected", m_name.c_str(), clientId,
        m_disconnectName.c_str());
    // Slots are cleared before ClientLeft is queued, so whatever events that produces come while
    // the client still counts as joined. The id is reset last, as the steps before it work on that
    // client.
    m_roster.ClearSlotsOf(clientId, events);
    events.emplace_back(NetEventType::ClientLeft, clientId);
    m_blobs->RemoveClient(clientId, events);
    m_announcedClientIds.erase(clientId);
    peer.SetClientId(kNoClient);
    m_roster.MarkChanged();
}

void P2PConnectionManager::AddPlayer(uint8_t clientId, int32_t key, std::vector<NetEvent>& events)
{
    m_roster.AddPlayer(GetPresentClients(), clientId, key, events);
}

void P2PConnectionManager::RemovePlayer(uint8_t clientId, int32_t key,
                                        std::vector<NetEvent>& events)
{
    m_roster.RemovePlayer(GetPresentClients(), clientId, key, events);
}

void P2PConnectionManager::KickPlayerSlot(int32_t slot, std::vector<NetEvent>& events)
{
    const uint8_t kicked = m_roster.KickPlayerSlot(slot, events);
    if (kicked != kNoClient)
    {
        // The receiving client answers this message in ReadRoster by setting an error and marking
        // itself as disconnecting.
        SendMessageNow(kicked, std::make_shared<HostKickClient>(), kSessionChannel, events);
    }
}

// Join and remove requests are applied before the change check, so a slot they alter goes out in
// the blob written by this same call.
void P2PConnectionManager::WriteRoster()
{
    for (const NetEvent& event : m_sessionMessages)
    {
        if (!event.message ||
            event.message->GetTypeId() != ClientRequestRemoveJoinPlayer::kTypeId ||
            event.message->GetChannel() != kSessionChannel)
        {
            continue;
        }
        // A client acts only for itself: the sender's client id, never one
        // named in the message.
        const auto& request = static_cast<const ClientRequestRemoveJoinPlayer&>(*event.message);
        CensusActedOn(event);
        if (request.IsJoin())
        {
            // Resulting events go to m_updateEvents, not to the list being looped over, which must
            // not grow here.
            AddPlayer(event.clientId, request.GetKey(), m_updateEvents);
        }
        else
        {
            RemovePlayer(event.clientId, request.GetKey(), m_updateEvents);
        }
    }
    if (!m_roster.TakeChanged())
    {
        return;
    }

    // Indexed by client id, with entry 0 left empty for the host. With m_maxClients 3 and only
    // client 2 connected, the entries are empty, empty, peer id of 2. A negative maximum is raised
    // to 0 first, as the cast would turn it into a huge size.
    std::vector<std::optional<PeerId>> connected(static_cast<size_t>(std::max(m_maxClients, 0)));
    for (size_t i = 1; i < connected.size() && i < kNoClient; ++i)
    {
        const P2PConnectedClient* peer = FindClientById(static_cast<uint8_t>(i));
        // A peer that holds an id but is not in the Connected state is left out, so clients see
        // its entry as vacant.
        if (peer && peer->GetState() == P2PConnectedClient::Connected)
        {
            connected[i] = peer->GetPeerId();
        }
    }
    m_blobs->UpdateBlob(kRosterBlob, m_roster.WriteBlob(connected), 0.0f);
    SetLobbyMemberLimit(m_roster.GetLobbyMemberLimit(GetPresentClients(), CountAssignedClients()));
}

// Runs in stages: take an id from the host, obey a kick, match peers to the blob, then apply the
// slots. An id taken in the first stage already counts for the later ones, so one call can do it
// all.
void P2PConnectionManager::ReadRoster()
{
    if (m_localClientId == kNoClient)
    {
        for (const NetEvent& event : m_sessionMessages)
        {
            if (event.clientId != 0 || !event.message ||
                event.message->GetTypeId() != HostAssignClientID::kTypeId)
            {
                continue;
            }
            const uint8_t clientId =
                static_cast<const HostAssignClientID&>(*event.message).GetClientId();
            if (clientId == HostAssignClientID::kFull)
            {
                Log(kLogAlways, kLogNetwork, "Host game is full, disconnecting");
                SetError(14, -1, 0);
                MarkDisconnecting();
                continue;
            }
            // Client id 0 is the host's own, and ids past the session's are
            // none a client can hold.
            if (clientId == 0 || clientId >= m_maxClients || m_localClientId != kNoClient)
            {
                // The last test matters when one batch holds two assignments: the first sets
                // m_localClientId and the second is ignored. With m_maxClients 3, only ids 1 and 2
                // pass.
                continue;
            }
            CensusActedOn(event);
            m_localClientId = clientId;
            if (P2PConnectedClient* host = FindClientById(0))
            {
                // SessionStarted is queued ahead of the host's ClientJoined, so readers of the
                // events see the session begin before anyone is in it.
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
            CensusActedOn(event);
            SetError(8, -1, 0);
            MarkDisconnecting();
        }
    }

    if (m_localClientId == kNoClient || m_state != InLobby)
    {
        // Without a local id the loop below could not recognise this machine's own entry and would
        // treat it as a remote peer.
        return;
    }
    PacketBuffer blob;
    RosterBlob read;
    if (!m_blobs->GetHostRoster(blob) || !m_roster.ReadBlob(blob, read))
    {
        // A missing or unreadable blob leaves peers and slots as they were; the next call tries
        // again.
        return;
    }

    // Entry 0 is skipped because the host gets its id in the assignment step above. The second
    // bound keeps the index inside the blob's entries.
    for (int32_t i = 1; i < m_maxClients && i < RosterBlob::kMaxEntries; ++i)
    {
        const uint8_t clientId = static_cast<uint8_t>(i);
        const PeerId& peerId = read.peers[static_cast<size_t>(i)];
        if (clientId == m_localClientId)
        {
            continue;
        }
        if (!peerId.IsValid())
        {
            // A vacant entry carries no peer id to search by, so the peer that held this client id
            // is found by the id itself.
            for (auto& peer : m_peers)
            {
                if (peer->GetClientId() == clientId)
                {
                    OnClientDisconnected(*peer, m_updateEvents);
                }
            }
            continue;
        }
        P2PConnectedClient* peer = FindClientByPeerId(peerId);
        if (peer)
        {
            // The same blob is read again on later calls, so the test for no id keeps a client
            // from being announced twice. A peer still connecting is passed over and picked up
            // once it is Connected.
            if (peer->GetState() == P2PConnectedClient::Connected &&
                peer->GetClientId() == kNoClient)
            {
                OnClientConnected(clientId, *peer, m_updateEvents);
            }
        }
        else if (!PeersFollowLobby())
        {
            // The new peer gets no client id yet; a later call gives it one through the branch
            // above.
            AddPeer(peerId);
        }
    }

    // Slots come last so that the present set includes clients named in the loop, and their
    // ClientJoined events precede those of their players.
    m_roster.ApplySlots(read, GetPresentClients(), m_updateEvents);
}
