#pragma once
// The transport of one process: datagrams go from one user of the hub to
// another through per-receiver queues, with injected loss, duplication, lag
// and jitter (PacketFaults.h). Each receiver is one path: without jitter its
// datagrams arrive in the order sent. At most kMaxInFlight datagrams travel
// to one receiver; more are dropped and counted.
//
// Every call takes the transport's lock.
#include <cstddef>
#include <cstdint>
#include <map>

#include "core/Thread.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/PeerTransport.h"

namespace online
{

class InProcessTransport : public PeerTransport
{
public:
    static constexpr size_t kMaxInFlight = 4096;
    static constexpr uint64_t kMaxJitterMicroseconds = FaultDice::kMaxJitterMicroseconds;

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

    // Queues one copy, or counts it as overflow. Caller holds m_mutex.
    void Enqueue(Queue& queue, uint64_t sendTime, const Datagram& datagram);

    mutable Mutex m_mutex;
    std::map<uint64_t, Queue> m_queues;
    FaultDice m_dice;
    uint64_t m_sent = 0;
    uint64_t m_lost = 0;
    uint64_t m_duplicated = 0;
    uint64_t m_overflow = 0;
};

} // namespace online
