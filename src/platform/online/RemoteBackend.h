#pragma once
// The remote mode of the hub: lobbies, tickets, persona names, presence and
// the directory of peers belong to a lobby service in another process
// (fjlobby, ServiceCore.h), reached over one TCP connection per user
// (ServiceLink); peer packets go straight between processes over UDP
// (UdpTransport).
//
// What the users above see does not change:
//   - search, create and join requests and ticket checks wait in this
//     process until Serve (Hub::RunCallbacks), which hands them to the
//     service in the order they were made and posts the answers to the pump
//     in that order, so they are delivered in that same run;
//   - every other call is answered by the service before it returns, so a
//     change is there for every user at once;
//   - what the service tells a user (members, data, invites, names) is
//     posted to the pump as it arrives; each Serve asks every user's
//     connection for what is waiting, so news of a call made before
//     RunCallbacks is delivered in that run.
// Checks that need no service (not logged on, an invalid argument, the
// hub's Script) are answered here, as the in-process hub answers them.
//
// A user whose connection ends (the service stopped, or sent something
// malformed) is logged once; its requests then fail (a search with the
// I/O-failure flag, creation with kResultNoConnection, joins with
// kEnterError, checks with kTicketIssuerOffline) and its reads find nothing.
//
// Main thread only, apart from the transport.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/Backend.h"
#include "platform/online/LobbyRequests.h"
#include "platform/online/ServiceLink.h"
#include "platform/online/UdpTransport.h"

namespace online
{

class Hub;

class RemoteBackend : public Backend
{
public:
    // Register datagrams sent before admission gives up on the service
    // learning where this user's packets come from.
    static constexpr int kRegisterTries = 50;

    // `service` is "address:port" as Settings checked it.
    RemoteBackend(Hub& hub, const std::string& service);
    ~RemoteBackend() override;

    UdpTransport& GetUdpTransport() { return m_transport; }

    bool Admit(User& user) override;
    void Dismiss(uint64_t userId) override;
    void Serve() override;
    PeerTransport& GetTransport() override { return m_transport; }
    void SetPacketFaults(const PacketFaults& faults) override { m_transport.SetFaults(faults); }

    CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters) override;
    CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit) override;
    CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId) override;
    void Leave(uint64_t userId, uint64_t lobbyId) override;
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
    void PublishPresence(User& user, const std::string& key, const std::string& value) override;
    std::string GetPresence(uint64_t viewerId, uint64_t userId, const std::string& key) override;

    TicketHandle IssueTicket(uint64_t userId, uint8_t* out) override;
    void CancelTicket(uint64_t userId, TicketHandle handle) override;
    void QueueTicketCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                          uint64_t presentedFor) override;

private:
    struct Check
    {
        uint64_t checkerId;
        uint64_t checkId;
        uint64_t presentedFor;
        std::vector<uint8_t> ticket;
    };

    // The user's link, or null.
    ServiceLink* LinkOf(uint64_t userId);
    // One request of `userId`; false when it could not be answered.
    bool Call(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body, uint8_t answerKind,
              std::vector<uint8_t>& answer);
    // A request answered yes or no.
    bool Ask(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body);
    // A request answered with a value.
    bool AskValue(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body,
                  std::string& value);
    bool OnNotice(uint64_t userId, uint8_t kind, wire::Reader& body);
    // The service's answer about `wanted`, asked for `owner`'s directory;
    // false when it does not read.
    bool TakePeerEntry(uint64_t owner, uint64_t wanted, wire::Reader& reader);
    bool Register(uint64_t userId, ServiceLink& link, uint16_t datagramPort);
    void ServeRequest(const LobbyRequest& request);
    void ServeCheck(const Check& check);

    Hub& m_hub;
    std::string m_service;
    uint32_t m_address = 0;
    uint16_t m_port = 0;
    UdpTransport m_transport;
    std::map<uint64_t, std::unique_ptr<ServiceLink>> m_links;
    LobbyRequestQueue m_requests;
    std::vector<Check> m_checks;
};

} // namespace online
