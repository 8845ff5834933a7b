#pragma once
// The transport of one process: datagrams go from one user of the hub to
// another through per-receiver queues, with injected loss, duplication, lag
// and jitter.
//
// A datagram sent at time t arrives at t + lag + a random share of the jitter
// (the core clock, so tests move it with SetClockForTesting). Each one is
// lost with the set probability; one that is not lost arrives a second time
// with the duplication probability, the copy drawing its own jitter. Every
// decision comes from a generator seeded from the faults, so runs repeat.
// Without jitter, datagrams to one receiver arrive in the order sent; with
// it, datagrams sent within the jitter of each other may arrive in either
// order. At most kMaxInFlight datagrams travel to one receiver; more are
// dropped and counted.
//
// Every call takes the transport's lock.
#include "platform/online/PeerTransport.h"

#include "core/Rng.h"
#include "core/Thread.h"

#include <cstddef>
#include <cstdint>
#include <map>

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

class InProcessTransport : public PeerTransport
{
public:
    static constexpr size_t kMaxInFlight = 4096;
    // Jitter beyond this (about 18 minutes) is cut to it.
    static constexpr uint64_t kMaxJitterMicroseconds = (uint64_t{1} << 30) - 1;

    InProcessTransport();

    void Attach(uint64_t userId) override;
    void Detach(uint64_t userId) override;
    bool Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes, uint32_t size) override;
    void TakeArrived(uint64_t receiverId, std::vector<Datagram>& out) override;

    // Applies to datagrams sent from now on; reseeds the decisions.
    void SetFaults(const PacketFaults& faults);

    // Counters since construction.
    uint64_t GetSentCount() const;
    uint64_t GetLostCount() const;
    // Extra copies put on the way.
    uint64_t GetDuplicatedCount() const;
    // Dropped because too many were in flight to one receiver.
    uint64_t GetOverflowCount() const;

private:
    struct Queue
    {
        // By arrival time; equal times keep the order sent.
        std::multimap<uint64_t, Datagram> inFlight;
        // The latest arrival queued, which a datagram without jitter never
        // overtakes, even when the lag was shortened in between.
        uint64_t lastArrival = 0;
    };

    // True with probability `rate`. Caller holds m_mutex.
    bool Draw(float rate);
    // Queues one copy, or counts it as overflow. Caller holds m_mutex.
    void Enqueue(Queue& queue, uint64_t sendTime, const Datagram& datagram);

    mutable Mutex m_mutex;
    std::map<uint64_t, Queue> m_queues;
    PacketFaults m_faults;
    Rng m_rng;
    uint64_t m_sent = 0;
    uint64_t m_lost = 0;
    uint64_t m_duplicated = 0;
    uint64_t m_overflow = 0;
};

} // namespace online
