#pragma once
// Turns the platform overlay's lobby join request into a platform event
// (type 13, payload the lobby id) for the game, which hands it to the current
// front-end state. Callbacks arrive only inside the platform's callback pump,
// on the main thread.
#include "app/PlatformEvent.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

class NotificationHandler
{
public:
    explicit NotificationHandler(PlatformEventReceiver* game);
    ~NotificationHandler();
    NotificationHandler(const NotificationHandler&) = delete;
    NotificationHandler& operator=(const NotificationHandler&) = delete;

    // Called by the game every fixed step; nothing to do on this platform.
    void OnStep() {}

    bool IsRegistered() const { return m_joinRequested.IsRegistered(); }

private:
    void OnLobbyJoinRequested(const online::LobbyJoinRequested& request);

    PlatformEventReceiver* m_game;
    online::CallbackRegistration<online::LobbyJoinRequested, NotificationHandler> m_joinRequested;
};
