/*
 * Exercises how PacketBuilder fills packets from a set of send channels and what it does when a
 * packet is reported lost or acknowledged. Records are queued on a channel, BuildPacket moves them
 * into a numbered packet, and the reliable ones stay in flight until OnPacketAcked forgets them or
 * OnPacketLost puts them up for resending. The tests compare record pointers, so they also show
 * that a resend carries the same object and not a rebuilt one.
 */
#include "net/PacketBuilder.h"

#include <gtest/gtest.h>

#include "ChannelTestMessages.h"

namespace
{

using namespace nettest;

class PacketBuilderTest : public ::testing::Test
{
protected:
    PacketBuilderTest()
    {
        // Channels 0, 1 and 5 are reliable, 2 to 4 are not. The position in m_channels must equal
        // the channel number, because Queue uses that number as its index.
        const bool reliable[6] = {true, true, false, false, false, true};
        for (int32_t i = 0; i < 6; ++i)
        {
            m_channels.push_back(std::make_unique<SendChannel>(i, reliable[i]));
        }
    }

    // A record with `bytes` of data on the channel's queue.
    std::shared_ptr<MessagePacket> Queue(int32_t channel, int32_t bytes)
    {
        struct Sized : NetMessage
        {
            explicit Sized(int32_t n) : NetMessage(212), bytes(n) {}
            void Write(BitStreamWriter& writer) const override
            {
                // Counting starts at 1, so this method writes one byte fewer than the requested
                // size: nine zeros for Queue(0, 10).
                for (int32_t i = 1; i < bytes; ++i)
                {
                    writer.WriteUInt8(0, 8);
                }
            }
            int32_t bytes;
        };
        auto record = std::make_shared<MessagePacket>(Sized(bytes));
        m_channels[static_cast<size_t>(channel)]->Queue(record);
        return record;
    }

    PacketBuilder::Channels m_channels;
    // The fixture is built anew for each test, so packet numbers restart at 1; the literal numbers
    // passed to OnPacketLost and OnPacketAcked depend on that.
    PacketBuilder m_builder;
};

TEST_F(PacketBuilderTest, SequencesAndInFlightReliableRecords)
{
    auto reliable = Queue(0, 10);
    auto unreliable = Queue(2, 10);
    auto packet = m_builder.BuildPacket(m_channels);
    EXPECT_EQ(packet->GetSequence().GetValue(), 1);
    ASSERT_EQ(packet->GetMessages().size(), 2u);
    EXPECT_EQ(packet->GetMessages()[0], reliable);
    EXPECT_EQ(packet->GetMessages()[1], unreliable);
    // Only the reliable record is remembered.
    EXPECT_EQ(m_builder.GetInFlight().GetPacketCount(), 1u);
    EXPECT_EQ(m_builder.GetInFlight().GetMessageCount(), 1u);

    // With nothing queued a packet is still built and uses up number 2, but it carries no reliable
    // record and so adds nothing to the in-flight count.
    auto empty = m_builder.BuildPacket(m_channels);
    EXPECT_EQ(empty->GetSequence().GetValue(), 2);
    EXPECT_TRUE(empty->GetMessages().empty());
    EXPECT_EQ(m_builder.GetInFlight().GetPacketCount(), 1u);
}

TEST_F(PacketBuilderTest, LostRecordsGoFirstWithTheirNumbers)
{
    auto first = Queue(0, 10);
    auto second = Queue(1, 10);
    m_builder.BuildPacket(m_channels);
    auto fresh = Queue(5, 10);
    // The fresh record was queued before the loss is reported, yet both lost records must still go
    // ahead of it.
    m_builder.OnPacketLost(1);
    EXPECT_EQ(m_builder.GetInFlight().GetLostCount(), 2u);

    auto packet = m_builder.BuildPacket(m_channels);
    ASSERT_EQ(packet->GetMessages().size(), 3u);
    EXPECT_EQ(packet->GetMessages()[0], first);
    EXPECT_EQ(packet->GetMessages()[1], second);
    EXPECT_EQ(packet->GetMessages()[2], fresh);
    EXPECT_EQ(first->GetSequence().GetValue(), 1);
    EXPECT_EQ(second->GetChannel(), 1);
    EXPECT_EQ(m_builder.GetInFlight().GetLostCount(), 0u);

    // Acknowledged: forgotten and confirmed; a second ack changes nothing.
    m_builder.OnPacketAcked(2, m_channels);
    m_builder.OnPacketAcked(2, m_channels);
    EXPECT_EQ(m_builder.GetInFlight().GetPacketCount(), 0u);
    EXPECT_EQ(m_builder.GetUnconfirmedCount(), 0u);
}

TEST_F(PacketBuilderTest, ResendsAloneCanFillAPacket)
{
    Queue(0, 1100);
    Queue(0, 1100);
    m_builder.BuildPacket(m_channels); // carries the first
    m_builder.BuildPacket(m_channels); // carries the second
    m_builder.OnPacketLost(1);
    m_builder.OnPacketLost(2);
    auto waiting = Queue(1, 5);

    auto packet = m_builder.BuildPacket(m_channels);
    EXPECT_EQ(packet->GetMessages().size(), 1u); // one resend fills it
    EXPECT_EQ(m_builder.GetResendQueueLength(), 1u);
    // The next packet holds a 1100-byte resend and this 5-byte record together, so here it is the
    // waiting resend, not a lack of room, that holds the record back.
    EXPECT_EQ(m_channels[1]->GetQueueLength(), 1u); // no new record while resends wait

    packet = m_builder.BuildPacket(m_channels);
    ASSERT_EQ(packet->GetMessages().size(), 2u);
    EXPECT_EQ(packet->GetMessages()[1], waiting);
}

TEST_F(PacketBuilderTest, LargeRecordDoesNotBlockOtherChannels)
{
    // 600 and 700 bytes do not fit one packet, but 600 and 20 do. The big record stays at the
    // front of channel 0, which keeps that channel's order.
    Queue(0, 600);
    auto big = Queue(0, 700);
    auto small = Queue(1, 20);
    auto packet = m_builder.BuildPacket(m_channels);
    ASSERT_EQ(packet->GetMessages().size(), 2u);
    EXPECT_EQ(packet->GetMessages()[1], small);
    EXPECT_EQ(m_channels[0]->Front(), big);
}

} // namespace
