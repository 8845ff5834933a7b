/*
 * Stores blob versions in a vector whose order means nothing, so lookups scan it and removal may
 * reshuffle it. Push keeps each version number unique, which lets Find stop at its first match.
 * Age is judged by SequenceNumber::Difference rather than by position or plain value.
 */
#include "net/BlobHistory.h"

static_assert(BlobHistory::kMaxBlobHistory > 0 && BlobHistory::kMaxBlobHistory < 32768,
              "history versions must stay ordered by 16-bit comparisons");

std::optional<SequenceNumber> BlobHistory::Push(SequenceNumber version, const PacketBuffer& data)
{
    for (BlobHistoryEntry& entry : m_entries)
    {
        if (entry.version == version)
        {
            entry.data = data;
            return std::nullopt;
        }
    }
    std::optional<SequenceNumber> dropped;
    if (m_entries.size() >= static_cast<size_t>(kMaxBlobHistory))
    {
        // Oldest as seen from the new version; version 0 (no version) first.
        size_t oldest = 0;
        for (size_t i = 1; i < m_entries.size(); ++i)
        {
            const SequenceNumber candidate = m_entries[i].version;
            const SequenceNumber current = m_entries[oldest].version;
            if (current.GetValue() == 0)
            {
                break;
            }
            // Measured from the incoming version so that wrapping does no harm: seen from version
            // 5, 65533 is older than 2 and goes first.
            if (candidate.GetValue() == 0 || SequenceNumber::Difference(candidate, version) <
                                                 SequenceNumber::Difference(current, version))
            {
                oldest = i;
            }
        }
        // Read before RemoveAt, which overwrites or destroys this slot.
        dropped = m_entries[oldest].version;
        RemoveAt(oldest);
    }
    m_entries.push_back({version, data});
    return dropped;
}

// The pointer refers into the vector, so a later Push or prune can invalidate it.
const PacketBuffer* BlobHistory::Find(SequenceNumber version) const
{
    for (const BlobHistoryEntry& entry : m_entries)
    {
        if (entry.version == version)
        {
            return &entry.data;
        }
    }
    return nullptr;
}

void BlobHistory::PruneOlderThan(SequenceNumber v)
{
    if (v.GetValue() == 0)
    {
        return;
    }
    size_t i = 0;
    while (i < m_entries.size())
    {
        const BlobHistoryEntry& entry = m_entries[i];
        if (entry.version.GetValue() == 0 || SequenceNumber::Difference(entry.version, v) < 0)
        {
            // The moved entry is examined next.
            RemoveAt(i);
            continue;
        }
        ++i;
    }
}

void BlobHistory::RemoveAt(size_t index)
{
    // Filling the gap with the last entry avoids shifting the rest; the check prevents moving an
    // entry onto itself.
    if (index + 1 != m_entries.size())
    {
        m_entries[index] = std::move(m_entries.back());
    }
    m_entries.pop_back();
}
