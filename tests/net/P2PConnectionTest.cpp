#include "net/P2PConnection.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ChannelTestMessages.h"
#include "LinkedConnections.h"
#include "net/GameMessages.h"
#include "net/NetLimits.h"
#include "support/LogCapture.h"

namespace
{

using namespace nettest;

constexpr uint64_t kMs = 1000;

class P2PConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCountedMessages(); }

    // A packet from the peer carrying only acknowledgements (and records).
    static std::unique_ptr<DataPacket> Incoming(uint16_t sequence, uint16_t ack, uint16_t bits)
    {
        auto packet = std::make_unique<DataPacket>(SequenceNumber(sequence));
        packet->SetAck(SequenceNumber(ack));
        packet->SetAckBits(bits);
        return packet;
    }

    // Sends `count` packets, one per send interval.
    std::vector<std::unique_ptr<DataPacket>> SendPackets(P2PConnection& connection, int32_t count)
    {
        std::vector<std::unique_ptr<DataPacket>> packets;
        for (int32_t i = 0; i < count; ++i)
        {
            m_clock.Advance(34 * kMs);
            packets.push_back(connection.PollPacket());
            EXPECT_NE(packets.back(), nullptr);
        }
        return packets;
    }

    fjtest::TestClock m_clock;
};

TEST_F(P2PConnectionTest, FirstPacketAfterOneSendInterval)
{
    P2PConnection connection("Peer");
    EXPECT_FLOAT_EQ(connection.GetSendInterval(), 1.0f / 30.0f);
    m_clock.Advance(33333);
    EXPECT_EQ(connection.PollPacket(), nullptr);
    m_clock.Advance(1);
    auto packet = connection.PollPacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetSequence().GetValue(), 1);
    EXPECT_EQ(packet->GetAck().GetValue(), 0);
    EXPECT_EQ(packet->GetAckBits(), 0xFFFF);
    EXPECT_TRUE(packet->GetMessages().empty());
    EXPECT_EQ(connection.GetBytesSent(), 7u + 28u);
    EXPECT_EQ(connection.PollPacket(), nullptr); // the interval starts again
}

// Which peer packets are accepted, and how the received bits follow.
TEST_F(P2PConnectionTest, SequenceAcceptance)
{
    P2PConnection connection("Peer");
    ASSERT_TRUE(connection.AcceptSequence(SequenceNumber(100)));
    ASSERT_EQ(connection.GetLatestReceived().GetValue(), 100);
    ASSERT_EQ(connection.GetReceivedBits(), 0); // everything before 100 was skipped

    const struct
    {
        uint16_t sequence;
        bool accepted;
        uint16_t latest;
        uint16_t bits;
    } steps[] = {
        {103, true, 103, 0x2000},  // 100 is three behind
        {101, true, 103, 0x6000},  // bit 14: two behind
        {101, true, 103, 0x6000},  // accepted again
        {103, false, 103, 0x6000}, // the latest itself
        {86, false, 103, 0x6000},  // 17 behind
        {87, true, 103, 0x6001},   // 16 behind: bit 0
        {104, true, 104, 0xB000},  // 103 moves into bit 15
        {130, true, 130, 0x0000},  // more than 16 ahead: all bits skipped
        {131, true, 131, 0x8000},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.sequence);
        EXPECT_EQ(connection.AcceptSequence(SequenceNumber(step.sequence)), step.accepted);
        EXPECT_EQ(connection.GetLatestReceived().GetValue(), step.latest);
        EXPECT_EQ(connection.GetReceivedBits(), step.bits);
    }
}

TEST_F(P2PConnectionTest, SequenceAcceptanceAcrossTheWrap)
{
    P2PConnection connection("Peer");
    // 65534 is two behind 0: walk up to it in steps of less than half the range.
    for (uint16_t sequence : {30000, 60000, 65534})
    {
        ASSERT_TRUE(connection.AcceptSequence(SequenceNumber(sequence)));
    }
    ASSERT_EQ(connection.GetReceivedBits(), 0);
    ASSERT_TRUE(connection.AcceptSequence(SequenceNumber(65535)));
    EXPECT_EQ(connection.GetReceivedBits(), 0x8000);
    ASSERT_TRUE(connection.AcceptSequence(SequenceNumber(1))); // 0 skipped
    EXPECT_EQ(connection.GetLatestReceived().GetValue(), 1);
    EXPECT_EQ(connection.GetReceivedBits(), 0x6000);
    EXPECT_TRUE(connection.AcceptSequence(SequenceNumber(0)));
    EXPECT_EQ(connection.GetReceivedBits(), 0xE000);
    EXPECT_FALSE(connection.AcceptSequence(SequenceNumber(65520))); // 17 behind
}

