/*
 * Answers the backend calls from objects in this process. Lobby calls go to the book inside
 * m_lobbies and ticket calls to the one inside m_tickets, while names and presence are read from
 * the hub's User objects. Calls named Queue only leave a request, which Serve works off later; the
 * others take effect before they return.
 */
#include "platform/online/LocalBackend.h"

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/FriendsService.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

namespace online
{

LocalBackend::LocalBackend(Hub& hub) : m_hub(hub), m_lobbies(hub), m_tickets(hub) {}

// A user who is not logged on is admitted as well, but gets no place in the packet transport.
bool LocalBackend::Admit(User& user)
{
    if (user.IsLoggedOn())
    {
        m_transport.Attach(user.GetId());
    }
    return true;
}

// Undoes Admit and also clears the user out of the lobby side, which may know it even if it was
// never attached to the transport.
void LocalBackend::Dismiss(uint64_t userId)
{
    m_lobbies.ForgetUser(userId);
    m_transport.Detach(userId);
}

// Lobby requests are worked off before ticket checks, so a check served in this run sees the
// lobbies as those requests left them.
void LocalBackend::Serve()
{
    m_lobbies.Serve();
    m_tickets.Serve();
}

// The filters are moved along, so the caller's list is handed over and not copied here.
CallHandle LocalBackend::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    return m_lobbies.QueueSearch(userId, std::move(filters));
}

CallHandle LocalBackend::QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit)
{
    return m_lobbies.QueueCreate(userId, type, memberLimit);
}

CallHandle LocalBackend::QueueJoin(uint64_t userId, uint64_t lobbyId)
{
    return m_lobbies.QueueJoin(userId, lobbyId);
}

void LocalBackend::Leave(uint64_t userId, uint64_t lobbyId)
{
    // The book takes the lobby first and the user second here, the reverse of this method's own
    // order. Both are uint64_t, so the compiler would not notice a swap. kMemberLeft is the reason
    // given for the departure.
    m_lobbies.GetBook().Leave(lobbyId, userId, kMemberLeft);
}

bool LocalBackend::GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out)
{
    return m_lobbies.GetBook().GetMembers(viewerId, lobbyId, out);
}

// The viewer's id is left unnamed because it plays no part: lobby data is readable without being a
// member.
bool LocalBackend::GetLobbyData(uint64_t, uint64_t lobbyId, const std::string& key,
                                std::string& value)
{
    return m_lobbies.GetBook().GetLobbyData(lobbyId, key, value);
}

bool LocalBackend::GetMemberData(uint64_t, uint64_t lobbyId, uint64_t memberId,
                                 const std::string& key, std::string& value)
{
    return m_lobbies.GetBook().GetMemberData(lobbyId, memberId, key, value);
}

// Here the user's id is passed on, unlike in the read calls, so that the book can tell who is
// writing.
bool LocalBackend::SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                                const std::string& value)
{
    return m_lobbies.GetBook().SetLobbyData(userId, lobbyId, key, value);
}

bool LocalBackend::SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                                 const std::string& value)
{
    return m_lobbies.GetBook().SetMemberData(userId, lobbyId, key, value);
}

bool LocalBackend::SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit)
{
    return m_lobbies.GetBook().SetMemberLimit(userId, lobbyId, limit);
}

bool LocalBackend::SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type)
{
    return m_lobbies.GetBook().SetLobbyType(userId, lobbyId, type);
}

bool LocalBackend::SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable)
{
    return m_lobbies.GetBook().SetJoinable(userId, lobbyId, joinable);
}

bool LocalBackend::Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId)
{
    return m_lobbies.GetBook().Invite(userId, lobbyId, inviteeId);
}

bool LocalBackend::LobbyExists(uint64_t, uint64_t lobbyId)
{
    // Only the existence is reported; the pointer from Find does not leave this method.
    return m_lobbies.GetBook().Find(lobbyId) != nullptr;
}

// Whether the viewer is in the lobby itself makes no difference to the answer. The book again
// takes the lobby before the user.
bool LocalBackend::IsUserInLobby(uint64_t, uint64_t userId, uint64_t lobbyId)
{
    return m_lobbies.GetBook().IsMember(lobbyId, userId);
}

std::string LocalBackend::GetPersonaName(uint64_t, uint64_t userId)
{
    const User* user = m_hub.GetUser(userId);
    // An id the hub does not know gives an empty name, which a caller cannot tell from a user
    // whose name is empty.
    return user ? user->GetPersonaName() : std::string();
}

// Nothing is stored here, since GetPersonaName reads the name from the User each time. Only the
// notice goes out, so the new name must already be set when this is called.
void LocalBackend::PublishPersonaName(User& user)
{
    CallbackPump::Instance().Post(PersonaChanged{user.GetId(), kPersonaChangedName});
}

std::string LocalBackend::GetPresence(uint64_t, uint64_t userId, const std::string& key)
{
    const User* user = m_hub.GetUser(userId);
    // Read from the user's own friends service at the time of the call, so there is no second copy
    // to keep up to date.
    return user ? user->GetFriends().GetOwnPresence(key) : std::string();
}

// Writes the ticket through a bare pointer without a size, so the caller must supply a buffer
// large enough for a whole ticket.
TicketHandle LocalBackend::IssueTicket(uint64_t userId, uint8_t* out)
{
    return m_tickets.GetBook().Issue(userId, out);
}

void LocalBackend::CancelTicket(uint64_t userId, TicketHandle handle)
{
    m_tickets.GetBook().Cancel(userId, handle);
}

// Unlike issuing and cancelling, a check waits for Serve. checkId is passed through with the
// request.
void LocalBackend::QueueTicketCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                                    uint64_t presentedFor)
{
    m_tickets.QueueCheck(checkerId, checkId, ticket, presentedFor);
}

} // namespace online
