// The online manager over the online stand-in: the lobby process of several
// users of one in-process hub, each with its own manager, and a soak of the
// reliable channels through the whole stack over a bad transport.
#include <algorithm>
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "ChannelTestMessages.h"
#include "OnlineHub.h"
#include "core/Rng.h"
#include "net/P2PConnectedClient.h"
#include "net/P2PConnection.h"
#include "platform/online/Callbacks.h"
#include "platform/online/FriendsService.h"
#include "platform/online/LobbyDirectory.h"
#include "platform/online/PeerService.h"

namespace
{
using nettest::CountedMessage;
using nettest::kCountedTypeId;
using nettest::OnlineHub;
using nettest::OrderedStream;
using nettest::RegisterCountedMessages;
using SteamManager = P2PConnectionManagerSteam;

class SteamLobbyTest : public OnlineHub
{
protected:
    static bool IsClientOf(SteamManager& client, SteamManager& host)
    {
        return client.GetState() == IConnectionManager::InLobby && !client.IsHost() &&
               client.GetLocalClientId() != 255 && client.GetLobbyId() == host.GetLobbyId();
    }
    // Fixes the calendar time so that the first draw over `count` search
    // results picks index `index`.
    void PickFirst(size_t index, size_t count)
    {
        for (int64_t seconds = 1000;; ++seconds)
        {
            clock.SetCalendarSeconds(seconds);
            Rng rng(0);
            rng.SeedFromTime();
            if (static_cast<size_t>(rng.Next()) % count == index)
            {
                return;
            }
        }
    }
};

TEST_F(SteamLobbyTest, UserNotLoggedOnGoesOfflineWithError2)
{
    online::User* offline = hub->AddUser(nettest::OnlineUserId(600), "Dag", false);
    auto manager = Make(*offline, Mode(ConnectionSettings::kPublic), "Dag");
    EXPECT_EQ(manager->GetLobbyDebugState(), SteamManager::kCheckingAvailability);
    Step(2);
    EXPECT_EQ(manager->GetState(), IConnectionManager::Offline);
    EXPECT_EQ(manager->GetError(), 2);
    EXPECT_TRUE(manager->IsDisconnected());
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 0u);
}

TEST_F(SteamLobbyTest, SearchFindingNothingCreatesAPublicLobbyWithItsData)
{
    ConnectionSettings settings = Mode(ConnectionSettings::kPublic);
    settings.filters.emplace_back("level", "", MatchMakingVariable::kNearestTo, 4);
    auto host = Make(*a, settings, "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));

    EXPECT_TRUE(host->IsHost());
    EXPECT_EQ(host->GetLocalClientId(), 0);
    EXPECT_TRUE(host->IsInLobby(0));
    EXPECT_TRUE(host->IsSocketStarted());
    EXPECT_FALSE(host->CanMakeLobbyPublic(0));
    std::string name;
    host->GetLobbyName(name);
    EXPECT_EQ(name, "Astrid");
    const uint64_t lobby = host->GetLobbyId().GetValue();
    std::string value;
    ASSERT_TRUE(b->GetLobbies().GetLobbyData(lobby, "version", value));
    EXPECT_EQ(value, kVersion);
    ASSERT_TRUE(b->GetLobbies().GetLobbyData(lobby, "owner", value));
    EXPECT_EQ(value, "1100001000001f5");
    ASSERT_TRUE(b->GetLobbies().GetLobbyData(lobby, "level", value));
    EXPECT_EQ(value, "4");
    EXPECT_EQ(host->GetError(), 0);
}

TEST_F(SteamLobbyTest, SearchFindsAndJoinsAsClientAndPeersFollowMembership)
{
    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    auto one = Make(*b, Mode(ConnectionSettings::kPublic), "One");
    auto two = Make(*c, Mode(ConnectionSettings::kPublic), "Two");
    ASSERT_TRUE(RunUntil([&] { return IsClientOf(*one, *host) && IsClientOf(*two, *host); }));

    EXPECT_EQ(std::set<uint8_t>({one->GetLocalClientId(), two->GetLocalClientId()}),
              (std::set<uint8_t>{1, 2}));
    // Every machine holds a peer for each other member.
    ASSERT_TRUE(RunUntil([&] { return one->FindClientById(3 - one->GetLocalClientId()); }));
    EXPECT_EQ(host->GetPeers().size(), 2u);
    EXPECT_EQ(one->GetPeers().size(), 2u);

    // Full: the host closes the lobby to further joins.
    EXPECT_EQ(host->GetLobbyDebugState(), SteamManager::kIdle);
    std::string name;
    const auto* record = hub->GetLobbyDirectory().Find(host->GetLobbyId().GetValue());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->memberLimit, 3);
    EXPECT_FALSE(record->joinable);

    two->GetClientName(0, name);
    EXPECT_EQ(name, "Astrid");
    two->GetClientName(255, name);
    EXPECT_EQ(name, "");

    // A client's lobby writes change nothing.
    one->SetLobbyData("level", "9");
    std::string value;
    EXPECT_FALSE(a->GetLobbies().GetLobbyData(host->GetLobbyId().GetValue(), "level", value));

    // A member leaving the lobby is dropped by the others.
    two.reset();
    managers.pop_back();
    ASSERT_TRUE(RunUntil([&] { return host->GetPeers().size() == 1; }));
    EXPECT_EQ(one->GetState(), IConnectionManager::InLobby);
}

