/*
 * Checks how BadConnectionSimulator drops, delays and paces packets, with time under the tests'
 * control. Packets go in through Send, Update makes the due ones available, and PopReleased hands
 * them out one by one until it returns false. The one-byte tag in each packet shows which ones
 * came out and in what order. Time moves only when a test moves the fixture's clock, so release
 * times can be checked to the microsecond.
 */
#include "net/BadConnectionSimulator.h"

#include <vector>

#include <gtest/gtest.h>

#include "LinkedConnections.h"

namespace
{

using namespace nettest;

// Clock ticks in a millisecond: the clock counts microseconds, so 1000 times this is 1 s.
constexpr uint64_t kBadConnectionSimulatorMs = 1000;

PacketBuffer Packet(int32_t length, uint8_t tag)
{
    PacketBuffer packet;
    packet.length = length;
    packet.data[0] = tag;
    return packet;
}

// Pops every released packet's tag.
std::vector<uint8_t> Released(BadConnectionSimulator& simulator)
{
    std::vector<uint8_t> tags;
    PeerId peer;
    PacketBuffer packet;
    while (simulator.PopReleased(peer, packet))
    {
        tags.push_back(packet.data[0]);
    }
    return tags;
}

class BadConnectionSimulatorTest : public ::testing::Test
{
protected:
    // No simulator is handed this clock, yet it sets the time they see. As a fixture member it
    // outlives the simulators in the test bodies.
    fjtest::TestClock m_clock;
};

TEST_F(BadConnectionSimulatorTest, DefaultsPassPacketsInTheSamePass)
{
    BadConnectionSimulator simulator;
    const PeerId peer(77, 0x01100000u);
    simulator.Send(peer, Packet(100, 1));
    simulator.Send(peer, Packet(50, 2));
    simulator.Update();

    PeerId out;
    PacketBuffer packet;
    ASSERT_TRUE(simulator.PopReleased(out, packet));
    EXPECT_EQ(out, peer);
    EXPECT_EQ(packet.length, 100);
    EXPECT_EQ(packet.data[0], 1);
    ASSERT_TRUE(simulator.PopReleased(out, packet));
    EXPECT_EQ(packet.data[0], 2);
    EXPECT_FALSE(simulator.PopReleased(out, packet));
    EXPECT_EQ(out, PeerId());
    EXPECT_EQ(packet.length, 0);
    // 28 bytes are counted on top of each packet's length: 100 + 50 + 56 = 206.
    EXPECT_EQ(simulator.GetBytesReleased(), 150u + 2u * 28u);
}

TEST_F(BadConnectionSimulatorTest, PacketLossExtremes)
{
    BadConnectionSimulator simulator;
    simulator.SeedForTesting(3);
    simulator.SetPacketLoss(100);
    for (int32_t i = 0; i < 200; ++i)
    {
        simulator.Send(PeerId(), Packet(10, 1));
    }
    // Update has not run yet, so the missing tag 1 packets show that the loss setting at Send
    // decides, not the one at release.
    simulator.SetPacketLoss(0);
    for (int32_t i = 0; i < 200; ++i)
    {
        simulator.Send(PeerId(), Packet(10, 2));
    }
    simulator.Update();
    const std::vector<uint8_t> tags = Released(simulator);
    // The parentheses matter: they give 200 elements of value 2, where braces would give the two
    // elements 200 and 2.
    EXPECT_EQ(tags, std::vector<uint8_t>(200, 2));
}

TEST_F(BadConnectionSimulatorTest, LagsAreDrawnBetweenTheBoundsAndClamped)
{
    // Lags in milliseconds and the release window expected for them. The minimum may exceed the
    // maximum: with r = 0.25 the first row gives 200 + 0.25 * (100 - 200) = 175.
    const struct
    {
        int32_t lagMin;
        int32_t lagMax;
        uint64_t earliest;
        uint64_t latest;
    } cases[] = {
        {200, 100, 100, 200}, // drawn as min + r (max - min) either way round
        {-500, -100, 0, 0},
        {1500, 2000, 1000, 1000},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lagMin);
        BadConnectionSimulator simulator;
        simulator.SeedForTesting(9);
        simulator.SetLagMin(c.lagMin);
        simulator.SetLagMax(c.lagMax);
        const uint64_t start = m_clock.Now();
        for (int32_t i = 0; i < 50; ++i)
        {
            simulator.Send(PeerId(), Packet(10, static_cast<uint8_t>(i)));
        }
        // Step in milliseconds and note when the first and last packet leave.
        uint64_t first = 0;
        uint64_t last = 0;
        size_t count = 0;
        for (uint64_t ms = 0; ms <= 1001 && count < 50; ++ms)
        {
            m_clock.Set(start + ms * kBadConnectionSimulatorMs);
            simulator.Update();
            const size_t now = Released(simulator).size();
            if (now > 0 && count == 0)
            {
                first = ms;
            }
            if (now > 0)
            {
                last = ms;
            }
            count += now;
        }
        EXPECT_EQ(count, 50u);
        EXPECT_GE(first, c.earliest);
        EXPECT_LE(last, c.latest);
        if (c.earliest < c.latest)
        {
            EXPECT_LT(first, last); // lags really differ
        }
        m_clock.Set(start);
    }
}

