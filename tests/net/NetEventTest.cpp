/*
 * Pins what each NetEvent constructor sets and what it leaves at its default: client id 255, key
 * and slot -1, blob id 8 and no message. The overloads are told apart by the number and types of
 * their arguments, so the cases also hold which one a call picks.
 */
#include "net/NetEvent.h"

#include <gtest/gtest.h>

#include "net/GameMessages.h"

namespace
{

TEST(NetEventTest, ConstructorsFillOnlyWhatTheyAreGiven)
{
    const NetEvent none;
    EXPECT_EQ(none.type, NetEventType::None);
    EXPECT_EQ(none.clientId, 255);
    EXPECT_EQ(none.key, -1);
    EXPECT_EQ(none.slot, -1);
    EXPECT_EQ(none.blobId, 8);
    EXPECT_EQ(none.message, nullptr);

    auto message = std::make_shared<ClientAwardKill>(1);
    const NetEvent received(2, message);
    EXPECT_EQ(received.type, NetEventType::MessageReceived);
    EXPECT_EQ(received.clientId, 2);
    EXPECT_EQ(received.message, message);
    EXPECT_EQ(received.blobId, 8);

    // Two bare numbers mean client and blob and imply BlobChanged; another blob event has to name
    // its type first.
    const NetEvent blob(1, 3);
    EXPECT_EQ(blob.type, NetEventType::BlobChanged);
    EXPECT_EQ(blob.clientId, 1);
    EXPECT_EQ(blob.blobId, 3);

    const NetEvent rejected(NetEventType::BlobRejected, 2, 4);
    EXPECT_EQ(rejected.type, NetEventType::BlobRejected);
    EXPECT_EQ(rejected.blobId, 4);

    const NetEvent started(NetEventType::SessionStarted);
    EXPECT_EQ(started.clientId, 255);

    const NetEvent left(NetEventType::ClientLeft, 2);
    EXPECT_EQ(left.clientId, 2);
    EXPECT_EQ(left.key, -1);

    // After the type come slot, client and key, so here the first number is not the client id.
    const NetEvent player(NetEventType::PlayerAdded, 1, 2, 7);
    EXPECT_EQ(player.slot, 1);
    EXPECT_EQ(player.clientId, 2);
    EXPECT_EQ(player.key, 7);
    EXPECT_EQ(player.blobId, 8);
}

} // namespace
