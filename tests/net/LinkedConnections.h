#pragma once
// Two peer connections joined through an in-process datagram pipe, each
// direction passing the bad-connection simulator, on a clock the test
// advances. Loss, lag and reordering come from the simulators; the pipe adds
// duplication. Every random draw is seeded, so a run is repeatable.
//
// One Step is one connection-manager update on each side, in the manager's
// order: take the datagrams that arrived, update the connection, collect its
// events, then run the send pass through the simulator into the pipe.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Rng.h"
#include "net/BadConnectionSimulator.h"
#include "net/NetEvent.h"
#include "net/P2PConnection.h"
#include "net/PacketBuffer.h"
#include "support/TestClock.h"

namespace nettest
{

struct LinkSettings
{
    int32_t lossPercent = 0;
    int32_t lagMinMs = 0;
    int32_t lagMaxMs = 0;
    int32_t bandwidthKbps = 1024;
    int32_t duplicatePercent = 0;
    uint32_t seed = 1;
};

// A datagram as the frame carries it: packet type 16, then the data-packet body.
constexpr uint8_t kDataPacketType = 16;
PacketBuffer FrameDataPacket(const DataPacket& packet);

class LinkedConnections
{
public:
    static constexpr uint64_t kStepMicroseconds = 16'667;
    static constexpr uint8_t kHostId = 0;
    static constexpr uint8_t kClientId = 1;

    LinkedConnections(fjtest::TestClock& clock, const LinkSettings& settings);

    // Advances the clock by one game step and updates both sides.
    void Step(uint64_t microseconds = kStepMicroseconds);
    void Run(int32_t steps);

    P2PConnection& Host() { return *m_sides[0].connection; }
    P2PConnection& Client() { return *m_sides[1].connection; }
    // Game events (channels 0 to 3) the host received from the client and the
    // client from the host, and the system events of channels 4 and 5.
    std::vector<NetEvent>& HostEvents() { return m_sides[0].events; }
    std::vector<NetEvent>& ClientEvents() { return m_sides[1].events; }
    std::vector<NetEvent>& HostSystemEvents() { return m_sides[0].systemEvents; }
    std::vector<NetEvent>& ClientSystemEvents() { return m_sides[1].systemEvents; }
    // Hands a raw datagram to a side as if the pipe had carried it.
    void InjectToHost(const PacketBuffer& datagram) { m_sides[0].incoming.push_back(datagram); }
    void InjectToClient(const PacketBuffer& datagram) { m_sides[1].incoming.push_back(datagram); }
    // Datagrams that no data packet could be read from.
    int32_t GetInvalidDatagramCount() const { return m_invalidDatagrams; }
    uint64_t GetDatagramCount() const { return m_datagrams; }
    // Bytes of data-packet bodies each side handed to its simulator.
    uint64_t GetHostBytesOffered() const { return m_sides[0].bytesOffered; }

private:
    struct Side
    {
        std::unique_ptr<P2PConnection> connection;
        BadConnectionSimulator simulator;
        std::vector<PacketBuffer> incoming;
        // Duplicates, each arriving after its own number of further steps.
        std::vector<std::pair<int32_t, PacketBuffer>> late;
        std::vector<NetEvent> events;
        std::vector<NetEvent> systemEvents;
        uint8_t peerClientId = 0;
        uint64_t bytesOffered = 0;
    };

    void Receive(Side& side);
    void SendPass(Side& side, Side& peer);

    fjtest::TestClock& m_clock;
    LinkSettings m_settings;
    Side m_sides[2];
    Rng m_pipeRandom;
    int32_t m_invalidDatagrams = 0;
    uint64_t m_datagrams = 0;
};

} // namespace nettest
