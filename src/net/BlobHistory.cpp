#include "net/BlobHistory.h"

void BlobHistory::Push(SequenceNumber version, const PacketBuffer& data)
{
    m_entries.push_back({version, data});
}

const PacketBuffer* BlobHistory::Find(SequenceNumber version) const
{
    for (const BlobHistoryEntry& entry : m_entries)
    {
        if (entry.version == version)
            return &entry.data;
    }
    return nullptr;
}

void BlobHistory::PruneOlderThan(SequenceNumber v)
{
    if (v.GetValue() == 0)
        return;
    size_t i = 0;
    while (i < m_entries.size())
    {
        const BlobHistoryEntry& entry = m_entries[i];
        if (entry.version.GetValue() == 0 || SequenceNumber::Difference(entry.version, v) < 0)
        {
            // The moved entry is examined next.
            if (i + 1 != m_entries.size())
                m_entries[i] = std::move(m_entries.back());
            m_entries.pop_back();
            continue;
        }
        ++i;
    }
}
