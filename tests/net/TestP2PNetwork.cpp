/*
 * Carries frames between test managers and plays the ticket service for them. SendPacket scrambles
 * a copy and Deliver puts it in the receiver's inbox, unless a cut or a simulated loss discards
 * it; ReceivePacket takes the oldest frame and reverts the scrambling. Ticket checks only queue
 * their verdicts, which reach a manager when the test calls DeliverVerdicts.
 */
#include "TestP2PNetwork.h"

#include <cstring>

#include "core/Scrambler.h"
#include "net/P2PConnectedClient.h"

namespace nettest
{
namespace
{
constexpr uint8_t kTicketSecret = 0x5A;
} // namespace

uint32_t TestAuth::GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length)
{
    length = 0;
    if (noTicket || capacity < 9)
    {
        // A refused request still uses up a handle, so no two requests share one; the zero length
        // tells the caller there is no ticket.
        return m_nextHandle++;
    }
    const uint64_t id = m_self.GetValue();
    std::memcpy(buffer, &id, 8);
    buffer[8] = forgeTicket ? 0 : kTicketSecret;
    length = 9;
    return m_nextHandle++;
}

int32_t TestAuth::BeginAuthSession(const uint8_t* ticket, int32_t length, const PeerId& peer)
{
    if (length != 9)
    {
        return 2;
    }
    uint64_t id = 0;
    std::memcpy(&id, ticket, 8);
    if (id != peer.GetValue() || ticket[8] != kTicketSecret)
    {
        return 1;
    }
    // The verdict is copied now, so changing `verdict` later affects only tickets checked after
    // that.
    pendingVerdicts.emplace_back(peer, verdict);
    return 0;
}

TestP2PManager::TestP2PManager(TestP2PNetwork& network, const PeerId& self, std::string name)
    : P2PConnectionManager(3, 3, 3, ConnectionSettings(), std::move(name)), m_network(network),
      m_self(self), m_auth(self)
{
    SetAuthTicketPlatform(&m_auth);
}

TestP2PManager::~TestP2PManager() = default;

bool TestP2PManager::ReceivePacket(PacketBuffer& frame, PeerId& sender)
{
    if (!m_network.Take(m_self, frame, sender))
    {
        return false;
    }
    GetScrambler()->Revert(frame.data.data(), frame.length);
    return true;
}

bool TestP2PManager::SendPacket(const PacketBuffer& frame, const PeerId& receiver)
{
    PacketBuffer scrambled = frame;
    GetScrambler()->Apply(scrambled.data.data(), scrambled.length);
    m_network.Deliver(m_self, receiver, scrambled);
    // Reports success even when the network discards the frame, as a datagram sender would see it.
    return true;
}

void TestP2PManager::ClosePeer(P2PConnectedClient& /*peer*/) {}

void TestP2PNetwork::Deliver(const PeerId& from, const PeerId& to, const PacketBuffer& frame)
{
    if (m_cut.contains(from.GetValue()) || m_cut.contains(to.GetValue()))
    {
        return;
    }
    // A loss of 25 discards the draws 0 to 24. Cut peers and a loss of zero draw nothing, which
    // leaves the seeded sequence where it was.
    if (m_lossPercent > 0 && static_cast<int32_t>(m_random.Next() % 100) < m_lossPercent)
    {
        return;
    }
    m_inboxes[to.GetValue()].push_back({from, frame});
}

bool TestP2PNetwork::Take(const PeerId& to, PacketBuffer& frame, PeerId& from)
{
    auto it = m_inboxes.find(to.GetValue());
    if (it == m_inboxes.end() || it->second.empty())
    {
        return false;
    }
    frame = it->second.front().frame;
    from = it->second.front().from;
    it->second.pop_front();
    return true;
}

void TestP2PNetwork::DeliverVerdicts(const std::vector<TestP2PManager*>& managers)
{
    for (TestP2PManager* checker : managers)
    {
        for (const auto& [user, verdict] : checker->GetAuth().pendingVerdicts)
        {
            // The callback must not begin another ticket check on this manager, as that would
            // append to the list being walked.
            checker->OnValidateAuthTicketResponse(user, verdict);
        }
        checker->GetAuth().pendingVerdicts.clear();
    }
}

} // namespace nettest
