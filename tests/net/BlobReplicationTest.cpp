// BlobSender, BlobReceiver and BlobsManager: versions, deltas, the history,
// acknowledgements and the size limits of deltas from and to peers.
#include "LinkedConnections.h"

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/BlobMessages.h"
#include "net/BlobReceiver.h"
#include "net/BlobSender.h"
#include "net/BlobsManager.h"
#include "net/MessagePacket.h"
#include "net/ReceivedBlobTable.h"
#include "support/FakeConnectionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{

using nettest::Noise;

PacketBuffer Blob(int32_t length, uint8_t seed)
{
    PacketBuffer blob;
    blob.length = length;
    for (int32_t i = 0; i < length; ++i)
        blob.data[i] = static_cast<uint8_t>(seed + i / 8);
    return blob;
}

BlobReceiver::ApplyResult Apply(BlobReceiver& receiver, const BlobUpdateMessage& update)
{
    MemoryStream stream(update.GetDelta().data.data(), update.GetDelta().length);
    BitStreamReader reader(stream);
    return receiver.Apply(update.GetBase(), update.GetTarget(), reader);
}

bool SameData(const PacketBuffer& a, const PacketBuffer& b)
{
    return a.length == b.length &&
           std::equal(a.data.begin(), a.data.begin() + a.length, b.data.begin());
}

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
    EXPECT_EQ(Apply(receiver, *first), BlobReceiver::kApplied);
    sender.OnAck(1, receiver.GetVersion());

    sender.SetData(Blob(300, 2)); // 65535
    sender.SetData(Blob(300, 3)); // 1
    auto update = sender.BuildUpdate(3, 1);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->GetBase().GetValue(), 65534);
    EXPECT_EQ(update->GetTarget().GetValue(), 1);
    EXPECT_EQ(update->GetType(), 254 * 256 + 3);
    EXPECT_EQ(Apply(receiver, *update), BlobReceiver::kApplied);
    EXPECT_TRUE(SameData(receiver.GetData(), Blob(300, 3)));
    // The same delta again is a duplicate.
    EXPECT_EQ(Apply(receiver, *update), BlobReceiver::kNothingToDo);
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
    ASSERT_EQ(Apply(follower, *first), BlobReceiver::kApplied);
    sender.OnAck(2, follower.GetVersion());
    sender.SetData(content(kSecondVersionFive + 1));
    auto next = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetBase().GetValue(), 5);
    ASSERT_EQ(Apply(follower, *next), BlobReceiver::kApplied);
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
        ASSERT_EQ(Apply(receiver, *update), BlobReceiver::kApplied);
        sender.OnAck(2, receiver.GetVersion());
    }
    ASSERT_FALSE(receiver.GetHistory().Find(SequenceNumber(0)));

    for (int32_t i = 0; i < BlobHistory::kMaxBlobHistory; ++i)
        sender.SetData(Blob(300, static_cast<uint8_t>(10 + i)));
    ASSERT_FALSE(sender.GetHistory().Find(SequenceNumber(2)));
    EXPECT_EQ(sender.GetAcknowledged(2).GetValue(), 0);
    auto update = sender.BuildUpdate(1, 2);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->GetBase().GetValue(), 0);
    EXPECT_EQ(Apply(receiver, *update), BlobReceiver::kApplied);
    EXPECT_TRUE(SameData(receiver.GetData(), sender.GetData()));
    sender.OnAck(2, receiver.GetVersion());
    EXPECT_FALSE(sender.BuildUpdate(1, 2));
}

TEST(BlobSenderTest, DeltaTooLargeToTravelIsRefusedWithALogLine)
{
    fjtest::TestClock clock;
    ResetLogForTesting();
    CreateLogHistory();
    OpenLogFile("/dev/null", 2, kLogAll);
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
        refused += line.find("too large to send") != std::string::npos;
    EXPECT_EQ(refused, 2);
    sender.SetData(Noise(1000, 7));
    EXPECT_TRUE(sender.BuildUpdate(3, 1));
    DestroyLogHistory();
    ResetLogForTesting();
}