// One user asks for lobbies without end (more than the service holds, before
// anybody else starts and then every frame): it holds one lobby at a time, so
// three honest machines still find each other and meet, and the directory
// never fills.
TEST_F(SteamLobbyTest, HonestPeersMeetWhileOneUserFloodsTheLobbies)
{
    online::User* flooder = hub->AddUser(nettest::OnlineUserId(666), "Flood");
    auto flood = [&](size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            flooder->GetLobbies().CreateLobby(online::kLobbyPublic, 3);
        }
    };
    flood(online::LobbyDirectory::kMaxLobbies + 100);
    Step();
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 1u);

    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            flood(20);
            return host->GetState() == IConnectionManager::InLobby;
        }));
    auto one = Make(*b, Mode(ConnectionSettings::kPublic), "One");
    auto two = Make(*c, Mode(ConnectionSettings::kPublic), "Two");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            flood(20);
            return IsClientOf(*one, *host) && IsClientOf(*two, *host) &&
                   one->FindClientById(3 - one->GetLocalClientId()) != nullptr &&
                   two->FindClientById(3 - two->GetLocalClientId()) != nullptr;
        }));
    EXPECT_EQ(host->GetPeers().size(), 2u);
    EXPECT_EQ(host->GetError(), 0);
    EXPECT_EQ(one->GetError(), 0);
    EXPECT_EQ(two->GetError(), 0);
    // The flooder's newest lobby and the honest one.
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 2u);
}

// A lobby taken from the search that turns out to run another version is
// left, and the next result is joined with a clean slate: the decision to
// leave the first lobby must not carry over and end the second join too.
TEST_F(SteamLobbyTest, VersionMismatchAfterSearchJoinMovesToTheNextResult)
{
    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    const uint64_t stale = MakeRawLobby(*b, kVersion);
    // Results come oldest first: the host's lobby, then the stale one.
    PickFirst(1, 2);
    auto client = Make(*c, Mode(ConnectionSettings::kPublic), "Client");
    ASSERT_TRUE(RunUntil([&] { return client->GetLobbyId().GetValue() == stale; }));
    EXPECT_EQ(client->GetSearchResults().size(), 1u);

    b->GetLobbies().SetLobbyData(stale, "version", "Build 0.9");
    ASSERT_TRUE(RunUntil([&] { return IsClientOf(*client, *host); }));
    EXPECT_EQ(client->GetLocalClientId(), 1);
    EXPECT_EQ(client->GetError(), 0);
    EXPECT_FALSE(client->IsDisconnecting());
    EXPECT_FALSE(c->GetFriends().IsUserInLobby(kC, stale));
    Step(120);
    EXPECT_TRUE(IsClientOf(*client, *host));
}

