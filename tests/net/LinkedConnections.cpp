/*
 * Drives two peer connections against each other in memory. Each step advances the shared clock,
 * lets both sides take in what has arrived and collect their events, and only then lets each side
 * send through its own simulator into the other's incoming queue. Duplicates wait in a separate
 * list until their delay has run out. Because the random draws come from one seed, the same
 * settings repeat the same run.
 */
#include "LinkedConnections.h"

#include <cstring>

#include "core/MemoryStream.h"
#include "net/DataPacket.h"

namespace nettest
{

PacketBuffer FrameDataPacket(const DataPacket& packet)
{
    MemoryStream body;
    packet.Write(body);
    PacketBuffer frame;
    frame.data[0] = kDataPacketType;
    const int32_t length = body.GetLength();
    std::memcpy(frame.data.data() + 1, body.GetBuffer(), static_cast<size_t>(length));
    frame.length = length + 1;
    return frame;
}

LinkedConnections::LinkedConnections(fjtest::TestClock& clock, const LinkSettings& settings)
    : m_clock(clock), m_settings(settings), m_pipeRandom(settings.seed * 7919u + 13u)
{
    const char* names[2] = {"Host", "Client"};
    for (int32_t i = 0; i < 2; ++i)
    {
        Side& side = m_sides[i];
        side.connection = std::make_unique<P2PConnection>(names[i]);
        // The sides get neighbouring seeds so that the two directions do not lose and delay the
        // same packets. The pipe's own generator is seeded by another formula: seed 1 gives it
        // 7932.
        side.simulator.SeedForTesting(settings.seed + static_cast<uint32_t>(i));
        side.simulator.SetBandwidth(settings.bandwidthKbps);
        side.simulator.SetLagMin(settings.lagMinMs);
        side.simulator.SetLagMax(settings.lagMaxMs);
        side.simulator.SetPacketLoss(settings.lossPercent);
    }
    // The host sees the client as client 1; the client sees the host as 0.
    m_sides[0].peerClientId = kClientId;
    m_sides[1].peerClientId = kHostId;
}

void LinkedConnections::Step(uint64_t microseconds)
{
    m_clock.Advance(microseconds);
    for (Side& side : m_sides)
    {
        Receive(side);
        side.connection->Update(side.peerClientId);
        side.connection->TakeGameEvents(side.events);
        side.connection->TakeSystemEvents(side.systemEvents);
    }
    // Sending waits until both sides have received, so a datagram arrives in the next step at the
    // earliest in either direction, even without lag.
    SendPass(m_sides[0], m_sides[1]);
    SendPass(m_sides[1], m_sides[0]);
}

void LinkedConnections::Run(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        Step();
    }
}

void LinkedConnections::Receive(Side& side)
{
    std::vector<PacketBuffer> arrived;
    // Takes the whole queue and leaves it empty, so each datagram is handled once.
    arrived.swap(side.incoming);
    for (size_t i = 0; i < side.late.size();)
    {
        // The count is tested before it is lowered: 0 releases the duplicate now, 2 holds it for
        // two more calls.
        if (side.late[i].first-- > 0)
        {
            ++i;
            continue;
        }
        arrived.push_back(side.late[i].second);
        // The index stays put after an erase because the next entry moves into this place.
        side.late.erase(side.late.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const PacketBuffer& datagram : arrived)
    {
        // A usable frame needs the type byte and at least one byte of body; anything else is
        // counted and skipped.
        if (datagram.length < 2 || datagram.data[0] != kDataPacketType)
        {
            ++m_invalidDatagrams;
            continue;
        }
        MemoryStream body(datagram.data.data() + 1, datagram.length - 1);
        std::unique_ptr<DataPacket> packet = DataPacket::Read(body);
        if (!packet)
        {
            ++m_invalidDatagrams;
            continue;
        }
        side.connection->ReceivePacket(std::move(packet));
    }
}

void LinkedConnections::SendPass(Side& side, Side& peer)
{
    if (std::unique_ptr<DataPacket> packet = side.connection->PollPacket())
    {
        const PacketBuffer frame = FrameDataPacket(*packet);
        // Counted before the simulator can drop the packet, and without the type byte, so this
        // measures what was offered and not what arrived.
        side.bytesOffered += static_cast<uint64_t>(frame.length - 1);
        side.simulator.Send(PeerId(1, 0x01100001u), frame);
    }
    // Runs even when nothing was sent in this step, so that packets delayed earlier can still be
    // released.
    side.simulator.Update();
    PeerId to;
    PacketBuffer datagram;
    while (side.simulator.PopReleased(to, datagram))
    {
        ++m_datagrams;
        peer.incoming.push_back(datagram);
        // The draw is 0 to 99, so 25 percent duplicates on 0 to 24. The copy then gets a delay of
        // 0 to 3 steps, which can place it behind newer datagrams.
        if (m_pipeRandom.Next() % 100 < m_settings.duplicatePercent)
        {
            peer.late.emplace_back(m_pipeRandom.Next() % 4, datagram);
        }
    }
}

} // namespace nettest