TEST_F(P2PConnectionTest, IsSequenceAckedTable)
{
    const struct
    {
        uint16_t sequence;
        uint16_t ack;
        uint16_t bits;
        bool acked;
    } cases[] = {
        {20, 20, 0x0000, true},  {19, 20, 0x8000, true},   {19, 20, 0x7FFF, false},
        {4, 20, 0x0001, true},   {4, 20, 0xFFFE, false},   {3, 20, 0xFFFF, false},
        {21, 20, 0xFFFF, false}, {65535, 3, 0x1000, true}, {0, 16, 0xFFFF, true},
        {0, 17, 0xFFFF, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sequence << " vs " << c.ack);
        EXPECT_EQ(IsSequenceAcked(SequenceNumber(c.sequence), SequenceNumber(c.ack), c.bits),
                  c.acked);
    }
}

// Own packets are judged only once the peer acknowledged one at least five
// numbers newer, and only by a packet newer than any applied before.
TEST_F(P2PConnectionTest, AcknowledgementJudging)
{
    P2PConnection connection("Peer");
    SendPackets(connection, 24);

    const struct
    {
        uint16_t packet;
        uint16_t ack;
        uint16_t bits;
        uint16_t oldestUnresolved;
        uint32_t lost;
        uint32_t delivered;
    } steps[] = {
        {1, 20, 0x8000, 16, 16, 0},  // 0..15 judged, all lost (only 19 received)
        {2, 20, 0xFFFF, 16, 16, 0},  // 16..19 stay open
        {1, 24, 0xFFFF, 16, 16, 0},  // not newer than packet 2: judges nothing
        {3, 24, 0x0F00, 20, 16, 4},  // 16..19 (5 to 8 behind) delivered
        {4, 400, 0xFFFF, 20, 16, 4}, // ack of a packet never sent: ignored
        {5, 23, 0xFFFF, 20, 16, 4},  // older ack: nothing new to judge
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "packet " << step.packet << " ack " << step.ack);
        connection.ProcessAcks(SequenceNumber(step.packet), SequenceNumber(step.ack), step.bits);
        EXPECT_EQ(connection.GetOldestUnresolved().GetValue(), step.oldestUnresolved);
        EXPECT_EQ(connection.GetLostCount(), step.lost);
        EXPECT_EQ(connection.GetDeliveredCount(), step.delivered);
    }
}

TEST_F(P2PConnectionTest, PacketZeroCountsDeliveredAgainstAnEarlyAck)
{
    P2PConnection connection("Peer");
    SendPackets(connection, 6);
    connection.ProcessAcks(SequenceNumber(1), SequenceNumber(5), 0xFFFF);
    EXPECT_EQ(connection.GetDeliveredCount(), 1u);
    EXPECT_EQ(connection.GetLostCount(), 0u);
}

TEST_F(P2PConnectionTest, ReliableRecordsOfALostPacketAreResent)
{
    P2PConnection connection("Peer");
    connection.SendMessage(std::make_shared<CountedMessage>(5), 0);
    connection.SendMessage(std::make_shared<CountedMessage>(6), 2);
    auto packets = SendPackets(connection, 6);
    ASSERT_EQ(packets[0]->GetMessages().size(), 2u);
    const auto record = packets[0]->GetMessages()[0];

    connection.ProcessAcks(SequenceNumber(1), SequenceNumber(6), 0x0000); // 1 lost
    EXPECT_EQ(connection.GetResendCount(), 1);
    m_clock.Advance(34 * kMs);
    auto resend = connection.PollPacket();
    ASSERT_NE(resend, nullptr);
    ASSERT_EQ(resend->GetMessages().size(), 1u); // the unreliable one is not resent
    EXPECT_EQ(resend->GetMessages()[0], record);
    EXPECT_EQ(record->GetSequence().GetValue(), 1);
    EXPECT_EQ(connection.GetResendCount(), 0);
}