TEST_F(SteamLobbyTest, SearchJoinFailingOnEveryKeptResultCreatesALobby)
{
    std::vector<uint64_t> lobbies;
    for (uint32_t i = 0; i < 10; ++i)
    {
        online::User* owner = hub->AddUser(nettest::OnlineUserId(700 + i), "Owner");
        lobbies.push_back(MakeRawLobby(*owner, kVersion));
    }
    auto client = Make(*c, Mode(ConnectionSettings::kPublic), "Client");
    Step(2);
    // Six of the ten are kept and one is being joined; make every join fail.
    ASSERT_EQ(client->GetSearchResults().size(), 5u);
    for (uint32_t i = 0; i < 10; ++i)
    {
        hub->GetUser(nettest::OnlineUserId(700 + i))->GetLobbies().SetJoinable(lobbies[i], false);
    }

    for (size_t left = 5; left > 0; --left)
    {
        Step();
        EXPECT_EQ(client->GetSearchResults().size(), left - 1);
        EXPECT_EQ(client->GetState(), IConnectionManager::JoiningLobby);
    }
    ASSERT_TRUE(RunUntil([&] { return client->GetState() == IConnectionManager::InLobby; }));
    EXPECT_TRUE(client->IsHost());
    EXPECT_EQ(client->GetError(), 0);
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 11u);
}

TEST_F(SteamLobbyTest, InviteJoinsTheGivenLobbyAndAFailedInviteGoesOffline)
{
    auto host = Make(*a, Mode(ConnectionSettings::kFriendsOnly), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    EXPECT_TRUE(host->CanMakeLobbyPublic(0));
    host->ShowInviteDialog(0);
    EXPECT_EQ(a->GetFriends().GetInviteDialogLobby(), host->GetLobbyId().GetValue());

    auto guest =
        Make(*b, Mode(ConnectionSettings::kInvite, host->GetLobbyId().GetValue()), "Guest");
    ASSERT_TRUE(RunUntil([&] { return IsClientOf(*guest, *host); }));
    EXPECT_EQ(guest->GetLocalClientId(), 1);

    // An invite to a lobby that does not exist is asked for, refused and
    // ends offline with error 1; no lobby is created instead.
    const uint64_t noSuchLobby = host->GetLobbyId().GetValue() + 100;
    auto lost = Make(*c, Mode(ConnectionSettings::kInvite, noSuchLobby), "Lost");
    ASSERT_TRUE(RunUntil([&] { return lost->GetState() == IConnectionManager::Offline; }));
    EXPECT_EQ(lost->GetError(), 1);
    EXPECT_TRUE(lost->IsDisconnected());
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 1u);

    host->MakeLobbyPublic(0);
    EXPECT_FALSE(host->CanMakeLobbyPublic(0));
}

TEST_F(SteamLobbyTest, InviteWithoutAValidLobbyIdGoesOfflineAtOnce)
{
    auto guest = Make(*b, Mode(ConnectionSettings::kInvite, 0), "Guest");
    Step(2);
    EXPECT_EQ(guest->GetState(), IConnectionManager::Offline);
    EXPECT_EQ(hub->GetLobbyDirectory().GetLobbyCount(), 0u);
}

TEST_F(SteamLobbyTest, LobbyCreationFailuresMapToErrorCodes)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {online::kResultFail, 10},          {online::kResultNoConnection, 6},
        {online::kResultAccessDenied, 11},  {online::kResultTimeout, 9},
        {online::kResultLimitExceeded, 12}, {online::kResultInvalidParam, 13},
    };
    for (const auto& [result, error] : cases)
    {
        hub->GetScript().createLobbyResult = result;
        auto host = Make(*a, Mode(ConnectionSettings::kFriendsOnly), "Host");
        Step(3);
        EXPECT_EQ(host->GetState(), IConnectionManager::Offline) << result;
        EXPECT_EQ(host->GetError(), error) << result;
        managers.clear();
    }
}

