// Three online managers in one process: connects, client ids, tickets, the
// roster, blobs under loss, disconnects, time-outs and a full host.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "BlobTestData.h"
#include "LinkedConnections.h"
#include "TestP2PNetwork.h"
#include "core/Log.h"
#include "net/BlobSender.h"
#include "net/BlobsManager.h"
#include "net/GameMessages.h"
#include "net/P2PConnectedClient.h"
#include "net/SessionMessages.h"

using fjtest::TestClock;
using nettest::TestP2PManager;
using nettest::TestP2PNetwork;

namespace
{

class P2PSessionTest : public ::testing::Test
{
protected:
    P2PSessionTest()
        : host(network, TestP2PNetwork::UserId(100), "Host"),
          client1(network, TestP2PNetwork::UserId(101), "One"),
          client2(network, TestP2PNetwork::UserId(102), "Two")
    {
    }

    void StartAll(std::vector<TestP2PManager*> clients)
    {
        host.Start("Build 1.2");
        host.StartHost();
        for (TestP2PManager* client : clients)
        {
            client->Start("Build 1.2");
            client->StartClient(host.GetSelf());
        }
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            for (TestP2PManager* m : all)
            {
                m->Update();
                m->PollEvents(m->events);
            }
            network.DeliverVerdicts(all);
        }
    }

    bool RunUntil(const std::function<bool()>& done, int maxSteps = 2000)
    {
        for (int i = 0; i < maxSteps; ++i)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    static int Count(const TestP2PManager& m, NetEventType type, uint8_t clientId = 255)
    {
        return static_cast<int>(std::count_if(m.events.begin(), m.events.end(),
                                              [&](const NetEvent& e) {
                                                  return e.type == type && (clientId == 255 ||
                                                                            e.clientId == clientId);
                                              }));
    }

    static PacketBuffer SessionBlob(uint8_t clientId)
    {
        PacketBuffer blob;
        blob.length = 64 + clientId;
        for (int32_t i = 0; i < blob.length; ++i)
        {
            blob.data[i] = static_cast<uint8_t>(i * 3 + clientId * 41);
        }
        return blob;
    }

    // The roster slot of a player key, as the host holds it; -1 for none.
    int32_t SlotOf(int32_t key) const
    {
        for (int32_t j = 0; j < static_cast<int32_t>(host.GetRoster().GetSlots().size()); ++j)
        {
            if (host.GetRoster().GetSlots()[j].key == key)
            {
                return j;
            }
        }
        return -1;
    }

    bool AllConnected()
    {
        return client1.GetLocalClientId() != 255 && client2.GetLocalClientId() != 255 &&
               Count(client1, NetEventType::ClientJoined, 2) == 1 &&
               Count(client2, NetEventType::ClientJoined, 1) == 1;
    }

    TestClock clock;
    TestP2PNetwork network;
    TestP2PManager host;
    TestP2PManager client1;
    TestP2PManager client2;
    std::vector<TestP2PManager*> all{&host, &client1, &client2};
};

TEST_F(P2PSessionTest, ThreeMachinesConnectWithDistinctClientIds)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));

    EXPECT_EQ(host.GetLocalClientId(), 0);
    EXPECT_TRUE(host.IsHost());
    std::set<uint8_t> ids{client1.GetLocalClientId(), client2.GetLocalClientId()};
    EXPECT_EQ(ids, (std::set<uint8_t>{1, 2}));
    EXPECT_EQ(Count(host, NetEventType::SessionStarted), 1);
    EXPECT_EQ(Count(host, NetEventType::ClientJoined, 1), 1);
    EXPECT_EQ(Count(host, NetEventType::ClientJoined, 2), 1);
    EXPECT_EQ(Count(client1, NetEventType::SessionStarted), 1);
    EXPECT_EQ(Count(client1, NetEventType::ClientJoined, 0), 1);
    // Two clients fill the member limit: the host and both clients.
    EXPECT_EQ(host.memberLimit, 3);

    // Every machine publishes a blob; each must reach both others, over the
    // link between the two clients too.
    for (TestP2PManager* m : all)
    {
        m->UpdateBlob(2, SessionBlob(m->GetLocalClientId()), 0.0f);
    }

    // Run well past the ticket time-out: a ticket lost on any link, the one
    // between the clients included, would end that link by now.
    Step(60 * static_cast<int>(P2PConnectedClient::kTicketTimeout + 5));
    for (TestP2PManager* m : all)
    {
        SCOPED_TRACE(m->GetName());
        EXPECT_EQ(m->GetError(), 0);
        EXPECT_EQ(Count(*m, NetEventType::ClientLeft), 0);
        ASSERT_EQ(m->GetPeers().size(), 2u);
        for (const auto& peer : m->GetPeers())
        {
            SCOPED_TRACE(static_cast<int>(peer->GetClientId()));
            EXPECT_EQ(peer->GetState(), P2PConnectedClient::Connected);
            EXPECT_TRUE(peer->HasPeerTicket());
            EXPECT_TRUE(peer->CheckTicket());
            EXPECT_NE(peer->GetClientId(), 255);
        }
        for (TestP2PManager* other : all)
        {
            if (other == m)
            {
                continue;
            }
            const uint8_t from = other->GetLocalClientId();
            PacketBuffer got;
            ASSERT_TRUE(m->GetBlob(from, 2, got)) << "from " << static_cast<int>(from);
            EXPECT_TRUE(nettest::SameData(got, SessionBlob(from)));
        }
    }
}

