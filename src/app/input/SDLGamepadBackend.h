#pragma once
// The pad seam on SDL2's game-controller and haptic functions. SDL must have
// been started with its joystick, haptic and game-controller subsystems for
// pads to appear; without them the device count is simply 0.
#include "app/input/GamepadBackend.h"

class SDLGamepadBackend : public GamepadBackend
{
public:
    int32_t GetDeviceCount() override;
    bool IsGameController(int32_t index) override;
    GamepadHandle OpenJoystick(int32_t index) override;
    int32_t GetInstanceId(GamepadHandle joystick) override;
    void CloseJoystick(GamepadHandle joystick) override;
    GamepadHandle OpenController(int32_t index) override;
    GamepadHandle GetControllerJoystick(GamepadHandle controller) override;
    void Describe(GamepadHandle controller, GamepadDescription& out) override;
    bool IsAttached(GamepadHandle controller) override;
    bool GetButton(GamepadHandle controller, int32_t button) override;
    int16_t GetAxis(GamepadHandle controller, int32_t axis) override;
    void CloseController(GamepadHandle controller) override;
    GamepadHandle OpenHaptic(GamepadHandle joystick) override;
    bool InitRumble(GamepadHandle haptic) override;
    void PlayRumble(GamepadHandle haptic, float strength, uint32_t milliseconds) override;
    void CloseHaptic(GamepadHandle haptic) override;
};
