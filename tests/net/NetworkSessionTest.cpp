// The session facade: local play over the offline manager, and whole online
// sessions of three machines over the online stand-in's hub in one process,
// with packet loss and lag.
#include "net/NetworkSession.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "OnlineHub.h"
#include "net/GameMessages.h"
#include "net/P2PConnectedClient.h"
#include "platform/online/Hub.h"
#include "support/FakeConnectionManager.h"

namespace
{
using fjtest::FakeConnectionManager;
using nettest::OnlineHub;
using Manager = P2PConnectionManagerSteam;

// Records what a session tells its listener, and can also look at the session or run a callback at
// the moment of delivery. The session keeps a plain pointer to its log, so each test declares the
// log before the session and thereby destroys it after.
class EventLog : public ClientListener
{
public:
    void OnClientEvent(const NetEvent& event) override
    {
        events.push_back(event);
        if (watched)
        {
            // Stores a copy taken during delivery. Looking at the set after Update would show only
            // the end of a batch, not the state at each event.
            connectedAtEvent.push_back(watched->GetConnectedClients());
        }
        if (also)
        {
            also(event);
        }
    }
    int Count(NetEventType type, uint8_t clientId) const
    {
        int count = 0;
        for (const NetEvent& event : events)
        {
            // The comparison adds 1 or 0. Events that name no client carry id 255 and are counted
            // by passing 255.
            count += event.type == type && event.clientId == clientId;
        }
        return count;
    }
    std::vector<NetEvent> events;
    // When set, each event also records this session's connected clients as
    // the listener sees them.
    const NetworkSession* watched = nullptr;
    std::vector<std::set<uint8_t>> connectedAtEvent;
    // When set, called with each event as it is delivered.
    std::function<void(const NetEvent&)> also;
};

// Tickets of this user arrive damaged: one byte is flipped after issuing.
class DamagedTickets : public PlatformAuthTickets
{
public:
    using PlatformAuthTickets::PlatformAuthTickets;
    uint32_t GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length) override
    {
        const uint32_t handle = PlatformAuthTickets::GetAuthSessionTicket(buffer, capacity, length);
        // The real ticket is issued first, so handle and length stay as the platform gave them and
        // only the last byte differs. With length 0 there is no byte to flip, and the index would
        // be -1.
        if (length > 0)
        {
            buffer[length - 1] ^= 0x40;
        }
        return handle;
    }
};

TEST(NetworkSessionTest, LocalPlayDeliversEventsAndKeepsBlobSizes)
{
    EventLog listener;
    ConnectionSettings settings;
    settings.connectionMode = ConnectionSettings::kLocal;
    NetworkSession local(settings, &listener, "Local");
    local.Update();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].type, NetEventType::SessionStarted);
    EXPECT_TRUE(local.GetConnectedClients().empty());
    EXPECT_TRUE(local.IsHost());
    EXPECT_FALSE(local.IsOnline());

    PacketBuffer blob;
    blob.length = 120;
    local.UpdateBlob(3, blob, 0.0f);
    local.UpdateBlob(9, blob, 0.0f); // refused
    // The size is noted when the blob is published, even in local play, where GetBlob finds
    // nothing to read back.
    EXPECT_EQ(local.GetBlobSizes()[3], 120);
    EXPECT_FALSE(local.GetBlob(0, 3, blob));
    EXPECT_EQ(local.GetRoundTripTime(1), 0.0f);

    // In local play this session is the host itself, so a message to the host comes back to its
    // own listener with the next Update.
    local.SendMessageToHost(std::make_shared<ClientGameResultsReady>(), 1);
    local.Update();
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].type, NetEventType::MessageReceived);
}

TEST(NetworkSessionTest, OnlineModeWithoutAManagerReadsAsDisconnected)
{
    ConnectionSettings settings;
    settings.connectionMode = ConnectionSettings::kPublic;
    NetworkSession session(settings, nullptr, "Public");
    // With no manager behind the session, updating and kicking have to pass without effect, and
    // the missing local client id reads as 255.
    session.Update();
    session.KickPlayer(1);
    EXPECT_TRUE(session.IsDisconnected());
    EXPECT_EQ(session.GetLocalClientId(), 255);
}

