// The peer handshake between two P2PConnectedClients over a scripted link:
// the test decides which control packets arrive, when, and how often, so a
// connect request or its answer can be doubled and held back until after
// both ends have connected, as a reordering, duplicating network does.
#include "net/P2PConnectedClient.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TestP2PNetwork.h"
#include "net/BadConnectionSimulator.h"
#include "net/PacketFrame.h"
#include "support/TestClock.h"

namespace
{
using Code = P2PConnectedClient::Code;
using namespace packetframe;

constexpr float kFrame = 1.0f / 60.0f;

// One end: the peer object for the machine at the other end, its outgoing
// simulator (a clean link) and the platform's ticket calls.
struct End
{
    End(const PeerId& self, const PeerId& other, const char* name)
        : auth(self), peer(std::make_unique<P2PConnectedClient>(other, &simulator, name, &auth))
    {
    }

    // Starts this end's peer object over, as a machine that lost its state
    // and meets the other end anew.
    void Restart(const PeerId& other)
    {
        peer = std::make_unique<P2PConnectedClient>(other, &simulator, "again", &auth);
    }

    bool Saw(Code code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    BadConnectionSimulator simulator;
    nettest::TestAuth auth;
    std::unique_ptr<P2PConnectedClient> peer;
    std::vector<Code> codes;
    // Sent and not yet handed to the other end.
    std::vector<PacketBuffer> out;
};

struct Link
{
    static constexpr uint32_t kAccountA = 700;
    static constexpr uint32_t kAccountB = 701;

    // The clock comes first: the simulators and the peers' timers read it.
    fjtest::TestClock clock;
    PeerId idA = nettest::TestP2PNetwork::UserId(kAccountA);
    PeerId idB = nettest::TestP2PNetwork::UserId(kAccountB);
    End a{idA, idB, "A"};
    End b{idB, idA, "B"};

    // One frame of both machines, in the manager's order: update, take what
    // arrived, hand out what is due. Ticket verdicts come back at once.
    void Tick(float seconds)
    {
        clock.AdvanceSeconds(seconds);
        for (End* end : {&a, &b})
        {
            end->peer->Update(end->codes);
            std::vector<NetEvent> events;
            std::vector<NetEvent> session;
            end->peer->ProcessReceived(events, session);
            for (const auto& [user, verdict] : end->auth.pendingVerdicts)
            {
                end->peer->OnValidateAuthTicketResponse(user, verdict);
            }
            end->auth.pendingVerdicts.clear();
            end->peer->SendData();
            end->simulator.Update();
            PeerId receiver;
            PacketBuffer payload;
            while (end->simulator.PopReleased(receiver, payload))
            {
                end->out.push_back(payload);
            }
        }
    }

    static void Deliver(End& from, End& to)
    {
        for (const PacketBuffer& payload : from.out)
        {
            to.peer->HandlePacket(payload);
        }
        from.out.clear();
    }

    void Exchange()
    {
        Deliver(a, b);
        Deliver(b, a);
    }

    // Frames with everything delivered at once.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
        {
            Tick(kFrame);
            Exchange();
        }
    }

