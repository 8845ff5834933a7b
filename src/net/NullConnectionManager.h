#pragma once
// The connection manager of a session that has none: the network session
// runs on it when the online manager cannot be made, so that it never has to
// ask whether it has a manager. Every request does nothing, no event ever
// comes, and every query answers "none": not the host, client id 255, state
// Offline and disconnected, no blobs, no statistics, no error. The session
// flow reads it as a session that ended and leaves it.
//
// Unlike DummyConnectionManager (local play, a working session of one
// machine) it holds nothing at all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/IConnectionManager.h"
#include "net/NetProtocol.h"

class NullConnectionManager final : public IConnectionManager
{
public:
    bool CanJoin() override { return false; }
    void Disconnect() override {}
    void RequestAddPlayer(int32_t /*key*/) override {}
    void RequestRemovePlayer(int32_t /*key*/) override {}
    void KickPlayer(int32_t /*slot*/) override {}
    void SendMessage(uint8_t, std::shared_ptr<NetMessage>, int32_t) override {}
    void BroadcastMessage(std::shared_ptr<NetMessage>, int32_t) override {}
    void UpdateBlob(int32_t, const PacketBuffer&, float) override {}
    bool GetBlob(uint8_t, int32_t, PacketBuffer&) override { return false; }
    void PollEvents(std::vector<NetEvent>& /*out*/) override {}
    void SendMessageNow(uint8_t, std::shared_ptr<NetMessage>, int32_t,
                        std::vector<NetEvent>&) override
    {
    }
    bool IsHost() override { return false; }
    uint8_t GetLocalClientId() override { return netprotocol::kNoClient; }
    State GetState() override { return Offline; }
    bool IsDisconnected() override { return true; }
    void GetLobbyName(std::string& out) override { out.clear(); }
    void SetBadConnectionSimulatorParameters(int32_t, int32_t, int32_t, int32_t) override {}
    bool GetConnectionStats(uint8_t, ConnectionStats&) override { return false; }
    float GetNetworkThreadTime() override { return 0.0f; }
    uint32_t GetBytesSent() override { return 0; }
    float GetSendKbps() override { return 0.0f; }
    float GetPacketsPerSecond() override { return 0.0f; }
    float GetQueuedBytes() override { return 0.0f; }
    bool IsLocalPlayer(int32_t /*key*/) override { return false; }
    bool IsOnline() override { return false; }
};
