// BlobSender: versions, deltas against what each recipient acknowledged, the
// history that keeps their bases, and the size limit of what it lets out.
#include "net/BlobSender.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlobTestData.h"
#include "core/Log.h"
#include "net/BlobHistory.h"
#include "support/TestClock.h"

namespace
{

using namespace nettest;

TEST(BlobSenderTest, VersionsSkipZeroOnWrapAndEqualDataMakesNoVersion)
{
    BlobSender sender;
    sender.SetData(Blob(10, 1));
    EXPECT_EQ(sender.GetVersion().GetValue(), 1);
    sender.SetData(Blob(10, 1));
    EXPECT_EQ(sender.GetVersion().GetValue(), 1);
    sender.OverrideVersion(SequenceNumber(65535), Blob(10, 2));
    sender.SetData(Blob(10, 3));
    EXPECT_EQ(sender.GetVersion().GetValue(), 1);
}

TEST(BlobSenderTest, DeltaAgainstAcknowledgedVersionAppliesAcrossTheWrap)
{
    fjtest::TestClock clock;
    BlobSender sender;
    sender.SetSendInterval(0.0f);
    sender.AddRecipient(1);
    BlobReceiver receiver;
    sender.OverrideVersion(SequenceNumber(65534), Blob(300, 1));
    auto first = sender.BuildUpdate(3, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetBase().GetValue(), 0);
    EXPECT_EQ(ApplyUpdate(receiver, *first), BlobReceiver::kApplied);
    sender.OnAck(1, receiver.GetVersion());

    sender.SetData(Blob(300, 2)); // 65535
    sender.SetData(Blob(300, 3)); // 1
    auto update = sender.BuildUpdate(3, 1);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->GetBase().GetValue(), 65534);
    EXPECT_EQ(update->GetTarget().GetValue(), 1);
    EXPECT_EQ(update->GetType(), 254 * 256 + 3);
    EXPECT_EQ(ApplyUpdate(receiver, *update), BlobReceiver::kApplied);
    EXPECT_TRUE(SameData(receiver.GetData(), Blob(300, 3)));
    // The same delta again is a duplicate.
    EXPECT_EQ(ApplyUpdate(receiver, *update), BlobReceiver::kNothingToDo);
    sender.OnAck(1, receiver.GetVersion());
    EXPECT_FALSE(sender.BuildUpdate(3, 1));
    EXPECT_EQ(sender.GetHistory().GetCount(), 1u);
}

TEST(BlobSenderTest, SilentRecipientKeepsHistoryAndGetsDeltasAgainstNothing)
{
    fjtest::TestClock clock;
    BlobSender sender;
    sender.SetSendInterval(0.0f);
    sender.AddRecipient(1);
    sender.AddRecipient(2);
    for (uint8_t i = 0; i < 20; ++i)
    {
        sender.SetData(Blob(100, i));
        sender.OnAck(1, sender.GetVersion());
    }
    EXPECT_EQ(sender.GetHistory().GetCount(), 20u);
    auto update = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->GetBase().GetValue(), 0);
    // Once the silent recipient goes, the history shrinks to the newest.
    sender.RemoveRecipient(2);
    EXPECT_EQ(sender.GetHistory().GetCount(), 1u);
}