// Lobby data is written by whoever owns the lobby: a client checks it.
TEST_F(SteamLobbyTest, LobbyDataChecksOfVersionAndOwner)
{
    struct Case
    {
        const char* key;
        std::string value;
        int32_t error;
    };
    const Case cases[] = {
        {"version", "Build 0.9", 1},
        {"version", "build 1.0", 1},
        {"owner", "1100001000001f5", 3},          // a user not in the lobby
        {"owner", "  0x1100001000001f5zz", 3},    // prefix and trailing text
        {"owner", "not hex", 0},                  // unreadable: ignored
        {"owner", "1100001000001f6000000000", 0}, // too large: ignored
        {"owner", "1100001000001f6", 0},          // the real owner
    };
    for (const Case& test : cases)
    {
        const uint64_t lobby = MakeRawLobby(*b, kVersion);
        auto guest = Make(*c, Mode(ConnectionSettings::kInvite, lobby), "Guest");
        ASSERT_TRUE(RunUntil([&] { return guest->GetState() == IConnectionManager::InLobby; }));
        b->GetLobbies().SetLobbyData(lobby, test.key, test.value.c_str());
        Step();
        EXPECT_EQ(guest->GetError(), test.error) << test.key << " " << test.value;
        EXPECT_EQ(guest->IsDisconnecting(), test.error != 0) << test.value;
        guest->Stop();
        managers.clear();
        b->GetLobbies().LeaveLobby(lobby);
    }
}

TEST_F(SteamLobbyTest, OwnerTextParsing)
{
    const struct
    {
        const char* text;
        bool ok;
        uint64_t id;
    } cases[] = {
        {"1f5", true, 0x1f5},
        {" \t0X1F5", true, 0x1f5},
        {"ffffffffffffffff", true, ~0ull},
        {"10000000000000000", false, 0},
        {"", false, 0},
        {"0x", true, 0},
        {"-5", false, 0},
        {"12g4", true, 0x12},
    };
    for (const auto& test : cases)
    {
        uint64_t id = 99;
        EXPECT_EQ(SteamManager::ParseOwnerId(test.text, id), test.ok) << test.text;
        if (test.ok)
        {
            EXPECT_EQ(id, test.id) << test.text;
        }
    }
}

