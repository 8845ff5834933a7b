#pragma once
// The latest blob of every (client id, blob id) as the blobs manager last
// published it, read by the game through GetBlob. Client ids and blob ids
// outside the table are refused by both operations.
#include <cstdint>
#include <vector>

#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"

class ReceivedBlobTable
{
public:
    explicit ReceivedBlobTable(int32_t clientCount)
        : m_clientCount(clientCount > 0 ? clientCount : 0),
          m_records(static_cast<size_t>(m_clientCount) * netprotocol::kBlobCount)
    {
    }

    void ClearAll()
    {
        for (PacketBuffer& record : m_records)
        {
            record.Clear();
        }
    }
    // False when the ids fall outside the table.
    bool Set(uint8_t clientId, int32_t blobId, const PacketBuffer& blob)
    {
        PacketBuffer* record = Find(clientId, blobId);
        if (!record)
        {
            return false;
        }
        *record = blob;
        return true;
    }
    // Null when the ids fall outside the table.
    const PacketBuffer* Get(uint8_t clientId, int32_t blobId) const
    {
        return const_cast<ReceivedBlobTable*>(this)->Find(clientId, blobId);
    }
    int32_t GetClientCount() const { return m_clientCount; }

private:
    PacketBuffer* Find(uint8_t clientId, int32_t blobId)
    {
        if (clientId >= m_clientCount || blobId < 0 || blobId >= netprotocol::kBlobCount)
        {
            return nullptr;
        }
        return &m_records[static_cast<size_t>(clientId) * netprotocol::kBlobCount +
                          static_cast<size_t>(blobId)];
    }

    int32_t m_clientCount;
    std::vector<PacketBuffer> m_records;
};