TEST_F(BadConnectionSimulatorTest, BandwidthPacesFromTheNextFreeTime)
{
    // Built 1 s in the future and then the clock set back: the link is busy
    // for another second.
    const uint64_t now = m_clock.Now();
    m_clock.Set(now + 1000 * kBadConnectionSimulatorMs);
    BadConnectionSimulator simulator;
    m_clock.Set(now);
    simulator.SetBandwidth(64); // reschedules: the link is free from now
    m_clock.Set(now + 1000 * kBadConnectionSimulatorMs);
    // A reschedule here would free the link only from 1 s on. The eight packets below would then
    // start between 1 s and 1.875 s, and just the first would be out at the 1 s check.
    simulator.SetBandwidth(64); // no change: nothing rescheduled
    m_clock.Set(now);

    // A second way to get the next free time ahead: a 1 s backlog of 8000 bytes.
    for (int32_t i = 0; i < 8; ++i)
    {
        // Counts as 1000 bytes with the 28 extra, so its 8000 bits take 125 ms at 64 kbit/s. The
        // last of the eight starts at 875 ms, and the link is free again at 1 s.
        simulator.Send(PeerId(), Packet(1000 - 28, 100));
    }
    m_clock.Set(now + 1000 * kBadConnectionSimulatorMs);
    simulator.Update();
    ASSERT_EQ(Released(simulator).size(), 8u);

    m_clock.Set(now);
    for (uint8_t tag = 1; tag <= 3; ++tag)
    {
        simulator.Send(PeerId(), Packet(1000, tag)); // 1028 bytes: 128.5 ms each
    }
    const uint64_t starts[] = {1000000, 1128500, 1257000};
    for (int32_t i = 0; i < 3; ++i)
    {
        // One microsecond before its start a packet must still be held. At the start it is let
        // out, without waiting for its own 128.5 ms on the link.
        m_clock.Set(now + starts[i] - 1);
        simulator.Update();
        EXPECT_TRUE(Released(simulator).empty());
        m_clock.Set(now + starts[i]);
        simulator.Update();
        EXPECT_EQ(Released(simulator), (std::vector<uint8_t>{static_cast<uint8_t>(i + 1)}));
    }

    // Once the next free time has fallen behind, a packet starts now and the
    // next free time moves on from its old value by the packet's link time.
    m_clock.Set(now + 5000 * kBadConnectionSimulatorMs);
    // The old next free time is 1385.5 ms. These two packets move it to 1642.5 ms, still behind
    // the clock at 5000 ms, so both leave in one Update.
    simulator.Send(PeerId(), Packet(1000, 4));
    simulator.Send(PeerId(), Packet(1000, 5));
    simulator.Update();
    EXPECT_EQ(Released(simulator), (std::vector<uint8_t>{4, 5}));
}

TEST_F(BadConnectionSimulatorTest, SetBandwidthStoresAtLeastOne)
{
    BadConnectionSimulator simulator;
    EXPECT_EQ(simulator.GetBandwidth(), 1024);
    simulator.SetBandwidth(0);
    EXPECT_EQ(simulator.GetBandwidth(), 1);
    simulator.SetBandwidth(-5);
    EXPECT_EQ(simulator.GetBandwidth(), 1);
    simulator.SetBandwidth(300);
    EXPECT_EQ(simulator.GetBandwidth(), 300);
}

TEST_F(BadConnectionSimulatorTest, ReleaseOrderFollowsReleaseTime)
{
    BadConnectionSimulator simulator;
    simulator.SetLagMin(100);
    simulator.SetLagMax(100);
    simulator.Send(PeerId(), Packet(10, 1));
    // Packet 1 keeps the 100 ms lag it got at Send. The new limits apply only to later packets,
    // which therefore overtake it.
    simulator.SetLagMax(0);
    simulator.SetLagMin(0);
    simulator.Send(PeerId(), Packet(10, 2));
    simulator.Send(PeerId(), Packet(10, 3));
    simulator.Update();
    EXPECT_EQ(Released(simulator), (std::vector<uint8_t>{2, 3}));
    m_clock.Advance(100 * kBadConnectionSimulatorMs);
    simulator.Update();
    EXPECT_EQ(Released(simulator), (std::vector<uint8_t>{1}));
    EXPECT_EQ(simulator.GetDelayedCount(), 0u);
}

TEST_F(BadConnectionSimulatorTest, StatisticsWhilePacketsFlow)
{
    BadConnectionSimulator simulator;
    for (int32_t step = 0; step < 400; ++step)
    {
        m_clock.Advance(50 * kBadConnectionSimulatorMs);
        simulator.Send(PeerId(), Packet(472, 0)); // 500 bytes every 50 ms
        simulator.Update();
        Released(simulator);
    }
    // 20 packets of 500 bytes per second: 80 kbit/s, sampled every 0.3 s.
    EXPECT_NEAR(simulator.GetThroughputKbps(), 80.0f, 1.0f);
    EXPECT_NEAR(simulator.GetPacketsPerSecond(), 20.0f, 0.5f);
    // Compared exactly, since each packet leaves in the Update of its own step and nothing may
    // remain queued.
    EXPECT_EQ(simulator.GetQueuedBytes(), 0.0f);
    EXPECT_EQ(simulator.GetBytesReleased(), 400u * 500u);
}

} // namespace