TEST_F(P2PConnectionTest, RoundTripSamples)
{
    P2PConnection connection("Peer");
    SendPackets(connection, 3);
    m_clock.Advance(100 * kMs);
    connection.ReceivePacket(Incoming(1, 1, 0xFFFF));
    // Packet 1 left two send intervals (of 34 ms) before packet 3.
    const float first = 0.168f * 2.0f / 21.0f;
    EXPECT_NEAR(connection.GetRoundTripTime(), first, 1e-6f);
    // The acknowledged packet is timed once: its record goes, with any
    // before it.
    EXPECT_EQ(connection.GetSentRecordCount(), 2u);

    // The same ack again (a duplicate, or a peer with nothing newer to
    // acknowledge) adds no sample: it would time only the gap between the two
    // arrivals and pull the average below the link's round trip.
    m_clock.Advance(50 * kMs);
    const float sampled = connection.GetRoundTripTime();
    connection.ReceivePacket(Incoming(1, 1, 0xFFFF));
    EXPECT_EQ(connection.GetRoundTripTime(), sampled);
    connection.ReceivePacket(Incoming(2, 1, 0xFFFF));
    EXPECT_EQ(connection.GetRoundTripTime(), sampled);

    // An ack of a later packet samples it and drops every record up to it.
    connection.ReceivePacket(Incoming(3, 3, 0xFFFF));
    EXPECT_GT(connection.GetRoundTripTime(), sampled);
    EXPECT_EQ(connection.GetSentRecordCount(), 0u);

    // An ack of nothing recorded adds no sample.
    const float before = connection.GetRoundTripTime();
    connection.ReceivePacket(Incoming(4, 0, 0xFFFF));
    connection.ReceivePacket(Incoming(5, 2, 0xFFFF));
    EXPECT_EQ(connection.GetRoundTripTime(), before);
}

TEST_F(P2PConnectionTest, SendIntervalFollowsRoundTrip)
{
    const struct
    {
        float rtt;
        float interval;
    } cases[] = {
        {0.1f, 1.0f / 30.0f}, {0.2f, 1.0f / 30.0f}, {0.35f, 0.05f},
        {0.5f, 1.0f / 15.0f}, {0.8f, 1.0f / 15.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rtt);
        P2PConnection connection("Peer");
        // Many samples of the same time drive the average to that time: each
        // packet acknowledged that long after it was built.
        m_clock.Advance(34 * kMs);
        for (int32_t i = 0; i < 300; ++i)
        {
            // Every case's round trip is longer than the longest interval, so
            // a packet is due at once.
            const std::unique_ptr<DataPacket> sent = connection.PollPacket();
            ASSERT_NE(sent, nullptr);
            m_clock.Advance(static_cast<uint64_t>(c.rtt * 1e6f + 0.5f));
            connection.ReceivePacket(
                Incoming(static_cast<uint16_t>(i + 1), sent->GetSequence().GetValue(), 0xFFFF));
        }
        connection.Update(1);
        EXPECT_NEAR(connection.GetRoundTripTime(), c.rtt, 1e-4f);
        EXPECT_NEAR(connection.GetSendInterval(), c.interval, 1e-4f);
    }
}

TEST_F(P2PConnectionTest, LossSampledOncePerSecond)
{
    P2PConnection connection("Peer");
    SendPackets(connection, 34); // 1.156 s
    // Acks 5..34 judge packets 0..29 one at a time; 3 of them are lost.
    for (uint16_t ack = 5; ack <= 34; ++ack)
    {
        const bool lost = ack == 10 || ack == 20 || ack == 30;
        connection.ProcessAcks(SequenceNumber(ack), SequenceNumber(ack), lost ? 0xF7FF : 0xFFFF);
    }
    ASSERT_EQ(connection.GetLostCount(), 3u);
    ASSERT_EQ(connection.GetDeliveredCount(), 27u);
    connection.Update(1);
    const float first = 10.0f * 2.0f / 11.0f;
    EXPECT_NEAR(connection.GetPacketLoss(), first, 1e-5f);
    EXPECT_EQ(connection.GetLostCount(), 0u);

    m_clock.Advance(500 * kMs);
    connection.Update(1);
    EXPECT_NEAR(connection.GetPacketLoss(), first, 1e-5f); // not a second yet
    m_clock.Advance(600 * kMs);
    connection.Update(1);
    EXPECT_NEAR(connection.GetPacketLoss(), first * 9.0f / 11.0f, 1e-5f); // a sample of 0
}

