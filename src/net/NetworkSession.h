#pragma once
// The game's one door to networking, alive for exactly one session: it owns
// the connection manager (the offline one for local play, the online one for
// every other mode), keeps the set of connected client ids and the sizes of
// the blobs it published, and hands every manager event to its listener.
//
// Main thread only. Should the online manager not be available, the facade
// runs on a NullConnectionManager: every request does nothing and the
// session reads as disconnected, so the session flow leaves it.
#include "net/ConnectionSettings.h"
#include "net/ConnectionStats.h"
#include "net/IConnectionManager.h"
#include "net/NetEvent.h"
#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class NetMessage;

class ClientListener
{
public:
    virtual ~ClientListener() = default;
    virtual void OnClientEvent(const NetEvent& event) = 0;
};

class NetworkSession
{
public:
    static constexpr const char* kBuildVersion = "Build 1.0";

    NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                   const std::string& name);
    // Runs on the given manager instead of making one (a null one stands
    // for a manager that could not be made).
    NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                   std::unique_ptr<IConnectionManager> manager);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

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
    // Host only; elsewhere nothing.
    void KickPlayer(int32_t slot);
    void OnControllerRemoved(int32_t key);
    void RemoveDisconnectedPlayer(int32_t key);
    void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel);
    void SendMessageToHost(std::shared_ptr<NetMessage> message, int32_t channel);
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel);
    // Blob ids outside 0..7 are refused.
    void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval);
    bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out);
    bool IsHost();
    uint8_t GetLocalClientId();
    IConnectionManager::State GetState();
    bool IsDisconnected();
    void GetLobbyName(std::string& out);
    void GetClientName(uint8_t clientId, std::string& out);
    void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out);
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

    float GetRoundTripTime(uint8_t clientId);
    float GetSendInterval(uint8_t clientId);
    int32_t GetError();
    void GetErrorDetail(int32_t& value, int32_t& info);
    void SetBlobSize(int32_t blobId, int32_t size);

    const std::set<uint8_t>& GetConnectedClients() const { return m_connectedClients; }
    const std::array<int32_t, netprotocol::kBlobCount>& GetBlobSizes() const { return m_blobSizes; }
    IConnectionManager* GetManager() const { return m_hasManager ? m_manager.get() : nullptr; }

private:
    std::unique_ptr<IConnectionManager> m_manager;
    bool m_hasManager;
    ClientListener* m_listener;
    std::set<uint8_t> m_connectedClients;
    std::vector<NetEvent> m_events;
    ConnectionSettings::Mode m_connectionMode;
    std::array<int32_t, netprotocol::kBlobCount> m_blobSizes{};
};
