#pragma once
// The online connection manager: a session of at most three machines over a
// platform's peer-to-peer datagrams. The host holds client id 0 and hands out
// 1 and 2; it keeps the roster of player slots (a SessionRoster) and
// publishes it as blob 7, which clients mirror. Each remote machine is a
// P2PConnectedClient with its handshake, tickets and P2PConnection; the
// state blobs are the BlobsManager's.
//
// Requests of the game are queued as commands and run at a fixed point of
// Update, and only while InLobby; results come back only as NetEvent
// records. Received messages are checked against their sender: host-only
// messages count only from client 0, a client's join or remove request acts
// only on that client's own players, and a game message naming a player slot
// must name one the roster gives to the right machine (IsSlotClaimValid).
// What a connected peer sends before it has a client id (another client, not
// yet named by the roster) waits in its connection and is handed on once the
// id is known; only a peer refused for a full session has its messages
// dropped.
//
// The class is abstract: the platform hooks (lobby membership, packet
// queues, member limit) belong to a platform subclass. Main thread only;
// only the subclass's packet queues are shared with its socket thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Timer.h"
#include "net/ConnectionSettings.h"
#include "net/IConnectionManager.h"
#include "net/NetEvent.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectedClient.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"
#include "net/SessionRoster.h"

class AuthTicketPlatform;
class BadConnectionSimulator;
class BlobsManager;
class ReceivedBlobTable;
class Scrambler;

class P2PConnectionManager : public IConnectionManager
{
public:
    class ThreadBarrierCommand
    {
    public:
        virtual ~ThreadBarrierCommand() = default;
        virtual void Execute(P2PConnectionManager& manager, BadConnectionSimulator& simulator,
                             std::vector<NetEvent>& events) = 0;
    };

    // Once a full host has told a peer so, it keeps the connection this long
    // at most, waiting for the notice to be acknowledged.
    static constexpr float kFullNoticeGrace = 2.0f;

    P2PConnectionManager(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient,
                         const ConnectionSettings& settings, std::string name);
    ~P2PConnectionManager() override;