TEST_F(P2PConnectionTest, ChannelsFourAndFiveGoToTheSystemEvents)
{
    LinkedConnections link(m_clock, {});
    for (int32_t channel = 0; channel < 6; ++channel)
    {
        link.Host().SendMessage(std::make_shared<CountedMessage>(channel), channel);
    }
    link.Run(4);
    ASSERT_EQ(link.ClientEvents().size(), 4u);
    ASSERT_EQ(link.ClientSystemEvents().size(), 2u);
    for (const NetEvent& event : link.ClientEvents())
    {
        EXPECT_EQ(event.type, NetEventType::MessageReceived);
        EXPECT_EQ(event.clientId, LinkedConnections::kHostId);
        EXPECT_LT(event.message->GetChannel(), 4);
        EXPECT_EQ(static_cast<uint32_t>(event.message->GetChannel()), NumberOf(event.message));
    }
    EXPECT_EQ(link.ClientSystemEvents()[0].message->GetChannel(), 4);
    EXPECT_EQ(link.ClientSystemEvents()[1].message->GetChannel(), 5);
}

// Host-only messages reach the game only from client 0; a kill credit may
// come from any machine.
TEST_F(P2PConnectionTest, HostOnlyMessagesFromAClientAreDropped)
{
    LinkedConnections link(m_clock, {});
    link.Client().SendMessage(std::make_shared<HostUnlockDoor>(1), 0);
    link.Client().SendMessage(std::make_shared<ClientAwardKill>(1), 1);
    link.Client().SendMessage(std::make_shared<HostOverworldUpdate>(1, 2), 2);
    link.Client().SendMessage(std::make_shared<ClientCharacterSelect>(1, 2), 0);
    link.Host().SendMessage(std::make_shared<HostUnlockDoor>(1), 0);
    link.Host().SendMessage(std::make_shared<ClientAwardKill>(1), 1);
    link.Run(4);

    ASSERT_EQ(link.HostEvents().size(), 2u);
    EXPECT_EQ(link.HostEvents()[0].message->GetType(), ClientCharacterSelect::kTypeId);
    EXPECT_EQ(link.HostEvents()[1].message->GetType(), ClientAwardKill::kTypeId);
    ASSERT_EQ(link.ClientEvents().size(), 2u);
    EXPECT_EQ(link.ClientEvents()[0].message->GetType(), HostUnlockDoor::kTypeId);
    EXPECT_EQ(link.ClientEvents()[1].message->GetType(), ClientAwardKill::kTypeId);
}

// A client that sends host-only messages again and again grows the host's
// log by a line a while: the first drop, then one per kPeerLogSteps of the
// connection's updates, each saying how many were held back.
TEST_F(P2PConnectionTest, AFloodOfDroppedMessagesLogsALineAWhile)
{
    LinkedConnections link(m_clock, {});
    fjtest::LogCapture log;
    constexpr int32_t kSteps = 2 * static_cast<int32_t>(kPeerLogSteps) + 30;
    for (int32_t step = 0; step < kSteps; ++step)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            link.Client().SendMessage(std::make_shared<HostUnlockDoor>(1), 0);
        }
        link.Step();
    }
    link.Run(10);
    EXPECT_TRUE(link.HostEvents().empty());
    const std::string text = log.Text();
    size_t lines = 0;
    const std::string line = "only the host sends it";
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    {
        ++lines;
    }
    EXPECT_GE(lines, 2u) << text;
    EXPECT_LE(lines, 3u) << text;
    EXPECT_NE(text.find("only the host sends it (0 such lines held back)"), std::string::npos);
    EXPECT_EQ(text.find("only the host sends it (0 such lines held back)",
                        text.find("only the host sends it (0 such") + 1),
              std::string::npos)
        << text;
}

TEST_F(P2PConnectionTest, MessagesThatCannotTravelAreRefused)
{
    struct Huge : NetMessage
    {
        Huge() : NetMessage(213) {}
        void Write(BitStreamWriter& writer) const override
        {
            for (int32_t i = 0; i < 2000; ++i)
            {
                writer.WriteUInt8(1, 8);
            }
        }
    };
    P2PConnection connection("Peer");
    connection.SendMessage(std::make_shared<Huge>(), 0);
    connection.SendMessage(std::make_shared<CountedMessage>(1), 6);
    connection.SendMessage(std::make_shared<CountedMessage>(1), -1);
    connection.SendMessage(nullptr, 0);
    EXPECT_EQ(connection.GetSendQueueLength(), 0);
    EXPECT_FALSE(connection.HasFailed());
}

