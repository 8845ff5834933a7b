/*
 * Tests how a ReceiveChannel decides which records to take in and which to hand out. OnMessage
 * accepts or refuses a record against the cursor and the pending ones, and CollectReady later
 * delivers what is due and moves the cursor. A reliable channel delivers in number order without
 * gaps, while an unreliable one delivers in arrival order and skips what is not newer. The cursor
 * differs too: on a reliable channel it is the next number expected, starting at 1, and on an
 * unreliable one the last number delivered, starting at 0.
 */
#include "net/ReceiveChannel.h"

#include <vector>

#include <gtest/gtest.h>

#include "ChannelTestMessages.h"
#include "net/NetLimits.h"

namespace
{

using namespace nettest;

class ReceiveChannelTest : public ::testing::Test
{
protected:
    // Collecting turns records back into messages by their type, so the counted types must be
    // registered before a test delivers one.
    void SetUp() override { RegisterCountedMessages(); }

    static std::shared_ptr<MessagePacket> At(uint16_t sequence, uint32_t number)
    {
        auto record = CountedRecord(number);
        record->SetSequence(SequenceNumber(sequence));
        return record;
    }

    // Not a plain query: it takes the ready messages out and advances the cursor, so a second call
    // returns only what became ready since.
    static std::vector<uint32_t> Collect(ReceiveChannel& channel)
    {
        std::vector<std::shared_ptr<NetMessage>> out;
        channel.CollectReady(out);
        std::vector<uint32_t> numbers;
        for (const auto& message : out)
        {
            numbers.push_back(NumberOf(message));
        }
        return numbers;
    }
};

TEST_F(ReceiveChannelTest, ReliableWaitsForPredecessorsAndDropsDuplicates)
{
    ReceiveChannel channel(1, true);
    EXPECT_EQ(channel.GetCursor().GetValue(), 1);
    EXPECT_TRUE(channel.OnMessage(At(3, 30)));
    EXPECT_TRUE(channel.OnMessage(At(2, 20)));
    EXPECT_FALSE(channel.OnMessage(At(3, 31))); // same number pending
    EXPECT_TRUE(Collect(channel).empty());      // 1 is missing

    EXPECT_TRUE(channel.OnMessage(At(1, 10)));
    EXPECT_EQ(Collect(channel), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(channel.GetCursor().GetValue(), 4);

    EXPECT_FALSE(channel.OnMessage(At(2, 21))); // already delivered
    EXPECT_TRUE(Collect(channel).empty());
}

TEST_F(ReceiveChannelTest, ReliableDeliversAcrossTheWrap)
{
    ReceiveChannel channel(0, true);
    // Walk the cursor up to 65534, one record at a time; each is delivered
    // before the next, so one record object serves them all.
    auto record = CountedRecord(0);
    std::vector<std::shared_ptr<NetMessage>> out;
    for (uint32_t s = 1; s < 65534; ++s)
    {
        record->SetSequence(SequenceNumber(static_cast<uint16_t>(s)));
        ASSERT_TRUE(channel.OnMessage(record));
        // Appends to out without clearing it, which is why the size checked below equals the
        // number of rounds.
        channel.CollectReady(out);
    }
    ASSERT_EQ(out.size(), 65533u);
    ASSERT_EQ(channel.GetCursor().GetValue(), 65534);
    // The cursor is at 65534, so 1 counts as three ahead, not far behind. Sorted from the cursor
    // the order is 65534, 65535, 0, 1, and the next number expected is 2.
    EXPECT_TRUE(channel.OnMessage(At(1, 4)));
    EXPECT_TRUE(channel.OnMessage(At(65535, 2)));
    EXPECT_TRUE(channel.OnMessage(At(0, 3)));
    EXPECT_TRUE(channel.OnMessage(At(65534, 1)));
    EXPECT_EQ(Collect(channel), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(channel.GetCursor().GetValue(), 2);
}

// The window of numbers a reliable channel accepts is bounded, so a peer
// cannot make it hold more than kReliableWindow records.
TEST_F(ReceiveChannelTest, ReliableWindowIsBounded)
{
    constexpr uint16_t kWindow = netlimits::kReliableWindow;
    ReceiveChannel channel(0, true);
    // With the cursor at 1 the window covers 1 to kWindow, so this number is the first one past
    // it.
    EXPECT_FALSE(channel.OnMessage(At(1 + kWindow, 1)));
    EXPECT_FALSE(channel.OnMessage(At(30000, 1)));
    EXPECT_FALSE(channel.OnMessage(At(0, 1))); // behind the cursor
    // Number 1 is left out on purpose: nothing can be delivered, and the window fills with kWindow
    // - 1 pending records. The missing one must still be accepted then, or the channel could never
    // move on.
    for (uint16_t s = 2; s <= kWindow; ++s)
    {
        ASSERT_TRUE(channel.OnMessage(At(s, s)));
    }
    EXPECT_EQ(channel.GetPendingCount(), static_cast<size_t>(kWindow - 1));
    EXPECT_FALSE(channel.OnMessage(At(kWindow + 1, 1)));
    EXPECT_TRUE(channel.OnMessage(At(1, 1)));
    EXPECT_EQ(Collect(channel).size(), static_cast<size_t>(kWindow));
    EXPECT_EQ(channel.GetPendingCount(), 0u);
}

TEST_F(ReceiveChannelTest, UnreliableDeliversOnlyNewer)
{
    ReceiveChannel channel(2, false);
    EXPECT_EQ(channel.GetCursor().GetValue(), 0);
    EXPECT_TRUE(channel.OnMessage(At(7, 70)));
    // Accepted because the cursor is still 0 until the next collection. Then 7 is delivered first,
    // the cursor becomes 7, and 5 is dropped as older.
    EXPECT_TRUE(channel.OnMessage(At(5, 50)));
    EXPECT_EQ(Collect(channel), (std::vector<uint32_t>{70}));
    EXPECT_EQ(channel.GetCursor().GetValue(), 7);
    EXPECT_FALSE(channel.OnMessage(At(7, 71)));
    EXPECT_FALSE(channel.OnMessage(At(6, 60)));

    // The same record twice between two updates (a duplicated packet) is
    // delivered once.
    EXPECT_TRUE(channel.OnMessage(At(9, 90)));
    EXPECT_TRUE(channel.OnMessage(At(9, 90)));
    // Newer than the cursor at 7, so it is taken in, but 9 arrived earlier and is delivered first,
    // which makes 8 outdated.
    EXPECT_TRUE(channel.OnMessage(At(8, 80)));
    EXPECT_TRUE(channel.OnMessage(At(10, 100)));
    EXPECT_EQ(Collect(channel), (std::vector<uint32_t>{90, 100}));
    EXPECT_EQ(channel.GetPendingCount(), 0u);
}

TEST_F(ReceiveChannelTest, UnreliablePendingIsBounded)
{
    ReceiveChannel channel(3, false);
    for (int32_t i = 1; i <= netlimits::kMaxUnreliablePending; ++i)
    {
        ASSERT_TRUE(channel.OnMessage(At(static_cast<uint16_t>(i), 1)));
    }
    // 5000 is newer than the cursor, so it is the full pending list that refuses it.
    EXPECT_FALSE(channel.OnMessage(At(5000, 1)));
    EXPECT_EQ(Collect(channel).size(), static_cast<size_t>(netlimits::kMaxUnreliablePending));
}

TEST_F(ReceiveChannelTest, UnreadableRecordsAreConsumedNotDelivered)
{
    ReceiveChannel channel(0, true);
    auto unknown = std::make_shared<MessagePacket>(CountedMessage(1, 45)); // 45 has no class
    unknown->SetSequence(SequenceNumber(1));
    // Accepted, since the content is not judged until collection. The cursor must pass the
    // unreadable record, or number 2 would wait for it forever.
    EXPECT_TRUE(channel.OnMessage(unknown));
    EXPECT_TRUE(channel.OnMessage(At(2, 20)));
    EXPECT_EQ(Collect(channel), (std::vector<uint32_t>{20}));
    EXPECT_EQ(channel.GetCursor().GetValue(), 3);
}

} // namespace