    // IConnectionManager.
    bool Start(const std::string& buildVersion) override;
    void Update() override;
    void Stop() override;
    void SetStatus(const std::string& status) override;
    void Disconnect() override;
    void RequestAddPlayer(int32_t key) override;
    void RequestRemovePlayer(int32_t key) override;
    void KickPlayer(int32_t slot) override;
    void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                     int32_t channel) override;
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) override;
    void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval) override;
    bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out) override;
    void PollEvents(std::vector<NetEvent>& out) override;
    void SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel,
                        std::vector<NetEvent>& events) override;
    bool IsHost() override { return m_isHost; }
    uint8_t GetLocalClientId() override { return m_localClientId; }
    State GetState() override { return m_state; }
    bool IsDisconnected() override;
    void GetLobbyName(std::string& out) override { out.clear(); }
    void SetBadConnectionSimulatorParameters(int32_t bandwidth, int32_t lagMin, int32_t lagMax,
                                             int32_t packetLoss) override;
    bool GetConnectionStats(uint8_t clientId, ConnectionStats& out) override;
    float GetNetworkThreadTime() override { return m_threadTime; }
    uint32_t GetBytesSent() override { return m_bytesSent; }
    float GetSendKbps() override { return m_sendKbps; }
    float GetPacketsPerSecond() override { return m_packetsPerSecond; }
    float GetQueuedBytes() override { return m_queuedBytes; }
    bool IsLocalPlayer(int32_t key) override;
    bool IsOnline() override { return true; }

    void NotifyClientNameChange();
    void DebugOverrideBlobSequenceNumber(int32_t blobId, uint16_t sequence,
                                         const PacketBuffer& blob);

    // Platform hooks.
    virtual void SetLobbyStatus(const std::string& /*status*/, bool /*clearing*/) {}
    virtual bool HasLocalPlayer(int32_t key);
    virtual bool CanAddLocalPlayer(int32_t /*key*/) { return true; }
    virtual bool InitPlatform() = 0;
    virtual void UpdatePlatform() {}
    virtual void LeavePlatformSession() = 0;
    virtual void SetLobbyMemberLimit(int32_t count) = 0;
    virtual bool ReceivePacket(PacketBuffer& frame, PeerId& sender) = 0;
    virtual bool SendPacket(const PacketBuffer& frame, const PeerId& receiver) = 0;
    virtual void ClosePeer(P2PConnectedClient& peer) = 0;
    virtual bool PeersFollowLobby() = 0;
    virtual void OnEnterOffline() {}
    virtual void OnEnterJoiningLobby() {}
    virtual void OnEnterInLobby() {}
    virtual void OnEnterLeaveLobby() {}
    virtual bool IsSearchingForLobby() { return false; }
    virtual void StopLobbySearch() {}

    // For the platform layer.
    void StartHost();
    void StartClient(const PeerId& host);
    void EnterOffline();
    void EnterJoiningLobby();
    void EnterInLobby();
    void EnterLeaveLobby();
    bool SetState(State state);
    void MarkDisconnecting();
    // A new lobby attempt after leaving one must not inherit the old one's
    // decision to disconnect.
    void ClearDisconnecting() { m_disconnecting = false; }
    bool IsDisconnecting() const { return m_disconnecting; }
    P2PConnectedClient* FindClientByPeerId(const PeerId& peerId);
    P2PConnectedClient* FindClientById(uint8_t clientId);
    int32_t CountAssignedClients() const;
    P2PConnectedClient& AddPeer(const PeerId& peerId);
    const std::vector<std::unique_ptr<P2PConnectedClient>>& GetPeers() const { return m_peers; }
    // Routes a platform ticket verdict to the peer it is about.
    void OnValidateAuthTicketResponse(const PeerId& user, int32_t response);
    // The ticket calls every new peer uses; null skips them.
    void SetAuthTicketPlatform(AuthTicketPlatform* auth) { m_auth = auth; }

    // The roster step: client ids given and withdrawn, and the host's
    // changes to the player slots (the rules are the SessionRoster's).
    void OnClientConnected(uint8_t clientId, P2PConnectedClient& peer,
                           std::vector<NetEvent>& events);
    void OnClientDisconnected(P2PConnectedClient& peer, std::vector<NetEvent>& events);
    void AddPlayer(uint8_t clientId, int32_t key, std::vector<NetEvent>& events);
    void RemovePlayer(uint8_t clientId, int32_t key, std::vector<NetEvent>& events);
    // Host: a client whose last player goes is told it was kicked.
    void KickPlayerSlot(int32_t slot, std::vector<NetEvent>& events);
    const SessionRoster& GetRoster() const { return m_roster; }
    // This machine's client id and every peer's that has one.
    ClientIdSet GetPresentClients() const;
    void BroadcastNow(const std::shared_ptr<NetMessage>& message, int32_t channel,
                      std::vector<NetEvent>& events);
    // False, with a log line, for a received game message that names a player
    // slot the roster does not give to the machine it must belong to.
    bool IsSlotClaimValid(const NetEvent& event) const;

    const ConnectionSettings& GetSettings() const { return m_settings; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetBuildVersion() const { return m_buildVersion; }
    int32_t GetMaxClients() const { return m_maxClients; }
    BadConnectionSimulator* GetSimulator() const { return m_simulator.get(); }
    const Scrambler* GetScrambler() const { return m_scrambler.get(); }
    BlobsManager& GetBlobs() { return *m_blobs; }
    void AddCommand(std::unique_ptr<ThreadBarrierCommand> command);

private:
    void ReceivePackets();
    void SendPackets();
    void ExecuteCommands();
    void UpdatePeers();
    void CheckSessionEnd();
    void UpdateStatistics(float seconds);
    void ClearPeers();
    void WriteRoster();
    void ReadRoster();
    void ReleaseFullPeers();
    bool IsRefusedAsFull(const P2PConnectedClient& peer) const;
    void EnterStateWithLog(State state);

    std::string m_statusText;
    int32_t m_maxClients;
    ConnectionSettings m_settings;
    std::string m_name;
    std::vector<std::unique_ptr<ThreadBarrierCommand>> m_commands;
    bool m_isHost = false;
    uint8_t m_localClientId = netprotocol::kNoClient;
    std::vector<std::unique_ptr<P2PConnectedClient>> m_peers;
    std::set<uint8_t> m_announcedClientIds;
    std::vector<NetEvent> m_pendingEvents;
    std::unique_ptr<BlobsManager> m_blobs;
    std::unique_ptr<ReceivedBlobTable> m_receivedBlobs;
    std::map<uint8_t, ConnectionStats> m_clientStats;
    std::vector<std::unique_ptr<ThreadBarrierCommand>> m_executingCommands;
    SessionRoster m_roster;
    std::vector<NetEvent> m_updateEvents;
    std::vector<NetEvent> m_sessionMessages;
    Timer m_updateTimer;
    // Lines a peer can provoke at will, at first and then at most once per
    // kPeerLogSteps of this manager's updates: messages acting on a slot not
    // the sender's, by client; packets failing their check, from anyone.
    uint32_t m_updates = 0;
    mutable LogThrottle<4> m_slotClaimLog{kPeerLogSteps};
    LogThrottle<1> m_crcLog{kPeerLogSteps};
    std::unique_ptr<BadConnectionSimulator> m_simulator;
    std::string m_buildVersion;
    float m_threadTime = 0.0f;
    uint32_t m_bytesSent = 0;
    float m_sendKbps = 0.0f;
    float m_packetsPerSecond = 0.0f;
    float m_queuedBytes = 0.0f;
    std::unique_ptr<Scrambler> m_scrambler;
    State m_state = Offline;
    bool m_disconnecting = false;
    AuthTicketPlatform* m_auth = nullptr;
    std::vector<P2PConnectedClient::Code> m_codeScratch;
    std::string m_connectName;
    std::string m_disconnectName;
    // Peers refused for a full session, kept until their notice is through.
    struct FullPeer
    {
        PeerId peer;
        Timer since;
    };
    std::vector<FullPeer> m_fullPeers;
    std::vector<NetEvent> m_discardScratch;
};
