#pragma once
// Notifications from the platform to the game: a type and a 64-bit payload.
// The game object receives them (focus changes, users signing in and out on
// a device, the overlay's lobby join request) and passes them on to the
// platform services and the current front-end state.
#include <cstdint>

struct PlatformEventType
{
    enum : int32_t
    {
        FocusLost = 6,
        FocusGained = 7,
        // Payload: the device's InputID.
        UserSignedIn = 11,
        UserSignedOut = 12,
        // Payload: the lobby id.
        LobbyJoinRequested = 13,
        // Payload: the InputID whose save-store load finished.
        SaveStoreLoaded = 15,
    };
};

struct PlatformEvent
{
    int32_t type = 0;
    uint64_t data = 0;
};

// Whoever takes platform events: the game object.
class PlatformEventReceiver
{
public:
    virtual ~PlatformEventReceiver() = default;
    virtual void OnPlatformEvent(const PlatformEvent& event) = 0;
};
