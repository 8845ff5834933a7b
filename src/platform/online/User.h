#pragma once
// One user of the hub, and that user's view of the platform.
//
// The real platform serves one logged-on user per process. The stand-in can
// serve several side by side (tests run a host and two clients in one
// process), so everything a user does goes through that user's own services:
//
//   GetFriends()  persona names, lobby membership test, invites, presence
//   GetLobbies()  lobby search, create, join, leave, data, member limit
//   GetPeers()    peer packets and peer sessions
//   GetTickets()  authentication tickets
//
// Callbacks meant for this user are posted to the process's one pump
// addressed to GetId(); register with that id (CallbackRegistration's third
// argument) to hear only this user's. Call results are matched by handle,
// so they need no address.
//
// A user is made by the hub (Hub::Start makes the local user from the
// settings, Hub::AddUser the others) and lives until it is removed or the
// hub stops. Whether it is logged on is fixed when it is made.
//
// Main thread only, except the packet calls of GetPeers() (see PeerService.h).
#include <cstdint>
#include <memory>
#include <string>

namespace online
{

class FriendsService;
class Hub;
class LobbyService;
class PeerService;
class TicketService;

class User
{
public:
    User(Hub& hub, uint64_t userId, const std::string& personaName, bool loggedOn);
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    uint64_t GetId() const { return m_id; }
    bool IsLoggedOn() const { return m_loggedOn; }
    const std::string& GetPersonaName() const { return m_personaName; }

    FriendsService& GetFriends() { return *m_friends; }
    LobbyService& GetLobbies() { return *m_lobbies; }
    PeerService& GetPeers() { return *m_peers; }
    TicketService& GetTickets() { return *m_tickets; }
    const FriendsService& GetFriends() const { return *m_friends; }
    const LobbyService& GetLobbies() const { return *m_lobbies; }
    const PeerService& GetPeers() const { return *m_peers; }

    Hub& GetHub() { return m_hub; }

private:
    friend class FriendsService;

    Hub& m_hub;
    uint64_t m_id;
    std::string m_personaName;
    bool m_loggedOn;
    std::unique_ptr<FriendsService> m_friends;
    std::unique_ptr<LobbyService> m_lobbies;
    std::unique_ptr<PeerService> m_peers;
    std::unique_ptr<TicketService> m_tickets;
};

} // namespace online