// A session over the fake manager, which records what the facade asks.
class SessionFacadeTest : public ::testing::Test
{
protected:
    SessionFacadeTest()
    {
        auto owned = std::make_unique<FakeConnectionManager>();
        // The plain pointer has to be taken before the move, which empties the unique_ptr. From
        // then on the session owns the fake, and this pointer is good only as long as the session
        // lives.
        fake = owned.get();
        session = std::make_unique<NetworkSession>(Mode(ConnectionSettings::kPublic), &log,
                                                   std::move(owned));
    }
    static ConnectionSettings Mode(ConnectionSettings::Mode mode)
    {
        ConnectionSettings settings;
        settings.connectionMode = mode;
        return settings;
    }

    // Members are destroyed in reverse order, so the session goes before the log it points to.
    // Moving the log below the session would turn that round.
    EventLog log;
    FakeConnectionManager* fake = nullptr;
    std::unique_ptr<NetworkSession> session;
};

TEST_F(SessionFacadeTest, RequestsReachTheManager)
{
    EXPECT_EQ(session->GetManager(), fake);
    EXPECT_TRUE(fake->IsRunning());
    auto message = std::make_shared<ClientAwardKill>(1);
    session->SendMessage(2, message, 1);
    session->SendMessageToHost(message, 0);
    session->BroadcastMessage(message, 2);
    // All three kinds of send arrive in one list: the host is simply client 0, and a broadcast is
    // marked by kNoClient in place of a receiver.
    ASSERT_EQ(fake->sent.size(), 3u);
    EXPECT_EQ(fake->sent[0].clientId, 2);
    EXPECT_EQ(fake->sent[0].channel, 1);
    EXPECT_EQ(fake->sent[0].message, message);
    EXPECT_EQ(fake->sent[1].clientId, 0);
    EXPECT_EQ(fake->sent[2].clientId, netprotocol::kNoClient);
    EXPECT_EQ(fake->sent[2].channel, 2);

    session->RequestAddPlayer(4);
    session->RequestRemovePlayer(5);
    session->OnControllerRemoved(6);
    session->RemoveDisconnectedPlayer(7);
    session->Disconnect();
    session->SetBadConnectionSimulation(64, 120, 150, 5);
    EXPECT_EQ(fake->addRequests, (std::vector<int32_t>{4}));
    // A lost controller and a disconnected player both end as ordinary remove requests, so the
    // list holds 5, 6 and 7 in the order of the calls.
    EXPECT_EQ(fake->removeRequests, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(fake->disconnectRequests, 1);
    ASSERT_EQ(fake->badConnections.size(), 1u);
    EXPECT_EQ(fake->badConnections[0].lagMax, 150);
    EXPECT_EQ(fake->badConnections[0].packetLoss, 5);

    // Kicks go through on the host only.
    session->KickPlayer(1);
    fake->host = false;
    session->KickPlayer(2);
    EXPECT_EQ(fake->kicks, (std::vector<int32_t>{1}));
}

TEST_F(SessionFacadeTest, BlobsAreSizedWhenPublishedAndReadFromTheManager)
{
    PacketBuffer blob;
    blob.length = 120;
    session->UpdateBlob(3, blob, 0.0f);
    // These are the nearest ids on either side of the valid range, 0 to kBlobCount - 1. Neither
    // may reach the manager, which is why it holds a single published blob afterwards.
    for (int32_t refused : {-1, netprotocol::kBlobCount})
    {
        session->UpdateBlob(refused, blob, 0.0f);
    }
    EXPECT_EQ(session->GetBlobSizes()[3], 120);
    ASSERT_EQ(fake->published.size(), 1u);
    EXPECT_EQ(fake->published.at(3).first.length, 120);
    // Sets a size without handing over a buffer, so a size can be known for a blob that this
    // session has not published.
    session->SetBlobSize(5, 40);
    session->SetBlobSize(netprotocol::kBlobCount, 40);
    EXPECT_EQ(session->GetBlobSizes()[5], 40);

    PacketBuffer got;
    EXPECT_FALSE(session->GetBlob(1, 2, got));
    // Blobs are looked up by sender and blob id together. Until the manager has an entry for that
    // pair, GetBlob returns false.
    fake->blobs[{1, 2}] = blob;
    ASSERT_TRUE(session->GetBlob(1, 2, got));
    EXPECT_EQ(got.length, 120);
}

TEST_F(SessionFacadeTest, QueriesAnswerWhatTheManagerSays)
{
    fake->host = false;
    fake->localClientId = 2;
    fake->state = IConnectionManager::JoiningLobby;
    fake->online = true;
    fake->localPlayers = {9};
    // The first value is the round trip time and the seventh the send interval. Client 2 gets no
    // entry, so both of its queries below fall back to 0.
    fake->stats[1] = ConnectionStats(0.05f, 0, 0, 0, 0, 0, 0.0333f, 0, 0);
    fake->SetError(8, 3, 4);
    EXPECT_FALSE(session->IsHost());
    EXPECT_EQ(session->GetLocalClientId(), 2);
    EXPECT_EQ(session->GetState(), IConnectionManager::JoiningLobby);
    // A session on its way into a lobby does not count as disconnected, so a caller that polls
    // this does not give up while the join is still running.
    EXPECT_FALSE(session->IsDisconnected());
    EXPECT_TRUE(session->IsOnline());
    EXPECT_TRUE(session->IsLocalPlayer(9));
    EXPECT_FALSE(session->IsLocalPlayer(8));
    EXPECT_FLOAT_EQ(session->GetRoundTripTime(1), 0.05f);
    EXPECT_FLOAT_EQ(session->GetSendInterval(1), 0.0333f);
    EXPECT_EQ(session->GetRoundTripTime(2), 0.0f);
    EXPECT_EQ(session->GetSendInterval(2), 0.0f);
    EXPECT_EQ(session->GetError(), 8);
    int32_t value = 0;
    int32_t info = 0;
    session->GetErrorDetail(value, info);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(info, 4);
}

// A client that joins in one update and leaves in a later one is added to
// and then removed from the connected set, and the listener hears each
// event after the set has changed.
TEST_F(SessionFacadeTest, ConnectedClientsChangeBeforeTheListenerHearsOfThem)
{
    log.watched = session.get();
    // Client 2 joins before client 1 in the same batch, which makes the order visible: the
    // listener sees {2} and then {1, 2}. If the whole batch were applied before the first call, it
    // would see {1, 2} twice.
    fake->pendingEvents = {NetEvent(NetEventType::ClientJoined, uint8_t{2}),
                           NetEvent(NetEventType::ClientJoined, uint8_t{1})};
    session->Update();
    EXPECT_EQ(session->GetConnectedClients(), (std::set<uint8_t>{1, 2}));
    fake->pendingEvents = {NetEvent(NetEventType::ClientLeft, uint8_t{2}),
                           NetEvent(NetEventType::PlayerAdded, 0, uint8_t{1}, 5)};
    session->Update();
    EXPECT_EQ(fake->updates, 2);
    EXPECT_EQ(session->GetConnectedClients(), std::set<uint8_t>{1});
    ASSERT_EQ(log.connectedAtEvent.size(), 4u);
    EXPECT_EQ(log.connectedAtEvent[0], std::set<uint8_t>{2});
    EXPECT_EQ(log.connectedAtEvent[1], (std::set<uint8_t>{1, 2}));
    EXPECT_EQ(log.connectedAtEvent[2], std::set<uint8_t>{1});
    EXPECT_EQ(log.events[3].type, NetEventType::PlayerAdded);
}

TEST(NetworkSessionTest, WithoutAManagerEveryAnswerIsNone)
{
    ConnectionSettings settings;
    settings.connectionMode = ConnectionSettings::kInvite;
    EventLog log;
    // The typed null pointer picks the constructor that takes a manager. A bare nullptr could also
    // be taken for the name string of the other constructor.
    NetworkSession session(settings, &log, std::unique_ptr<IConnectionManager>());
    EXPECT_EQ(session.GetManager(), nullptr);
    session.RequestAddPlayer(1);
    session.SendMessageToHost(std::make_shared<ClientAwardKill>(0), 0);
    session.Update();
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(session.CanJoin());
    EXPECT_FALSE(session.IsHost());
    EXPECT_EQ(session.GetLocalClientId(), netprotocol::kNoClient);
    EXPECT_EQ(session.GetState(), IConnectionManager::Offline);
    EXPECT_TRUE(session.IsDisconnected());
    EXPECT_FALSE(session.IsOnline());
    EXPECT_FALSE(session.IsInLobby(0));
    // -1 is the key of an event that names no player, so it must not pass for a local one.
    EXPECT_FALSE(session.IsLocalPlayer(-1));
    EXPECT_EQ(session.GetError(), 0);
    PacketBuffer blob;
    EXPECT_FALSE(session.GetBlob(0, 1, blob));
    // The string starts with a value so that a call that left it untouched would show.
    std::string name = "old";
    session.GetLobbyName(name);
    EXPECT_EQ(name, "");
}

// Runs several machines as sessions in one process. Open makes a session for a user and adds it to
// the list, Frame moves the shared clock on and updates the listed sessions in turn, and
// FrameUntil repeats that until a condition holds. The list holds plain pointers, so a session
// destroyed in the middle of a test has to leave it before the next Frame.
class OnlineSessionTest : public OnlineHub
{
protected:
    std::unique_ptr<NetworkSession> Open(online::User& user, ConnectionSettings::Mode mode,
                                         EventLog& log, const std::string& name, uint64_t lobby = 0)
    {
        // The session builds its manager inside its constructor, which takes no user, so the user
        // is handed over through a static setting just before. Nothing that creates another
        // manager may come between these two lines.
        Manager::SetNextUserForTesting(&user, Manager::SocketMode::kInUpdate);
        auto session = std::make_unique<NetworkSession>(Mode(mode, lobby), &log, name);
        sessions.push_back(session.get());
        return session;
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // One frame is 16,667 microseconds, about a sixtieth of a second. The clock moves
            // first, then the platform's callbacks run, then the sessions update, so each update
            // already sees the new time and what the callbacks brought.
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (NetworkSession* session : sessions)
            {
                session->Update();
            }
        }
    }
    bool FrameUntil(const std::function<bool()>& done, int maxFrames = 6000)
    {
        // The condition is asked before each frame, so one that already holds costs no time, and
        // again after the loop, so success in the last frame still counts. It may thus run once
        // more after it was true and should change nothing. 6000 frames are about 100 seconds of
        // simulated time.
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            Frame();
        }
        return done();
    }
    // A host and two clients, each with its log; true once every machine
    // sees the other two.
    struct Three
    {
        std::unique_ptr<NetworkSession> host, one, two;
    };
    bool OpenThree(EventLog& hostLog, EventLog& oneLog, EventLog& twoLog, Three& three)
    {
        three.host = Open(*a, ConnectionSettings::kPublic, hostLog, "Host");
        // The clients are opened only once the host is in its lobby, so that there is a session
        // for them to find.
        if (!FrameUntil([&] { return three.host->GetState() == IConnectionManager::InLobby; }))
        {
            return false;
        }
        three.one = Open(*b, ConnectionSettings::kPublic, oneLog, "One");
        three.two = Open(*c, ConnectionSettings::kPublic, twoLog, "Two");
        // The connected set leaves out the machine itself, so three linked machines show two
        // entries each. The two clients have to be linked to each other as well, not just to the
        // host.
        return FrameUntil(
            [&]
            {
                return three.host->GetConnectedClients().size() == 2 &&
                       three.one->GetConnectedClients().size() == 2 &&
                       three.two->GetConnectedClients().size() == 2;
            });
    }
    // Copies the text without its terminating zero; the length alone marks the end, which is why
    // Text builds its string from the length. The text has to fit into the packet buffer.
    static PacketBuffer Blob(const char* text)
    {
        PacketBuffer blob;
        blob.length = static_cast<int32_t>(std::strlen(text));
        std::memcpy(blob.data.data(), text, static_cast<size_t>(blob.length));
        return blob;
    }
    static std::string Text(const PacketBuffer& blob)
    {
        return std::string(reinterpret_cast<const char*>(blob.data.data()),
                           static_cast<size_t>(blob.length));
    }

    std::vector<NetworkSession*> sessions;
};