// A client may hear from the other client before its roster names it: what
// arrives then is delivered once the id is known, as from that id.
TEST_F(P2PSessionTest, MessagesFromAClientNotYetInTheRosterWaitForItsId)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return Count(client1, NetEventType::ClientJoined) == 2; }));
    // Client 1 knows client 2 now; its first message goes out together with
    // its ticket, before client 2 has read the roster entry for client 1.
    ASSERT_EQ(Count(client2, NetEventType::ClientJoined, client1.GetLocalClientId()), 0);
    client1.BroadcastMessage(std::make_shared<ClientSimulationContextActivate>(1, 2, 3), 0);
    ASSERT_TRUE(RunUntil([&] { return Count(client2, NetEventType::MessageReceived) > 0; }, 600));
    EXPECT_EQ(Count(client2, NetEventType::MessageReceived, client1.GetLocalClientId()), 1);
    EXPECT_EQ(Count(client2, NetEventType::MessageReceived), 1);
}

TEST_F(P2PSessionTest, RosterFollowsRequestsKicksAndIsMirroredOnClients)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    const uint8_t id1 = client1.GetLocalClientId();

    host.RequestAddPlayer(10);
    client1.RequestAddPlayer(20);
    client2.RequestAddPlayer(30);
    // The second add of the same key changes nothing.
    client1.RequestAddPlayer(20);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return Count(client2, NetEventType::PlayerAdded) == 3 &&
                   Count(client1, NetEventType::PlayerAdded) == 3;
        }));
    for (TestP2PManager* m : all)
    {
        EXPECT_EQ(m->GetRoster().GetSlots(), host.GetRoster().GetSlots()) << m->GetName();
    }
    EXPECT_TRUE(client1.IsLocalPlayer(20));
    EXPECT_FALSE(client1.IsLocalPlayer(30));
    EXPECT_EQ(Count(host, NetEventType::PlayerAdded), 3);

    client1.RequestRemovePlayer(20);
    ASSERT_TRUE(RunUntil([&] { return Count(client2, NetEventType::PlayerRemoved, id1) == 1; }));
    EXPECT_FALSE(client1.IsLocalPlayer(20));

    // Kicking client 2's only player ends its session with error 8.
    int32_t slot2 = -1;
    for (int32_t j = 0; j < 3; ++j)
    {
        if (host.GetRoster().GetSlots()[j].key == 30)
        {
            slot2 = j;
        }
    }
    ASSERT_GE(slot2, 0);
    host.KickPlayer(slot2);
    ASSERT_TRUE(RunUntil([&] { return client2.GetError() == 8; }));
    EXPECT_TRUE(client2.IsDisconnected());
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return Count(host, NetEventType::ClientLeft, 2) +
                       Count(host, NetEventType::ClientLeft, 1) ==
                   1;
        }));
}

