#pragma once
// A connection manager for tests of what sits on top of one: it records every
// request it is given and answers every query with what the test set. It
// sends nothing anywhere and produces no event of its own; the test queues
// the events that the next PollEvents hands out.
//
// Only the operations every manager must supply are written here, so the
// interface's own behaviour (CanJoin, names, OnControllerRemoved forwarding
// to RequestRemovePlayer, the error record) is the base class's.
//
// Header only: the support library does not link the network library, and
// a suite that uses this fake links it already.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/IConnectionManager.h"
#include "net/NetProtocol.h"

namespace fjtest
{

class FakeConnectionManager : public IConnectionManager
{
public:
    // One send request. Broadcasts record client id 255; SendMessageNow is
    // recorded like SendMessage, with `now` set.
    struct Sent
    {
        uint8_t clientId = 255;
        std::shared_ptr<NetMessage> message;
        int32_t channel = 0;
        bool now = false;
    };

    struct BadConnection
    {
        int32_t bandwidth = 0;
        int32_t lagMin = 0;
        int32_t lagMax = 0;
        int32_t packetLoss = 0;
    };

    // What the fake answers.
    bool host = true;
    uint8_t localClientId = 0;
    State state = InLobby;
    bool disconnected = false;
    bool online = false;
    std::string lobbyName;
    float networkThreadTime = 0.0f;
    // Handed out, in order, by the next PollEvents.
    std::vector<NetEvent> pendingEvents;
    // GetBlob answers from here, by (client id, blob id).
    std::map<std::pair<uint8_t, int32_t>, PacketBuffer> blobs;
    std::map<uint8_t, ConnectionStats> stats;
    std::vector<int32_t> localPlayers;

    // What the fake was asked.
    std::vector<Sent> sent;
    std::vector<int32_t> addRequests;
    std::vector<int32_t> removeRequests;
    std::vector<int32_t> kicks;
    // Blobs published with UpdateBlob, newest per blob id, and the interval.
    std::map<int32_t, std::pair<PacketBuffer, float>> published;
    std::vector<BadConnection> badConnections;
    int32_t disconnectRequests = 0;
    int32_t updates = 0;

    void Update() override { ++updates; }
    void Disconnect() override { ++disconnectRequests; }
    void RequestAddPlayer(int32_t key) override { addRequests.push_back(key); }
    void RequestRemovePlayer(int32_t key) override { removeRequests.push_back(key); }
    void KickPlayer(int32_t slot) override { kicks.push_back(slot); }
    void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                     int32_t channel) override
    {
        sent.push_back({clientId, std::move(message), channel, false});
    }
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) override
    {
        sent.push_back({netprotocol::kNoClient, std::move(message), channel, false});
    }
    void SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message, int32_t channel,
                        std::vector<NetEvent>& /*events*/) override
    {
        sent.push_back({clientId, std::move(message), channel, true});
    }
    void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval) override
    {
        published[blobId] = {blob, sendInterval};
    }
    bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out) override
    {
        auto it = blobs.find({clientId, blobId});
        if (it == blobs.end())
        {
            return false;
        }
        out = it->second;
        return true;
    }
    void PollEvents(std::vector<NetEvent>& out) override
    {
        out.insert(out.end(), pendingEvents.begin(), pendingEvents.end());
        pendingEvents.clear();
    }
    bool IsHost() override { return host; }
    uint8_t GetLocalClientId() override { return localClientId; }
    State GetState() override { return state; }
    bool IsDisconnected() override { return disconnected; }
    void GetLobbyName(std::string& out) override { out = lobbyName; }
    void SetBadConnectionSimulatorParameters(int32_t bandwidth, int32_t lagMin, int32_t lagMax,
                                             int32_t packetLoss) override
    {
        badConnections.push_back({bandwidth, lagMin, lagMax, packetLoss});
    }
    bool GetConnectionStats(uint8_t clientId, ConnectionStats& out) override
    {
        auto it = stats.find(clientId);
        if (it == stats.end())
        {
            return false;
        }
        out = it->second;
        return true;
    }
    float GetNetworkThreadTime() override { return networkThreadTime; }
    uint32_t GetBytesSent() override { return 0; }
    float GetSendKbps() override { return 0.0f; }
    float GetPacketsPerSecond() override { return 0.0f; }
    float GetQueuedBytes() override { return 0.0f; }
    bool IsLocalPlayer(int32_t key) override
    {
        for (int32_t local : localPlayers)
        {
            if (local == key)
            {
                return true;
            }
        }
        return false;
    }
    bool IsOnline() override { return online; }
};

} // namespace fjtest