TEST_F(OnlineSessionTest, WithoutThePlatformTheSessionReadsAsDisconnected)
{
    // The hub plays the part of the platform. It has to stop before the session is made, because
    // the manager is created in the session's constructor.
    online::Hub::Stop();
    EventLog log;
    NetworkSession session(Mode(ConnectionSettings::kPublic), &log, "Alone");
    EXPECT_EQ(session.GetManager(), nullptr);
    EXPECT_TRUE(session.IsDisconnected());
}

TEST_F(OnlineSessionTest, ThreeMachinesConnectReplicateBlobsAndLeaveUnderLoss)
{
    online::PacketFaults faults;
    // A tenth of the packets is lost, and a lag of 30 ms spans almost two frames. The fixed seed
    // keeps the pattern of losses the same from run to run.
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 30'000;
    faults.seed = 11;
    hub->SetPacketFaults(faults);

    EventLog hostLog, oneLog, twoLog;
    Three three;
    ASSERT_TRUE(OpenThree(hostLog, oneLog, twoLog, three));
    NetworkSession* host = three.host.get();
    NetworkSession* one = three.one.get();
    NetworkSession* two = three.two.get();
    EXPECT_EQ(host->GetConnectedClients(), (std::set<uint8_t>{1, 2}));

    EXPECT_TRUE(host->IsHost());
    EXPECT_EQ(host->GetLocalClientId(), 0);
    // Either client may be given id 1, so the ids are compared as a set, and the checks below ask
    // each session for its own id.
    EXPECT_EQ(std::set<uint8_t>({one->GetLocalClientId(), two->GetLocalClientId()}),
              (std::set<uint8_t>{1, 2}));
    std::string name;
    one->GetClientName(0, name);
    EXPECT_EQ(name, "Astrid");
    // The start of the session names no client, so it is counted under 255.
    EXPECT_EQ(hostLog.Count(NetEventType::SessionStarted, 255), 1);

    // Blobs of every machine reach the other two, over every link.
    host->UpdateBlob(1, Blob("host state"), 0.0f);
    // Both clients publish under blob id 2 on purpose: blobs are kept per sender, so neither may
    // overwrite the other.
    one->UpdateBlob(2, Blob("first client"), 0.0f);
    two->UpdateBlob(2, Blob("second client"), 0.0f);
    const uint8_t oneId = one->GetLocalClientId();
    const uint8_t twoId = two->GetLocalClientId();
    auto has = [](NetworkSession& at, uint8_t from, int32_t blobId, const std::string& want)
    {
        PacketBuffer got;
        return at.GetBlob(from, blobId, got) && Text(got) == want;
    };
    // Covers all six directions, each of the three blobs at the two other machines. With losses
    // they arrive in different frames, so the whole set is polled until it is complete.
    auto allBlobs = [&]
    {
        return has(*one, 0, 1, "host state") && has(*two, 0, 1, "host state") &&
               has(*host, oneId, 2, "first client") && has(*two, oneId, 2, "first client") &&
               has(*host, twoId, 2, "second client") && has(*one, twoId, 2, "second client");
    };
    ASSERT_TRUE(FrameUntil(allBlobs));

    // Past the ticket time-out every link is still up, each side holding the
    // other's ticket, the link between the two clients included.
    Frame(60 * static_cast<int>(P2PConnectedClient::kTicketTimeout + 5));
    for (NetworkSession* session : sessions)
    {
        SCOPED_TRACE(static_cast<int>(session->GetLocalClientId()));
        // Peers and tickets are not part of the general manager interface, so the test casts to
        // the class that an online session creates.
        auto* manager = static_cast<Manager*>(session->GetManager());
        EXPECT_EQ(session->GetConnectedClients().size(), 2u);
        ASSERT_EQ(manager->GetPeers().size(), 2u);
        for (const auto& peer : manager->GetPeers())
        {
            EXPECT_EQ(peer->GetState(), P2PConnectedClient::Connected);
            EXPECT_TRUE(peer->HasPeerTicket());
            EXPECT_TRUE(peer->CheckTicket());
        }
        EXPECT_EQ(session->GetError(), 0);
    }
    // A link that broke and came back would still show two connected clients at the end. Counting
    // the leave events shows that the link between the clients did not break in between.
    EXPECT_EQ(oneLog.Count(NetEventType::ClientLeft, twoId), 0);
    EXPECT_EQ(twoLog.Count(NetEventType::ClientLeft, oneId), 0);
    EXPECT_TRUE(allBlobs());

    // A client that disconnects leaves; the others keep the session.
    two->Disconnect();
    ASSERT_TRUE(FrameUntil([&] { return two->IsDisconnected(); }));
    // The leaver's own disconnect and the news of it at the host are separate steps that may lie
    // several frames apart, so each gets its own wait.
    ASSERT_TRUE(
        FrameUntil([&] { return host->GetConnectedClients() == std::set<uint8_t>{oneId}; }));
    EXPECT_EQ(hostLog.Count(NetEventType::ClientLeft, twoId), 1);
    EXPECT_FALSE(one->IsDisconnected());
    EXPECT_EQ(host->GetError(), 0);
}