    // Both ends create each other at once and meet. Every connect request
    // and every answer is doubled; the second copies are left in `late`,
    // still on their way, while both ends finish the handshake.
    void MeetWithCopiesHeldBack(std::vector<PacketBuffer>& lateToA,
                                std::vector<PacketBuffer>& lateToB)
    {
        Tick(0.11f);
        ASSERT_EQ(a.out.size(), 1u);
        ASSERT_EQ(b.out.size(), 1u);
        ASSERT_EQ(a.out[0].data[0], kConnectRequest);
        lateToB.push_back(a.out[0]);
        lateToA.push_back(b.out[0]);
        Exchange();
        ASSERT_EQ(a.peer->GetState(), P2PConnectedClient::WaitingForConnectAck);
        ASSERT_EQ(b.peer->GetState(), P2PConnectedClient::WaitingForConnectAck);

        Tick(0.6f);
        ASSERT_EQ(a.out.size(), 1u);
        ASSERT_EQ(a.out[0].data[0], kConnectAck);
        lateToB.push_back(a.out[0]);
        lateToA.push_back(b.out[0]);
        Exchange();
        ASSERT_EQ(a.peer->GetState(), P2PConnectedClient::Connected);
        ASSERT_EQ(b.peer->GetState(), P2PConnectedClient::Connected);
    }
};

// The late copies of the connect requests and of their answers reach ends
// that are already connected, after various delays inside the time a
// datagram may still be on its way. Neither end takes them for a second
// attempt: both stay connected, trade and accept their tickets, and are
// still connected past the silence and ticket time-outs.
TEST(PeerHandshakeTest, LateCopiesOfTheHandshakeLeaveBothEndsConnected)
{
    const float window = P2PConnectedClient::kStaleConnectRequestWindow;
    for (const float delay : {0.0f, 0.3f, 1.0f, window - 0.1f})
    {
        SCOPED_TRACE(testing::Message() << "copies arrive " << delay << " s after connecting");
        Link link;
        std::vector<PacketBuffer> lateToA;
        std::vector<PacketBuffer> lateToB;
        ASSERT_NO_FATAL_FAILURE(link.MeetWithCopiesHeldBack(lateToA, lateToB));
        link.Run(delay);
        for (const PacketBuffer& payload : lateToA)
        {
            link.a.peer->HandlePacket(payload);
        }
        for (const PacketBuffer& payload : lateToB)
        {
            link.b.peer->HandlePacket(payload);
        }

        for (int second = 0; second < 40; ++second)
        {
            link.Run(1.0f);
            for (End* end : {&link.a, &link.b})
            {
                SCOPED_TRACE(end == &link.a ? "A" : "B");
                ASSERT_EQ(end->peer->GetState(), P2PConnectedClient::Connected)
                    << "after " << second << " s";
                ASSERT_TRUE(end->peer->CheckTicket());
            }
        }
        for (End* end : {&link.a, &link.b})
        {
            SCOPED_TRACE(end == &link.a ? "A" : "B");
            EXPECT_TRUE(end->peer->HasPeerTicket());
            EXPECT_TRUE(end->Saw(P2PConnectedClient::kCodeConnected));
            EXPECT_FALSE(end->Saw(P2PConnectedClient::kCodeDisconnected));
            EXPECT_FALSE(end->Saw(P2PConnectedClient::kCodeTimedOut));
            // A cancelled ticket is what the other end's check refuses.
            EXPECT_TRUE(end->auth.m_cancelled.empty());
        }
    }
}

// A machine that really starts over keeps asking to connect until it is
// heard. The connected end still ends the old connection for it: at once
// when the restart comes well after connecting, and as soon as the window
// for late copies has passed when it comes right after.
TEST(PeerHandshakeTest, APeerThatStartsOverStillEndsTheOldConnection)
{
    const float window = P2PConnectedClient::kStaleConnectRequestWindow;
    for (const float restartAfter : {0.2f, window + 3.0f})
    {
        SCOPED_TRACE(testing::Message()
                     << "B starts over " << restartAfter << " s after connecting");
        Link link;
        std::vector<PacketBuffer> lateToA;
        std::vector<PacketBuffer> lateToB;
        ASSERT_NO_FATAL_FAILURE(link.MeetWithCopiesHeldBack(lateToA, lateToB));
        link.Run(restartAfter);
        link.b.Restart(link.idA);
        float connectedFor = restartAfter;
        while (link.a.peer->GetState() == P2PConnectedClient::Connected && connectedFor < 10.0f)
        {
            link.Run(kFrame);
            connectedFor += kFrame;
        }
        EXPECT_EQ(link.a.peer->GetState(), P2PConnectedClient::Closed);
        link.Tick(kFrame); // hands over the codes of the last packets
        EXPECT_TRUE(link.a.Saw(P2PConnectedClient::kCodeDisconnected));
        // The restarted end asks every 0.1 s; allow a few frames beyond.
        EXPECT_LE(connectedFor, std::max(restartAfter, window) + 0.25f);
    }
}

} // namespace
