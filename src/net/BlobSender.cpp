#include "net/BlobSender.h"

#include <cstring>

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/BlobMessages.h"

namespace
{

bool SameBytes(const PacketBuffer& a, const PacketBuffer& b)
{
    if (a.length != b.length)
    {
        return false;
    }
    if (a.length <= 0)
    {
        return true;
    }
    return std::memcmp(a.data.data(), b.data.data(), static_cast<size_t>(a.length)) == 0;
}

} // namespace

BlobSender::BlobSender(std::string name) : m_name(std::move(name)) {}

void BlobSender::SetData(const PacketBuffer& data)
{
    if (SameBytes(data, m_data))
    {
        return;
    }
    m_data = data;
    m_version.Add(1);
    if (m_version.GetValue() == 0)
    {
        m_version.Add(1);
    }
    if (std::optional<SequenceNumber> dropped = m_history.Push(m_version, m_data))
    {
        ForgetAcknowledged(*dropped);
    }
    PruneHistory();
}

void BlobSender::ForgetAcknowledged(SequenceNumber version)
{
    // A recipient whose base is gone counts as having acknowledged nothing:
    // it gets a delta against nothing until it acknowledges again.
    std::erase_if(m_acknowledged, [&](const auto& entry) { return entry.second == version; });
}

void BlobSender::PruneHistory()
{
    SequenceNumber oldest = m_version;
    for (uint8_t recipient : m_recipients)
    {
        if (!m_acknowledged.contains(recipient))
        {
            return;
        }
    }
    for (const auto& [clientId, version] : m_acknowledged)
    {
        if (SequenceNumber::Difference(version, oldest) < 0)
        {
            oldest = version;
        }
    }
    m_history.PruneOlderThan(oldest);
}

void BlobSender::OnAck(uint8_t clientId, SequenceNumber version)
{
    if (m_recipients.contains(clientId))
    {
        auto it = m_acknowledged.find(clientId);
        if (it == m_acknowledged.end())
        {
            m_acknowledged[clientId] = version;
        }
        else if (version.GetValue() != 0 && SequenceNumber::Difference(version, it->second) > 0)
        {
            it->second = version;
        }
    }
    PruneHistory();
}

void BlobSender::AddRecipient(uint8_t clientId)
{
    m_recipients.insert(clientId);
}

void BlobSender::RemoveRecipient(uint8_t clientId)
{
    m_recipients.erase(clientId);
    m_acknowledged.erase(clientId);
    PruneHistory();
}

SequenceNumber BlobSender::GetAcknowledged(uint8_t clientId) const
{
    auto it = m_acknowledged.find(clientId);
    return it == m_acknowledged.end() ? SequenceNumber() : it->second;
}

std::shared_ptr<BlobUpdateMessage> BlobSender::BuildUpdate(int32_t blobId, uint8_t clientId)
{
    // With no interval every call is due: the shared timer, just restarted
    // for the previous recipient, must not starve the next one when the
    // clock has not ticked in between.
    if (m_sendInterval > 0.0f && m_sendTimer.Elapsed() <= m_sendInterval)
    {
        return nullptr;
    }
    m_sendTimer.Reset();

    SequenceNumber base;
    const PacketBuffer* baseData = nullptr;
    auto it = m_acknowledged.find(clientId);
    if (it != m_acknowledged.end() && it->second.GetValue() != 0)
    {
        baseData = m_history.Find(it->second);
        // An acknowledged version no longer held cannot be a base: the
        // delta must say it is built against nothing, or the recipient would
        // apply it to data it was not made from.
        if (baseData)
        {
            base = it->second;
        }
    }
    if (base.GetValue() != 0 && SequenceNumber::Difference(m_version, base) <= 0)
    {
        return nullptr;
    }

    // The delta is written into a buffer that cannot grow, so a change too
    // large for one packet is noticed here rather than on the wire.
    PacketBuffer delta;
    MemoryStream stream = MemoryStream::FixedCapacity(delta.data.data(), PacketBuffer::kCapacity);
    {
        BitStreamWriter writer(stream);
        DeltaEncode(baseData ? baseData->data.data() : nullptr, baseData ? baseData->length : 0,
                    m_data.data.data(), m_data.length, writer);
        writer.Flush();
    }
    if (stream.Overflowed() || stream.GetLength() > BlobUpdateMessage::kMaxTravellingDelta)
    {
        Log(kLogAlways, kLogNetwork,
            "%s: BlobsManager: Blob %d delta for ClientID %d too large to send (version %d)",
            m_name.c_str(), blobId, clientId, m_version.GetValue());
        return nullptr;
    }
    delta.length = stream.GetLength();
    return std::make_shared<BlobUpdateMessage>(blobId, delta, base, m_version);
}

void BlobSender::OverrideVersion(SequenceNumber version, const PacketBuffer& data)
{
    m_version = version;
    m_data = data;
    m_acknowledged.clear();
    m_history.Clear();
    m_history.Push(m_version, m_data);
}