// A client leaves while the other two go on, over a link that loses a
// quarter of its packets: the goodbye to the other client may be lost, which
// then learns of the departure from the host's roster. Whichever way it
// learns, no machine reads the leaver's blobs any more once it is told the
// leaver left: a game reads a departed client's last entity block no more,
// and takes what the client held over instead.
class LeavingSessionTest : public OnlineSessionTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(LeavingSessionTest, NoBlobOfAClientThatLeftIsReadOnceItsLeavingIsTold)
{
    // The test parameter goes in as the seed, so each instance loses different packets.
    SetTourFaults(GetParam());

    EventLog hostLog, oneLog, twoLog;
    Three three;
    ASSERT_TRUE(OpenThree(hostLog, oneLog, twoLog, three));
    NetworkSession& host = *three.host;
    NetworkSession& one = *three.one;
    NetworkSession& two = *three.two;
    const uint8_t twoId = two.GetLocalClientId();
    host.UpdateBlob(3, Blob("host block"), 0.0f);
    one.UpdateBlob(3, Blob("first block"), 0.0f);
    two.UpdateBlob(3, Blob("second block"), 0.0f);
    PacketBuffer got;
    // Both remaining machines must hold the leaver's blob first; otherwise finding none later
    // would prove nothing. The content of the buffer is not looked at here.
    ASSERT_TRUE(
        FrameUntil([&] { return host.GetBlob(twoId, 3, got) && one.GetBlob(twoId, 3, got); }));

