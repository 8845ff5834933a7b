// The session facade: local play over the offline manager, and whole online
// sessions of three machines over the online stand-in's hub in one process,
// with packet loss and lag.
#include "OnlineHub.h"

#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectedClient.h"

#include "platform/online/Hub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
using nettest::OnlineHub;
using Manager = P2PConnectionManagerSteam;

class EventLog : public ClientListener
{
public:
    void OnClientEvent(const NetEvent& event) override { events.push_back(event); }
    int Count(NetEventType type, uint8_t clientId) const
    {
        int count = 0;
        for (const NetEvent& event : events)
            count += event.type == type && event.clientId == clientId;
        return count;
    }
    std::vector<NetEvent> events;
};

// Tickets of this user arrive damaged: one byte is flipped after issuing.
class DamagedTickets : public PlatformAuthTickets
{
public:
    using PlatformAuthTickets::PlatformAuthTickets;
    uint32_t GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length) override
    {
        const uint32_t handle = PlatformAuthTickets::GetAuthSessionTicket(buffer, capacity, length);
        if (length > 0)
            buffer[length - 1] ^= 0x40;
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
    EXPECT_EQ(local.GetBlobSizes()[3], 120);
    EXPECT_FALSE(local.GetBlob(0, 3, blob));
    EXPECT_EQ(local.GetRoundTripTime(1), 0.0f);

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
    session.Update();
    session.KickPlayer(1);
    EXPECT_TRUE(session.IsDisconnected());
    EXPECT_EQ(session.GetLocalClientId(), 255);
}

class OnlineSessionTest : public OnlineHub
{
protected:
    std::unique_ptr<NetworkSession> Open(online::User& user, int32_t mode, EventLog& log,
                                         const std::string& name, uint64_t lobby = 0)
    {
        Manager::SetNextUserForTesting(&user, Manager::SocketMode::kInUpdate);
        auto session = std::make_unique<NetworkSession>(Mode(mode, lobby), &log, name);
        sessions.push_back(session.get());
        return session;
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (NetworkSession* session : sessions)
                session->Update();
        }
    }
    bool FrameUntil(const std::function<bool()>& done, int maxFrames = 6000)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Frame();
        return done();
    }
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
    online::Hub::Stop();
    EventLog log;
    NetworkSession session(Mode(ConnectionSettings::kPublic), &log, "Alone");
    EXPECT_EQ(session.GetManager(), nullptr);
    EXPECT_TRUE(session.IsDisconnected());
}

TEST_F(OnlineSessionTest, ThreeMachinesConnectReplicateBlobsAndLeaveUnderLoss)
{
    online::PacketFaults faults;
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 30'000;
    faults.seed = 11;
    hub->SetPacketFaults(faults);

    EventLog hostLog, oneLog, twoLog;
    auto host = Open(*a, ConnectionSettings::kPublic, hostLog, "Host");
    ASSERT_TRUE(FrameUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    auto one = Open(*b, ConnectionSettings::kPublic, oneLog, "One");
    auto two = Open(*c, ConnectionSettings::kPublic, twoLog, "Two");
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            return host->GetConnectedClients() == std::set<uint8_t>{1, 2} &&
                   one->GetConnectedClients().size() == 2 && two->GetConnectedClients().size() == 2;
        }));

    EXPECT_TRUE(host->IsHost());
    EXPECT_EQ(host->GetLocalClientId(), 0);
    EXPECT_EQ(std::set<uint8_t>({one->GetLocalClientId(), two->GetLocalClientId()}),
              (std::set<uint8_t>{1, 2}));
    std::string name;
    one->GetClientName(0, name);
    EXPECT_EQ(name, "Astrid");
    EXPECT_EQ(hostLog.Count(NetEventType::SessionStarted, 255), 1);

    // Blobs of every machine reach the other two, over every link.
    host->UpdateBlob(1, Blob("host state"), 0.0f);
    one->UpdateBlob(2, Blob("first client"), 0.0f);
    two->UpdateBlob(2, Blob("second client"), 0.0f);
    const uint8_t oneId = one->GetLocalClientId();
    const uint8_t twoId = two->GetLocalClientId();
    auto has = [](NetworkSession& at, uint8_t from, int32_t blobId, const std::string& want)
    {
        PacketBuffer got;
        return at.GetBlob(from, blobId, got) && Text(got) == want;
    };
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
    EXPECT_EQ(oneLog.Count(NetEventType::ClientLeft, twoId), 0);
    EXPECT_EQ(twoLog.Count(NetEventType::ClientLeft, oneId), 0);
    EXPECT_TRUE(allBlobs());

    // A client that disconnects leaves; the others keep the session.
    two->Disconnect();
    ASSERT_TRUE(FrameUntil([&] { return two->IsDisconnected(); }));
    ASSERT_TRUE(
        FrameUntil([&] { return host->GetConnectedClients() == std::set<uint8_t>{oneId}; }));
    EXPECT_EQ(hostLog.Count(NetEventType::ClientLeft, twoId), 1);
    EXPECT_FALSE(one->IsDisconnected());
    EXPECT_EQ(host->GetError(), 0);
}

TEST_F(OnlineSessionTest, DamagedTicketIsRefusedByThePlatformAndDisconnected)
{
    EventLog hostLog, guestLog;
    auto host = Open(*a, ConnectionSettings::kFriendsOnly, hostLog, "Host");
    ASSERT_TRUE(FrameUntil([&] { return host->IsInLobby(0); }));
    auto guest = Open(*b, ConnectionSettings::kInvite, guestLog, "Guest",
                      static_cast<Manager*>(host->GetManager())->GetLobbyId().GetValue());
    DamagedTickets damaged(*b);
    static_cast<Manager*>(guest->GetManager())->SetAuthTicketPlatform(&damaged);

    ASSERT_TRUE(FrameUntil([&] { return guest->IsDisconnected(); }));
    EXPECT_TRUE(FrameUntil([&] { return host->GetConnectedClients().empty(); }));
    EXPECT_FALSE(host->IsDisconnected());
    guest.reset();
    sessions.pop_back();
}

} // namespace