// Send bounds: a full queue or a peer that never acknowledges fails the
// connection instead of letting it grow; a failed connection goes quiet.
TEST_F(P2PConnectionTest, FullSendQueueFailsTheConnection)
{
    P2PConnection connection("Peer");
    for (int32_t i = 0; i < netlimits::kMaxQueuedMessages; ++i)
    {
        connection.SendMessage(std::make_shared<CountedMessage>(i), 1);
    }
    EXPECT_FALSE(connection.HasFailed());
    EXPECT_EQ(connection.GetSendQueueLength(), netlimits::kMaxQueuedMessages);
    connection.SendMessage(std::make_shared<CountedMessage>(0), 1);
    EXPECT_TRUE(connection.HasFailed());
    m_clock.Advance(100 * kMs);
    EXPECT_EQ(connection.PollPacket(), nullptr);
}

TEST_F(P2PConnectionTest, SilentPeerFailsTheConnection)
{
    P2PConnection connection("Peer");
    int32_t sent = 0;
    while (!connection.HasFailed() && sent < 5000)
    {
        m_clock.Advance(34 * kMs);
        if (connection.PollPacket())
        {
            ++sent;
        }
    }
    EXPECT_TRUE(connection.HasFailed());
    EXPECT_EQ(sent, netlimits::kMaxSentRecords - 1);

    // Once failed, received packets and queued messages are ignored.
    auto packet = Incoming(1, 0, 0xFFFF);
    auto record = CountedRecord(1);
    record->SetChannel(0);
    record->SetSequence(SequenceNumber(1));
    packet->TryAdd(record);
    connection.ReceivePacket(std::move(packet));
    connection.Update(0);
    std::vector<NetEvent> events;
    connection.TakeGameEvents(events);
    EXPECT_TRUE(events.empty());
}

// Messages its owner does not take yet (a peer still waiting for its client
// id) are held, but not without end.
TEST_F(P2PConnectionTest, UntakenMessagesAreHeldUpToABound)
{
    P2PConnection connection("Peer");
    uint16_t packetSequence = 0;
    uint32_t next = 0;
    auto feed = [&](uint32_t count)
    {
        while (count > 0)
        {
            auto packet = Incoming(++packetSequence, 0, 0xFFFF);
            while (count > 0)
            {
                auto record = CountedRecord(next);
                record->SetChannel(0);
                record->SetSequence(SequenceNumber(static_cast<uint16_t>(next + 1)));
                if (!packet->TryAdd(record))
                {
                    break;
                }
                ++next;
                --count;
            }
            connection.ReceivePacket(std::move(packet));
            connection.Update(255);
        }
    };

    feed(netlimits::kMaxHeldMessages);
    EXPECT_FALSE(connection.HasFailed());
    feed(1);
    EXPECT_TRUE(connection.HasFailed());
    std::vector<NetEvent> events;
    connection.TakeGameEvents(events);
    EXPECT_TRUE(events.empty());
}

TEST_F(P2PConnectionTest, AcknowledgedPeerStaysWithinBounds)
{
    LinkedConnections link(m_clock, {});
    for (int32_t step = 0; step < 3000; ++step)
    {
        link.Host().SendMessage(std::make_shared<CountedMessage>(step), 0);
        link.Step();
    }
    EXPECT_FALSE(link.Host().HasFailed());
    EXPECT_LT(link.Host().GetSentRecordCount(), 4u);
    EXPECT_LT(link.Host().GetBuilder().GetUnconfirmedCount(), 16u);
    EXPECT_EQ(link.HostEvents().size(), 0u);
    EXPECT_GE(link.ClientEvents().size(), 2990u);
}

// Two connections over a bad link: loss, lag, reordering and duplication,
// on a simulated clock. Reliable channels must deliver every message exactly
// once and in order, also across the wrap of their 16-bit message numbers;
// unreliable channels must deliver only ever-newer messages.
class LossyLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCountedMessages(); }

    fjtest::TestClock m_clock;
};

