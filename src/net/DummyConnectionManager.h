#pragma once
// The connection manager of local play: the machine is the host and client 0,
// players join and leave through the same requests and events as online, and
// messages sent to client 0 or broadcast come straight back as message
// events. Nothing leaves the machine; blobs, lobbies, statistics and the
// bad-connection simulator do nothing. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "net/IConnectionManager.h"
#include "net/NetProtocol.h"

class DummyConnectionManager : public IConnectionManager
{
public:
    // Queues one SessionStarted event, so the first poll reports the session.
    explicit DummyConnectionManager(int32_t playerSlots);

    void Disconnect() override { m_disconnected = true; }
    void RequestAddPlayer(int32_t key) override;
    void RequestRemovePlayer(int32_t key) override;
    void KickPlayer(int32_t /*slot*/) override {}
    void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                     int32_t channel) override;
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) override;
    void UpdateBlob(int32_t, const PacketBuffer&, float) override {}
    bool GetBlob(uint8_t, int32_t, PacketBuffer&) override { return false; }
    void PollEvents(std::vector<NetEvent>& out) override;
    void SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel,
                        std::vector<NetEvent>& events) override;
    bool IsHost() override { return true; }
    uint8_t GetLocalClientId() override { return 0; }
    State GetState() override { return m_disconnected ? Offline : InLobby; }
    bool IsDisconnected() override { return m_disconnected; }
    void GetLobbyName(std::string& out) override { out.clear(); }
    // The local user's platform display name, whatever the client id.
    void GetClientName(uint8_t clientId, std::string& out) override;
    void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out) override;
    void SetBadConnectionSimulatorParameters(int32_t, int32_t, int32_t, int32_t) override {}
    bool GetConnectionStats(uint8_t, ConnectionStats&) override { return false; }
    float GetNetworkThreadTime() override { return 0.0f; }
    uint32_t GetBytesSent() override { return 0; }
    float GetSendKbps() override { return 0.0f; }
    float GetPacketsPerSecond() override { return 0.0f; }
    float GetQueuedBytes() override { return 0.0f; }
    bool IsLocalPlayer(int32_t key) override;
    bool IsOnline() override { return false; }

private:
    struct Slot
    {
        uint8_t clientId = netprotocol::kNoClient;
        int32_t key = -1;
    };
    void LoopBack(std::shared_ptr<NetMessage> message);

    std::vector<NetEvent> m_pendingEvents;
    std::vector<Slot> m_slots;
    bool m_disconnected = false;
};
