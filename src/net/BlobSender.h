#pragma once
// The sending side of one local state blob: its current version and data,
// the newest version each recipient acknowledged, and the older versions a
// recipient may still use as a delta base.
//
// Versions start at 1 and skip 0 when they wrap. With a send interval of 0
// every BuildUpdate for a recipient that is behind yields a delta against the
// newest version that recipient acknowledged (against nothing before its
// first acknowledgement), repeated until the acknowledgement arrives.
//
// The history is bounded (BlobHistory::kMaxBlobHistory versions): a
// recipient that never acknowledges cannot make it grow, and one whose
// acknowledged version has been dropped gets deltas against nothing until it
// acknowledges a version still held.
//
// A delta that could not travel in one message is refused with a log line:
// the recipient gets nothing for that version, and the next smaller change
// goes out as usual. Blobs within kMaxBlobSize (BlobsManager) never meet
// this. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/Timer.h"
#include "net/BlobHistory.h"
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

class BlobUpdateMessage;

class BlobSender
{
public:
    explicit BlobSender(std::string name = std::string());

    // A new version unless the bytes equal the current data.
    void SetData(const PacketBuffer& data);
    // An update for the recipient when one is due and the recipient is behind.
    std::shared_ptr<BlobUpdateMessage> BuildUpdate(int32_t blobId, uint8_t clientId);
    void OnAck(uint8_t clientId, SequenceNumber version);
    void AddRecipient(uint8_t clientId);
    void RemoveRecipient(uint8_t clientId);
    // Keeps only versions no older than the slowest acknowledgement; keeps all
    // while some recipient has acknowledged nothing.
    void PruneHistory();
    // Debugging aid: restarts the blob at this version, forgetting every
    // acknowledgement, so every recipient gets a delta against nothing.
    void OverrideVersion(SequenceNumber version, const PacketBuffer& data);

    void SetSendInterval(float seconds) { m_sendInterval = seconds; }
    SequenceNumber GetVersion() const { return m_version; }
    const PacketBuffer& GetData() const { return m_data; }
    const BlobHistory& GetHistory() const { return m_history; }
    // The acknowledged version of a recipient, 0 when none.
    SequenceNumber GetAcknowledged(uint8_t clientId) const;

private:
    void ForgetAcknowledged(SequenceNumber version);

    std::string m_name;
    SequenceNumber m_version;
    std::set<uint8_t> m_recipients;
    std::map<uint8_t, SequenceNumber> m_acknowledged;
    PacketBuffer m_data;
    BlobHistory m_history;
    Timer m_sendTimer;
    float m_sendInterval = 0.1f;
};
