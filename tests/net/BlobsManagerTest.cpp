// BlobsManager: updates to every client, blob events, publication into the
// received-blob table, removal of a client, and blobs refused at publish.
#include "net/BlobsManager.h"

#include <vector>

#include <gtest/gtest.h>

#include "BlobTestData.h"
#include "net/BlobMessages.h"
#include "net/BlobSender.h"
#include "net/ReceivedBlobTable.h"
#include "support/TestClock.h"

namespace
{

using namespace nettest;

TEST(BlobsManagerTest, UpdatesEventsPublicationAndRemoval)
{
    fjtest::TestClock clock;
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
    const std::vector<OutgoingBlobMessage> sent =
        sender.Update({}, events, rosterChanged, senderTable);
    ASSERT_EQ(sent.size(), 2u);

    std::vector<NetEvent> messages;
    for (const OutgoingBlobMessage& out : sent)
    {
        EXPECT_EQ(out.clientId, 1);
        messages.emplace_back(uint8_t{0}, out.message);
    }
    // An update for a blob id outside the table is dropped by the message's
    // 3-bit field; one from an unknown client is skipped.
    messages.emplace_back(uint8_t{2}, sent[0].message);
    EXPECT_TRUE(receiver.Update(messages, events, rosterChanged, table).empty());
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

    // Once 0.1 s has passed the receiver acknowledges both blobs to their
    // sender in one message, and then nothing until an update arrives.
    clock.AdvanceSeconds(0.15);
    const std::vector<OutgoingBlobMessage> acks = receiver.Update({}, events, rosterChanged, table);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].clientId, 0);
    ASSERT_EQ(acks[0].message->GetTypeId(), BlobAckMessage::kTypeId);
    const auto& ack = static_cast<const BlobAckMessage&>(*acks[0].message);
    EXPECT_EQ(ack.GetMask(), (1 << 3) | (1 << 7));
    EXPECT_EQ(ack.Get(3)->GetValue(), 1);
    clock.AdvanceSeconds(0.15);
    EXPECT_TRUE(receiver.Update({}, events, rosterChanged, table).empty());
    // The sender, told, has nothing more to send.
    messages.assign(1, NetEvent(uint8_t{1}, acks[0].message));
    EXPECT_TRUE(sender.Update(messages, events, rosterChanged, senderTable).empty());

    // Removing the client raises one event per blob, blob 7 included.
    events.clear();
    receiver.RemoveClient(0, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].blobId, 7);
    receiver.Update({}, events, rosterChanged, table);
    EXPECT_EQ(table.Get(0, 3)->length, 0);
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

} // namespace
