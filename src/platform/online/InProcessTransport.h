#pragma once
// The transport of one process: datagrams go from one user of the hub to
// another through per-receiver queues, with injected loss and lag.
//
// A datagram sent at time t arrives at t + lag (the core clock, so tests
// move it with SetClockForTesting); each one is lost with the set
// probability, decided by a generator seeded from the faults so that runs
// repeat. Datagrams from one sender to one receiver arrive in the order
// sent. At most kMaxInFlight datagrams travel to one receiver; more are
// dropped and counted.
//
// Every call takes the transport's lock.
#include "platform/online/PeerTransport.h"

#include "core/Rng.h"
#include "core/Thread.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

namespace online
{

struct PacketFaults
{
    // Probability, 0 to 1, that a datagram is lost.
    float lossRate = 0.0f;
    // Time a datagram takes to arrive.
    uint64_t lagMicroseconds = 0;
    // Seeds the loss decisions.
    uint32_t seed = 1;
};

class InProcessTransport : public PeerTransport
{
public:
    static constexpr size_t kMaxInFlight = 4096;

    InProcessTransport();

    void Attach(uint64_t userId) override;
    void Detach(uint64_t userId) override;
    bool Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes, uint32_t size) override;
    void TakeArrived(uint64_t receiverId, std::vector<Datagram>& out) override;

    // Applies to datagrams sent from now on; reseeds the loss decisions.
    void SetFaults(const PacketFaults& faults);

    // Counters since construction.
    uint64_t GetSentCount() const;
    uint64_t GetLostCount() const;
    // Dropped because too many were in flight to one receiver.
    uint64_t GetOverflowCount() const;

private:
    struct InFlight
    {
        uint64_t arrivalTime;
        Datagram datagram;
    };

    mutable Mutex m_mutex;
    std::map<uint64_t, std::deque<InFlight>> m_queues;
    PacketFaults m_faults;
    Rng m_rng;
    uint64_t m_sent = 0;
    uint64_t m_lost = 0;
    uint64_t m_overflow = 0;
};

} // namespace online