TEST_F(SteamLobbyTest, SessionRequestsOnlyFromLobbyMembersAreAccepted)
{
    auto host = Make(*a, Mode(ConnectionSettings::kFriendsOnly), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    const uint8_t hello = 1;
    ASSERT_TRUE(c->GetPeers().SendPacket(kA, &hello, 1, online::kSendUnreliable));
    Step(3);
    EXPECT_FALSE(a->GetPeers().HasOpenSession(kC));
}

TEST_F(SteamLobbyTest, StoppingAfterASearchJoinLeavesWithoutJoiningAnother)
{
    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    const uint64_t other = MakeRawLobby(*b, kVersion);
    PickFirst(0, 2);
    auto client = Make(*c, Mode(ConnectionSettings::kPublic), "Client");
    // Stopped after entering the lobby, before the host gave it a client id
    // (which would end the search).
    ASSERT_TRUE(RunUntil([&] { return client->GetLobbyId() == host->GetLobbyId(); }));
    ASSERT_EQ(client->GetSearchResults().size(), 1u);

    client->Stop();
    Step(3);
    EXPECT_EQ(client->GetState(), IConnectionManager::Offline);
    EXPECT_FALSE(c->GetFriends().IsUserInLobby(kC, other));
    EXPECT_FALSE(c->GetFriends().IsUserInLobby(kC, host->GetLobbyId().GetValue()));
}

// Two machines over the online stand-in, whose transport loses, duplicates,
// delays and reorders datagrams: every message of the reliable channels
// arrives exactly once and in order, each way, through the whole stack
// (frames, scrambler, handshake, tickets, channels). Time is the test clock.
class OnlineLinkSoakTest : public OnlineHub
{
protected:
    void SetUp() override { RegisterCountedMessages(); }

    // One side's sending and what the other side received from it.
    struct Direction
    {
        Direction(P2PConnectionManagerSteam* sender, P2PConnectionManagerSteam* receiver)
            : from(sender), to(receiver)
        {
        }

        P2PConnectionManagerSteam* from;
        P2PConnectionManagerSteam* to;
        uint32_t sent[2] = {};
        OrderedStream received[2] = {OrderedStream(0), OrderedStream(1)};
        std::vector<NetEvent> events;

        uint8_t ToId() const { return to->GetLocalClientId(); }
        uint32_t Received() const { return received[0].Count() + received[1].Count(); }
    };

    // Keeps the sender's queue topped up while it has messages left.
    static void TopUp(Direction& d, uint32_t perChannel)
    {
        P2PConnectedClient* peer = d.from->FindClientById(d.ToId());
        P2PConnection* connection = peer ? peer->GetConnection() : nullptr;
        if (!connection || connection->GetSendQueueLength() > 200)
        {
            return;
        }
        for (int32_t channel = 0; channel < 2; ++channel)
        {
            for (int32_t i = 0; i < 40 && d.sent[channel] < perChannel; ++i)
            {
                d.from->SendMessage(d.ToId(), std::make_shared<CountedMessage>(d.sent[channel]++),
                                    channel);
            }
        }
    }

    // Takes the receiver's events; counts the messages from the sender.
    static void Drain(Direction& d, uint8_t fromId)
    {
        d.events.clear();
        d.to->PollEvents(d.events);
        for (const NetEvent& event : d.events)
        {
            if (event.type != NetEventType::MessageReceived || !event.message ||
                event.message->GetTypeId() != kCountedTypeId)
            {
                continue;
            }
            EXPECT_EQ(event.clientId, fromId);
            std::vector<NetEvent> one{event};
            d.received[event.message->GetChannel() == 0 ? 0 : 1].Take(one);
        }
    }

    void Frame()
    {
        clock.Advance(16'667);
        online::Hub::RunCallbacks();
        for (P2PConnectionManagerSteam* manager : managers)
        {
            manager->Update();
        }
    }
};

TEST_F(OnlineLinkSoakTest, ReliableChannelsDeliverEveryMessageOnceInOrderEachWay)
{
    online::PacketFaults faults;
    faults.lossRate = 0.25f;
    faults.lagMicroseconds = 250'000;
    faults.duplicateRate = 0.25f;
    faults.jitterMicroseconds = 100'000;
    faults.seed = 5;
    hub->SetPacketFaults(faults);

    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    auto client = Make(*b, Mode(ConnectionSettings::kPublic), "Client");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const uint8_t id = client->GetLocalClientId();
            return id != 255 && host->FindClientById(id) && client->FindClientById(0);
        }));

    constexpr uint32_t kEachWay = 10'000;
    constexpr uint32_t kPerChannel = kEachWay / 2;
    Direction down{host.get(), client.get()};
    Direction up{client.get(), host.get()};
    const uint8_t clientId = client->GetLocalClientId();
    for (int frame = 0;
         frame < 60 * 300 && (down.Received() < kEachWay || up.Received() < kEachWay); ++frame)
    {
        TopUp(down, kPerChannel);
        TopUp(up, kPerChannel);
        Frame();
        Drain(down, 0);
        Drain(up, clientId);
        ASSERT_FALSE(host->IsDisconnected());
        ASSERT_FALSE(client->IsDisconnected());
    }
    // Late duplicates must not deliver anything twice.
    for (int i = 0; i < 60 * 2; ++i)
    {
        Frame();
        Drain(down, 0);
        Drain(up, clientId);
    }

    for (Direction* d : {&down, &up})
    {
        SCOPED_TRACE(d == &down ? "host to client" : "client to host");
        for (int32_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(d->sent[channel], kPerChannel);
            EXPECT_EQ(d->received[channel].Count(), kPerChannel);
            EXPECT_EQ(d->received[channel].OutOfOrder(), 0u);
        }
    }
    // The link really was that bad.
    EXPECT_GT(hub->GetTransport().GetLostCount(), hub->GetTransport().GetSentCount() / 5);
    EXPECT_GT(hub->GetTransport().GetDuplicatedCount(), hub->GetTransport().GetSentCount() / 8);
    ConnectionStats stats;
    ASSERT_TRUE(host->GetConnectionStats(clientId, stats));
    EXPECT_GT(stats.packetLoss, 10.0f);
    EXPECT_EQ(host->GetError(), 0);
    EXPECT_EQ(client->GetError(), 0);
}