// One recipient never acknowledges, so nothing may be pruned; the other
// follows. The history must stay bounded, and after the version numbers wrap
// a delta must still be built against the version the follower holds, not an
// older one with the same number.
TEST(BlobSenderTest, HistoryStaysBoundedAndRightAcrossTheWrapWhileARecipientIsSilent)
{
    fjtest::TestClock clock;
    BlobSender sender;
    sender.SetSendInterval(0.0f);
    sender.AddRecipient(1); // silent
    sender.AddRecipient(2);
    BlobReceiver follower;

    // A counter, then a block that is the same in every version but the one
    // the follower will hold as version 5 after the wrap: a delta made from
    // the first version 5 copies that block, and applied to the second one
    // would rebuild the wrong bytes.
    constexpr int32_t kSecondVersionFive = 65539;
    const PacketBuffer usual = Noise(200, 1);
    const PacketBuffer unusual = Noise(200, 2);
    auto content = [&](int32_t i)
    {
        PacketBuffer blob = i == kSecondVersionFive ? unusual : usual;
        std::memcpy(blob.data.data(), &i, sizeof(i));
        return blob;
    };
    size_t largest = 0;
    for (int32_t i = 0; i <= kSecondVersionFive; ++i)
    {
        sender.SetData(content(i));
        largest = std::max(largest, sender.GetHistory().GetCount());
    }
    ASSERT_EQ(sender.GetVersion().GetValue(), 5);
    EXPECT_LE(largest, static_cast<size_t>(BlobHistory::kMaxBlobHistory));

    auto first = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(first);
    ASSERT_EQ(ApplyUpdate(follower, *first), BlobReceiver::kApplied);
    sender.OnAck(2, follower.GetVersion());
    sender.SetData(content(kSecondVersionFive + 1));
    auto next = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetBase().GetValue(), 5);
    ASSERT_EQ(ApplyUpdate(follower, *next), BlobReceiver::kApplied);
    EXPECT_TRUE(SameData(follower.GetData(), content(kSecondVersionFive + 1)));
}

// Once the version a recipient acknowledged has left the history, its next
// delta is built against nothing and says so, and the receiver applies it
// although it pruned its own empty start entry long ago.
TEST(BlobSenderTest, RecipientWhoseBaseIsGoneGetsADeltaAgainstNothing)
{
    fjtest::TestClock clock;
    BlobSender sender;
    sender.SetSendInterval(0.0f);
    sender.AddRecipient(1); // silent
    sender.AddRecipient(2);
    BlobReceiver receiver;
    for (uint8_t i = 0; i < 2; ++i)
    {
        sender.SetData(Blob(300, i));
        auto update = sender.BuildUpdate(1, 2);
        ASSERT_TRUE(update);
        ASSERT_EQ(ApplyUpdate(receiver, *update), BlobReceiver::kApplied);
        sender.OnAck(2, receiver.GetVersion());
    }
    ASSERT_FALSE(receiver.GetHistory().Find(SequenceNumber(0)));

    for (int32_t i = 0; i < BlobHistory::kMaxBlobHistory; ++i)
    {
        sender.SetData(Blob(300, static_cast<uint8_t>(10 + i)));
    }
    ASSERT_FALSE(sender.GetHistory().Find(SequenceNumber(2)));
    EXPECT_EQ(sender.GetAcknowledged(2).GetValue(), 0);
    auto update = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->GetBase().GetValue(), 0);
    EXPECT_EQ(ApplyUpdate(receiver, *update), BlobReceiver::kApplied);
    EXPECT_TRUE(SameData(receiver.GetData(), sender.GetData()));
    sender.OnAck(2, receiver.GetVersion());
    EXPECT_FALSE(sender.BuildUpdate(1, 2));
}

TEST(BlobSenderTest, DeltaTooLargeToTravelIsRefusedWithALogLine)
{
    fjtest::TestClock clock;
    ResetLogForTesting();
    CreateLogHistory();
    OpenLogFile("/dev/null", kLogVerbose, kLogAll);
    BlobSender sender("Test");
    sender.SetSendInterval(0.0f);
    sender.AddRecipient(1);
    sender.SetData(Noise(1204, 5)); // incompressible: over 1204 bytes of delta
    EXPECT_FALSE(sender.BuildUpdate(3, 1));
    sender.SetData(Noise(1090, 6)); // about 1108 bytes: fits the buffer, not a message
    EXPECT_FALSE(sender.BuildUpdate(3, 1));
    std::vector<std::string> lines;
    GetLogLines(GetLogLineCount(), 10, lines);
    int refused = 0;
    for (const std::string& line : lines)
    {
        refused += line.find("too large to send") != std::string::npos;
    }
    EXPECT_EQ(refused, 2);
    sender.SetData(Noise(1000, 7));
    EXPECT_TRUE(sender.BuildUpdate(3, 1));
    DestroyLogHistory();
    ResetLogForTesting();
}

} // namespace
