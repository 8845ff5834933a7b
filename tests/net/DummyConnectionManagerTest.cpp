// The offline manager of local play.
#include "net/DummyConnectionManager.h"

#include <gtest/gtest.h>

#include "net/GameMessages.h"
#include "platform/online/Hub.h"

namespace
{

// Collects pending events into a fresh vector. Polling takes them out of the manager, so each call
// shows only what was queued since the last one.
std::vector<NetEvent> Poll(IConnectionManager& manager)
{
    std::vector<NetEvent> events;
    manager.PollEvents(events);
    return events;
}

TEST(DummyConnectionManagerTest, StartsWithOneSessionStartedEvent)
{
    DummyConnectionManager manager(3);
    auto events = Poll(manager);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NetEventType::SessionStarted);
    EXPECT_EQ(events[0].clientId, 255);
    EXPECT_TRUE(Poll(manager).empty());
}

TEST(DummyConnectionManagerTest, SlotsFillFreeAndRefill)
{
    DummyConnectionManager manager(3);
    // Discards the session-started event so that the counts below cover player events only.
    Poll(manager);
    // Keys 5, 6 and 7 take slots 0 to 2. Key 8 finds no free slot and the repeated 5 is already
    // seated, so neither produces an event.
    for (int32_t key : {5, 6, 7, 8, 5})
    {
        manager.RequestAddPlayer(key);
    }
    auto events = Poll(manager);
    ASSERT_EQ(events.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i].type, NetEventType::PlayerAdded);
        EXPECT_EQ(events[i].slot, i);
        EXPECT_EQ(events[i].key, 5 + i);
        EXPECT_EQ(events[i].clientId, 0);
    }
    manager.RequestRemovePlayer(6);
    // Removing a key that was never added is ignored and queues nothing.
    manager.RequestRemovePlayer(42);
    events = Poll(manager);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NetEventType::PlayerRemoved);
    EXPECT_EQ(events[0].slot, 1);
    EXPECT_EQ(events[0].key, 6);
    EXPECT_FALSE(manager.IsLocalPlayer(6));
    // Slot 1 is the only one free, so the new player must reuse it; the other players keep their
    // slots.
    manager.RequestAddPlayer(9);
    events = Poll(manager);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].slot, 1);
    EXPECT_TRUE(manager.IsLocalPlayer(9));
}

TEST(DummyConnectionManagerTest, MessagesLoopBackToTheSender)
{
    DummyConnectionManager manager(3);
    Poll(manager);
    auto message = std::make_shared<ClientGameResultsReady>();
    manager.SendMessage(1, message, 0);
    // Only client 0, the local one, gets messages back; the one sent to client 1 leaves no event.
    EXPECT_TRUE(Poll(manager).empty());
    manager.SendMessage(0, message, 0);
    // Disconnecting neither drops the message already queued nor stops the broadcast after it,
    // which is why two events are expected.
    manager.Disconnect();
    manager.BroadcastMessage(message, 1);
    auto events = Poll(manager);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, NetEventType::MessageReceived);
    // The event holds the very object that was sent, with no serialising in between, so changing a
    // message after sending it would also change what is received.
    EXPECT_EQ(events[0].message.get(), message.get());
    EXPECT_EQ(events[1].clientId, 0);
    EXPECT_EQ(manager.GetState(), IConnectionManager::Offline);
    EXPECT_TRUE(manager.IsDisconnected());
}

TEST(DummyConnectionManagerTest, DisplayNameCarriesTheSlotNumber)
{
    online::Settings settings;
    settings.userId = 76561197960265729ull;
    settings.personaName = "Ragna";
    ASSERT_TRUE(online::Hub::Start(settings));
    DummyConnectionManager manager(3);
    for (int32_t key : {1, 2, 3})
    {
        manager.RequestAddPlayer(key);
    }
    std::string name;
    manager.GetPlayerDisplayName(0, 3, name);
    EXPECT_EQ(name, "Ragna (3)");
    // Player 4 was never added. The lookup must overwrite the name left by the previous call
    // instead of leaving it in place.
    manager.GetPlayerDisplayName(0, 4, name);
    EXPECT_EQ(name, "");
    manager.GetClientName(2, name);
    EXPECT_EQ(name, "Ragna");
    // The hub is started and stopped through static calls and is not owned by this test, so it has
    // to be stopped here or it would still run in later tests.
    online::Hub::Stop();
}

} // namespace
