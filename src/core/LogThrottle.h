#pragma once
// Keeps a line that outside input can provoke at will (a damaged record from
// a peer, say) from flooding the log: for each source, the first line is
// written, then at most one per `interval` steps, and the written line can say
// how many were held back since the last one. Steps are the caller's own
// counter (a simulation step), so what is written does not depend on the
// clock. Sources are small numbers (peer client ids); a larger one shares the
// last slot. Not thread-safe: one owner calls it.
#include <array>
#include <cstddef>
#include <cstdint>

// How many steps apart the lines a peer's data can provoke are written, for
// each peer, where a unit has no reason for another interval: five seconds
// of a level's steps.
inline constexpr uint32_t kPeerLogSteps = 300;

template <size_t kSources> class LogThrottle
{
public:
    static_assert(kSources > 0);

    explicit constexpr LogThrottle(uint32_t interval) : m_interval(interval) {}

    // True when the line about `source` is to be written at `step`; then
    // `heldBack` is how many lines about it were held back since the last one
    // written (and the count starts again). False counts one more held back.
    bool Pass(size_t source, uint32_t step, uint32_t& heldBack)
    {
        Slot& slot = m_slots[source < kSources ? source : kSources - 1];
        if (slot.written && step - slot.lastStep < m_interval)
        {
            ++slot.heldBack;
            return false;
        }
        heldBack = slot.heldBack;
        slot = Slot{true, step, 0};
        return true;
    }

private:
    struct Slot
    {
        bool written = false;
        uint32_t lastStep = 0;
        uint32_t heldBack = 0;
    };

    uint32_t m_interval;
    std::array<Slot, kSources> m_slots{};
};
