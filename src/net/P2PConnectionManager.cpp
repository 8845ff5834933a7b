/*
 * Runs a peer-to-peer session in steps, as host or as client. Requests from the game are stored as
 * commands, and Update carries them out while in the lobby, between reading the arrived packets
 * and sending new ones. Events collect in m_updateEvents during a step and reach m_pendingEvents,
 * where PollEvents finds them, at its end. The host is client 0 and gives the other clients their
 * ids; until a client has its id, m_localClientId is kNoClient and its message and player commands
 * do nothing. Peers live in m_peers, and the roster decides who holds which player slot.
 */
#include "net/P2PConnectionManager.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "net/BadConnectionSimulator.h"
#include "net/BlobsManager.h"
#include "net/GameMessages.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectedClient.h"
#include "net/P2PConnection.h"
#include "net/PacketFrame.h"
#include "net/ReceivedBlobTable.h"
#include "net/SessionMessages.h"

using netprotocol::kBlobChannel;
using netprotocol::kNoClient;
using netprotocol::kSessionChannel;

namespace
{

// Keeps a shared pointer and no copy: the message is serialised when the command runs, so a change
// the caller makes to it before then is sent as well.
class SendMessageThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    SendMessageThreadBarrier(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel)
        : m_clientId(clientId), m_message(std::move(message)), m_channel(channel)
    {
    }
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        // Without an id of its own this machine is not in a session yet. The message is dropped,
        // not kept for later.
        if (manager.GetLocalClientId() == netprotocol::kNoClient)
        {
            return;
        }
        manager.SendMessageNow(m_clientId, m_message, m_channel, events);
    }

private:
    uint8_t m_clientId;
    std::shared_ptr<NetMessage> m_message;
    int32_t m_channel;
};

// Carries a message for the peers and for this machine itself; BroadcastNow does the local
// delivery.
class BroadcastMessageThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    BroadcastMessageThreadBarrier(std::shared_ptr<NetMessage> message, int32_t channel)
        : m_message(std::move(message)), m_channel(channel)
    {
    }
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        if (manager.GetLocalClientId() == netprotocol::kNoClient)
        {
            return;
        }
        manager.BroadcastNow(m_message, m_channel, events);
    }

private:
    std::shared_ptr<NetMessage> m_message;
    int32_t m_channel;
};

// Starts the disconnect without waiting for it. The mark makes UpdatePeers, which follows the
// commands in the same step, tell the peers to disconnect, and CheckSessionEnd leaves the lobby
// once none is left.
class DisconnectThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>&) override
    {
        if (manager.GetState() == IConnectionManager::Offline)
        {
            return;
        }
        manager.MarkDisconnecting();
        // IsDisconnected does not take the mark as enough while a lobby search is still running,
        // so the search is stopped too.
        manager.StopLobbySearch();
    }
};

class HostKickPlayerThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    explicit HostKickPlayerThreadBarrier(int32_t slot) : m_slot(slot) {}
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        // The role is tested when the command runs, not when the kick was requested; on a client
        // the request has no effect.
        if (manager.IsHost())
        {
            manager.KickPlayerSlot(m_slot, events);
        }
    }

private:
    int32_t m_slot;
};

// Adds a local player. The host changes the roster itself, while a client can only ask the host,
// so the player appears there once the host has agreed.
class RequestAddPlayerThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    explicit RequestAddPlayerThreadBarrier(int32_t key) : m_key(key) {}
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        const uint8_t local = manager.GetLocalClientId();
        // Checked at execution, because the roster may have changed since the request was queued.
        if (local == netprotocol::kNoClient || !manager.CanJoin() ||
            !manager.CanAddLocalPlayer(m_key))
        {
            return;
        }
        if (manager.IsHost())
        {
            manager.AddPlayer(local, m_key, events);
        }
        else
        {
            // The flag `true` asks to join; RequestRemovePlayerThreadBarrier sends the same
            // message type with `false` to leave.
            manager.SendMessageNow(0, std::make_shared<ClientRequestRemoveJoinPlayer>(m_key, true),
                                   netprotocol::kSessionChannel, events);
        }
    }

private:
    int32_t m_key;
};

// The counterpart of RequestAddPlayerThreadBarrier. A key that is not held by this machine is
// ignored, so a repeated request does no harm.
class RequestRemovePlayerThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    explicit RequestRemovePlayerThreadBarrier(int32_t key) : m_key(key) {}
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        const uint8_t local = manager.GetLocalClientId();
        if (local == netprotocol::kNoClient || !manager.HasLocalPlayer(m_key))
        {
            return;
        }
        if (manager.IsHost())
        {
            manager.RemovePlayer(local, m_key, events);
        }
        else
        {
            manager.SendMessageNow(0, std::make_shared<ClientRequestRemoveJoinPlayer>(m_key, false),
                                   netprotocol::kSessionChannel, events);
        }
    }

