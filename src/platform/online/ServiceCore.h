#pragma once
// The lobby service without its sockets: what fjlobby (LobbyServer) does
// with the bytes its users send. It admits users, keeps their lobbies
// (LobbyBook), persona names and presence, seals and judges their tickets
// (TicketBook), learns the address each user's peer packets come from, and
// hands users the public keys and addresses of the peers they ask for. The
// wire format is WireFormat.h.
//
// Admission: a connection's first frame is a Hello naming the user id, its
// persona name, whether it is logged on, and two public keys (one for the
// key exchange of the connection, one for its peer packets). An id already
// admitted, or no room, is refused (Refused, then the connection closes);
// otherwise Welcome answers with the service's public key and both sides
// derive one key per direction. Every later frame must be sealed under its
// direction's key with the next counter, so nobody else can speak for the
// user and nothing can be replayed.
//
// Bounds (ServiceLimits): users, connections, lobbies and the bytes of all
// lobby data; keys, values, members and filters as LobbyService.h states;
// requests per second per user (beyond, its requests wait), requests read
// ahead of their answers (beyond, reading from it pauses), and the answers
// waiting to be sent (beyond, it is closed). A frame that is too long,
// malformed, of another version, badly sealed or out of count closes its
// connection with one log line; nobody else notices. A user whose
// connection closes, or that sends nothing for userTimeout, leaves as if it
// went offline (its lobbies see kMemberLeft | kMemberDisconnected). A
// connection that has not said Hello within handshakeTimeout is closed.
//
// Nothing logged carries a key, a ticket or a MAC.
//
// One thread at a time (LobbyServer holds a lock around it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/online/LobbyBook.h"
#include "platform/online/TicketBook.h"
#include "platform/online/WireCrypto.h"
#include "platform/online/WireFormat.h"

namespace online
{

struct ServiceLimits
{
    size_t maxUsers = 256;
    // Connections, admitted or still in their handshake.
    size_t maxConnections = 320;
    size_t maxLobbies = LobbyBook::kMaxLobbies;
    size_t maxStoredBytes = LobbyBook::kMaxStoredBytes;
    // Whole frames read from one user and not yet answered.
    size_t maxPendingRequests = 64;
    // Bytes waiting to be sent to one user.
    size_t maxOutputBytes = size_t{4} << 20;
    // Requests one user may make per second, and in a burst.
    uint32_t requestsPerSecond = 4000;
    uint32_t requestBurst = 4000;
    uint64_t userTimeoutMicroseconds = 30'000'000;
    uint64_t handshakeTimeoutMicroseconds = 5'000'000;
};

class ServiceCore : private LobbyBook::Owner
{
public:
    using ConnectionId = uint64_t;
    // The time in microseconds (tests pass their own clock).
    using Clock = std::function<uint64_t()>;

    explicit ServiceCore(const ServiceLimits& limits = ServiceLimits(), Clock clock = Clock());
    ~ServiceCore() override;

    // The UDP port announced in Welcome (where Register datagrams go).
    void SetDatagramPort(uint16_t port) { m_datagramPort = port; }

    // A new connection; false when there is no room (close it at once).
    bool Accept(ConnectionId id);
    // Bytes read from a connection.
    void Receive(ConnectionId id, const uint8_t* bytes, size_t size);
    // Whether more should be read from the connection now (false while its
    // requests wait for the rate or for their answers to be taken).
    bool WantsInput(ConnectionId id) const;
    // Moves what is to be sent on the connection into `out` (appended).
    void TakeOutput(ConnectionId id, std::vector<uint8_t>& out);
    bool HasOutput(ConnectionId id) const;
    // Whether the connection is to be closed (after its output is sent).
    bool ShouldClose(ConnectionId id) const;
    // The connection is gone; its user leaves.
    void Closed(ConnectionId id);
    // A datagram arrived at the service's UDP port from `address`:`port`
    // (address in network byte order).
    void ReceiveDatagram(uint32_t address, uint16_t port, const uint8_t* bytes, size_t size);
    // Time-outs and the request rate; serves requests that were waiting.
    void Tick();
    // The connections that exist, for the socket loop.
    std::vector<ConnectionId> GetConnections() const;

    // Inspection for tests and the log.
    size_t GetUserCount() const { return m_users.size(); }
    bool HasUser(uint64_t userId) const { return m_users.count(userId) != 0; }
    size_t GetLobbyCount() const { return m_lobbies.GetLobbyCount(); }
    // A moderator's removal of a member (tests).
    bool RemoveMember(uint64_t lobbyId, uint64_t memberId)
    {
        return m_lobbies.RemoveMember(lobbyId, memberId);
    }
    const LobbyBook& GetLobbies() const { return m_lobbies; }

private:
    struct Connection;
    struct Member;

    Connection* FindConnection(ConnectionId id);
    const Connection* FindConnection(ConnectionId id) const;
    Member* FindMember(uint64_t userId);
    // Serves the whole frames waiting on the connection while the rate lets.
    void ServeFrames(Connection& connection);
    // False when the frame must close the connection (it logged why).
    bool HandleHello(Connection& connection, const wire::Opened& frame);
    bool HandleRequest(Connection& connection, Member& member, const wire::Opened& frame);
    void Send(Connection& connection, uint8_t kind, const std::vector<uint8_t>& body);
    void Refuse(Connection& connection, uint8_t reason, const char* why);
    // Closes with one log line; the user (if any) leaves at once.
    void Drop(Connection& connection, const char* why);
    void Dismiss(uint64_t userId);
    void Notify(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body);

    bool IsLoggedOn(uint64_t userId) const override;
    bool IsKnown(uint64_t userId) const override;
    void Tell(uint64_t userId, const LobbyMembersChanged& event) override;
    void Tell(uint64_t userId, const LobbyDataChanged& event) override;
    void Tell(uint64_t userId, const RemovedFromLobby& event) override;
    void Tell(uint64_t userId, const LobbyInviteReceived& event) override;

    ServiceLimits m_limits;
    Clock m_clock;
    wire::KeyPair m_keys;
    uint16_t m_datagramPort = 0;
    LobbyBook m_lobbies;
    TicketBook m_tickets;
    std::map<ConnectionId, std::unique_ptr<Connection>> m_connections;
    std::map<uint64_t, std::unique_ptr<Member>> m_users;
};

} // namespace online
