#pragma once
// One connection event: everything a connection manager reports to the game
// arrives as one of these, collected once per step with PollEvents.
//
// Fields that an event does not carry keep their "none" values: client 255,
// key -1, slot -1, no message, blob id 8.
#include <cstdint>
#include <memory>

#include "core/Census.h"
#include "net/NetMessage.h"
#include "net/NetProtocol.h"

enum class NetEventType : int32_t
{
    None = 0,
    SessionStarted = 1,
    ClientJoined = 2,
    ClientLeft = 3,
    PlayerAdded = 4,
    PlayerRemoved = 5,
    MessageReceived = 6,
    BlobChanged = 7,
    ClientNameChanged = 8,
    ClientTimedOut = 10,
    ClientRefused = 11,
    BlobRejected = 12,
};

struct NetEvent
{
    static constexpr int32_t kNoKey = -1;
    static constexpr int32_t kNoSlot = -1;

    NetEvent() = default;
    // A received (or looped-back) message from clientId.
    NetEvent(uint8_t clientId, std::shared_ptr<NetMessage> message)
        : type(NetEventType::MessageReceived), clientId(clientId), message(std::move(message))
    {
    }
    // A changed blob of clientId.
    NetEvent(uint8_t clientId, int32_t blobId)
        : type(NetEventType::BlobChanged), clientId(clientId), blobId(blobId)
    {
    }
    NetEvent(NetEventType type, uint8_t clientId, int32_t blobId)
        : type(type), clientId(clientId), blobId(blobId)
    {
    }
    explicit NetEvent(NetEventType type) : type(type) {}
    NetEvent(NetEventType type, uint8_t clientId) : type(type), clientId(clientId) {}
    // A roster slot filled or emptied.
    NetEvent(NetEventType type, int32_t slot, uint8_t clientId, int32_t key)
        : type(type), clientId(clientId), key(key), slot(slot)
    {
    }

    NetEventType type = NetEventType::None;
    uint8_t clientId = netprotocol::kNoClient;
    int32_t key = kNoKey;
    int32_t slot = kNoSlot;
    std::shared_ptr<NetMessage> message;
    int32_t blobId = netprotocol::kNoBlob;
    // The message never crossed a link: the manager handed this machine its
    // own message (one sent to itself, or its share of a broadcast).
    bool loopedBack = false;
};

// Called by a handler where it acts on a received message (after its checks
// of sender, slot and owner): counts the message's kind as run in the census
// when a peer sent it. A looped-back message is this machine's own.
inline void CensusActedOn(const NetEvent& event)
{
    if (event.message && !event.loopedBack)
    {
        CensusRun(CensusCategory::NetMessage, event.message->GetTypeId());
    }
}