private:
    int32_t m_key;
};

class ClientNameChangeThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>& events) override
    {
        if (manager.GetState() != IConnectionManager::Offline)
        {
            // Only tells this machine's event reader that a name changed; it carries no client id
            // and sends nothing to the peers.
            events.emplace_back(NetEventType::ClientNameChanged, netprotocol::kNoClient);
        }
    }
};

// Holds its own copy of the buffer, so the caller may reuse or change its buffer as soon as the
// request is queued.
class UpdateBlobThreadBarrier : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    UpdateBlobThreadBarrier(int32_t blobId, const PacketBuffer& blob, float interval)
        : m_blobId(blobId), m_blob(blob), m_interval(interval)
    {
    }
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>&) override
    {
        manager.GetBlobs().UpdateBlob(m_blobId, m_blob, m_interval);
    }

private:
    int32_t m_blobId;
    PacketBuffer m_blob;
    float m_interval;
};

class DebugOverrideBlobSequenceNumberThreadBarrier
    : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    DebugOverrideBlobSequenceNumberThreadBarrier(int32_t blobId, uint16_t sequence,
                                                 const PacketBuffer& blob)
        : m_blobId(blobId), m_sequence(sequence), m_blob(blob)
    {
    }
    void Execute(P2PConnectionManager& manager, BadConnectionSimulator&,
                 std::vector<NetEvent>&) override
    {
        manager.GetBlobs().DebugOverrideSequence(m_blobId, m_sequence, m_blob);
    }

private:
    int32_t m_blobId;
    uint16_t m_sequence;
    PacketBuffer m_blob;
};

// Passes the four settings through the command queue, so that they change together and not in the
// middle of a send pass.
class SetBadConnectionSimulatorParametersThreadBarrier
    : public P2PConnectionManager::ThreadBarrierCommand
{
public:
    SetBadConnectionSimulatorParametersThreadBarrier(int32_t bandwidth, int32_t lagMin,
                                                     int32_t lagMax, int32_t loss)
        : m_bandwidth(bandwidth), m_lagMin(lagMin), m_lagMax(lagMax), m_loss(loss)
    {
    }
    void Execute(P2PConnectionManager&, BadConnectionSimulator& simulator,
                 std::vector<NetEvent>&) override
    {
        simulator.SetBandwidth(m_bandwidth);
        simulator.SetLagMin(m_lagMin);
        simulator.SetLagMax(m_lagMax);
        simulator.SetPacketLoss(m_loss);
    }

private:
    int32_t m_bandwidth;
    int32_t m_lagMin;
    int32_t m_lagMax;
    int32_t m_loss;
};

} // namespace

P2PConnectionManager::P2PConnectionManager(int32_t maxClients, int32_t rosterSize,
                                           int32_t maxPlayersPerClient,
                                           const ConnectionSettings& settings, std::string name)
    : m_maxClients(maxClients), m_settings(settings), m_name(std::move(name)),
      m_roster(maxClients, rosterSize, maxPlayersPerClient)
{
    m_commands.reserve(50);
    m_pendingEvents.reserve(100);
    // `name` was moved from in the initialiser list, so m_name has to be used here.
    m_blobs = std::make_unique<BlobsManager>(m_name);
    m_receivedBlobs = std::make_unique<ReceivedBlobTable>(m_maxClients);
}

P2PConnectionManager::~P2PConnectionManager() = default;

void P2PConnectionManager::AddCommand(std::unique_ptr<ThreadBarrierCommand> command)
{
    m_commands.push_back(std::move(command));
}

// Returns false when the platform cannot be initialised; the state is then left as it was and no
// lobby is entered.
bool P2PConnectionManager::Start(const std::string& buildVersion)
{
    IConnectionManager::Start(buildVersion);
    m_scrambler = std::make_unique<Scrambler>(buildVersion.c_str());
    Log(kLogInfo, kLogNetwork, "%s: Starting Connection Thread. Build Version %s", m_name.c_str(),
        buildVersion.c_str());
    m_buildVersion = buildVersion;
    // Must exist before the first peer: AddPeer hands each peer a plain pointer to it, and Update
    // skips the session work without one.
    m_simulator = std::make_unique<BadConnectionSimulator>();
    if (!InitPlatform())
    {
        Log(kLogAlways, kLogNetwork, "%s: Unable to initialize the network platform!",
            m_name.c_str());
        return false;
    }
    if (m_state != JoiningLobby)
    {
        Log(kLogInfo, kLogNetwork, "%s: State = JoiningLobby", m_name.c_str());
        m_state = JoiningLobby;
        // Cleared before the hook runs, so that a disconnect from an earlier session does not end
        // the new one.
        m_disconnecting = false;
        OnEnterJoiningLobby();
    }
    return true;
}