TEST_F(P2PSessionTest, ClientCannotActForAnotherClientOrLoopHostMessages)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    client1.RequestAddPlayer(20);
    ASSERT_TRUE(RunUntil([&] { return client1.IsLocalPlayer(20); }));
    const int32_t slot1 = SlotOf(20);
    // A client's own loop-back refuses a host-only message.
    client1.SendMessage(client1.GetLocalClientId(), std::make_shared<HostUnlockDoor>(), 0);
    client1.BroadcastMessage(std::make_shared<HostKickClient>(), 0);
    // Nor a message about a slot that is not its own.
    client1.SendMessage(client1.GetLocalClientId(),
                        std::make_shared<ClientGameResultsReady>((slot1 + 1) % 3), 0);
    client1.BroadcastMessage(std::make_shared<ClientCharacterSelect>((slot1 + 2) % 3, 1), 0);
    Step();
    EXPECT_EQ(Count(client1, NetEventType::MessageReceived), 0);
    // An ordinary client message about its own player loops back.
    client1.SendMessage(client1.GetLocalClientId(), std::make_shared<ClientGameResultsReady>(slot1),
                        0);
    Step();
    EXPECT_EQ(Count(client1, NetEventType::MessageReceived), 1);
}

// A kill is credited from whichever machine saw the enemy die, a client
// included, and only to a player of the machine receiving it; a client's own
// messages name only its own players.
TEST_F(P2PSessionTest, PlayerSlotsNamedByMessagesAreCheckedOnReceipt)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    host.RequestAddPlayer(10);
    client1.RequestAddPlayer(20);
    client2.RequestAddPlayer(30);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return client1.IsLocalPlayer(20) && client2.IsLocalPlayer(30) &&
                   Count(client1, NetEventType::PlayerAdded) == 3 &&
                   Count(client2, NetEventType::PlayerAdded) == 3;
        }));
    const uint8_t id1 = client1.GetLocalClientId();
    const uint8_t id2 = client2.GetLocalClientId();
    const int32_t hostSlot = SlotOf(10);
    const int32_t slot1 = SlotOf(20);
    const int32_t slot2 = SlotOf(30);

    auto kills = [](const TestP2PManager& m, uint8_t from)
    {
        std::vector<int32_t> slots;
        for (const NetEvent& e : m.events)
        {
            if (e.type == NetEventType::MessageReceived && e.clientId == from)
            {
                if (auto kill = std::dynamic_pointer_cast<ClientAwardKill>(e.message))
                {
                    slots.push_back(kill->GetPlayerIndex());
                }
            }
        }
        return slots;
    };
    // Client to client, client to host, host to client: only the receiver's
    // own slot counts; another machine's slot, or none, is dropped.
    client1.SendMessage(id2, std::make_shared<ClientAwardKill>(slot2), 1);
    client1.SendMessage(id2, std::make_shared<ClientAwardKill>(hostSlot), 1);
    client1.SendMessage(0, std::make_shared<ClientAwardKill>(hostSlot), 1);
    client1.SendMessage(0, std::make_shared<ClientAwardKill>(slot2), 1);
    client2.SendMessage(id1, std::make_shared<ClientAwardKill>(slot1), 1);
    client2.SendMessage(id1, std::make_shared<ClientAwardKill>(-1), 1);
    host.SendMessage(id1, std::make_shared<ClientAwardKill>(slot1), 1);
    host.SendMessage(id1, std::make_shared<ClientAwardKill>(slot2), 1);
    // A client asks for a character only for its own player.
    client1.SendMessage(0, std::make_shared<ClientCharacterSelect>(slot1, 2), 0);
    client1.SendMessage(0, std::make_shared<ClientCharacterSelect>(slot2, 3), 0);
    ASSERT_TRUE(RunUntil([&] { return kills(client1, 0).size() == 1; }, 300));
    Step(30);

    EXPECT_EQ(kills(client2, id1), std::vector<int32_t>{slot2});
    EXPECT_EQ(kills(host, id1), std::vector<int32_t>{hostSlot});
    EXPECT_EQ(kills(client1, id2), std::vector<int32_t>{slot1});
    EXPECT_EQ(kills(client1, 0), std::vector<int32_t>{slot1});
    std::vector<int32_t> selected;
    for (const NetEvent& e : host.events)
    {
        if (auto select = std::dynamic_pointer_cast<ClientCharacterSelect>(e.message))
        {
            selected.push_back(select->GetPlayerIndex());
        }
    }
    EXPECT_EQ(selected, std::vector<int32_t>{slot1});
}

