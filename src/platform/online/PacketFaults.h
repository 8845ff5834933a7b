#pragma once
// Injected faults of a peer-packet transport, for tests: loss, lag,
// duplication and jitter, every decision drawn from a generator seeded from
// the faults, so runs repeat. The in-process transport and the UDP transport
// take the same faults and roll them with the same FaultDice.
//
// A datagram sent at time t arrives at t + lag + a random share of the
// jitter (the core clock, so tests move it with SetClockForTesting). Each one
// is lost with the set probability; one that is not lost arrives a second
// time with the duplication probability, the copy drawing its own jitter.
// Without jitter, datagrams on one path arrive in the order sent; with it,
// datagrams sent within the jitter of each other may arrive in either order.
#include <cstdint>

#include "core/Rng.h"

namespace online
{

struct PacketFaults
{
    // Probability, 0 to 1, that a datagram is lost.
    float lossRate = 0.0f;
    // Time a datagram takes to arrive.
    uint64_t lagMicroseconds = 0;
    // Seeds the loss, duplication and jitter decisions.
    uint32_t seed = 1;
    // Probability, 0 to 1, that a datagram that is not lost arrives twice.
    float duplicateRate = 0.0f;
    // Largest extra time, drawn anew for every copy, on top of the lag.
    uint64_t jitterMicroseconds = 0;
};

// The decisions. Not locked: the transport that owns it holds its own lock.
class FaultDice
{
public:
    // Jitter beyond this (about 18 minutes) is cut to it.
    static constexpr uint64_t kMaxJitterMicroseconds = (uint64_t{1} << 30) - 1;

    FaultDice() : m_rng(m_faults.seed) {}

    // Applies to datagrams rolled from now on; reseeds the decisions.
    void Set(const PacketFaults& faults);
    const PacketFaults& Get() const { return m_faults; }
    // Whether datagrams go out untouched (no loss, lag, duplication or jitter).
    bool IsClear() const;

    // True with probability `rate`.
    bool Draw(float rate);
    // When a copy sent at `sendTime` arrives. `lastArrival` is the latest
    // arrival on its path so far, which a copy without jitter never
    // overtakes, even when the lag was shortened in between; it is updated.
    uint64_t Arrival(uint64_t sendTime, uint64_t& lastArrival);

private:
    PacketFaults m_faults;
    Rng m_rng;
};

} // namespace online