// One step of the session. Platform work and statistics run in any state, the session part only in
// the lobby.
void P2PConnectionManager::Update()
{
    IConnectionManager::Update();
    ++m_updates;
    m_updateTimer.Reset();
    UpdatePlatform();
    m_sessionMessages.clear();
    if (m_state == InLobby && m_simulator)
    {
        // The order matters. Packets are read first so UpdatePeers can deliver their messages in
        // this step, commands run before it so a disconnect reaches the peers at once, and sending
        // comes last so that whatever was queued on the way can still go out in this step.
        ReceivePackets();
        ExecuteCommands();
        UpdatePeers();
        bool rosterChanged = false;
        for (const OutgoingBlobMessage& out :
             m_blobs->Update(m_sessionMessages, m_updateEvents, rosterChanged, *m_receivedBlobs))
        {
            SendMessageNow(out.clientId, out.message, kBlobChannel, m_updateEvents);
        }
        if (m_isHost)
        {
            WriteRoster();
        }
        else
        {
            ReadRoster();
        }
        // A client the roster dropped is dropped from the table in the same
        // step that reports it left: the game reads a departed client's last
        // block no more, and takes its entities over instead.
        m_blobs->Publish(*m_receivedBlobs);
        SendPackets();
        CheckSessionEnd();
    }
    // Events are handed over as a whole step, after slot claims were checked and departures
    // reported, so PollEvents does not see a half-finished one.
    m_pendingEvents.insert(m_pendingEvents.end(), m_updateEvents.begin(), m_updateEvents.end());
    m_updateEvents.clear();
    m_sessionMessages.clear();
    UpdateStatistics(m_updateTimer.Elapsed());
}

// A client's session ends when its last peer is gone. A host without peers stays open for new ones
// and ends only after a disconnect was asked for.
void P2PConnectionManager::CheckSessionEnd()
{
    if (!m_isHost)
    {
        if (m_peers.empty())
        {
            // An error is reported only if the links went away unasked; after a requested
            // disconnect an empty peer list is the expected result.
            if (!m_disconnecting)
            {
                SetError(4, -1, 0);
            }
            EnterLeaveLobby();
        }
    }
    else if (m_disconnecting && m_peers.empty())
    {
        EnterLeaveLobby();
    }
}

void P2PConnectionManager::Stop()
{
    IConnectionManager::Stop();
    // Commands not yet carried out are dropped, including messages the game queued just before
    // stopping.
    m_commands.clear();
    // The peers are closed before the platform session is left.
    ClearPeers();
    if (!m_statusText.empty())
    {
        SetLobbyStatus(std::string(), true);
    }
    Log(kLogInfo, kLogNetwork, "%s: Stopping Connection Thread", m_name.c_str());
    LeavePlatformSession();
}

// Closes each peer before destroying it. The list of refused peers and the roster refer to the
// same peers and are emptied with them.
void P2PConnectionManager::ClearPeers()
{
    for (auto& peer : m_peers)
    {
        ClosePeer(*peer);
    }
    m_peers.clear();
    m_fullPeers.clear();
    m_roster.Clear();
}

void P2PConnectionManager::SetStatus(const std::string& status)
{
    // A text set outside the lobby is not stored, so setting the same text again once in the lobby
    // still goes through. In the lobby an unchanged text is not published again.
    if (status != m_statusText && GetState() == InLobby)
    {
        m_statusText = status;
        SetLobbyStatus(status, false);
    }
}

// Like the other requests below, this only queues a command and returns. The effect comes in
// ExecuteCommands, in the order of the calls, and conditions such as role, state or client id are
// tested there.
void P2PConnectionManager::Disconnect()
{
    AddCommand(std::make_unique<DisconnectThreadBarrier>());
}

void P2PConnectionManager::RequestAddPlayer(int32_t key)
{
    AddCommand(std::make_unique<RequestAddPlayerThreadBarrier>(key));
}

void P2PConnectionManager::RequestRemovePlayer(int32_t key)
{
    AddCommand(std::make_unique<RequestRemovePlayerThreadBarrier>(key));
}

void P2PConnectionManager::KickPlayer(int32_t slot)
{
    AddCommand(std::make_unique<HostKickPlayerThreadBarrier>(slot));
}

