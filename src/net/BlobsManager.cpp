/*
 * Sends local blobs to the session's clients as deltas and rebuilds the blobs those clients send.
 * Update feeds incoming deltas to the receivers and incoming acknowledgements to the senders, then
 * asks each sender for a delta per client, adds acknowledgements when their timer allows, and
 * fills the table last. A client must be added before its updates count, while local blobs may be
 * set before or after it joins. Received data and client changes share one flag, which decides
 * whether the table is rebuilt.
 */
#include "net/BlobsManager.h"

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/BlobMessages.h"
#include "net/BlobReceiver.h"
#include "net/BlobSender.h"
#include "net/NetProtocol.h"
#include "net/ReceivedBlobTable.h"

using netprotocol::kBlobCount;
using netprotocol::kRosterBlob;

BlobsManager::BlobsManager(std::string name) : m_name(std::move(name)) {}

// Defaulted here, where BlobSender and BlobReceiver are complete: the header only declares them,
// and unique_ptr needs the full type to delete one.
BlobsManager::~BlobsManager() = default;

void BlobsManager::AddClient(uint8_t clientId)
{
    Log(kLogVerbose, kLogNetwork, "%s: BlobsManager: Adding clientID %d", m_name.c_str(), clientId);
    m_clients.insert(clientId);
    // Creates the entry without which ProcessMessages drops the client's updates. Receivers left
    // under the same id are discarded, so a new client's deltas are not applied to old data.
    m_received[clientId].clear();
    for (auto& [blobId, sender] : m_senders)
    {
        sender->AddRecipient(clientId);
    }
    m_changed = true;
}

void BlobsManager::RemoveClient(uint8_t clientId, std::vector<NetEvent>& events)
{
    Log(kLogVerbose, kLogNetwork, "%s: BlobsManager: Removing clientID %d", m_name.c_str(),
        clientId);
    for (auto& [blobId, sender] : m_senders)
    {
        // Also drops the client's acknowledgement, so a client that lagged behind no longer holds
        // old versions in the sender's history.
        sender->RemoveRecipient(clientId);
    }
    auto it = m_received.find(clientId);
    if (it != m_received.end())
    {
        // The events are taken from the receivers, so this must come before the erase. The roster
        // blob gets an event here too, unlike in ProcessMessages.
        for (auto& [blobId, receiver] : it->second)
        {
            events.emplace_back(clientId, blobId);
        }
        m_received.erase(it);
    }
    m_clients.erase(clientId);
    m_changed = true;
}

bool BlobsManager::CanPublish(int32_t blobId, const PacketBuffer& blob) const
{
    if (blobId < 0 || blobId >= kBlobCount)
    {
        Log(kLogAlways, kLogNetwork, "%s: BlobsManager: Refusing blob id %d", m_name.c_str(),
            blobId);
        return false;
    }
    // The limit counts the worst-case delta, not just the bytes. A blob of 1076 bytes has 18 runs,
    // so 8608 + 19 * 7 = 8741 bits, or 1093 bytes rounded up, which just fits; 1077 bytes would
    // need 1094.
    if (blob.length < 0 || blob.length > kMaxBlobSize)
    {
        Log(kLogAlways, kLogNetwork,
            "%s: BlobsManager: Refusing blob %d of %d bytes: at most %d can be sent",
            m_name.c_str(), blobId, blob.length, kMaxBlobSize);
        return false;
    }
    return true;
}

void BlobsManager::UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval)
{
    if (!CanPublish(blobId, blob))
    {
        return;
    }
    std::unique_ptr<BlobSender>& sender = m_senders[blobId];
    if (!sender)
    {
        sender = std::make_unique<BlobSender>(m_name);
        // AddClient only reaches senders that exist at that time, so a new sender has to pick up
        // the clients already present.
        for (uint8_t clientId : m_clients)
        {
            sender->AddRecipient(clientId);
        }
    }
    sender->SetSendInterval(sendInterval);
    // Equal bytes make no new version, so a caller may pass the same blob repeatedly; the interval
    // above still takes effect.
    sender->SetData(blob);
}

void BlobsManager::DebugOverrideSequence(int32_t blobId, uint16_t version, const PacketBuffer& blob)
{
    auto it = m_senders.find(blobId);
    // Only a blob already sent through UpdateBlob can be overridden; for other ids this does
    // nothing.
    if (it != m_senders.end() && CanPublish(blobId, blob))
    {
        it->second->OverrideVersion(SequenceNumber(version), blob);
    }
}

bool BlobsManager::GetHostRoster(PacketBuffer& out) const
{
    // The host is client 0. Without a receiver for its roster, out is left untouched.
    const BlobReceiver* receiver = FindReceiver(0, kRosterBlob);
    if (!receiver)
    {
        return false;
    }
    out = receiver->GetData();
    return true;
}

// Senders are never erased, so the pointer lasts as long as the manager.
const BlobSender* BlobsManager::FindSender(int32_t blobId) const
{
    auto it = m_senders.find(blobId);
    return it == m_senders.end() ? nullptr : it->second.get();
}

// Null for an unknown client or blob. The pointer dies when the client is removed or added again.
const BlobReceiver* BlobsManager::FindReceiver(uint8_t clientId, int32_t blobId) const
{
    auto client = m_received.find(clientId);
    if (client == m_received.end())
    {
        return nullptr;
    }
    auto it = client->second.find(blobId);
    return it == client->second.end() ? nullptr : it->second.get();
}