TEST_F(LossyLinkTest, ReliableChannelsDeliverEverythingOnceInOrderAcrossTheWrap)
{
    LinkSettings settings;
    settings.lossPercent = 25;
    settings.lagMinMs = 100;
    settings.lagMaxMs = 250;
    settings.duplicatePercent = 25;
    settings.seed = 42;
    LinkedConnections link(m_clock, settings);

    // Channel 0 carries enough messages to wrap its numbers once, as fast as
    // the link takes them: the sender tops its queue up each step.
    constexpr uint32_t kQueueTarget = 200;
    constexpr uint32_t kTotal = 66000;
    uint32_t sent0 = 0;
    uint32_t sent1 = 0;
    uint32_t sent5 = 0;
    uint32_t sentBack = 0;
    uint32_t unreliableSent = 0;

    OrderedStream channel0(0);
    OrderedStream channel1(1);
    OrderedStream channel5(5);
    OrderedStream back(0);
    uint32_t unreliableReceived = 0;
    uint32_t lastUnreliable = 0;
    bool unreliableWentBack = false;

    auto drain = [&]
    {
        channel0.Take(link.ClientEvents());
        channel1.Take(link.ClientEvents());
        channel5.Take(link.ClientSystemEvents());
        back.Take(link.HostEvents());
        for (const NetEvent& event : link.ClientEvents())
        {
            if (event.message->GetChannel() != 2)
            {
                continue;
            }
            const uint32_t number = NumberOf(event.message);
            if (unreliableReceived > 0 && number <= lastUnreliable)
            {
                unreliableWentBack = true;
            }
            lastUnreliable = number;
            ++unreliableReceived;
        }
        link.ClientEvents().clear();
        link.ClientSystemEvents().clear();
        link.HostEvents().clear();
    };

    while (sent0 < kTotal)
    {
        while (link.Host().GetSendQueueLength() < static_cast<int32_t>(kQueueTarget) &&
               sent0 < kTotal)
        {
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent0++), 0);
        }
        if (sent0 % 48 == 0)
        {
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent1++), 1);
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent5++), 5);
            link.Client().SendMessage(std::make_shared<CountedMessage>(sentBack++), 0);
        }
        link.Host().SendMessage(std::make_shared<CountedMessage>(unreliableSent++), 2);
        link.Step();
        drain();
        ASSERT_FALSE(link.Host().HasFailed());
        ASSERT_FALSE(link.Client().HasFailed());
    }
    for (int32_t step = 0; step < 3000 && channel0.Count() < kTotal; ++step)
    {
        link.Step();
        drain();
    }
    // Let the last stragglers and duplicates arrive too.
    link.Run(120);
    drain();

    EXPECT_EQ(channel0.Count(), kTotal);
    EXPECT_EQ(channel0.OutOfOrder(), 0u);
    EXPECT_EQ(channel1.Count(), sent1);
    EXPECT_EQ(channel1.OutOfOrder(), 0u);
    EXPECT_EQ(channel5.Count(), sent5);
    EXPECT_EQ(channel5.OutOfOrder(), 0u);
    EXPECT_EQ(back.Count(), sentBack);
    EXPECT_EQ(back.OutOfOrder(), 0u);

    // Unreliable: never older, never twice. One is queued every step but at
    // this round trip a packet leaves every third or fourth step, so the
    // newest replaces the rest; a quarter of the packets are lost on top, and
    // one overtaken by a newer one on the way is dropped on arrival.
    EXPECT_FALSE(unreliableWentBack);
    EXPECT_GT(unreliableReceived, unreliableSent / 12);
    EXPECT_LT(unreliableReceived, unreliableSent / 2);

    // The link really was bad: packets were lost and reliable records resent.
    EXPECT_GT(link.Host().GetPacketLoss(), 5.0f);
    EXPECT_GT(link.Host().GetRoundTripTime(), 0.2f);
    EXPECT_EQ(link.Host().GetSendQueueLength(), 0);
    EXPECT_EQ(link.Host().GetBuilder().GetUnconfirmedCount(), 0u);
}