void P2PConnectionManager::SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                       int32_t channel)
{
    AddCommand(std::make_unique<SendMessageThreadBarrier>(clientId, std::move(message), channel));
}

void P2PConnectionManager::BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel)
{
    AddCommand(std::make_unique<BroadcastMessageThreadBarrier>(std::move(message), channel));
}

void P2PConnectionManager::UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval)
{
    AddCommand(std::make_unique<UpdateBlobThreadBarrier>(blobId, blob, sendInterval));
}

void P2PConnectionManager::NotifyClientNameChange()
{
    AddCommand(std::make_unique<ClientNameChangeThreadBarrier>());
}

void P2PConnectionManager::DebugOverrideBlobSequenceNumber(int32_t blobId, uint16_t sequence,
                                                           const PacketBuffer& blob)
{
    AddCommand(
        std::make_unique<DebugOverrideBlobSequenceNumberThreadBarrier>(blobId, sequence, blob));
}

void P2PConnectionManager::SetBadConnectionSimulatorParameters(int32_t bandwidth, int32_t lagMin,
                                                               int32_t lagMax, int32_t packetLoss)
{
    AddCommand(std::make_unique<SetBadConnectionSimulatorParametersThreadBarrier>(
        bandwidth, lagMin, lagMax, packetLoss));
}

// Reads the table that Publish updates once per step, so the answer is as recent as the last step.
// When it returns false, `out` is unchanged.
bool P2PConnectionManager::GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out)
{
    if (!m_receivedBlobs)
    {
        return false;
    }
    const PacketBuffer* record = m_receivedBlobs->Get(clientId, blobId);
    // An empty record counts as no blob, so a caller that gets true has at least one byte.
    if (!record || record->length <= 0)
    {
        return false;
    }
    out = *record;
    return true;
}

void P2PConnectionManager::PollEvents(std::vector<NetEvent>& out)
{
    // Appends, so events already in `out` stay in front.
    out.insert(out.end(), m_pendingEvents.begin(), m_pendingEvents.end());
    m_pendingEvents.clear();
}

// Delivers at once instead of through a command. A message to this machine becomes an event
// without being serialised, and one to a client that is unknown or has no connection yet is
// dropped without notice.
void P2PConnectionManager::SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                          int32_t channel, std::vector<NetEvent>& events)
{
    if (!message)
    {
        return;
    }
    if (clientId == m_localClientId)
    {
        // The loop-back path obeys the same rules as the wire: a client
        // cannot hand itself a host-only message or act on another's slot.
        NetEvent event(clientId, std::move(message));
        event.loopedBack = true;
        // `message` has been moved into the event, so from here on it must be reached through
        // event.message.
        if (IsNetMessageAcceptedFrom(*event.message, clientId) && IsSlotClaimValid(event))
        {
            events.push_back(std::move(event));
        }
        return;
    }
    if (clientId == kNoClient)
    {
        return;
    }
    P2PConnectedClient* peer = FindClientById(clientId);
    if (peer && peer->GetConnection())
    {
        peer->GetConnection()->SendMessage(message, channel);
    }
}

void P2PConnectionManager::BroadcastNow(const std::shared_ptr<NetMessage>& message, int32_t channel,
                                        std::vector<NetEvent>& events)
{
    if (!message)
    {
        return;
    }
    for (auto& peer : m_peers)
    {
        // Peers without an id are left out: they are not part of the session yet, or were refused
        // because it is full.
        if (peer->GetClientId() != kNoClient && peer->GetConnection())
        {
            peer->GetConnection()->SendMessage(message, channel);
        }
    }
    // This machine gets the message as well, even when there are no peers. The event shares the
    // message object with the caller.
    NetEvent event(m_localClientId, message);
    event.loopedBack = true;
    if (IsNetMessageAcceptedFrom(*message, m_localClientId) && IsSlotClaimValid(event))
    {
        events.push_back(std::move(event));
    }
}