// Three machines meet over a transport that loses a quarter of the
// datagrams, doubles a quarter of the rest and jitters each copy by up to
// 100 ms, so that connect requests arrive late, twice and out of order
// against their answers. Every link (host to each client and client to
// client) must connect, authenticate and stay up past the handshake,
// silence and ticket time-outs, on every machine. One case per seed.
class OnlineHandshakeUnderFaultsTest : public OnlineHub,
                                       public ::testing::WithParamInterface<uint32_t>
{
protected:
    // Whether `manager` holds a connected peer with a client id for each of
    // the other two machines.
    static bool LinkedToBothOthers(SteamManager& manager)
    {
        const uint8_t self = manager.GetLocalClientId();
        if (manager.GetState() != IConnectionManager::InLobby || self == 255)
        {
            return false;
        }
        for (uint8_t id = 0; id < 3; ++id)
        {
            if (id == self)
            {
                continue;
            }
            P2PConnectedClient* peer = manager.FindClientById(id);
            if (!peer || peer->GetState() != P2PConnectedClient::Connected ||
                !peer->HasPeerTicket())
            {
                return false;
            }
        }
        return true;
    }

    // A host and two clients through the hub under 25 % loss, 25 %
    // duplication and 100 ms jitter (seeded by the test's parameter), run
    // until each is linked to both others.
    void LinkThreeUnderFaults()
    {
        SetTourFaults(GetParam());

        host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
        ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
        one = Make(*b, Mode(ConnectionSettings::kPublic), "One");
        two = Make(*c, Mode(ConnectionSettings::kPublic), "Two");
        all = {host.get(), one.get(), two.get()};
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return std::all_of(all.begin(), all.end(),
                                   [](SteamManager* m) { return LinkedToBothOthers(*m); });
            },
            60 * 60));
    }

    // The host and the first client, each still connected to the other.
    void ExpectHostAndOneLinked()
    {
        for (SteamManager* manager : {host.get(), one.get()})
        {
            SCOPED_TRACE(manager == host.get() ? "host" : "one");
            const P2PConnectedClient* other =
                manager->FindClientById(manager == host.get() ? one->GetLocalClientId() : 0);
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(other->GetState(), P2PConnectedClient::Connected);
            ASSERT_FALSE(manager->IsDisconnected());
        }
    }

    static bool Seats(const SteamManager& manager, uint8_t clientId)
    {
        const auto& slots = manager.GetRoster().GetSlots();
        return std::any_of(slots.begin(), slots.end(),
                           [&](const RosterSlot& slot) { return slot.clientId == clientId; });
    }

    // Each machine seats one player of its own, and every machine's roster
    // shows all three; what the machines had told so far is read and put
    // aside.
    void SeatOneEach()
    {
        for (SteamManager* manager : all)
        {
            manager->RequestAddPlayer(8);
        }
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return std::all_of(all.begin(), all.end(),
                                   [](SteamManager* m)
                                   { return Seats(*m, 0) && Seats(*m, 1) && Seats(*m, 2); });
            },
            60 * 10));
        std::vector<NetEvent> discard;
        for (SteamManager* manager : all)
        {
            manager->PollEvents(discard);
        }
    }

    // What one of the machines that stay sees of a leaver.
    struct Sight
    {
        SteamManager* manager = nullptr;
        const char* name = "";
        // The first frame after which the leaver held no slot and no link
        // with a client id on this machine.
        int droppedAt = -1;
        int leftEvents = 0;
    };

    // After a frame: reads what the host and the first client told, notes
    // when each stopped holding `leaver`, and checks that both still hold
    // each other and their own players.
    void Watch(int frame, uint8_t leaver, std::array<Sight, 2>& sights)
    {
        for (Sight& sight : sights)
        {
            SCOPED_TRACE(sight.name);
            m_told.clear();
            sight.manager->PollEvents(m_told);
            sight.leftEvents += static_cast<int>(std::count_if(
                m_told.begin(), m_told.end(),
                [&](const NetEvent& e)
                { return e.type == NetEventType::ClientLeft && e.clientId == leaver; }));
            if (sight.droppedAt < 0 && !Seats(*sight.manager, leaver) &&
                sight.manager->FindClientById(leaver) == nullptr)
            {
                sight.droppedAt = frame;
            }
            ASSERT_TRUE(Seats(*sight.manager, 0) && Seats(*sight.manager, one->GetLocalClientId()));
            ASSERT_EQ(sight.manager->GetError(), 0);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectHostAndOneLinked());
    }

    // Runs the 40 s after a departure of `leaver`, past every time-out,
    // watching the host and the first client after each frame; `before`,
    // when given, runs before each frame.
    void WatchDeparture(uint8_t leaver, std::array<Sight, 2>& sights,
                        const std::function<void()>& before = nullptr)
    {
        sights = {Sight{host.get(), "host"}, Sight{one.get(), "one"}};
        for (int frame = 0; frame < 60 * 40; ++frame)
        {
            if (before)
            {
                before();
            }
            Step();
            SCOPED_TRACE(testing::Message() << "after frame " << frame);
            ASSERT_NO_FATAL_FAILURE(Watch(frame, leaver, sights));
        }
    }

    // Both machines that stay dropped the leaver within a second (60 frames)
    // and told its departure once.
    static void ExpectDroppedWithinASecond(const std::array<Sight, 2>& sights)
    {
        for (const Sight& sight : sights)
        {
            SCOPED_TRACE(sight.name);
            ASSERT_GE(sight.droppedAt, 0);
            EXPECT_LT(sight.droppedAt, 60);
            EXPECT_EQ(sight.leftEvents, 1);
        }
    }

    std::unique_ptr<P2PConnectionManagerSteam> host;
    std::unique_ptr<P2PConnectionManagerSteam> one;
    std::unique_ptr<P2PConnectionManagerSteam> two;
    std::vector<SteamManager*> all;
    std::vector<NetEvent> m_told;
};

