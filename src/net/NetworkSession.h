#pragma once
// The game's one door to networking, alive for exactly one session: it owns
// the connection manager (the offline one for local play, the online one for
// every other mode), keeps the set of connected client ids and the sizes of
// the blobs it published, and hands every manager event to its listener.
//
// Main thread only. Should the online manager not be available, the facade
// runs on a NullConnectionManager: every request does nothing and the
// session reads as disconnected, so the session flow leaves it.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/ConnectionSettings.h"
#include "net/ConnectionStats.h"
#include "net/IConnectionManager.h"
#include "net/NetEvent.h"
#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

class NetMessage;

// Hears every event of the session, on the main thread, inside
// NetworkSession::Update. It may call the session, but neither its Update
// nor its destructor.
class ClientListener
{
public:
    virtual ~ClientListener() = default;
    virtual void OnClientEvent(const NetEvent& event) = 0;
};

// The requests and queries below are the manager's of the same name (see
// IConnectionManager for their ranges and rules); only what the facade adds
// is noted here.
class NetworkSession
{
public:
    // Every machine of a session must run the same build version.
    static constexpr const char* kBuildVersion = "Build 1.0";

    // Makes the manager for the settings' mode (local play for kLocal, the
    // online manager otherwise) and starts it. `listener` is borrowed and
    // may be null; it must outlive the session. `name` begins the manager's
    // log lines.
    NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                   const std::string& name);
    // Runs on the given manager, owned from here on, and starts it; a null
    // one stands for a manager that could not be made.
    NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                   std::unique_ptr<IConnectionManager> manager);
    // Stops the manager, then destroys it.
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // Once per game step: the manager's update, then each of its events in
    // order, the connected clients changed before the listener hears of it.
    void Update();

    void NotifyMultiplayerPlay(int32_t value);
    void SetStatus(const std::string& status);
    bool CanJoin();
    bool IsCurrentLobby(const PeerId& lobby);
    void SetLobbyDataInt(const std::string& key, int32_t value);
    void SetLobbyData(const std::string& key, const std::string& value);
    void Disconnect();
    void RequestAddPlayer(int32_t key);
    void RequestRemovePlayer(int32_t key);
    // Only the host's reaches the manager; elsewhere nothing happens.
    void KickPlayer(int32_t slot);
    void OnControllerRemoved(int32_t key);
    void RemoveDisconnectedPlayer(int32_t key);
    void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel);
    // SendMessage to client 0.
    void SendMessageToHost(std::shared_ptr<NetMessage> message, int32_t channel);
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel);
    // Records the blob's length for GetBlobSizes even where the manager
    // publishes nothing. Blob ids outside 0..7 are refused silently, before
    // either; the game's blobs are 0 to 6.
    void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval);
    bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out);
    bool IsHost();
    uint8_t GetLocalClientId();
    IConnectionManager::State GetState();
    bool IsDisconnected();
    // The outputs are emptied first, whatever the manager does.
    void GetLobbyName(std::string& out);
    void GetClientName(uint8_t clientId, std::string& out);
    void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out);
    // The manager's SetBadConnectionSimulatorParameters.
    void SetBadConnectionSimulation(int32_t bandwidth, int32_t lagMin, int32_t lagMax,
                                    int32_t packetLoss);
    bool GetConnectionStats(uint8_t clientId, ConnectionStats& out);
    float GetNetworkThreadTime();
    bool IsInLobby(int32_t player);
    void ShowInviteDialog(int32_t player);
    bool CanMakeLobbyPublic(int32_t player);
    void MakeLobbyPublic(int32_t player);
    bool IsLocalPlayer(int32_t key);
    bool IsOnline();

    // Seconds, from the client's statistics; 0 when it has none.
    float GetRoundTripTime(uint8_t clientId);
    float GetSendInterval(uint8_t clientId);
    int32_t GetError();
    void GetErrorDetail(int32_t& value, int32_t& info);
    // For the debug display; blob ids outside 0..7 are refused.
    void SetBlobSize(int32_t blobId, int32_t size);

    // Client ids announced by a ClientJoined event and not yet withdrawn by
    // a ClientLeft one.
    const std::set<uint8_t>& GetConnectedClients() const { return m_connectedClients; }
    // The length last published (or set) per blob id; 0 at first.
    const std::array<int32_t, netprotocol::kBlobCount>& GetBlobSizes() const { return m_blobSizes; }
    // The manager made for the session, borrowed; null when none could be
    // made and the session runs on a NullConnectionManager.
    IConnectionManager* GetManager() const { return m_hasManager ? m_manager.get() : nullptr; }

private:
    // Never null.
    std::unique_ptr<IConnectionManager> m_manager;
    bool m_hasManager;
    ClientListener* m_listener;
    std::set<uint8_t> m_connectedClients;
    std::vector<NetEvent> m_events;
    ConnectionSettings::Mode m_connectionMode;
    std::array<int32_t, netprotocol::kBlobCount> m_blobSizes{};
};