TEST_F(P2PSessionTest, BlobsReplicateUnderLoss)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    network.SetLossPercent(25);

    auto makeBlob = [](int32_t blobId, int32_t round)
    {
        PacketBuffer blob;
        blob.length = 200 + blobId * 50;
        for (int32_t i = 0; i < blob.length; ++i)
        {
            blob.data[i] = static_cast<uint8_t>((i * 7 + blobId) ^ (i % 13 == 0 ? round : 0));
        }
        return blob;
    };
    for (int32_t round = 0; round < 5; ++round)
    {
        for (int32_t blobId = 1; blobId <= 4; ++blobId)
        {
            host.UpdateBlob(blobId, makeBlob(blobId, round), 0.0f);
        }
        client1.UpdateBlob(2, makeBlob(9, round), 0.0f);
        Step(5);
    }
    auto matches = [&](TestP2PManager& m, uint8_t from, int32_t blobId, const PacketBuffer& want)
    {
        PacketBuffer got;
        return m.GetBlob(from, blobId, got) && got.length == want.length &&
               std::equal(got.data.begin(), got.data.begin() + got.length, want.data.begin());
    };
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (int32_t blobId = 1; blobId <= 4; ++blobId)
            {
                if (!matches(client1, 0, blobId, makeBlob(blobId, 4)) ||
                    !matches(client2, 0, blobId, makeBlob(blobId, 4)))
                {
                    return false;
                }
            }
            return matches(host, client1.GetLocalClientId(), 2, makeBlob(9, 4)) &&
                   matches(client2, client1.GetLocalClientId(), 2, makeBlob(9, 4));
        }));
    // Blob 7 is never published to the game.
    PacketBuffer roster;
    EXPECT_FALSE(client1.GetBlob(0, 7, roster));
    EXPECT_GT(Count(client2, NetEventType::BlobChanged, 0), 0);
}

// The largest blob UpdateBlob takes reaches a new recipient whole, even when
// nothing in it compresses; one byte more is refused where it is published,
// not left to fail on every update.
TEST_F(P2PSessionTest, LargestBlobTravelsAndALargerOneIsRefusedAtPublish)
{
    ResetLogForTesting();
    CreateLogHistory();
    OpenLogFile("/dev/null", kLogAlways, kLogAll);
    auto errorsWith = [](const char* text)
    {
        std::vector<std::string> lines;
        GetLogLines(GetLogLineCount(), 2000, lines);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line)
                             { return line.find(text) != std::string::npos; });
    };

    all = {&host, &client1};
    StartAll({&client1});
    const PacketBuffer largest = nettest::Noise(BlobsManager::kMaxBlobSize, 1);
    host.UpdateBlob(3, largest, 0.0f);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            PacketBuffer got;
            return client1.GetBlob(0, 3, got) && nettest::SameData(got, largest);
        }));

    host.UpdateBlob(3, nettest::Noise(BlobsManager::kMaxBlobSize + 1, 2), 0.0f);
    Step(30);
    EXPECT_EQ(errorsWith("Refusing blob 3"), 1);
    EXPECT_EQ(errorsWith("too large"), 0);
    EXPECT_EQ(errorsWith("refused"), 0);
    EXPECT_TRUE(nettest::SameData(host.GetBlobs().FindSender(3)->GetData(), largest));
    PacketBuffer got;
    ASSERT_TRUE(client1.GetBlob(0, 3, got));
    EXPECT_TRUE(nettest::SameData(got, largest));
    DestroyLogHistory();
    ResetLogForTesting();
}