// Several messages of one type queued before a packet leaves: only the
// newest goes, and the receiver sees ever-newer values.
// A link of 250 to 300 ms each way, with a fifth of the datagrams arriving
// twice: the measured round trip never falls below the 500 ms the link
// cannot beat, on either side, however the duplicates and the reordering
// fall. (Timing every repeat of an acknowledgement took samples of the gap
// between arrivals and pulled the average down to about 400 ms.)
TEST_F(LossyLinkTest, DuplicatesAndJitterNeverShortenTheRoundTrip)
{
    LinkSettings settings;
    settings.lagMinMs = 250;
    settings.lagMaxMs = 300;
    settings.duplicatePercent = 20;
    settings.seed = 11;
    LinkedConnections link(m_clock, settings);
    // The average starts at 0 and needs a few seconds of samples to settle.
    link.Run(15 * 60);
    float lowest[2] = {1e9f, 1e9f};
    float highest[2] = {0.0f, 0.0f};
    for (int32_t step = 0; step < 30 * 60; ++step)
    {
        if (step % 60 == 0)
        {
            link.Host().SendMessage(std::make_shared<CountedMessage>(step), 0);
            link.Client().SendMessage(std::make_shared<CountedMessage>(step), 0);
        }
        link.Step();
        const float rtt[2] = {link.Host().GetRoundTripTime(), link.Client().GetRoundTripTime()};
        for (int32_t side = 0; side < 2; ++side)
        {
            lowest[side] = std::min(lowest[side], rtt[side]);
            highest[side] = std::max(highest[side], rtt[side]);
        }
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side == 0 ? "host" : "client");
        EXPECT_GE(lowest[side], 0.5f);
        // Both lags at their longest, plus the wait for the peer's next packet.
        EXPECT_LT(highest[side], 0.75f);
    }
    EXPECT_FALSE(link.Host().HasFailed());
    EXPECT_FALSE(link.Client().HasFailed());
}

TEST_F(LossyLinkTest, UnreliableChannelsDeliverTheNewest)
{
    LinkedConnections link(m_clock, {});
    for (uint32_t i = 1; i <= 5; ++i)
    {
        link.Host().SendMessage(std::make_shared<CountedMessage>(i), 2);
    }
    link.Host().SendMessage(std::make_shared<CountedMessage>(100, kOtherCountedTypeId), 2);
    link.Run(3);
    ASSERT_EQ(link.ClientEvents().size(), 2u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[0].message), 5u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[1].message), 100u);
}

// Hostile datagrams reach a live connection: each is refused whole, nothing
// reaches the game, and the connection goes on working.
TEST_F(LossyLinkTest, HostileDatagramsAreRefused)
{
    LinkedConnections link(m_clock, {});
    link.Run(3);

    auto datagram = [](std::initializer_list<uint8_t> bytes)
    {
        PacketBuffer buffer;
        std::copy(bytes.begin(), bytes.end(), buffer.data.begin());
        buffer.length = static_cast<int32_t>(bytes.size());
        return buffer;
    };
    const PacketBuffer hostile[] = {
        datagram({16}),
        datagram({16, 1, 2, 3}),
        datagram({16, 50, 0, 0, 0, 0, 0, 1}),                         // a count without a record
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x01, 0x60, 31}),   // channel 6
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x4D, 0x04, 31}),   // length 1101
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x09, 0x00, 31}),   // length past the body
        datagram({16, 50, 0, 0, 0, 0, 0, 200, 1, 0, 0x01, 0x00, 31}), // count past the body
    };
    for (const PacketBuffer& buffer : hostile)
    {
        link.InjectToClient(buffer);
    }
    link.Step();
    EXPECT_EQ(link.GetInvalidDatagramCount(), static_cast<int32_t>(std::size(hostile)));
    EXPECT_TRUE(link.ClientEvents().empty());

    // A well-formed packet, numbered as the host's next one, with a reliable
    // record far ahead of the window (channel 0) and one of a type without a
    // class (channel 3): neither reaches the game nor stalls its channel.
    const uint16_t next = static_cast<uint16_t>(link.Client().GetLatestReceived().GetValue() + 1);
    PacketBuffer ahead = datagram({16,
                                   static_cast<uint8_t>(next),
                                   static_cast<uint8_t>(next >> 8),
                                   0,
                                   0,
                                   0,
                                   0,
                                   2,
                                   0x00,
                                   0x80,
                                   0x05,
                                   0x00,
                                   220,
                                   0,
                                   0,
                                   0,
                                   9,
                                   0x01,
                                   0x00,
                                   0x01,
                                   0x30,
                                   45});
    link.InjectToClient(ahead);
    link.Step();
    EXPECT_EQ(link.GetInvalidDatagramCount(), static_cast<int32_t>(std::size(hostile)));
    EXPECT_TRUE(link.ClientEvents().empty());

    link.Host().SendMessage(std::make_shared<CountedMessage>(7), 0);
    link.Host().SendMessage(std::make_shared<CountedMessage>(8), 1);
    link.Run(30);
    ASSERT_EQ(link.ClientEvents().size(), 2u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[0].message), 7u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[1].message), 8u);
}

} // namespace
