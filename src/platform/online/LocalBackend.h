/*
 * Declares the Backend that needs no other process: three members hold the lobbies, tickets and
 * packet transport, and the hub supplies the users. Callers normally work through the Backend
 * interface, and the three getters reach the concrete parts. Requests queued here stay unanswered
 * until Serve is called.
 */
#pragma once
// The in-process backend: lobbies, tickets and peer packets shared by the
// users of this one hub. Persona names and presence are read from the hub's
// users themselves.
//
// Main thread only, apart from the transport.
#include "platform/online/Backend.h"
#include "platform/online/InProcessTransport.h"
#include "platform/online/LobbyDirectory.h"
#include "platform/online/TicketAuthority.h"

namespace online
{

// A forward declaration is enough, as this header only holds a reference to the hub.
class Hub;

class LocalBackend : public Backend
{
public:
    // The hub is kept by reference and also passed to the lobby and ticket parts, so it must
    // outlive this object.
    explicit LocalBackend(Hub& hub);

    // These hand out references to members, valid only as long as this backend lives.
    LobbyDirectory& GetDirectory() { return m_lobbies; }
    TicketAuthority& GetTicketAuthority() { return m_tickets; }
    InProcessTransport& GetInProcessTransport() { return m_transport; }

    bool Admit(User& user) override;
    void Dismiss(uint64_t userId) override;
    void Serve() override;
    PeerTransport& GetTransport() override { return m_transport; }
    // Faults are set on the one transport, so they apply to the users of this hub together.
    void SetPacketFaults(const PacketFaults& faults) override { m_transport.SetFaults(faults); }

    CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters) override;
    CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit) override;
    CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId) override;
    void Leave(uint64_t userId, uint64_t lobbyId) override;
    // `out` is filled by the lobby book, which gets the viewer's id to decide what may be seen.
    bool GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out) override;
    bool GetLobbyData(uint64_t viewerId, uint64_t lobbyId, const std::string& key,
                      std::string& value) override;
    bool GetMemberData(uint64_t viewerId, uint64_t lobbyId, uint64_t memberId,
                       const std::string& key, std::string& value) override;
    bool SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                      const std::string& value) override;
    bool SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                       const std::string& value) override;
    bool SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit) override;
    bool SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type) override;
    bool SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable) override;
    bool Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId) override;
    bool LobbyExists(uint64_t viewerId, uint64_t lobbyId) override;
    bool IsUserInLobby(uint64_t viewerId, uint64_t userId, uint64_t lobbyId) override;

    std::string GetPersonaName(uint64_t viewerId, uint64_t userId) override;
    void PublishPersonaName(User& user) override;
    // Empty on purpose: GetPresence reads the value straight from the user, so there is nothing to
    // send.
    void PublishPresence(User&, const std::string&, const std::string&) override {}
    std::string GetPresence(uint64_t viewerId, uint64_t userId, const std::string& key) override;

    TicketHandle IssueTicket(uint64_t userId, uint8_t* out) override;
    void CancelTicket(uint64_t userId, TicketHandle handle) override;
    // The answer comes through a later Serve, not from this call.
    void QueueTicketCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                          uint64_t presentedFor) override;

private:
    // Used for looking up users by id when a name or presence is asked for.
    Hub& m_hub;
    InProcessTransport m_transport;
    LobbyDirectory m_lobbies;
    TicketAuthority m_tickets;
};

} // namespace online
