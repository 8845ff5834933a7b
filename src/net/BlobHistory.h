#pragma once
// The versions of one state blob that may still serve as the base of a
// delta: the sender keeps those some recipient may build on, the receiver
// those a sender may still name. An unordered array searched linearly; it
// stays short because acknowledgements arrive every 0.1 s.
//
// It holds at most kMaxBlobHistory entries, one per version number: pushing
// a version replaces an entry of the same number, and pushing into a full
// history drops its oldest entry. A peer that never acknowledges, or one that
// keeps naming no base, therefore cannot make it grow; and since the bound is
// far below the 32768 versions that 16-bit comparisons order, a number found
// is always the version meant, also after the numbers wrap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

struct BlobHistoryEntry
{
    SequenceNumber version;
    PacketBuffer data;
};

class BlobHistory
{
public:
    static constexpr int32_t kMaxBlobHistory = 128;

    // Keeps a copy; the version dropped to make room, if any.
    std::optional<SequenceNumber> Push(SequenceNumber version, const PacketBuffer& data);
    // The entry of that version, or null.
    const PacketBuffer* Find(SequenceNumber version) const;
    // Drops every entry of version 0 or older than v; nothing when v is 0.
    void PruneOlderThan(SequenceNumber v);
    void Clear() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }

private:
    void RemoveAt(size_t index);

    std::vector<BlobHistoryEntry> m_entries;
};
