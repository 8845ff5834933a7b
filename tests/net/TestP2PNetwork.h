#pragma once
// Several P2PConnectionManagers in one process over an in-memory datagram
// network, with seeded packet loss, on the test clock. The test manager's
// hooks move frames through the network (scrambled as the socket thread
// would) and follow no lobby: the host takes peers from their connect
// requests and clients find each other through the roster blob.
//
// Tickets: each user's ticket is its id's bytes plus a secret; a ticket is
// taken for checking when it names the peer it came from, and the verdict is
// delivered by DeliverVerdicts, standing in for the platform callback.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/Rng.h"
#include "net/AuthTicketPlatform.h"
#include "net/P2PConnectionManager.h"

namespace nettest
{

class TestP2PNetwork;

class TestAuth : public AuthTicketPlatform
{
public:
    explicit TestAuth(const PeerId& self) : m_self(self) {}
    uint32_t GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length) override;
    int32_t BeginAuthSession(const uint8_t* ticket, int32_t length, const PeerId& peer) override;
    void EndAuthSession(const PeerId& peer) override { m_ended.insert(peer.GetValue()); }
    void CancelAuthTicket(uint32_t handle) override { m_cancelled.insert(handle); }

    // Scripting: this user's ticket is garbage / this user sends none.
    bool forgeTicket = false;
    bool noTicket = false;
    // Verdict given for tickets taken for checking (0 valid).
    int32_t verdict = 0;

    std::vector<std::pair<PeerId, int32_t>> pendingVerdicts;
    std::set<uint64_t> m_ended;
    std::set<uint32_t> m_cancelled;

private:
    PeerId m_self;
    uint32_t m_nextHandle = 1;
};

class TestP2PManager : public P2PConnectionManager
{
public:
    TestP2PManager(TestP2PNetwork& network, const PeerId& self, std::string name);
    ~TestP2PManager() override;

    bool InitPlatform() override { return true; }
    void LeavePlatformSession() override {}
    void SetLobbyMemberLimit(int32_t count) override { memberLimit = count; }
    bool ReceivePacket(PacketBuffer& frame, PeerId& sender) override;
    bool SendPacket(const PacketBuffer& frame, const PeerId& receiver) override;
    void ClosePeer(P2PConnectedClient& peer) override;
    bool PeersFollowLobby() override { return false; }
    void OnEnterLeaveLobby() override { EnterOffline(); }

    const PeerId& GetSelf() const { return m_self; }
    TestAuth& GetAuth() { return m_auth; }

    int32_t memberLimit = -1;
    std::vector<NetEvent> events;

private:
    TestP2PNetwork& m_network;
    PeerId m_self;
    TestAuth m_auth;
};

class TestP2PNetwork
{
public:
    static PeerId UserId(uint32_t account) { return PeerId(account, 0x01100001u); }

    void SetLossPercent(int32_t percent) { m_lossPercent = percent; }
    void Deliver(const PeerId& from, const PeerId& to, const PacketBuffer& frame);
    bool Take(const PeerId& to, PacketBuffer& frame, PeerId& from);
    // Drops everything to and from this user from now on.
    void Cut(const PeerId& user) { m_cut.insert(user.GetValue()); }
    // Hands every manager's pending ticket verdicts to every manager.
    void DeliverVerdicts(const std::vector<TestP2PManager*>& managers);

private:
    struct Datagram
    {
        PeerId from;
        PacketBuffer frame;
    };
    std::map<uint64_t, std::deque<Datagram>> m_inboxes;
    std::set<uint64_t> m_cut;
    int32_t m_lossPercent = 0;
    Rng m_random{7};
};

} // namespace nettest