TEST_F(P2PSessionTest, FullHostTellsTheFourthMachine)
{
    TestP2PManager client3(network, TestP2PNetwork::UserId(103), "Three");
    all.push_back(&client3);
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    client3.Start("Build 1.2");
    client3.StartClient(host.GetSelf());
    ASSERT_TRUE(RunUntil([&] { return client3.GetError() != 0; }));
    EXPECT_EQ(client3.GetError(), 14);
    EXPECT_EQ(client3.GetLocalClientId(), 255);
    EXPECT_TRUE(client3.IsDisconnected());
    EXPECT_EQ(Count(host, NetEventType::ClientJoined), 2);
    // The refused machine is dropped by the host once it has gone.
    ASSERT_TRUE(RunUntil([&] { return host.GetPeers().size() == 2; }, 600));
}

TEST_F(P2PSessionTest, ForgedTicketIsDisconnected)
{
    client2.GetAuth().forgeTicket = true;
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return client2.GetError() != 0; }));
    // The host refused client 2's ticket and dropped it; client 2 lost the host.
    EXPECT_EQ(client2.GetError(), 4);
    EXPECT_EQ(client1.GetError(), 0);
    ASSERT_TRUE(RunUntil([&] { return host.GetPeers().size() == 1; }, 600));
}

TEST_F(P2PSessionTest, RefusedVerdictDisconnects)
{
    host.GetAuth().verdict = 5; // the host's platform refuses every ticket it checks
    StartAll({&client1});
    all = {&host, &client1};
    ASSERT_TRUE(RunUntil([&] { return client1.GetError() != 0; }));
    EXPECT_EQ(client1.GetError(), 4);
}

TEST_F(P2PSessionTest, MissingTicketDisconnectsAfterThirtySeconds)
{
    client1.GetAuth().noTicket = true;
    all = {&host, &client1};
    StartAll({&client1});
    ASSERT_TRUE(RunUntil([&] { return client1.GetLocalClientId() != 255; }));
    Step(60 * 29);
    EXPECT_EQ(client1.GetError(), 0);
    ASSERT_TRUE(RunUntil([&] { return client1.GetError() != 0; }, 60 * 3));
    EXPECT_EQ(client1.GetError(), 4);
    EXPECT_EQ(Count(host, NetEventType::ClientLeft, 1), 1);
}

TEST_F(P2PSessionTest, SilentClientTimesOutAndDisconnectEndsTheSession)
{
    StartAll({&client1, &client2});
    ASSERT_TRUE(RunUntil([&] { return AllConnected(); }));
    const uint8_t id2 = client2.GetLocalClientId();
    network.Cut(client2.GetSelf());
    all = {&host, &client1};
    ASSERT_TRUE(RunUntil([&] { return Count(host, NetEventType::ClientLeft, id2) == 1; }, 60 * 25));
    EXPECT_EQ(Count(host, NetEventType::ClientTimedOut, id2), 1);
    EXPECT_EQ(Count(client1, NetEventType::ClientLeft, id2), 1);

    // The host leaves: the client loses it and reports error 4.
    host.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return client1.GetError() == 4; }, 60 * 10));
    ASSERT_TRUE(RunUntil([&] { return host.GetState() == IConnectionManager::Offline; }, 60 * 10));
    EXPECT_TRUE(client1.IsDisconnected());
}

TEST_F(P2PSessionTest, CommandsWaitForTheLobbyAndStopDiscardsThem)
{
    client1.Start("Build 1.2");
    client1.Disconnect();
    client1.RequestAddPlayer(3);
    client1.Update();
    EXPECT_FALSE(client1.IsDisconnecting());
    client1.Stop();
    client1.StartClient(host.GetSelf());
    client1.Update();
    EXPECT_FALSE(client1.IsDisconnecting());
}

} // namespace
