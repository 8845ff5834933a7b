/*
 * Passes each lobby join callback to the game synchronously, as one event carrying the lobby id.
 */
#include "app/NotificationHandler.h"

NotificationHandler::NotificationHandler(PlatformEventReceiver* game)
    : m_game(game), m_joinRequested(this, &NotificationHandler::OnLobbyJoinRequested)
{
}

NotificationHandler::~NotificationHandler()
{
    m_game = nullptr;
    m_joinRequested.Unregister();
}

void NotificationHandler::OnLobbyJoinRequested(const online::LobbyJoinRequested& request)
{
    // Null when built without a game or once destruction begins; the request is dropped.
    if (!m_game)
    {
        return;
    }
    PlatformEvent event;
    event.type = PlatformEventType::LobbyJoinRequested;
    event.data = request.lobbyId;
    m_game->OnPlatformEvent(event);
}