// Checks messages that speak for a player slot: the roster must show the slot as held by the
// sender or by this machine, whichever the message type asks for. Example: if client 2 sends a
// message that claims slot 3 for its sender, it passes only while slot 3 belongs to client 2.
// Events that are not messages, and messages without a claim, pass.
bool P2PConnectionManager::IsSlotClaimValid(const NetEvent& event) const
{
    if (event.type != NetEventType::MessageReceived || !event.message)
    {
        return true;
    }
    const NetMessageSlotClaim claim = GetNetMessageSlotClaim(*event.message);
    if (claim.holder == NetMessageSlotHolder::None)
    {
        return true;
    }
    const uint8_t holder =
        claim.holder == NetMessageSlotHolder::Sender ? event.clientId : m_localClientId;
    // The slot number comes out of the message, so its range is tested before it is used as an
    // index. An absent id is ruled out first, so that it cannot match a slot carrying the same
    // value.
    if (holder != kNoClient && claim.slot >= 0 && claim.slot < m_roster.GetSize() &&
        m_roster.GetSlots()[static_cast<size_t>(claim.slot)].clientId == holder)
    {
        return true;
    }
    uint32_t heldBack = 0;
    // Throttled by client id, so one noisy client does not silence the lines about another.
    if (m_slotClaimLog.Pass(event.clientId, m_updates, heldBack))
    {
        Log(kLogInfo, kLogNetwork,
            "%s: Dropped message %d from client %d: player slot %d is not %s (%u such lines held "
            "back)",
            m_name.c_str(), event.message->GetType(), event.clientId, claim.slot,
            claim.holder == NetMessageSlotHolder::Sender ? "the sender's" : "this machine's",
            heldBack);
    }
    return false;
}

// Once a disconnect is marked and no search runs, this is already true, although peers may still
// be closing and the state is not yet Offline.
bool P2PConnectionManager::IsDisconnected()
{
    if (m_disconnecting && !IsSearchingForLobby())
    {
        return true;
    }
    return m_state == Offline;
}

// Answers from the snapshot taken at the end of the last step. It holds peers only, so this
// machine's own id gives false.
bool P2PConnectionManager::GetConnectionStats(uint8_t clientId, ConnectionStats& out)
{
    auto it = m_clientStats.find(clientId);
    if (it == m_clientStats.end())
    {
        return false;
    }
    out = it->second;
    return true;
}

bool P2PConnectionManager::IsLocalPlayer(int32_t key)
{
    return m_roster.HoldsPlayer(m_localClientId, key);
}

// Adds the test IsLocalPlayer lacks: without an id of its own this machine cannot hold a player.
bool P2PConnectionManager::HasLocalPlayer(int32_t key)
{
    return m_localClientId != kNoClient && IsLocalPlayer(key);
}

void P2PConnectionManager::StartHost()
{
    Log(kLogInfo, kLogNetwork, "%s: Starting Host, waiting for Clients.", m_name.c_str());
    // Id and role are set before EnterInLobby, whose entry hook may depend on them.
    m_localClientId = 0;
    m_isHost = true;
    // Goes directly into m_pendingEvents and so comes ahead of events that the current step still
    // holds in m_updateEvents.
    m_pendingEvents.emplace_back(NetEventType::SessionStarted);
    EnterInLobby();
}

void P2PConnectionManager::StartClient(const PeerId& host)
{
    // Unknown until the host assigns one.
    m_localClientId = kNoClient;
    // The host's peer gets id 0 right away, without waiting for the roster, so that messages
    // addressed to client 0 find it from the start.
    AddPeer(host).SetClientId(0);
    m_isHost = false;
    Log(kLogInfo, kLogNetwork, "%s: Starting Client, connecting to Host...", m_name.c_str());
    EnterInLobby();
}

// Does not look for an existing entry; ReceivePackets does that before calling. The returned
// reference stays valid when m_peers grows, since the vector holds pointers, and ends when the
// peer is removed.
P2PConnectedClient& P2PConnectionManager::AddPeer(const PeerId& peerId)
{
    m_peers.push_back(
        std::make_unique<P2PConnectedClient>(peerId, m_simulator.get(), m_name, m_auth));
    return *m_peers.back();
}

void P2PConnectionManager::EnterStateWithLog(State state)
{
    // Indexed by the State value, so the names must stay in the order of the enum.
    static const char* const kNames[] = {"Offline", "JoiningLobby", "InLobby", "LeaveLobby"};
    if (state >= 0 && state <= 3)
    {
        Log(kLogInfo, kLogNetwork, "%s: State = %s", m_name.c_str(), kNames[state]);
    }
    else
    {
        Log(kLogInfo, kLogNetwork, "%s: state = %d (Unknown)", m_name.c_str(), state);
    }
    m_state = state;
}

// Changes and logs the state without running an entry hook, unlike the Enter methods below.
bool P2PConnectionManager::SetState(State state)
{
    if (state == m_state)
    {
        return false;
    }
    EnterStateWithLog(state);
    return true;
}

// In this and the following Enter methods the state is set before the hook is called, so a hook
// that asks for the same state again returns at once and does not recurse.
void P2PConnectionManager::EnterOffline()
{
    if (m_state == Offline)
    {
        return;
    }
    EnterStateWithLog(Offline);
    OnEnterOffline();
}

