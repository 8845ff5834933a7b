/*
 * Forwards the pad operations to SDL2, casting untyped handles back to the SDL types they came
 * from. A device is addressed by its index in SDL's current list until it is opened, and by its
 * handle afterwards. Handles from the Open calls need the matching Close, whereas the joystick
 * obtained from a controller still belongs to that controller and must not be closed separately.
 */
#include "app/input/SDLGamepadBackend.h"

#include <SDL.h>

namespace
{
// The cast is unchecked: a joystick or haptic handle passed here would compile and reach SDL as
// the wrong type.
SDL_GameController* AsController(GamepadHandle handle)
{
    return static_cast<SDL_GameController*>(handle);
}

SDL_Joystick* AsJoystick(GamepadHandle handle)
{
    return static_cast<SDL_Joystick*>(handle);
}

SDL_Haptic* AsHaptic(GamepadHandle handle)
{
    return static_cast<SDL_Haptic*>(handle);
}
} // namespace

int32_t SDLGamepadBackend::GetDeviceCount()
{
    return SDL_NumJoysticks();
}

bool SDLGamepadBackend::IsGameController(int32_t index)
{
    return SDL_IsGameController(index) == SDL_TRUE;
}

GamepadHandle SDLGamepadBackend::OpenJoystick(int32_t index)
{
    return SDL_JoystickOpen(index);
}

// The instance id stays with a device while it is attached, unlike the index, which can shift as
// devices come and go.
int32_t SDLGamepadBackend::GetInstanceId(GamepadHandle joystick)
{
    return SDL_JoystickInstanceID(AsJoystick(joystick));
}

void SDLGamepadBackend::CloseJoystick(GamepadHandle joystick)
{
    SDL_JoystickClose(AsJoystick(joystick));
}

GamepadHandle SDLGamepadBackend::OpenController(int32_t index)
{
    return SDL_GameControllerOpen(index);
}

GamepadHandle SDLGamepadBackend::GetControllerJoystick(GamepadHandle controller)
{
    return SDL_GameControllerGetJoystick(AsController(controller));
}

void SDLGamepadBackend::Describe(GamepadHandle controller, GamepadDescription& out)
{
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(AsController(controller));
    char guid[1024] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
    out.guid = guid;
    const char* name = SDL_GameControllerName(AsController(controller));
    out.name = name ? name : "";
    out.axes = SDL_JoystickNumAxes(joystick);
    out.buttons = SDL_JoystickNumButtons(joystick);
    out.hats = SDL_JoystickNumHats(joystick);
    out.balls = SDL_JoystickNumBalls(joystick);
    // SDL allocates this string for the caller, so it is copied into the description and then
    // released with SDL_free. A null result becomes an empty string.
    char* mapping = SDL_GameControllerMapping(AsController(controller));
    out.mapping = mapping ? mapping : "";
    SDL_free(mapping);
}

bool SDLGamepadBackend::IsAttached(GamepadHandle controller)
{
    return SDL_GameControllerGetAttached(AsController(controller)) == SDL_TRUE;
}

// The button is SDL's own number, not a ControllerButton value; the poller's table translates
// between the two.
bool SDLGamepadBackend::GetButton(GamepadHandle controller, int32_t button)
{
    return SDL_GameControllerGetButton(AsController(controller),
                                       static_cast<SDL_GameControllerButton>(button)) != 0;
}

int16_t SDLGamepadBackend::GetAxis(GamepadHandle controller, int32_t axis)
{
    return SDL_GameControllerGetAxis(AsController(controller),
                                     static_cast<SDL_GameControllerAxis>(axis));
}

void SDLGamepadBackend::CloseController(GamepadHandle controller)
{
    SDL_GameControllerClose(AsController(controller));
}

GamepadHandle SDLGamepadBackend::OpenHaptic(GamepadHandle joystick)
{
    return SDL_HapticOpenFromJoystick(AsJoystick(joystick));
}

bool SDLGamepadBackend::InitRumble(GamepadHandle haptic)
{
    // SDL signals success with 0 here, not with a true value.
    return SDL_HapticRumbleInit(AsHaptic(haptic)) == 0;
}

void SDLGamepadBackend::PlayRumble(GamepadHandle haptic, float strength, uint32_t milliseconds)
{
    SDL_HapticRumblePlay(AsHaptic(haptic), strength, milliseconds);
}

void SDLGamepadBackend::CloseHaptic(GamepadHandle haptic)
{
    SDL_HapticClose(AsHaptic(haptic));
}
