#pragma once
// The one interface through which the network session reaches a connection
// manager: the offline manager for local play or the peer-to-peer manager.
//
// Requests (send, add a player, publish a blob, disconnect) never report a
// result directly: results come back as NetEvent records that the game
// collects with PollEvents after each Update. Every operation is called on
// the main thread. The error record keeps the first error until it is
// cleared; its mutex guards that record and nothing else.
#include "core/Thread.h"
#include "net/ConnectionStats.h"
#include "net/NetEvent.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NetMessage;

class IConnectionManager
{
public:
    enum State : int32_t
    {
        Offline = 0,
        JoiningLobby = 1,
        InLobby = 2,
        LeaveLobby = 3,
    };

    IConnectionManager();
    virtual ~IConnectionManager();
    IConnectionManager(const IConnectionManager&) = delete;
    IConnectionManager& operator=(const IConnectionManager&) = delete;

    // Called once after construction with "Build <major>.<minor>".
    virtual bool Start(const std::string& buildVersion);
    virtual void Update() {}
    // Called once before destruction.
    virtual void Stop();
    virtual void NotifyMultiplayerPlay(int32_t /*value*/) {}
    virtual void SetStatus(const std::string& /*status*/) {}
    virtual bool CanJoin() { return true; }
    virtual bool IsCurrentLobby(const PeerId& /*lobby*/) { return false; }
    virtual void SetLobbyDataInt(const std::string& /*key*/, int32_t /*value*/) {}
    virtual void SetLobbyData(const std::string& /*key*/, const std::string& /*value*/) {}
    virtual void Disconnect() = 0;
    virtual void RequestAddPlayer(int32_t key) = 0;
    virtual void RequestRemovePlayer(int32_t key) = 0;
    virtual void KickPlayer(int32_t slot) = 0;
    virtual void OnControllerRemoved(int32_t key) { RequestRemovePlayer(key); }
    virtual void RemoveDisconnectedPlayer(int32_t key) { RequestRemovePlayer(key); }
    // Channels 0 to 5.
    virtual void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                             int32_t channel) = 0;
    virtual void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) = 0;
    // Blob ids 0 to 7; a send interval of 0 sends with every update. Online, a
    // blob over BlobsManager::kMaxBlobSize bytes is refused with a log line.
    virtual void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval) = 0;
    // False, with `out` untouched, when clientId has no such blob.
    virtual bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out) = 0;
    // Appends the queued events in the order they were produced, emptying the queue.
    virtual void PollEvents(std::vector<NetEvent>& out) = 0;
    // The immediate form of SendMessage; events it produces go to `events`.
    virtual void SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                int32_t channel, std::vector<NetEvent>& events) = 0;
    virtual bool IsHost() = 0;
    virtual uint8_t GetLocalClientId() = 0;
    virtual State GetState() = 0;
    virtual bool IsDisconnected() = 0;
    virtual void GetLobbyName(std::string& out) = 0;
    virtual void GetClientName(uint8_t clientId, std::string& out);
    virtual void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out);
    virtual void SetBadConnectionSimulatorParameters(int32_t bandwidth, int32_t lagMin,
                                                     int32_t lagMax, int32_t packetLoss) = 0;
    // False, with `out` untouched, when clientId has no statistics.
    virtual bool GetConnectionStats(uint8_t clientId, ConnectionStats& out) = 0;
    virtual float GetNetworkThreadTime() = 0;
    virtual uint32_t GetBytesSent() = 0;
    virtual float GetSendKbps() = 0;
    virtual float GetPacketsPerSecond() = 0;
    virtual float GetQueuedBytes() = 0;
    // The int names the local player who asked; no manager looks at it.
    virtual bool IsInLobby(int32_t /*player*/) { return false; }
    virtual void ShowInviteDialog(int32_t /*player*/) {}
    virtual bool CanMakeLobbyPublic(int32_t /*player*/) { return false; }
    virtual void MakeLobbyPublic(int32_t /*player*/) {}
    virtual bool IsLocalPlayer(int32_t key) = 0;
    virtual bool IsOnline() = 0;

    void ClearError();
    // Stores the error only while none is recorded: the first error stays.
    void SetError(int32_t code, int32_t value, int32_t info);
    int32_t GetError();
    void GetErrorDetail(int32_t& value, int32_t& info);

    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
    int32_t m_errorCode = 0;
    int32_t m_errorInfo = 0;
    int32_t m_errorValue = -1;
    Mutex m_errorMutex;
};
