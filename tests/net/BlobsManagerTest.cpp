// BlobsManager: updates to every client, blob events, publication into the
// received-blob table, removal of a client, and blobs refused at publish.
#include "net/BlobsManager.h"

#include "BlobTestData.h"

#include "net/BlobSender.h"
#include "net/ReceivedBlobTable.h"
#include "support/FakeConnectionManager.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace nettest;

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
