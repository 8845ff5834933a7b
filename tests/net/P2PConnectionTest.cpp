#include "net/P2PConnection.h"

#include "ChannelTestMessages.h"
#include "LinkedConnections.h"
#include "net/GameMessages.h"
#include "net/NetLimits.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(connection.AcceptSequence(SequenceNumber(sequence)));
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
    SendPackets(connection, 1);
    m_clock.Advance(100 * kMs);
    connection.ReceivePacket(Incoming(1, 1, 0xFFFF));
    const float first = 0.1f * 2.0f / 21.0f;
    EXPECT_NEAR(connection.GetRoundTripTime(), first, 1e-6f);

    // The same ack again samples the time since the last sample. The packet
    // itself is rejected (not newer), which does not stop the sample.
    m_clock.Advance(50 * kMs);
    connection.ReceivePacket(Incoming(1, 1, 0xFFFF));
    EXPECT_NEAR(connection.GetRoundTripTime(), first + (0.05f - first) * 2.0f / 21.0f, 1e-6f);
    EXPECT_EQ(connection.GetSentRecordCount(), 1u);

    // An ack of nothing recorded adds no sample.
    const float before = connection.GetRoundTripTime();
    connection.ReceivePacket(Incoming(2, 0, 0xFFFF));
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
        SendPackets(connection, 1);
        // Many samples of the same time drive the average to that time.
        for (int32_t i = 0; i < 300; ++i)
        {
            m_clock.Advance(static_cast<uint64_t>(c.rtt * 1e6f + 0.5f));
            connection.ReceivePacket(Incoming(static_cast<uint16_t>(i + 1), 1, 0xFFFF));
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
        link.Host().SendMessage(std::make_shared<CountedMessage>(channel), channel);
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

TEST_F(P2PConnectionTest, MessagesThatCannotTravelAreRefused)
{
    struct Huge : NetMessage
    {
        Huge() : NetMessage(213) {}
        void Write(BitStreamWriter& writer) const override
        {
            for (int32_t i = 0; i < 2000; ++i)
                writer.WriteUInt8(1, 8);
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
        connection.SendMessage(std::make_shared<CountedMessage>(i), 1);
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
            ++sent;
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
                    break;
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

} // namespace
