#pragma once
// Where a hub keeps what its users share with other users: lobbies, tickets,
// persona names and presence, and the transport of peer packets.
//
// The users' services (LobbyService, TicketService, FriendsService) check
// their arguments and then ask the hub's backend. LocalBackend keeps the
// state in this process, for the hub's own users; RemoteBackend asks a lobby
// service in another process (fjlobby), which serves the users of every
// process that connects to it. Either way callbacks reach the users only
// through the pump, in the order LobbyService.h describes.
//
// Main thread only, apart from the transport (see PeerTransport.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/CallbackPump.h"
#include "platform/online/LobbyBook.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/TicketService.h"

namespace online
{

class PeerTransport;
class User;

class Backend
{
public:
    virtual ~Backend() = default;

    // A user joins (false: refused, e.g. its id is taken elsewhere) or
    // leaves, as if it went offline.
    virtual bool Admit(User& user) = 0;
    virtual void Dismiss(uint64_t userId) = 0;
    // Serves queued requests and takes news for the users (Hub::Serve).
    virtual void Serve() = 0;
    virtual PeerTransport& GetTransport() = 0;
    // Faults for the datagrams this process sends from now on (tests).
    virtual void SetPacketFaults(const PacketFaults& faults) = 0;

    // --- Lobbies. The queued requests are answered in Serve, in the order
    // they were made.
    virtual CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters) = 0;
    virtual CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit) = 0;
    virtual CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId) = 0;
    virtual void Leave(uint64_t userId, uint64_t lobbyId) = 0;
    virtual bool GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out) = 0;
    // The reads name the user who asks, whose connection carries them in
    // remote mode.
    virtual bool GetLobbyData(uint64_t viewerId, uint64_t lobbyId, const std::string& key,
                              std::string& value) = 0;
    virtual bool GetMemberData(uint64_t viewerId, uint64_t lobbyId, uint64_t memberId,
                               const std::string& key, std::string& value) = 0;
    virtual bool SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                              const std::string& value) = 0;
    virtual bool SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                               const std::string& value) = 0;
    virtual bool SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit) = 0;
    virtual bool SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type) = 0;
    virtual bool SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable) = 0;
    virtual bool Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId) = 0;
    virtual bool LobbyExists(uint64_t viewerId, uint64_t lobbyId) = 0;
    virtual bool IsUserInLobby(uint64_t viewerId, uint64_t userId, uint64_t lobbyId) = 0;

    // --- Persona names and presence.
    // "" for a user nobody knows.
    virtual std::string GetPersonaName(uint64_t viewerId, uint64_t userId) = 0;
    // The user's name changed: everyone hears PersonaChanged.
    virtual void PublishPersonaName(User& user) = 0;
    // The user's presence changed (key set, or removed when `value` is "").
    virtual void PublishPresence(User& user, const std::string& key, const std::string& value) = 0;
    virtual std::string GetPresence(uint64_t viewerId, uint64_t userId, const std::string& key) = 0;

    // --- Tickets (see TicketService.h).
    // Writes kTicketSize bytes into `out`; kNoTicket when refused.
    virtual TicketHandle IssueTicket(uint64_t userId, uint8_t* out) = 0;
    virtual void CancelTicket(uint64_t userId, TicketHandle handle) = 0;
    // The verdict goes to the checker in Serve, unless it closed the check.
    virtual void QueueTicketCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                                  uint64_t presentedFor) = 0;
};

} // namespace online