TEST(BlobReceiverTest, BaseNotHeldAndTamperedDeltasAreRejected)
{
    BlobReceiver receiver;
    // A delta against version 3, which the receiver never held.
    PacketBuffer delta;
    MemoryStream empty(delta.data.data(), 0);
    BitStreamReader emptyReader(empty);
    EXPECT_EQ(receiver.Apply(SequenceNumber(3), SequenceNumber(8), emptyReader),
              BlobReceiver::kRejected);
    EXPECT_EQ(receiver.GetVersion().GetValue(), 0);
    EXPECT_TRUE(receiver.GotUpdate());

    // A delta that would write past 1204 bytes: 20 literal records of 63
    // bytes (1260) and the end record.
    uint8_t bytes[1400] = {};
    MemoryStream out(1400);
    {
        BitStreamWriter writer(out);
        uint8_t run[63] = {};
        for (int i = 0; i < 20; ++i)
            DeltaWriteLiterals(writer, run, 0, 63);
        writer.WriteBits(1, 1);
        writer.WriteBits(0, 6);
        writer.Flush();
    }
    std::copy(out.GetBuffer(), out.GetBuffer() + out.GetLength(), bytes);
    MemoryStream in(static_cast<const uint8_t*>(bytes), out.GetLength());
    BitStreamReader reader(in);
    EXPECT_EQ(receiver.Apply(SequenceNumber(0), SequenceNumber(1), reader),
              BlobReceiver::kRejected);
    EXPECT_EQ(receiver.GetVersion().GetValue(), 0);
    EXPECT_EQ(receiver.GetData().length, 0);
}

// A peer that keeps naming no base gives the receiver nothing to prune by.
TEST(BlobReceiverTest, HistoryStaysBoundedUnderDeltasAgainstNothing)
{
    BlobReceiver receiver;
    size_t largest = 0;
    for (uint16_t target = 1; target <= 1000; ++target)
    {
        MemoryStream out(64);
        {
            BitStreamWriter writer(out);
            DeltaEncode(nullptr, 0, reinterpret_cast<const uint8_t*>(&target), 2, writer);
            writer.Flush();
        }
        MemoryStream in(out.GetBuffer(), out.GetLength());
        BitStreamReader reader(in);
        ASSERT_EQ(receiver.Apply(SequenceNumber(0), SequenceNumber(target), reader),
                  BlobReceiver::kApplied);
        largest = std::max(largest, receiver.GetHistory().GetCount());
    }
    EXPECT_LE(largest, static_cast<size_t>(BlobHistory::kMaxBlobHistory));
    // The newest versions are the ones kept.
    const PacketBuffer* newest = receiver.GetHistory().Find(SequenceNumber(1000));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->length, 2);
    EXPECT_TRUE(
        receiver.GetHistory().Find(SequenceNumber(1000 - BlobHistory::kMaxBlobHistory + 1)));
}

TEST(BlobsManagerTest, UpdatesEventsPublicationAndRemoval)
{
    fjtest::TestClock clock;
    fjtest::FakeConnectionManager wire;
    BlobsManager sender("A");
    BlobsManager receiver("B");
    ReceivedBlobTable senderTable(3);
    ReceivedBlobTable table(3);
    std::vector<NetEvent> events;
    bool rosterChanged = false;

    // Published before the client is known; sent once it is added.
    sender.UpdateBlob(3, Blob(120, 9), 0.0f);
    sender.UpdateBlob(7, Blob(20, 4), 0.0f);
    sender.UpdateBlob(8, Blob(20, 4), 0.0f); // no such blob id
    EXPECT_EQ(sender.FindSender(8), nullptr);
    sender.AddClient(1);
    receiver.AddClient(0);
    sender.Update(wire, {}, events, rosterChanged, senderTable);
    ASSERT_EQ(wire.sent.size(), 2u);

    std::vector<NetEvent> messages;
    for (auto& sent : wire.sent)
        messages.emplace_back(uint8_t{0}, sent.message);
    // An update for a blob id outside the table is dropped by the message's
    // 3-bit field; one from an unknown client is skipped.
    messages.emplace_back(uint8_t{2}, wire.sent[0].message);
    receiver.Update(wire, messages, events, rosterChanged, table);
    EXPECT_TRUE(rosterChanged);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NetEventType::BlobChanged);
    EXPECT_EQ(events[0].blobId, 3);
    ASSERT_TRUE(table.Get(0, 3));
    EXPECT_TRUE(SameData(*table.Get(0, 3), Blob(120, 9)));
    EXPECT_EQ(table.Get(0, 7)->length, 0);
    PacketBuffer roster;
    EXPECT_TRUE(receiver.GetHostRoster(roster));
    EXPECT_TRUE(SameData(roster, Blob(20, 4)));
    EXPECT_EQ(table.Get(3, 0), nullptr);

    // Removing the client raises one event per blob, blob 7 included.
    events.clear();
    receiver.RemoveClient(0, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].blobId, 7);
    receiver.Update(wire, {}, events, rosterChanged, table);
    EXPECT_EQ(table.Get(0, 3)->length, 0);
}