    // Each staying machine, at each event that tells it the leaver left (or
    // that one of its blobs changed once it left), finds none of its blobs.
    std::vector<std::string> read;
    // Builds a callback tied to one machine. It refers to the session and to the list of findings
    // instead of copying them, so it may run only while both exist.
    const auto watch = [&](NetworkSession& at, const char* name)
    {
        return [&at, &read, name, twoId](const NetEvent& event)
        {
            // Passes over events about other clients and those that come while this machine still
            // lists the leaver, when its blobs may still be read. Of the rest, only a leave or a
            // blob change is examined.
            if (event.clientId != twoId || at.GetConnectedClients().contains(twoId) ||
                (event.type != NetEventType::ClientLeft && event.type != NetEventType::BlobChanged))
            {
                return;
            }
            PacketBuffer blob;
            // Tries every blob id and not just the published 3, so a leftover under another id
            // would be found too.
            for (int32_t id = 0; id < netprotocol::kBlobCount; ++id)
            {
                if (at.GetBlob(twoId, id, blob))
                {
                    // Findings are collected and checked after the run, so that a failure can say
                    // which machine read which blob.
                    read.push_back(std::string(name) + " still reads blob " + std::to_string(id) +
                                   " of the client that left");
                }
            }
        };
    };
    hostLog.also = watch(host, "the host");
    oneLog.also = watch(one, "the other client");
    two.Disconnect();
    ASSERT_TRUE(FrameUntil([&] { return two.IsDisconnected(); }));
    // One entry remains on each side: the host sees the other client, and that client sees the
    // host.
    ASSERT_TRUE(FrameUntil(
        [&] {
            return host.GetConnectedClients().size() == 1 && one.GetConnectedClients().size() == 1;
        }));
    // Exactly one leave event is wanted, even where a machine hears both the goodbye and the
    // host's roster.
    EXPECT_EQ(hostLog.Count(NetEventType::ClientLeft, twoId), 1);
    EXPECT_EQ(oneLog.Count(NetEventType::ClientLeft, twoId), 1);
    // The text after the check is evaluated only when it fails, and then the list has a first
    // entry.
    EXPECT_TRUE(read.empty()) << read.front();
    EXPECT_FALSE(host.GetBlob(twoId, 3, got));
    EXPECT_FALSE(one.GetBlob(twoId, 3, got));
    // The callbacks refer to the list and the sessions, which are destroyed before the logs.
    // Clearing them keeps an event raised while the sessions shut down from reaching the list
    // after it is gone.
    hostLog.also = nullptr;
    oneLog.also = nullptr;
}

