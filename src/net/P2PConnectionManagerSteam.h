#pragma once
// The online connection manager over the platform: lobbies, persona names,
// rich presence, peer sessions and tickets of one platform user.
//
// On top of the peer-to-peer manager it runs the lobby process (check that
// the user is logged on; then search and join a public lobby, create one, or
// join the lobby of an invite; later leave it), keeps one peer for every
// other lobby member, answers the lobby and name queries, and moves packets
// through a SocketThread while a lobby is held.
//
// Lobby data and member lists come from other machines: they are read as
// outside input (the version and owner are checked, the owner text is parsed
// strictly). A lobby id from an invite is only asked for, never assumed to
// exist. Main thread only; the platform's callbacks arrive in its pump.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/AuthTicketPlatform.h"
#include "net/P2PConnectionManager.h"
#include "net/SocketThread.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

namespace online
{
class User;
}

// The platform's packet calls of one user, for the socket thread.
class PlatformPeerPackets : public PeerPacketPlatform
{
public:
    explicit PlatformPeerPackets(online::User& user) : m_user(user) {}
    bool IsPacketAvailable(uint32_t& size) override;
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& size, PeerId& sender) override;
    bool SendPacket(const PeerId& peer, const void* bytes, uint32_t size) override;

private:
    online::User& m_user;
};

// The platform's ticket calls of one user, for the peer handshake.
class PlatformAuthTickets : public AuthTicketPlatform
{
public:
    explicit PlatformAuthTickets(online::User& user) : m_user(user) {}
    uint32_t GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length) override;
    int32_t BeginAuthSession(const uint8_t* ticket, int32_t length, const PeerId& peer) override;
    void EndAuthSession(const PeerId& peer) override;
    void CancelAuthTicket(uint32_t handle) override;

private:
    online::User& m_user;
};

class P2PConnectionManagerSteam : public P2PConnectionManager
{
public:
    enum DebugState : int32_t
    {
        kIdle = 0,
        kCheckingAvailability = 1,
        kListRequested = 2,
        kEnteringLobby = 3,
        kCreatingLobby = 4,
        kLeavingLobby = 6,
    };
    static constexpr size_t kMaxSearchResults = 6;

    // How packets reach the platform: a worker thread (the game), or one
    // socket cycle at the start of every Update (tests, which must not
    // depend on thread timing).
    enum class SocketMode
    {
        kWorker,
        kInUpdate,
    };

    // `user` must outlive the manager.
    P2PConnectionManagerSteam(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient,
                              const ConnectionSettings& settings, std::string name,
                              online::User& user, SocketMode socketMode = SocketMode::kWorker);
    ~P2PConnectionManagerSteam() override;

    // Which user and socket mode CreateSteamConnectionManager uses: by
    // default the hub's local user with a worker thread. Tests that run
    // several sessions in one process name the user of the next one.
    static void SetNextUserForTesting(online::User* user, SocketMode socketMode);

    void Update() override;

    // IConnectionManager.
    bool IsCurrentLobby(const PeerId& lobby) override;
    void SetLobbyDataInt(const std::string& key, int32_t value) override;
    void SetLobbyData(const std::string& key, const std::string& value) override;
    void GetLobbyName(std::string& out) override { out = m_lobbyName; }
    void GetClientName(uint8_t clientId, std::string& out) override;
    void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out) override;
    bool IsInLobby(int32_t player) override;
    void ShowInviteDialog(int32_t player) override;
    bool CanMakeLobbyPublic(int32_t player) override;
    void MakeLobbyPublic(int32_t player) override;

    // Platform hooks.
    void SetLobbyStatus(const std::string& status, bool clearing) override;
    bool InitPlatform() override;
    void UpdatePlatform() override;
    void LeavePlatformSession() override;
    void SetLobbyMemberLimit(int32_t count) override;
    bool ReceivePacket(PacketBuffer& frame, PeerId& sender) override;
    bool SendPacket(const PacketBuffer& frame, const PeerId& receiver) override;
    void ClosePeer(P2PConnectedClient& peer) override;
    bool PeersFollowLobby() override { return true; }
    void OnEnterOffline() override;
    void OnEnterJoiningLobby() override;
    void OnEnterInLobby() override { m_membersChanged = true; }
    void OnEnterLeaveLobby() override;
    bool IsSearchingForLobby() override { return m_joinedFromSearch; }
    void StopLobbySearch() override;

    // Diagnostics and tests.
    DebugState GetLobbyDebugState() const { return m_lobbyDebugState; }
    const PeerId& GetLobbyId() const { return m_lobbyId; }
    const std::vector<PeerId>& GetSearchResults() const { return m_searchResults; }
    bool IsSocketStarted() const { return m_socketStarted; }

    // Parses lobby "owner" text: optional leading white space and "0x", hex
    // digits up to the first other character. False when no digit is read
    // or the value does not fit in 64 bits.
    static bool ParseOwnerId(const std::string& text, uint64_t& id);

