#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/SerialNumber.h"

// The start counters that peers send ahead of their start records (area
// attacks, spawn groups): a block carries its sender's newest records, newest
// first, the newest numbered with the 16-bit counter and each older one less
// by one. The counters wrap, so they are compared as serial numbers.

class PeerStartCounters
{
public:
    // Calls apply(record) for every record of the block that the peer had not
    // sent before, and remembers the block's counter. The first block heard
    // from a peer is new whole.
    template <typename Record, typename Apply>
    void ForEachNew(uint8_t peer, uint16_t counter, const std::vector<Record>& records,
                    Apply&& apply)
    {
        const auto known = m_last.find(peer);
        const bool first = known == m_last.end();
        const uint16_t last = first ? 0 : known->second;
        m_last[peer] = counter;
        for (const Record& record : records)
        {
            if (first || SerialDifference(counter, last) > 0)
            {
                apply(record);
            }
            counter = static_cast<uint16_t>(counter - 1);
        }
    }
    void Forget(uint8_t peer) { m_last.erase(peer); }

private:
    std::map<uint8_t, uint16_t> m_last;
};