void P2PConnectionManager::EnterJoiningLobby()
{
    if (m_state == JoiningLobby)
    {
        return;
    }
    EnterStateWithLog(JoiningLobby);
    // A mark left from the last session would make UpdatePeers disconnect each new peer.
    m_disconnecting = false;
    OnEnterJoiningLobby();
}

void P2PConnectionManager::EnterInLobby()
{
    if (m_state == InLobby)
    {
        return;
    }
    EnterStateWithLog(InLobby);
    OnEnterInLobby();
}

void P2PConnectionManager::EnterLeaveLobby()
{
    if (m_state == LeaveLobby)
    {
        return;
    }
    EnterStateWithLog(LeaveLobby);
    OnEnterLeaveLobby();
}

// Sets a flag and closes nothing itself: UpdatePeers acts on it in each step while it is set.
// Repeated calls neither log nor change anything.
void P2PConnectionManager::MarkDisconnecting()
{
    if (m_disconnecting)
    {
        return;
    }
    Log(kLogInfo, kLogNetwork, "%s: Disconnecting...", m_name.c_str());
    m_disconnecting = true;
}

P2PConnectedClient* P2PConnectionManager::FindClientByPeerId(const PeerId& peerId)
{
    for (auto& peer : m_peers)
    {
        if (peer->MatchesPeer(peerId))
        {
            return peer.get();
        }
    }
    return nullptr;
}

P2PConnectedClient* P2PConnectionManager::FindClientById(uint8_t clientId)
{
    // Several peers can be without an id at the same time, so a search for kNoClient would return
    // an arbitrary one of them.
    if (clientId == kNoClient)
    {
        return nullptr;
    }
    for (auto& peer : m_peers)
    {
        if (peer->GetClientId() == clientId)
        {
            return peer.get();
        }
    }
    return nullptr;
}

// Counts peers, so this machine is not included.
int32_t P2PConnectionManager::CountAssignedClients() const
{
    int32_t count = 0;
    for (const auto& peer : m_peers)
    {
        if (peer->GetClientId() != kNoClient)
        {
            ++count;
        }
    }
    return count;
}

void P2PConnectionManager::OnValidateAuthTicketResponse(const PeerId& user, int32_t response)
{
    for (auto& peer : m_peers)
    {
        peer->OnValidateAuthTicketResponse(user, response);
    }
}

void P2PConnectionManager::ReceivePackets()
{
    PacketBuffer frame;
    PacketBuffer payload;
    PeerId sender;
    for (;;)
    {
        // Frame and sender are reused between rounds and are reset so that nothing of the previous
        // packet remains.
        frame.length = 0;
        sender.Clear();
        if (!ReceivePacket(frame, sender))
        {
            break;
        }
        const packetframe::OpenResult opened = packetframe::OpenFrame(frame, payload);
        if (opened == packetframe::OpenResult::kTooShort)
        {
            continue;
        }
        if (opened == packetframe::OpenResult::kCrcMismatch)
        {
            uint32_t heldBack = 0;
            // One shared counter, under key 0, covers damaged frames from all senders.
            if (m_crcLog.Pass(0, m_updates, heldBack))
            {
                Log(kLogVerbose, kLogNetwork,
                    "%s: ReceiveNetworkPackets: CRC failure! (%u such lines held back)",
                    m_name.c_str(), heldBack);
            }
            continue;
        }
        if (P2PConnectedClient* peer = FindClientByPeerId(sender))
        {
            peer->HandlePacket(payload);
            continue;
        }
        // A packet from an unknown sender may create a peer only if it is a connect request, this
        // machine is the host and in the lobby, and the peer list does not follow the platform
        // lobby. Anything else is ignored without an answer.
        if (PeersFollowLobby() || !m_isHost || payload.data[0] != packetframe::kConnectRequest ||
            m_state != InLobby)
        {
            continue;
        }
        // The request that created the peer is not handed to it; the new peer handles packets from
        // the next one on.
        AddPeer(sender);
    }
}

// Sends nothing straight from a peer: what goes on the wire is what the simulator releases, so its
// lag and loss settings apply to the traffic of all peers.
void P2PConnectionManager::SendPackets()
{
    for (auto& peer : m_peers)
    {
        peer->SendData();
    }
    m_simulator->Update();
    PeerId receiver;
    PacketBuffer payload;
    PacketBuffer frame;
    while (m_simulator->PopReleased(receiver, payload))
    {
        // A payload that cannot be framed is dropped and the loop goes on with the next.
        if (!packetframe::BuildFrame(payload, frame))
        {
            continue;
        }
        SendPacket(frame, receiver);
    }
}

