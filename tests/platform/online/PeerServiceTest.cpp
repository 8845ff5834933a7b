#include "platform/online/PeerService.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HubFixture.h"
#include "platform/online/RemoteBackend.h"
#include "platform/online/UdpTransport.h"
#include "platform/online/WireFormat.h"
#include "support/UdpIntroduction.h"

namespace
{
using namespace online;

class PeerServiceTest : public fjtest::HubFixture
{
protected:
    static bool Send(User& from, uint64_t to, const std::string& text)
    {
        return from.GetPeers().SendPacket(to, text.data(), static_cast<uint32_t>(text.size()),
                                          kSendUnreliableNoDelay);
    }
    // Everything `user` can read now, as "sender:text" with the sender as a
    // letter.
    std::vector<std::string> ReadAll(User& user)
    {
        std::vector<std::string> read;
        uint32_t size = 0;
        while (user.GetPeers().IsPacketAvailable(size))
        {
            std::vector<char> buffer(size);
            uint32_t got = 0;
            uint64_t sender = 0;
            EXPECT_TRUE(user.GetPeers().ReadPacket(buffer.data(), size, got, sender));
            EXPECT_EQ(got, size);
            read.push_back(Letter(sender) + ":" + std::string(buffer.begin(), buffer.end()));
        }
        return read;
    }
    static std::string Letter(uint64_t id)
    {
        return id == kA ? "A" : id == kB ? "B" : id == kC ? "C" : "?";
    }
    using Texts = std::vector<std::string>;
};

TEST_F(PeerServiceTest, PacketsFromAStrangerWaitForTheSessionToBeAccepted)
{
    EXPECT_TRUE(Send(*a, kB, "one"));
    EXPECT_TRUE(Send(*a, kB, "two"));
    EXPECT_TRUE(a->GetPeers().HasOpenSession(kB)); // sending opens the sender's side
    EXPECT_TRUE(ReadAll(*b).empty());              // held
    EXPECT_TRUE(inboxB->sessionRequests.empty());  // the request waits for the pump
    Pump();
    ASSERT_EQ(inboxB->sessionRequests.size(), 1u);
    EXPECT_EQ(inboxB->sessionRequests[0].remoteId, kA);
    EXPECT_EQ(inboxA->Count() + inboxC->Count(), 0u);

    EXPECT_TRUE(Send(*a, kB, "three"));
    Pump();
    EXPECT_EQ(inboxB->sessionRequests.size(), 1u); // once per session

    EXPECT_TRUE(b->GetPeers().AcceptSession(kA));
    EXPECT_EQ(ReadAll(*b), (Texts{"A:one", "A:two", "A:three"}));
    EXPECT_TRUE(Send(*a, kB, "four"));
    EXPECT_EQ(ReadAll(*b), Texts{"A:four"});

    // Answering needs no request on the other side: A's session is open.
    EXPECT_TRUE(Send(*b, kA, "back"));
    EXPECT_EQ(ReadAll(*a), Texts{"B:back"});
    Pump();
    EXPECT_TRUE(inboxA->sessionRequests.empty());
}

TEST_F(PeerServiceTest, ClosingASessionDropsWhatWaitsAndTheNextPacketAsksAgain)
{
    Send(*a, kB, "held");
    Send(*c, kB, "from c");
    b->GetPeers().AcceptSession(kC);
    Pump();
    EXPECT_TRUE(b->GetPeers().CloseSession(kA));
    EXPECT_FALSE(b->GetPeers().CloseSession(kA));
    EXPECT_EQ(ReadAll(*b), Texts{"C:from c"});

    b->GetPeers().AcceptSession(kA);
    Send(*a, kB, "readable");
    EXPECT_TRUE(b->GetPeers().CloseSession(kA)); // drops the readable packet too
    EXPECT_TRUE(ReadAll(*b).empty());

    inboxB->Clear();
    Send(*a, kB, "again");
    Pump();
    ASSERT_EQ(inboxB->sessionRequests.size(), 1u);
    EXPECT_FALSE(b->GetPeers().HasOpenSession(kA));
}

TEST_F(PeerServiceTest, SessionsMayBeAcceptedBeforeAnyPacket)
{
    EXPECT_TRUE(b->GetPeers().AcceptSession(kA));
    EXPECT_FALSE(b->GetPeers().AcceptSession(kB));
    EXPECT_FALSE(b->GetPeers().AcceptSession(0));
    Send(*a, kB, "hi");
    EXPECT_EQ(ReadAll(*b), Texts{"A:hi"});
    Pump();
    EXPECT_TRUE(inboxB->sessionRequests.empty());
}

TEST_F(PeerServiceTest, AnUnreachableUserIsReportedOncePerSession)
{
    EXPECT_TRUE(Send(*a, kNobody, "lost")); // reported later, as on a real network
    EXPECT_TRUE(Send(*a, kNobody, "lost"));
    EXPECT_TRUE(inboxA->connectFailures.empty());
    Pump();
    ASSERT_EQ(inboxA->connectFailures.size(), 1u);
    EXPECT_EQ(inboxA->connectFailures[0].remoteId, kNobody);
    EXPECT_EQ(inboxA->connectFailures[0].reason, kConnectUnreachable);

    a->GetPeers().CloseSession(kNobody);
    Send(*a, kNobody, "lost");
    Pump();
    EXPECT_EQ(inboxA->connectFailures.size(), 2u);

    // A user that leaves the hub becomes unreachable, and what was on its way
    // to it is gone.
    Send(*a, kC, "reached");
    inboxC.reset();
    ASSERT_TRUE(hub->RemoveUser(kC));
    Send(*a, kC, "too late");
    Pump();
    ASSERT_EQ(inboxA->connectFailures.size(), 3u);
    EXPECT_EQ(inboxA->connectFailures[2].remoteId, kC);
}

TEST_F(PeerServiceTest, SendRefusesWhatCannotBeAPacket)
{
    PeerService& peers = a->GetPeers();
    const std::vector<uint8_t> largest(PeerService::kMaxPacketSize, 7);
    const std::vector<uint8_t> tooLarge(PeerService::kMaxPacketSize + 1, 7);
    const uint8_t byte = 1;
    EXPECT_FALSE(peers.SendPacket(kB, nullptr, 1, kSendUnreliableNoDelay));
    EXPECT_FALSE(peers.SendPacket(kB, &byte, 0, kSendUnreliableNoDelay));
    EXPECT_FALSE(peers.SendPacket(kB, tooLarge.data(), static_cast<uint32_t>(tooLarge.size()),
                                  kSendUnreliableNoDelay));
    EXPECT_FALSE(peers.SendPacket(kB, &byte, 1, 2));
    EXPECT_FALSE(peers.SendPacket(kA, &byte, 1, kSendUnreliableNoDelay));
    EXPECT_FALSE(peers.SendPacket(0, &byte, 1, kSendUnreliableNoDelay));
    User* offline = hub->AddUser(kNobody, "Offline", false);
    EXPECT_FALSE(offline->GetPeers().SendPacket(kB, &byte, 1, kSendUnreliableNoDelay));
    EXPECT_TRUE(peers.SendPacket(kB, &byte, 1, kSendUnreliable));
    EXPECT_TRUE(peers.SendPacket(kB, largest.data(), static_cast<uint32_t>(largest.size()),
                                 kSendUnreliableNoDelay));

    b->GetPeers().AcceptSession(kA);
    uint32_t size = 0;
    ASSERT_TRUE(b->GetPeers().IsPacketAvailable(size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(ReadAll(*b).size(), 2u);
    EXPECT_EQ(hub->GetTransport().GetSentCount(), 2u);
}

TEST_F(PeerServiceTest, AShortBufferCutsThePacketAndStillTakesIt)
{
    b->GetPeers().AcceptSession(kA);
    Send(*a, kB, "abcdef");
    Send(*a, kB, "next");
    char buffer[4] = {};
    uint32_t size = 0;
    uint64_t sender = 0;
    ASSERT_TRUE(b->GetPeers().ReadPacket(buffer, 3, size, sender));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(sender, kA);
    EXPECT_EQ(ReadAll(*b), Texts{"A:next"});
    EXPECT_FALSE(b->GetPeers().ReadPacket(buffer, sizeof(buffer), size, sender));
}

TEST_F(PeerServiceTest, AFullQueueDropsAndCountsArrivals)
{
    b->GetPeers().AcceptSession(kC);
    for (size_t i = 0; i < PeerService::kMaxQueuedPackets + 4; ++i)
    {
        ASSERT_TRUE(Send(*c, kB, "c"));
    }
    b->GetPeers().Poll();
    EXPECT_EQ(b->GetPeers().GetDroppedCount(), 4u);
    EXPECT_EQ(ReadAll(*b).size(), PeerService::kMaxQueuedPackets);
}

// A sender whose session this side closed (a peer the game dropped that
// plays on, unaware) or never accepted keeps sending, far past every bound:
// what it sends is held in a room of its own, so the open sessions are heard
// the whole time, a new sender is still asked about, and the first packets
// (up to the held bound) are there once the session is accepted after all.
TEST_F(PeerServiceTest, ASenderNobodyAcceptedNeverCrowdsOutTheOpenSessions)
{
    b->GetPeers().AcceptSession(kC);
    b->GetPeers().AcceptSession(kA);
    Send(*a, kB, "before");
    EXPECT_EQ(ReadAll(*b), Texts{"A:before"});
    EXPECT_TRUE(b->GetPeers().CloseSession(kA));

    size_t fromC = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        for (size_t i = 0; i < 30; ++i)
        {
            ASSERT_TRUE(Send(*a, kB, "a"));
        }
        ASSERT_TRUE(Send(*c, kB, "c"));
        const Texts read = ReadAll(*b);
        ASSERT_EQ(read, Texts{"C:c"}) << "frame " << frame;
        fromC += read.size();
        Pump();
    }
    EXPECT_EQ(fromC, 120u);
    EXPECT_EQ(b->GetPeers().GetDroppedCount(), 120u * 30u - PeerService::kMaxHeldPackets);
    ASSERT_EQ(inboxB->sessionRequests.size(), 1u);
    EXPECT_EQ(inboxB->sessionRequests[0].remoteId, kA);

    // With the held room full, a new sender is still asked about, so that
    // it can be accepted and heard.
    EXPECT_TRUE(b->GetPeers().CloseSession(kC));
    ASSERT_TRUE(Send(*c, kB, "c again"));
    Pump();
    ASSERT_EQ(inboxB->sessionRequests.size(), 2u);
    EXPECT_EQ(inboxB->sessionRequests[1].remoteId, kC);
    b->GetPeers().AcceptSession(kC);
    ASSERT_TRUE(Send(*c, kB, "c accepted"));
    EXPECT_EQ(ReadAll(*b), Texts{"C:c accepted"});

    b->GetPeers().AcceptSession(kA);
    EXPECT_EQ(ReadAll(*b).size(), PeerService::kMaxHeldPackets);
    Send(*a, kB, "after");
    EXPECT_EQ(ReadAll(*b), Texts{"A:after"});
}

TEST_F(PeerServiceTest, LagHoldsPacketsUntilTheClockPassesIt)
{
    hub->SetPacketFaults(PacketFaults{0.0f, 50000, 1});
    b->GetPeers().AcceptSession(kA);
    Send(*a, kB, "first");
    AdvanceMicroseconds(20000);
    Send(*a, kB, "second");
    AdvanceMicroseconds(29999);
    EXPECT_TRUE(ReadAll(*b).empty());
    AdvanceMicroseconds(1);
    EXPECT_EQ(ReadAll(*b), Texts{"A:first"});
    AdvanceMicroseconds(20000);
    EXPECT_EQ(ReadAll(*b), Texts{"A:second"});

    // A session request waits for the arrival as well.
    Send(*c, kB, "late");
    Pump();
    EXPECT_TRUE(inboxB->sessionRequests.empty());
    AdvanceMicroseconds(50000);
    Pump();
    EXPECT_EQ(inboxB->sessionRequests.size(), 1u);
}

TEST_F(PeerServiceTest, LossDropsPacketsRepeatablyForOneSeed)
{
    b->GetPeers().AcceptSession(kA);
    auto run = [this](float rate, uint32_t seed)
    {
        hub->SetPacketFaults(PacketFaults{rate, 0, seed});
        for (int i = 0; i < 200; ++i)
        {
            Send(*a, kB, std::to_string(i));
        }
        return ReadAll(*b);
    };
    EXPECT_TRUE(run(1.0f, 1).empty());
    EXPECT_EQ(run(0.0f, 1).size(), 200u);
    const Texts half = run(0.5f, 7);
    EXPECT_GT(half.size(), 60u);
    EXPECT_LT(half.size(), 140u);
    EXPECT_EQ(run(0.5f, 7), half);
    const Texts other = run(0.5f, 8);
    EXPECT_NE(other, half);
    EXPECT_EQ(hub->GetTransport().GetSentCount(), 1000u);
    EXPECT_EQ(hub->GetTransport().GetLostCount(),
              200u + 2 * (200u - half.size()) + (200u - other.size()));
}

// Three users of a hub that keeps its directory in a lobby service, each
// sending to the others every frame, while datagrams from forged senders
// pour into each of them at some 4,000 a second: they still hear each other,
// and none asks the service about more strangers than its allowance.
class StrangerFloodTest : public fjtest::HubFixture
{
protected:
    StrangerFloodTest() : HubFixture(fjtest::Backend::Remote) {}
};

TEST_F(StrangerFloodTest, HonestPeersMeetWhileStrangersFlood)
{
    auto& transport = static_cast<RemoteBackend&>(hub->GetBackend()).GetUdpTransport();
    User* users[3] = {a, b, c};
    for (User* user : users)
    {
        for (User* other : users)
        {
            if (other != user)
            {
                EXPECT_TRUE(user->GetPeers().AcceptSession(other->GetId()));
            }
        }
    }
    const int attacker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(attacker, 0);
    uint64_t forged = 0x0110000100300000ull;
    std::set<std::pair<uint64_t, uint64_t>> heard;
    constexpr int32_t kFrames = 180;
    for (int32_t frame = 0; frame < kFrames; ++frame)
    {
        for (User* user : users)
        {
            // 70 a frame to each: 4,200 a second.
            for (int32_t i = 0; i < 70; ++i)
            {
                std::vector<uint8_t> bytes(wire::kPeerOverhead + 4, 0);
                bytes[0] = wire::kDatagramPeer;
                bytes[1] = wire::kVersion;
                const uint64_t sender = forged++;
                for (int k = 0; k < 8; ++k)
                {
                    bytes[2 + k] = static_cast<uint8_t>(sender >> (8 * k));
                    bytes[10 + k] = static_cast<uint8_t>(user->GetId() >> (8 * k));
                }
                bytes[18] = 1;
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(transport.GetPort(user->GetId()));
                sendto(attacker, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof(to));
            }
            for (User* other : users)
            {
                if (other != user)
                {
                    const char text[] = "hello";
                    user->GetPeers().SendPacket(other->GetId(), text, sizeof(text),
                                                kSendUnreliableNoDelay);
                }
            }
        }
        AdvanceMicroseconds(16'667);
        Pump();
        for (User* user : users)
        {
            uint32_t size = 0;
            while (user->GetPeers().IsPacketAvailable(size))
            {
                std::vector<char> buffer(size);
                uint32_t got = 0;
                uint64_t sender = 0;
                user->GetPeers().ReadPacket(buffer.data(), size, got, sender);
                heard.insert({sender, user->GetId()});
            }
        }
    }
    close(attacker);
    // Every pair, both ways.
    EXPECT_EQ(heard.size(), 6u);
    const double seconds = kFrames / 60.0;
    EXPECT_GT(transport.GetUnaskedStrangerCount(), 0u);
    EXPECT_LE(static_cast<double>(transport.GetStrangerLookupCount()),
              3.0 * UdpTransport::kStrangerLookupsPerSecond * (seconds + 1.0));
}

// Users of remote mode meet through the service's directory, whose answers
// come in a later pump than the question. Here one user already knows the
// other, whose answer about the first is held back while the service
// stalls, so the first user's datagrams arrive many times before anything
// can take them. Every pair meets (client to client too), and afterwards
// each sends to each directly.
class RemoteMeetingTest : public fjtest::HubFixture
{
protected:
    RemoteMeetingTest() : HubFixture(fjtest::Backend::Remote) {}
};

TEST_F(RemoteMeetingTest, UsersMeetThroughASlowDirectory)
{
    using namespace std::chrono_literals;
    auto& transport = static_cast<RemoteBackend&>(hub->GetBackend()).GetUdpTransport();
    // B learns where C is: B's datagrams reach C's socket, which is not read
    // from then on.
    const uint8_t hello[4] = {};
    const auto limit = std::chrono::steady_clock::now() + 10s;
    for (;;)
    {
        transport.Send(kB, kC, hello, sizeof(hello));
        if (transport.Wait(kC, 5))
        {
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        Pump();
    }
    // The service's thread waits on its lock until B and C met or a third
    // of a second went by.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::promise<void> stalled;
    std::thread staller(
        [&]
        {
            service->WithCore(
                [&](ServiceCore&)
                {
                    stalled.set_value();
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait_for(lock, 300ms, [&] { return released; });
                    return 0;
                });
        });
    stalled.get_future().wait();
    const bool met = fjtest::IntroduceOverUdp(transport, kB, kC, kC, 10s);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    wake.notify_all();
    staller.join();
    EXPECT_TRUE(met);
    EXPECT_TRUE(fjtest::IntroduceOverUdp(transport, kA, kB, kB, 10s));
    EXPECT_TRUE(fjtest::IntroduceOverUdp(transport, kC, kA, kA, 10s));

    const uint64_t ids[] = {kA, kB, kC};
    for (uint64_t from : ids)
    {
        for (uint64_t to : ids)
        {
            if (from == to)
            {
                continue;
            }
            const uint8_t bytes[3] = {static_cast<uint8_t>(from), static_cast<uint8_t>(to), 7};
            EXPECT_TRUE(transport.Send(from, to, bytes, sizeof(bytes)));
            std::vector<PeerTransport::Datagram> arrived;
            while (arrived.empty() && transport.Wait(to, 2000))
            {
                transport.TakeArrived(to, arrived);
            }
            ASSERT_EQ(arrived.size(), 1u) << std::hex << from << " to " << to;
            EXPECT_EQ(arrived[0].senderId, from);
            EXPECT_EQ(arrived[0].bytes, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
        }
    }
}

} // namespace
