#pragma once
// Replicates the numbered state blobs (ids 0 to 7) of one session: a sender
// per local blob, a receiver per (remote client, blob), acknowledgements in
// batches every 0.1 s, and publication of the received blobs into the
// manager's table. Blob 7 is the host's roster: it is never published to the
// table, only read back through GetHostRoster.
//
// Update runs once per manager update while in a lobby, on the main thread.
// It sends nothing itself: it returns the messages for the manager to send
// on the blob channel.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Timer.h"
#include "net/BlobMessages.h"
#include "net/NetEvent.h"
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

class BlobReceiver;
class BlobSender;
class ReceivedBlobTable;

// A blob update or acknowledgement for one client, to go out on
// netprotocol::kBlobChannel.
struct OutgoingBlobMessage
{
    uint8_t clientId;
    std::shared_ptr<NetMessage> message;
};

class BlobsManager
{
public:
    // The largest blob UpdateBlob takes (1076 bytes): the largest whose every
    // delta, even against nothing, fits one update message.
    static constexpr int32_t kMaxBlobSize = []
    {
        int32_t length = 0;
        while (LongestBlobDelta(length + 1) <= BlobUpdateMessage::kMaxTravellingDelta)
        {
            ++length;
        }
        return length;
    }();

    explicit BlobsManager(std::string name);
    ~BlobsManager();
    BlobsManager(const BlobsManager&) = delete;
    BlobsManager& operator=(const BlobsManager&) = delete;

    void AddClient(uint8_t clientId);
    // Raises one blob event per blob the client had, then forgets them.
    void RemoveClient(uint8_t clientId, std::vector<NetEvent>& events);
    // Blob ids outside 0..7, and blobs over kMaxBlobSize bytes, are refused
    // with a log line; the blob keeps its last version.
    void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval);
    // Refuses what UpdateBlob refuses.
    void DebugOverrideSequence(int32_t blobId, uint16_t version, const PacketBuffer& blob);
    bool GetHostRoster(PacketBuffer& out) const;
    // Takes the blob messages among `messages` (received on the system
    // channels), appends blob events to `events`, publishes the received
    // blobs into `table` and returns what to send, in sending order: the
    // updates (by blob id, then client id), then the acknowledgements.
    std::vector<OutgoingBlobMessage> Update(const std::vector<NetEvent>& messages,
                                            std::vector<NetEvent>& events, bool& rosterChanged,
                                            ReceivedBlobTable& table);

    // The received blobs into `table`, when a client came, went or sent
    // anything since the last time. Update does it; the roster step, which
    // adds and removes clients after Update, does it again, so that no event
    // of a step names a client whose blobs the table holds no more, or
    // still holds after it left.
    void Publish(ReceivedBlobTable& table);

    // For tests and the debug display.
    const BlobSender* FindSender(int32_t blobId) const;
    const BlobReceiver* FindReceiver(uint8_t clientId, int32_t blobId) const;
    const std::set<uint8_t>& GetClients() const { return m_clients; }

private:
    // False, with a log line, for a blob id or a size that cannot be sent.
    bool CanPublish(int32_t blobId, const PacketBuffer& blob) const;
    void ProcessMessages(const std::vector<NetEvent>& messages, std::vector<NetEvent>& events,
                         bool& rosterChanged);

    std::set<uint8_t> m_clients;
    std::map<int32_t, std::unique_ptr<BlobSender>> m_senders;
    std::map<uint8_t, std::map<int32_t, std::unique_ptr<BlobReceiver>>> m_received;
    Timer m_ackTimer;
    bool m_changed = true;
    std::string m_name;
    // Refused deltas and acks a peer sends, logged at first and then at most
    // once per kPeerLogSteps of this manager's updates for each client.
    uint32_t m_updates = 0;
    LogThrottle<4> m_peerLog{kPeerLogSteps};
};