// Which machine hears the goodbye, and which only the host's roster, changes
// from seed to seed.
INSTANTIATE_TEST_SUITE_P(Seeds, LeavingSessionTest, ::testing::Values(3u, 11u, 19u, 27u, 35u, 43u),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "seed" + std::to_string(info.param); });

TEST_F(OnlineSessionTest, DamagedTicketIsRefusedByThePlatformAndDisconnected)
{
    EventLog hostLog, guestLog;
    auto host = Open(*a, ConnectionSettings::kFriendsOnly, hostLog, "Host");
    ASSERT_TRUE(FrameUntil([&] { return host->IsInLobby(0); }));
    // The guest joins by lobby id, which is why the host had to be in its lobby first.
    auto guest = Open(*b, ConnectionSettings::kInvite, guestLog, "Guest",
                      static_cast<Manager*>(host->GetManager())->GetLobbyId().GetValue());
    DamagedTickets damaged(*b);
    // Set before the next frame runs, so that the guest's tickets pass through the damaging class
    // while the link is being set up.
    static_cast<Manager*>(guest->GetManager())->SetAuthTicketPlatform(&damaged);

    ASSERT_TRUE(FrameUntil([&] { return guest->IsDisconnected(); }));
    // A refused ticket costs only the guest its place: the host drops it and keeps its own session
    // open.
    EXPECT_TRUE(FrameUntil([&] { return host->GetConnectedClients().empty(); }));
    EXPECT_FALSE(host->IsDisconnected());
    // The damaged ticket source was declared after the guest and would be destroyed first, while
    // the guest's manager still points to it, so the guest is ended here by hand. It was opened
    // last, so its entry is the one at the back of the list.
    guest.reset();
    sessions.pop_back();
}

} // namespace