// One figure end to end: the longest delta a sender lets out fits a message
// record, and the largest blob it accepts always has a delta that short, even
// against nothing and even when it cannot be compressed.
TEST(BlobMessagesTest, LargestBlobHasADeltaThatFitsAMessage)
{
    constexpr int32_t kLongest = BlobUpdateMessage::kMaxTravellingDelta;
    for (int32_t length : {kLongest, kLongest + 1})
    {
        PacketBuffer delta = Noise(length, 3);
        const MessagePacket record(
            BlobUpdateMessage(3, delta, SequenceNumber(65535), SequenceNumber(1)));
        EXPECT_EQ(record.IsOversized(), length > kLongest) << length;
    }

    auto deltaLength = [](const PacketBuffer& blob)
    {
        MemoryStream out(2048);
        {
            BitStreamWriter writer(out);
            DeltaEncode(nullptr, 0, blob.data.data(), blob.length, writer);
            writer.Flush();
        }
        return out.GetLength();
    };
    EXPECT_LE(deltaLength(Noise(BlobsManager::kMaxBlobSize, 4)), kLongest);
    EXPECT_GT(deltaLength(Noise(BlobsManager::kMaxBlobSize + 1, 4)), kLongest);
}

TEST(BlobsManagerTest, BlobsThatCannotBeSentAreRefusedAtPublish)
{
    fjtest::TestClock clock;
    BlobsManager manager("A");
    manager.UpdateBlob(3, Noise(BlobsManager::kMaxBlobSize, 1), 0.0f);
    ASSERT_TRUE(manager.FindSender(3));
    EXPECT_EQ(manager.FindSender(3)->GetVersion().GetValue(), 1);
    PacketBuffer negative = Blob(10, 1);
    negative.length = -1;
    for (const PacketBuffer& refused : {Noise(BlobsManager::kMaxBlobSize + 1, 2), negative})
    {
        manager.UpdateBlob(3, refused, 0.0f);
        manager.DebugOverrideSequence(3, 500, refused);
        EXPECT_EQ(manager.FindSender(3)->GetVersion().GetValue(), 1);
        EXPECT_TRUE(
            SameData(manager.FindSender(3)->GetData(), Noise(BlobsManager::kMaxBlobSize, 1)));
    }
    manager.DebugOverrideSequence(3, 500, Blob(100, 3));
    EXPECT_EQ(manager.FindSender(3)->GetVersion().GetValue(), 500);
}

TEST(BlobMessagesTest, AckCarriesOnlyMaskedVersionsAndUpdateRefusesLongDelta)
{
    BlobAckMessage ack;
    ack.Add(1, SequenceNumber(5));
    ack.Add(6, SequenceNumber(65535));
    ack.Add(9, SequenceNumber(1)); // ignored
    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        ack.Write(writer);
        writer.Flush();
    }
    EXPECT_EQ(stream.GetLength(), 5);
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    BlobAckMessage read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_EQ(read.GetMask(), 0x42);
    EXPECT_EQ(read.Get(6)->GetValue(), 65535);
    EXPECT_FALSE(read.Get(2));

    // A delta length of 1204 or more refuses the update.
    MemoryStream bad(64);
    {
        BitStreamWriter writer(bad);
        writer.WriteBits(0, 32);
        writer.WriteBits(3, 3);
        writer.WriteBits(1500, 11);
        writer.Flush();
    }
    bad.SetPosition(0);
    BitStreamReader badReader(bad);
    BlobUpdateMessage update;
    EXPECT_FALSE(update.Read(badReader));
}

} // namespace
