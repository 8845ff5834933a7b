#pragma once
// One sweep of SDL's event queue for the game window: every pending event
// becomes a call on the sink, in the order SDL reports them. Keys arrive as
// key codes (ScanCodes.h), mouse positions as shares of the window's size
// clamped to [0, 1], SDL's mouse buttons 1-3 as 0-2 (others dropped), and a
// finger by the low 32 bits of its touch device id.
//
// A quit request does not stop the sweep: the remaining events are still
// handled and the sweep reports that it saw one.
//
// Main thread only (SDL's event queue belongs to the thread that made the
// window).
#include <cstdint>

namespace window
{

class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void KeyDown(int32_t key) = 0;
    virtual void KeyRepeat(int32_t key) = 0;
    virtual void KeyUp(int32_t key) = 0;
    // Positions are shares of the window, each in [0, 1].
    virtual void MouseMove(float x, float y) = 0;
    virtual void MouseButtonDown(int32_t button, float x, float y) = 0;
    virtual void MouseButtonUp(int32_t button, float x, float y) = 0;
    virtual void MouseWheel(float amount) = 0;
    virtual void ControllersChanged() = 0;
    virtual void TouchDown(int32_t touchId, float x, float y) = 0;
    virtual void TouchUp(int32_t touchId) = 0;
    virtual void TouchMove(int32_t touchId, float x, float y) = 0;
    virtual void EnterForeground() = 0;
    virtual void EnterBackground() = 0;
};

// The window size the sweep scales mouse positions by; a resize event
// replaces it.
struct WindowSize
{
    int32_t width = 1280;
    int32_t height = 720;
};

// Handles every event SDL has pending. True when a quit request was among
// them.
bool SweepEvents(EventSink& sink, WindowSize& size);

// A coordinate divided by the extent, clamped to [0, 1]: not above 0 (a NaN
// too, and every value when the extent is not positive) gives 0, not below
// 1 gives 1.
float WindowShare(float coordinate, int32_t extent);

// SDL's mouse button number as the game numbers it: 1, 2, 3 become 0, 1, 2;
// -1 for any other button, which the game never sees.
int32_t GameMouseButton(int32_t sdlButton);

} // namespace window