TEST_P(OnlineHandshakeUnderFaultsTest, EveryLinkJoinsAndStaysUpPastTheTimeOuts)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());

    // Past the 20 s handshake and silence time-outs and the 30 s wait for a
    // ticket, with every frame checked: a link that closes and comes back
    // in between would still be a refused join.
    for (int frame = 0; frame < 60 * 40; ++frame)
    {
        Step();
        for (SteamManager* manager : all)
        {
            SCOPED_TRACE(manager == host.get() ? "host" : manager == one.get() ? "one" : "two");
            ASSERT_TRUE(LinkedToBothOthers(*manager)) << "after frame " << frame;
            ASSERT_FALSE(manager->IsDisconnected());
            ASSERT_EQ(manager->GetError(), 0);
        }
    }
    EXPECT_GT(hub->GetTransport().GetDuplicatedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OnlineHandshakeUnderFaultsTest, ::testing::Range(1u, 17u));

} // namespace

namespace
{
// One client is taken out of the lobby behind its back while all three run:
// host and other client drop it, it learns so (from the host's disconnect,
// or failing that from the silence) and leaves, and the two left stay linked
// to each other, every frame, past the silence time-out.
TEST_P(OnlineHandshakeUnderFaultsTest, AClientTheOthersDropFindsOutAndLeaves)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());
    const uint8_t twoId = two->GetLocalClientId();

    hub->GetLobbyDirectory().GetBook().Leave(host->GetLobbyId().GetValue(), kC,
                                             online::kMemberLeft);
    int leftAt = -1;
    for (int frame = 0; frame < 60 * 30; ++frame)
    {
        Step();
        if (leftAt < 0 && two->IsDisconnected())
        {
            leftAt = frame;
        }
        SCOPED_TRACE(testing::Message() << "after frame " << frame);
        ASSERT_NO_FATAL_FAILURE(ExpectHostAndOneLinked());
    }
    ASSERT_GE(leftAt, 0);
    EXPECT_LT(leftAt, 60 * 21);
    EXPECT_EQ(two->GetError(), 4);
    EXPECT_EQ(two->GetState(), IConnectionManager::Offline);
    EXPECT_EQ(host->FindClientById(twoId), nullptr);
    EXPECT_EQ(one->FindClientById(twoId), nullptr);
}