void P2PConnectionManager::ExecuteCommands()
{
    // Moved to a second list first, so that a command which queues another one does not grow the
    // vector being walked. The new command then runs in the next step.
    for (auto& command : m_commands)
    {
        m_executingCommands.push_back(std::move(command));
    }
    m_commands.clear();
    for (auto& command : m_executingCommands)
    {
        command->Execute(*this, *m_simulator, m_updateEvents);
    }
    m_executingCommands.clear();
}

// Advances each peer, acts on the status codes it reports, removes it when finished and collects
// its messages. The host also decides here who gets a client id.
void P2PConnectionManager::UpdatePeers()
{
    size_t i = 0;
    while (i < m_peers.size())
    {
        P2PConnectedClient& peer = *m_peers[i];
        if (m_disconnecting)
        {
            peer.Disconnect();
        }
        m_codeScratch.clear();
        peer.Update(m_codeScratch);
        for (P2PConnectedClient::Code code : m_codeScratch)
        {
            if (code == P2PConnectedClient::kCodeConnected)
            {
                // A client hands out no ids; it learns of them from the host.
                if (!m_isHost)
                {
                    continue;
                }
                uint8_t given = kNoClient;
                // A newcomer needs a free player slot as well as a free id. The lowest free id
                // wins: with m_maxClients 4 and ids 1 and 3 taken, it gets 2. Id 0 is the host's
                // own, and the loop stops before kNoClient, which means "no id".
                if (m_roster.CountFreeSlots(GetPresentClients()) > 0 && m_maxClients > 1)
                {
                    for (int32_t id = 1; id < m_maxClients && id < kNoClient; ++id)
                    {
                        if (!FindClientById(static_cast<uint8_t>(id)))
                        {
                            given = static_cast<uint8_t>(id);
                            break;
                        }
                    }
                }
                if (given != kNoClient)
                {
                    OnClientConnected(given, peer, m_updateEvents);
                    if (peer.GetConnection())
                    {
                        peer.GetConnection()->SendMessage(
                            std::make_shared<HostAssignClientID>(given), kSessionChannel);
                    }
                }
                else if (peer.GetConnection())
                {
                    // Tell the peer the session is full and keep the link
                    // until that notice is through, so that it reports a full
                    // session rather than a lost one.
                    peer.GetConnection()->SendMessage(
                        std::make_shared<HostAssignClientID>(HostAssignClientID::kFull),
                        kSessionChannel);
                    // ReleaseFullPeers watches this entry, and its timer limits how long the
                    // notice may take.
                    m_fullPeers.push_back({peer.GetPeerId(), Timer()});
                }
                else
                {
                    // Without a connection the notice cannot be sent, so the peer is dropped
                    // directly.
                    peer.Disconnect();
                }
            }
            else if (code == P2PConnectedClient::kCodeDisconnected)
            {
                // A peer that never got an id was never announced, so there is no departure to
                // report.
                if (peer.GetClientId() == kNoClient)
                {
                    continue;
                }
                // The host gives out ids from 1 up, so a peer with id 0 is the host seen from a
                // client. Losing it ends the session for this machine, and the other links are
                // closed too.
                if (peer.GetClientId() == 0)
                {
                    if (!peer.CheckTicket())
                    {
                        SetError(7, -1, 0);
                    }
                    SetError(4, -1, 0);
                    MarkDisconnecting();
                }
                OnClientDisconnected(peer, m_updateEvents);
            }
            else if (code == P2PConnectedClient::kCodeTimedOut ||
                     code == P2PConnectedClient::kCodeRefused)
            {
                // Only reports the event; the peer is removed further down, once it says it is
                // finished.
                if (peer.GetClientId() != kNoClient)
                {
                    m_updateEvents.emplace_back(code == P2PConnectedClient::kCodeTimedOut
                                                    ? NetEventType::ClientTimedOut
                                                    : NetEventType::ClientRefused,
                                                peer.GetClientId());
                }
            }
        }
        if (peer.IsFinished())
        {
            // Covers a peer that finishes while it still has its id, so that its departure is
            // handled before it is destroyed.
            if (peer.GetClientId() != kNoClient)
            {
                OnClientDisconnected(peer, m_updateEvents);
            }
            std::erase_if(m_fullPeers,
                          [&](const FullPeer& full) { return full.peer == peer.GetPeerId(); });
            ClosePeer(peer);
            // The last peer takes the freed place and i stays put, so it is handled next. The
            // assignment destroys the finished peer, so `peer` must not be used after it. If the
            // finished peer is itself the last one, the self-move leaves it in place and pop_back
            // destroys it.
            m_peers[i] = std::move(m_peers.back());
            m_peers.pop_back();
            continue;
        }
        if (peer.GetClientId() != kNoClient)
        {
            // Marks where this peer's events begin; those before it were gathered earlier and are
            // not tested again.
            const size_t firstNew = m_updateEvents.size();
            peer.ProcessReceived(m_updateEvents, m_sessionMessages);
            // Taken after ProcessReceived, because the vector may have grown and invalidated older
            // iterators. The removal keeps the remaining events in order.
            const auto fresh = m_updateEvents.begin() + static_cast<std::ptrdiff_t>(firstNew);
            m_updateEvents.erase(std::remove_if(fresh, m_updateEvents.end(),
                                                [this](const NetEvent& event)
                                                { return !IsSlotClaimValid(event); }),
                                 m_updateEvents.end());
        }
        else if (IsRefusedAsFull(peer))
        {
            // A refused peer's messages are read and dropped: it will never
            // get a client id to deliver them under.
            if (P2PConnection* connection = peer.GetConnection())
            {
                // Left in the connection, these events would add up to its limit on held messages
                // and fail the link before the notice is through.
                m_discardScratch.clear();
                connection->TakeGameEvents(m_discardScratch);
                connection->TakeSystemEvents(m_discardScratch);
                m_discardScratch.clear();
            }
        }
        // Any other peer without a client id is one the roster has not named
        // yet (another client, as seen from a client): what it sent, its
        // ticket above all, waits in its connection until the id arrives.
        ++i;
    }
    // Runs after the loop, so a peer it disconnects is advanced and removed in a later step.
    ReleaseFullPeers();
}