std::vector<OutgoingBlobMessage> BlobsManager::Update(const std::vector<NetEvent>& messages,
                                                      std::vector<NetEvent>& events,
                                                      bool& rosterChanged, ReceivedBlobTable& table)
{
    ++m_updates;
    // Comes before the senders are asked, so that deltas are built against the versions
    // acknowledged in this very step.
    ProcessMessages(messages, events, rosterChanged);

    std::vector<OutgoingBlobMessage> outgoing;
    for (auto& [blobId, sender] : m_senders)
    {
        for (uint8_t clientId : m_clients)
        {
            if (std::shared_ptr<BlobUpdateMessage> update = sender->BuildUpdate(blobId, clientId))
            {
                outgoing.push_back({clientId, std::move(update)});
            }
        }
    }

    if (m_ackTimer.Elapsed() > 0.1f)
    {
        m_ackTimer.Reset();
        for (auto& [clientId, receivers] : m_received)
        {
            auto ack = std::make_shared<BlobAckMessage>();
            bool anyUpdate = false;
            for (auto& [blobId, receiver] : receivers)
            {
                // The batch names the version of each blob held, not just the updated ones, so a
                // later batch makes up for a lost one.
                ack->Add(blobId, receiver->GetVersion());
                // Apply sets this flag even for an update it has no use for. A sender repeating
                // itself because an acknowledgement was lost therefore gets another one.
                anyUpdate = anyUpdate || receiver->GotUpdate();
                receiver->ClearGotUpdate();
            }
            if (anyUpdate)
            {
                outgoing.push_back({clientId, std::move(ack)});
            }
        }
    }

    Publish(table);
    return outgoing;
}

void BlobsManager::ProcessMessages(const std::vector<NetEvent>& messages,
                                   std::vector<NetEvent>& events, bool& rosterChanged)
{
    rosterChanged = false;
    for (const NetEvent& event : messages)
    {
        if (!event.message)
        {
            continue;
        }
        const uint8_t clientId = event.clientId;
        if (event.message->GetTypeId() == BlobUpdateMessage::kTypeId)
        {
            const auto& update = static_cast<const BlobUpdateMessage&>(*event.message);
            auto client = m_received.find(clientId);
            // Updates from a client that was never added, or has already left, are dropped without
            // creating a receiver.
            if (client == m_received.end())
            {
                continue;
            }
            const int32_t blobId = update.GetBlobId();
            // Checked before the map lookup below, which would otherwise create an entry for the
            // bad id.
            if (blobId < 0 || blobId >= kBlobCount)
            {
                continue;
            }
            std::unique_ptr<BlobReceiver>& receiver = client->second[blobId];
            const bool isNew = !receiver;
            if (isNew)
            {
                receiver = std::make_unique<BlobReceiver>();
            }
            const PacketBuffer& delta = update.GetDelta();
            MemoryStream stream(delta.data.data(), delta.length);
            BitStreamReader reader(stream);
            const BlobReceiver::ApplyResult result =
                receiver->Apply(update.GetBase(), update.GetTarget(), reader);
            if (result == BlobReceiver::kRejected)
            {
                events.emplace_back(NetEventType::BlobRejected, clientId, blobId);
                uint32_t heldBack = 0;
                // Only the log line is throttled, by client and update count; the rejected event
                // above is raised each time.
                if (m_peerLog.Pass(clientId, m_updates, heldBack))
                {
                    Log(kLogAlways, kLogNetwork,
                        "%s: BlobsManager: blob %d delta from client %d to version %d refused: %s "
                        "(%u such lines held back)",
                        m_name.c_str(), blobId, clientId, update.GetTarget().GetValue(),
                        receiver->GetRefusal(), heldBack);
                }
            }
            // A client's first update for a blob counts even if it brings no data. With base and
            // target both 0, Apply returns kNothingToDo, yet the new receiver's empty blob still
            // goes into the table.
            if (result == BlobReceiver::kApplied || isNew)
            {
                CensusActedOn(event);
                m_changed = true;
                if (blobId == kRosterBlob)
                {
                    // The roster is reported through this flag instead of a blob event, as it
                    // never enters the table.
                    rosterChanged = true;
                }
                else
                {
                    events.emplace_back(clientId, blobId);
                }
            }
        }
        else if (event.message->GetTypeId() == BlobAckMessage::kTypeId)
        {
            const auto& ack = static_cast<const BlobAckMessage&>(*event.message);
            for (int32_t blobId = 0; blobId < kBlobCount; ++blobId)
            {
                std::optional<SequenceNumber> version = ack.Get(blobId);
                if (!version)
                {
                    continue;
                }
                auto sender = m_senders.find(blobId);
                if (sender == m_senders.end())
                {
                    uint32_t heldBack = 0;
                    if (m_peerLog.Pass(clientId, m_updates, heldBack))
                    {
                        Log(kLogVerbose, kLogNetwork,
                            "%s: BlobsManager: ERROR! Received and Ack for a blob we never sent "
                            "from ClientID %d (%u such lines held back)",
                            m_name.c_str(), clientId, heldBack);
                    }
                    // Skips just this blob; the other versions in the same acknowledgement still
                    // count.
                    continue;
                }
                CensusActedOn(event);
                // OnAck ignores clients that are not recipients and versions no newer than the one
                // on record, so late or repeated acknowledgements cannot move a base backwards.
                sender->second->OnAck(clientId, *version);
            }
        }
    }
}

void BlobsManager::Publish(ReceivedBlobTable& table)
{
    if (!m_changed)
    {
        return;
    }
    // The flag belongs to the manager, not to a table: a second table passed right afterwards
    // would not be filled.
    m_changed = false;
    // Rebuilding from empty is what removes the blobs of clients that have left.
    table.ClearAll();
    for (auto& [clientId, receivers] : m_received)
    {
        for (auto& [blobId, receiver] : receivers)
        {
            if (blobId != kRosterBlob)
            {
                table.Set(clientId, blobId, receiver->GetData());
            }
        }
    }
}
