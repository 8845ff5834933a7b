#include "platform/online/User.h"

#include "platform/online/FriendsService.h"
#include "platform/online/LobbyService.h"
#include "platform/online/PeerService.h"
#include "platform/online/TicketService.h"

namespace online
{

User::User(Hub& hub, uint64_t userId, const std::string& personaName, bool loggedOn)
    : m_hub(hub), m_id(userId), m_personaName(personaName), m_loggedOn(loggedOn)
{
    m_friends = std::make_unique<FriendsService>(hub, *this);
    m_lobbies = std::make_unique<LobbyService>(hub, *this);
    m_peers = std::make_unique<PeerService>(hub, *this);
    m_tickets = std::make_unique<TicketService>(hub, *this);
}

User::~User() = default;

} // namespace online
