/*
 * Packs blob updates and acknowledgements into bits and unpacks them, each Read taking the fields
 * in the same order and widths as its Write. A Read that returns false may already have changed
 * some fields, so its message must not be used.
 */
#include "net/BlobMessages.h"

#include "core/BitStream.h"
#include "net/NetProtocol.h"

using netprotocol::kBlobCount;

void BlobUpdateMessage::Write(BitStreamWriter& writer) const
{
    m_base.WriteBits(writer);
    m_target.WriteBits(writer);
    writer.WriteUInt(static_cast<uint32_t>(m_blobId), 3);
    m_delta.Write(writer);
}

bool BlobUpdateMessage::Read(BitStreamReader& reader)
{
    m_base.ReadBits(reader);
    m_target.ReadBits(reader);
    m_blobId = static_cast<int32_t>(reader.ReadUInt32(3));
    if (!m_delta.Read(reader))
    {
        return false;
    }
    return !reader.Failed();
}

void BlobAckMessage::Write(BitStreamWriter& writer) const
{
    writer.WriteUInt8(m_mask, 8);
    for (int32_t i = 0; i < kBlobCount; ++i)
    {
        if (m_mask & (1u << i))
        {
            m_versions[i].WriteBits(writer);
        }
    }
}

bool BlobAckMessage::Read(BitStreamReader& reader)
{
    m_mask = reader.ReadUInt8(8);
    for (int32_t i = 0; i < kBlobCount; ++i)
    {
        // Versions without a mask bit are reset too, so a reused message keeps none from an
        // earlier read.
        m_versions[i].Reset();
        if (m_mask & (1u << i))
        {
            m_versions[i].ReadBits(reader);
        }
    }
    return !reader.Failed();
}

void BlobAckMessage::Add(int32_t blobId, SequenceNumber version)
{
    if (blobId < 0 || blobId >= kBlobCount)
    {
        return;
    }
    // Adding an id twice keeps the later version. Ids 0 and 7 give mask 0x81, and Write then sends
    // 8 + 2 * 16 = 40 bits.
    m_mask = static_cast<uint8_t>(m_mask | (1u << blobId));
    m_versions[blobId] = version;
}

std::optional<SequenceNumber> BlobAckMessage::Get(int32_t blobId) const
{
    if (blobId < 0 || blobId >= kBlobCount || !(m_mask & (1u << blobId)))
    {
        return std::nullopt;
    }
    return m_versions[blobId];
}
