#pragma once
// The versions of one state blob that may still serve as the base of a
// delta: the sender keeps those some recipient may build on, the receiver
// those a sender may still name. An unordered array searched linearly; it
// stays short because acknowledgements arrive every 0.1 s.
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

#include <cstddef>
#include <vector>

struct BlobHistoryEntry
{
    SequenceNumber version;
    PacketBuffer data;
};

class BlobHistory
{
public:
    void Push(SequenceNumber version, const PacketBuffer& data);
    // The first entry of that version, or null.
    const PacketBuffer* Find(SequenceNumber version) const;
    // Drops every entry of version 0 or older than v; nothing when v is 0.
    void PruneOlderThan(SequenceNumber v);
    void Clear() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<BlobHistoryEntry> m_entries;
};