// Compares platform ids, since a refused peer has no client id to look up.
bool P2PConnectionManager::IsRefusedAsFull(const P2PConnectedClient& peer) const
{
    return std::any_of(m_fullPeers.begin(), m_fullPeers.end(),
                       [&](const FullPeer& full) { return full.peer == peer.GetPeerId(); });
}

// Ends the link to each refused peer once its notice has arrived, its connection is gone or the
// time for it has run out.
void P2PConnectionManager::ReleaseFullPeers()
{
    for (size_t i = 0; i < m_fullPeers.size();)
    {
        P2PConnectedClient* peer = FindClientByPeerId(m_fullPeers[i].peer);
        P2PConnection* connection = peer ? peer->GetConnection() : nullptr;
        // Both tests are needed: the queue is already empty when the notice has been put into a
        // packet, but only the acknowledgement shows that the peer has it.
        const bool delivered = connection && connection->GetSendQueueLength() == 0 &&
                               connection->GetBuilder().GetUnconfirmedCount() == 0;
        if (!peer || !connection || delivered || m_fullPeers[i].since.Elapsed() > kFullNoticeGrace)
        {
            if (peer)
            {
                peer->Disconnect();
            }
            // Filled from the end without advancing i, so the moved entry is looked at next.
            m_fullPeers[i] = m_fullPeers.back();
            m_fullPeers.pop_back();
            continue;
        }
        ++i;
    }
}

void P2PConnectionManager::UpdateStatistics(float seconds)
{
    m_threadTime = seconds;
    if (m_simulator)
    {
        // Narrowed to 32 bits, so the figure starts again from 0 after 4294967296 bytes. The byte
        // counts per client below are narrowed in the same way.
        m_bytesSent = static_cast<uint32_t>(m_simulator->GetBytesReleased());
        m_sendKbps = m_simulator->GetThroughputKbps();
        m_packetsPerSecond = m_simulator->GetPacketsPerSecond();
        m_queuedBytes = m_simulator->GetQueuedBytes();
    }
    // Rebuilt from nothing in each step, so clients that left do not keep old figures.
    m_clientStats.clear();
    for (const auto& peer : m_peers)
    {
        if (peer->GetClientId() == kNoClient)
        {
            continue;
        }
        // A client that has an id but no connection is still entered, with default values, so
        // GetConnectionStats finds it.
        ConnectionStats stats;
        if (const P2PConnection* c = peer->GetConnection())
        {
            // The values are passed by position and several share a type, so a swapped pair would
            // compile unnoticed.
            stats = ConnectionStats(
                c->GetRoundTripTime(), c->GetPacketLoss(), static_cast<uint32_t>(c->GetBytesSent()),
                static_cast<uint32_t>(c->GetBytesReceived()), c->GetSendKbps(), c->GetReceiveKbps(),
                c->GetSendInterval(), c->GetResendCount(), c->GetSendQueueLength());
        }
        m_clientStats[peer->GetClientId()] = stats;
    }
}