private:
    void OnCheckAvailabilityResult(int32_t result);
    bool CheckResultExpected(const char* handler, DebugState awaitedStep);
    void StartLobbyProcess();
    void SearchLobbies();
    void TryNextLobby();
    void StartCreateLobby();
    void StartJoinLobby(const PeerId& lobby, bool fromSearch);
    void OnLeaveLobby();
    void SyncMembers();
    void StartSocketThread();
    void StopSocketThread();
    void WriteLobbyData(const char* key, const std::string& value);

    // Platform notifications.
    void OnLobbyCreated(const online::LobbyCreateResult& result, bool ioFailure);
    void OnLobbyEntered(const online::LobbyEnterResult& result, bool ioFailure);
    void OnLobbyMatchListCallback(const online::LobbyListResult& result, bool ioFailure);
    void OnLobbyDataUpdate(const online::LobbyDataChanged& event);
    void OnLobbyChatUpdate(const online::LobbyMembersChanged& event);
    void OnLobbyKicked(const online::RemovedFromLobby& event);
    void OnPersonaStateChange(const online::PersonaChanged& event);
    void OnP2PSessionRequest(const online::PeerSessionRequested& event);
    void OnP2PSessionConnectFail(const online::PeerConnectFailed& event);
    void OnTicketCheckResult(const online::TicketCheckResult& event);

    using Self = P2PConnectionManagerSteam;

    online::User& m_user;
    PeerId m_lobbyId;
    std::string m_lobbyName;
    bool m_friendsOnlyLobby = false;
    bool m_membersChanged = false;
    bool m_joinedFromSearch = false;
    std::vector<PeerId> m_searchResults;
    DebugState m_lobbyDebugState = kIdle;
    bool m_lobbyListPending = false;
    std::vector<PeerId> m_memberScratch;

    online::CallResultRegistration<online::LobbyCreateResult, Self> m_createResult;
    online::CallResultRegistration<online::LobbyEnterResult, Self> m_enterResult;
    online::CallResultRegistration<online::LobbyListResult, Self> m_listResult;
    std::unique_ptr<online::CallbackRegistration<online::PersonaChanged, Self>> m_personaChanged;
    std::unique_ptr<online::CallbackRegistration<online::LobbyDataChanged, Self>> m_lobbyData;
    std::unique_ptr<online::CallbackRegistration<online::LobbyMembersChanged, Self>> m_lobbyChat;
    std::unique_ptr<online::CallbackRegistration<online::RemovedFromLobby, Self>> m_lobbyKicked;
    std::unique_ptr<online::CallbackRegistration<online::PeerSessionRequested, Self>>
        m_sessionRequest;
    std::unique_ptr<online::CallbackRegistration<online::PeerConnectFailed, Self>> m_connectFail;
    std::unique_ptr<online::CallbackRegistration<online::TicketCheckResult, Self>> m_ticketCheck;

    PlatformPeerPackets m_packets;
    PlatformAuthTickets m_tickets;
    SocketMode m_socketMode;
    std::unique_ptr<SocketThread> m_socket;
    bool m_socketStarted = false;
};

// A new online manager bound to the platform's user (see
// SetNextUserForTesting), or null when the platform is not running.
std::unique_ptr<IConnectionManager>
CreateSteamConnectionManager(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient,
                             const ConnectionSettings& settings, const std::string& name);
