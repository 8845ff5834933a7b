#include "net/SendChannel.h"

#include <gtest/gtest.h>

#include "ChannelTestMessages.h"

namespace
{

using namespace nettest;

TEST(SendChannelTest, StampsChannelAndSequence)
{
    SendChannel channel(1, true);
    auto a = CountedRecord(1);
    auto b = CountedRecord(2);
    ASSERT_TRUE(channel.Queue(a));
    ASSERT_TRUE(channel.Queue(b));
    EXPECT_EQ(a->GetChannel(), 1);
    EXPECT_EQ(a->GetSequence().GetValue(), 1);
    EXPECT_EQ(b->GetSequence().GetValue(), 2);
    EXPECT_EQ(channel.GetQueueLength(), 2u);
    EXPECT_EQ(channel.Front(), a);
    EXPECT_EQ(channel.PopFront(), a);
    EXPECT_EQ(channel.PopFront(), b);
    EXPECT_EQ(channel.PopFront(), nullptr);
    EXPECT_EQ(channel.Front(), nullptr);
    EXPECT_EQ(channel.GetQueueLength(), 0u);
}

TEST(SendChannelTest, UnreliableKeepsTheNewestOfEachType)
{
    SendChannel channel(2, false);
    ASSERT_TRUE(channel.Queue(CountedRecord(1)));
    ASSERT_TRUE(channel.Queue(CountedRecord(50, kOtherCountedTypeId)));
    ASSERT_TRUE(channel.Queue(CountedRecord(2)));
    auto newest = CountedRecord(3);
    ASSERT_TRUE(channel.Queue(newest));
    EXPECT_EQ(channel.GetQueueLength(), 2u);
    EXPECT_EQ(channel.PopFront()->GetTypeId(), kOtherCountedTypeId);
    EXPECT_EQ(channel.PopFront(), newest);
    // Replaced records used up their numbers: 1, 2, 3, 4 went out, the next is 5.
    EXPECT_EQ(newest->GetSequence().GetValue(), 4);
    auto next = CountedRecord(4);
    ASSERT_TRUE(channel.Queue(next));
    EXPECT_EQ(next->GetSequence().GetValue(), 5);

    // Reliable channels replace nothing.
    SendChannel reliable(0, true);
    ASSERT_TRUE(reliable.Queue(CountedRecord(1)));
    ASSERT_TRUE(reliable.Queue(CountedRecord(2)));
    EXPECT_EQ(reliable.GetQueueLength(), 2u);
}

TEST(SendChannelTest, QueueIsBounded)
{
    SendChannel channel(0, true);
    for (int32_t i = 0; i < netlimits::kMaxQueuedMessages; ++i)
    {
        ASSERT_TRUE(channel.Queue(CountedRecord(static_cast<uint32_t>(i))));
    }
    EXPECT_FALSE(channel.Queue(CountedRecord(9999)));
    EXPECT_EQ(channel.GetQueueLength(), static_cast<uint32_t>(netlimits::kMaxQueuedMessages));
    EXPECT_EQ(channel.GetNextSequence().GetValue(), netlimits::kMaxQueuedMessages + 1);
}

// A reliable channel hands out records only within the window of the oldest
// unconfirmed one, so that the peer never has to drop one it acknowledged.
TEST(SendChannelTest, ReliableWindowOpensAsRecordsAreConfirmed)
{
    constexpr int32_t kWindow = netlimits::kReliableWindow;
    SendChannel channel(0, true);
    for (int32_t i = 0; i < kWindow; ++i)
    {
        ASSERT_TRUE(channel.Queue(CountedRecord(static_cast<uint32_t>(i))));
        ASSERT_TRUE(channel.CanSendFront());
        channel.PopFront();
    }
    ASSERT_TRUE(channel.Queue(CountedRecord(0)));
    ASSERT_TRUE(channel.Queue(CountedRecord(0)));
    EXPECT_FALSE(channel.CanSendFront()); // number kWindow + 1 waits for number 1

    channel.Confirm(SequenceNumber(2)); // out of order: the oldest is still open
    EXPECT_FALSE(channel.CanSendFront());
    channel.Confirm(SequenceNumber(1));
    EXPECT_TRUE(channel.CanSendFront()); // 1 and 2 confirmed: two more may go
    channel.PopFront();
    EXPECT_TRUE(channel.CanSendFront());
    channel.PopFront();
    EXPECT_FALSE(channel.CanSendFront()); // empty

    // Confirmations outside the window change nothing.
    channel.Confirm(SequenceNumber(1));
    channel.Confirm(SequenceNumber(40000));

    SendChannel unreliable(2, false);
    EXPECT_FALSE(unreliable.CanSendFront());
    ASSERT_TRUE(unreliable.Queue(CountedRecord(1)));
    EXPECT_TRUE(unreliable.CanSendFront());
}

} // namespace