// One client leaves the lobby behind its own back and plays on, unaware,
// still sending to the other two every frame over the same bad transport.
// Host and the other client drop it and close their sessions with it; what
// it goes on sending must not cost them each other: both links between
// them stay up, every frame, well past the time its packets would have
// filled their queues and the 20 s silence time-out after that.
TEST_P(OnlineHandshakeUnderFaultsTest, ADroppedClientThatPlaysOnCostsTheOthersNothing)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());
    const uint8_t twoId = two->GetLocalClientId();

    // Two stops hearing anything (its manager no longer runs) but its user
    // keeps sending, as a machine that never learnt it was dropped does.
    managers.pop_back();
    hub->GetLobbyDirectory().GetBook().Leave(host->GetLobbyId().GetValue(), kC,
                                             online::kMemberLeft);
    const std::string bytes(40, 'x');
    for (int frame = 0; frame < 60 * 70; ++frame)
    {
        for (uint64_t to : {kA, kB})
        {
            c->GetPeers().SendPacket(to, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                     online::kSendUnreliableNoDelay);
        }
        Step();
        SCOPED_TRACE(testing::Message() << "after frame " << frame);
        ASSERT_NO_FATAL_FAILURE(ExpectHostAndOneLinked());
    }
    // Both dropped two and hold no session with it.
    EXPECT_EQ(host->FindClientById(twoId), nullptr);
    EXPECT_EQ(one->FindClientById(twoId), nullptr);
    EXPECT_FALSE(a->GetPeers().HasOpenSession(kC));
    EXPECT_FALSE(b->GetPeers().HasOpenSession(kC));
    EXPECT_GT(a->GetPeers().GetDroppedCount(), online::PeerService::kMaxQueuedPackets);
}

// One client quits as the session's shutdown does it: it disconnects, runs
// on until it is offline, then stops and is gone. The host and the other
// client each drop it (its link, its client id and its player's slot) on
// its disconnect, within a second and not at the 20 s silence time-out,
// and each tells its departure once. Its leaving drops nothing else: the
// two that stay keep their link and their players, every frame, past the
// time-outs.
TEST_P(OnlineHandshakeUnderFaultsTest, AClientThatQuitsIsDroppedAtOnceByBothOthersAndNothingElseIs)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());
    ASSERT_NO_FATAL_FAILURE(SeatOneEach());
    const uint8_t twoId = two->GetLocalClientId();

    two->Disconnect();
    // The leaver runs on until it is offline, as the session's shutdown
    // waits for, then stops and is gone.
    bool offline = false;
    const auto runOut = [&]
    {
        if (two && two->GetState() == IConnectionManager::Offline)
        {
            offline = true;
            two->Stop();
            managers.pop_back();
            two.reset();
        }
    };
    std::array<Sight, 2> sights;
    ASSERT_NO_FATAL_FAILURE(WatchDeparture(twoId, sights, runOut));
    ASSERT_TRUE(offline);
    ExpectDroppedWithinASecond(sights);
}

// One client's session is torn down in the thick of play (its program
// closes): it stops at once, sending its peers nothing, but leaves the
// lobby on the way. The host and the other client learn it from the lobby
// and drop it within a second, as on a disconnect, keeping their own link
// and players.
TEST_P(OnlineHandshakeUnderFaultsTest, AClientTornDownAtOnceIsDroppedThroughTheLobbyByBothOthers)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());
    ASSERT_NO_FATAL_FAILURE(SeatOneEach());
    const uint8_t twoId = two->GetLocalClientId();

    two->Stop();
    managers.pop_back();
    two.reset();
    std::array<Sight, 2> sights;
    ASSERT_NO_FATAL_FAILURE(WatchDeparture(twoId, sights));
    ExpectDroppedWithinASecond(sights);
}

// One client vanishes without a word (its program hangs or its line goes
// dead; the lobby still lists it). The host and the other client each drop
// it at the 20 s silence time-out, not before and not much after, tell its
// departure once, and keep their own link and players all along.
TEST_P(OnlineHandshakeUnderFaultsTest, AClientThatVanishesIsDroppedByBothOthersAtTheSilenceTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(LinkThreeUnderFaults());
    ASSERT_NO_FATAL_FAILURE(SeatOneEach());
    const uint8_t twoId = two->GetLocalClientId();

    managers.pop_back();
    std::array<Sight, 2> sights;
    ASSERT_NO_FATAL_FAILURE(WatchDeparture(twoId, sights));
    constexpr int kSilence = static_cast<int>(60 * P2PConnectedClient::kSilenceTimeout);
    for (const Sight& sight : sights)
    {
        SCOPED_TRACE(sight.name);
        ASSERT_GE(sight.droppedAt, 0);
        // Counted from the vanishing, not from the last datagram that got
        // through before it: that one may be a few frames older.
        EXPECT_GE(sight.droppedAt, kSilence - 30);
        EXPECT_LT(sight.droppedAt, kSilence + 30);
        EXPECT_EQ(sight.leftEvents, 1);
    }
}
} // namespace
