#pragma once
// What the blob layer puts on the wire for one peer: the host's and a
// client's blob managers, each with its peer connection to the other, and a
// link between them that holds every packet for half a round trip and loses
// a share of them at random. Each step the host publishes its blobs; both
// managers update as the session's connection manager runs them (received
// messages in, updates and acknowledgements out on the blob channel), and
// the connections send their packets when their interval comes. The count
// is the host connection's bytes sent: packet bodies and 28 bytes of lower
// protocol headers a packet, resends and acknowledgements included.
//
// Time comes from a test clock the wire owns: create it where nothing else
// reads the core timer meanwhile.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/Rng.h"
#include "net/BlobsManager.h"
#include "net/P2PConnection.h"
#include "net/PacketBuffer.h"
#include "net/ReceivedBlobTable.h"
#include "support/TestClock.h"

class BlobWire
{
public:
    BlobWire(float roundTripSeconds, int32_t lossPercent, uint32_t seed);
    ~BlobWire();
    BlobWire(const BlobWire&) = delete;
    BlobWire& operator=(const BlobWire&) = delete;

    // `seconds` of time pass; the host publishes these blobs (id and bytes).
    void Step(float seconds, const std::vector<std::pair<int32_t, PacketBuffer>>& blobs);

    uint64_t GetHostBytesSent() const { return m_host.connection->GetBytesSent(); }
    float GetSeconds() const { return m_seconds; }
    uint64_t GetPacketsLost() const { return m_lost; }
    uint64_t GetPacketsSent() const { return m_sent; }
    // The blob as the client holds it now; false before its first version.
    bool GetClientCopy(int32_t blobId, PacketBuffer& out) const;

private:
    static constexpr uint8_t kHostId = 0;
    static constexpr uint8_t kClientId = 1;

    struct Side
    {
        Side(const char* name, uint8_t self, uint8_t other);
        std::unique_ptr<BlobsManager> blobs;
        std::unique_ptr<P2PConnection> connection;
        ReceivedBlobTable table{4};
        uint8_t other;
        std::vector<NetEvent> received;
        std::vector<NetEvent> events;
    };
    struct InFlight
    {
        uint64_t arrival; // microseconds
        std::vector<uint8_t> bytes;
    };

    // Both managers' messages in and out, then both connections' packets.
    void Exchange(Side& side);
    void Send(Side& side, std::deque<InFlight>& link);
    void Deliver(Side& side, std::deque<InFlight>& link);

    fjtest::TestClock m_clock;
    Side m_host;
    Side m_client;
    std::deque<InFlight> m_toClient;
    std::deque<InFlight> m_toHost;
    uint64_t m_oneWay;
    int32_t m_lossPercent;
    Rng m_random;
    float m_seconds = 0.0f;
    uint64_t m_lost = 0;
    uint64_t m_sent = 0;
};
