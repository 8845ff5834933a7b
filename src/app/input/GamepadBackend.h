#pragma once
// The game-controller and haptic calls the pad poller makes, behind one seam
// so that tests can script pads being plugged in, pressed and pulled out.
// SDLGamepadBackend makes the real calls; handles are whatever the backend
// hands out and are only passed back to it.
//
// Buttons and axes are numbered as SDL's game-controller API numbers them
// (SDL_GameControllerButton, SDL_GameControllerAxis).
#include <cstdint>
#include <string>

using GamepadHandle = void*;

// What the poller logs about a pad it opens.
struct GamepadDescription
{
    std::string guid;
    std::string name;
    std::string mapping;
    int32_t axes = 0;
    int32_t buttons = 0;
    int32_t hats = 0;
    int32_t balls = 0;
};

class GamepadBackend
{
public:
    virtual ~GamepadBackend() = default;

    // Device indices run from 0 to GetDeviceCount() - 1 and may change after
    // any call; instance ids stay with a device while it is attached.
    virtual int32_t GetDeviceCount() = 0;
    virtual bool IsGameController(int32_t index) = 0;

    // A joystick handle on the device, null when it does not open.
    virtual GamepadHandle OpenJoystick(int32_t index) = 0;
    virtual int32_t GetInstanceId(GamepadHandle joystick) = 0;
    virtual void CloseJoystick(GamepadHandle joystick) = 0;

    // A game-controller handle, null when it does not open.
    virtual GamepadHandle OpenController(int32_t index) = 0;
    // The controller's own joystick (owned by the controller), or null.
    virtual GamepadHandle GetControllerJoystick(GamepadHandle controller) = 0;
    virtual void Describe(GamepadHandle controller, GamepadDescription& out) = 0;
    virtual bool IsAttached(GamepadHandle controller) = 0;
    virtual bool GetButton(GamepadHandle controller, int32_t button) = 0;
    virtual int16_t GetAxis(GamepadHandle controller, int32_t axis) = 0;
    virtual void CloseController(GamepadHandle controller) = 0;

    // A haptic handle on the controller's joystick, or null.
    virtual GamepadHandle OpenHaptic(GamepadHandle joystick) = 0;
    // False when the device cannot rumble.
    virtual bool InitRumble(GamepadHandle haptic) = 0;
    virtual void PlayRumble(GamepadHandle haptic, float strength, uint32_t milliseconds) = 0;
    virtual void CloseHaptic(GamepadHandle haptic) = 0;
};
