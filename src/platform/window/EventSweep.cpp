/*
 * Drains SDL's event queue and turns each event it handles into a call on the EventSink. Pointer
 * positions become shares of the window from 0 to 1, using the WindowSize that resize events keep
 * up to date. The caller keeps that size between sweeps, and learns from the return value whether
 * a quit was requested.
 */
#include "platform/window/EventSweep.h"

#include <SDL2/SDL.h>

#include "platform/window/ScanCodes.h"

namespace window
{

// Turns a pixel position into a share of the window: 480 of 1920 gives 0.25. Positions outside are
// clamped, as -5 to 0 and 2000 of 1920 to 1, and an extent of zero or less gives 0 instead of a
// division by zero.
float WindowShare(float coordinate, int32_t extent)
{
    if (extent <= 0)
    {
        return 0.0f;
    }
    const float share = coordinate / static_cast<float>(extent);
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(share > 0.0f))
    {
        return 0.0f;
    }
    if (!(share < 1.0f))
    {
        return 1.0f;
    }
    return share;
}

// Renumbers SDL's left, middle and right, which are 1, 2 and 3, from zero. Any other button gives
// -1, which SweepEvents takes as a sign to drop the event.
int32_t GameMouseButton(int32_t sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    default:
        return -1;
    }
}

namespace
{

// SDL reports finger positions already as shares of the window.
float FingerShare(float value)
{
    // An extent of 1 leaves the value as it is and applies just the clamping.
    return WindowShare(value, 1);
}

void HandleWindowEvent(const SDL_WindowEvent& event, EventSink& sink, WindowSize& size)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_RESIZED:
        // Stored at once, so mouse events later in the same sweep are already divided by the new
        // size.
        size.width = event.data1;
        size.height = event.data2;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        sink.EnterForeground();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        sink.EnterBackground();
        break;
    default:
        break;
    }
}

} // namespace

bool SweepEvents(EventSink& sink, WindowSize& size)
{
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            // The loop goes on, so events queued behind the quit still reach the sink before the
            // caller hears of it.
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window, sink, size);
            break;
        case SDL_KEYDOWN:
        {
            const int32_t key = TranslateScancode(event.key.keysym.scancode);
            // SDL sends further key-down events while a key is held. Splitting them off means
            // KeyDown marks just the initial press.
            if (event.key.repeat != 0)
            {
                sink.KeyRepeat(key);
            }
            else
            {
                sink.KeyDown(key);
            }
            break;
        }
        case SDL_KEYUP:
            sink.KeyUp(TranslateScancode(event.key.keysym.scancode));
            break;
        case SDL_MOUSEMOTION:
            // x is divided by the width and y by the height, so both axes run from 0 to 1 whatever
            // the window's proportions.
            sink.MouseMove(WindowShare(static_cast<float>(event.motion.x), size.width),
                           WindowShare(static_cast<float>(event.motion.y), size.height));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const int32_t button = GameMouseButton(event.button.button);
            if (button < 0)
            {
                // Leaves the switch, not the loop: the sweep continues with the next event.
                break;
            }
            const float x = WindowShare(static_cast<float>(event.button.x), size.width);
            const float y = WindowShare(static_cast<float>(event.button.y), size.height);
            if (event.type == SDL_MOUSEBUTTONDOWN)
            {
                sink.MouseButtonDown(button, x, y);
            }
            else
            {
                sink.MouseButtonUp(button, x, y);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            sink.MouseWheel(static_cast<float>(event.wheel.y));
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
            // Adding, removing and remapping are reported alike and without a device number, so
            // the sink has to look up the current controllers itself.
            sink.ControllersChanged();
            break;
        case SDL_FINGERDOWN:
            sink.TouchDown(static_cast<int32_t>(static_cast<uint32_t>(event.tfinger.touchId)),
                           FingerShare(event.tfinger.x), FingerShare(event.tfinger.y));
            break;
        case SDL_FINGERUP:
            sink.TouchUp(static_cast<int32_t>(static_cast<uint32_t>(event.tfinger.touchId)));
            break;
        case SDL_FINGERMOTION:
            sink.TouchMove(static_cast<int32_t>(static_cast<uint32_t>(event.tfinger.touchId)),
                           FingerShare(event.tfinger.x), FingerShare(event.tfinger.y));
            break;
        default:
            break;
        }
    }
    return quit;
}

} // namespace window
