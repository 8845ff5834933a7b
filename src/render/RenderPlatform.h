#pragma once
// What the render interface needs of the platform object that owns the game
// window: its size and its full-screen mode. The application shell
// implements it over its SDL window and hands it to the render interface.
#include <cstdint>

class RenderPlatform
{
public:
    virtual ~RenderPlatform() = default;

    // The window's current size, width then height.
    virtual void GetWindowSize(int32_t& width, int32_t& height) = 0;
    // 0 windowed, 1 full screen at the desktop resolution (borderless),
    // 2 exclusive full screen; other values do nothing.
    virtual void SetFullscreenMode(int32_t kind) = 0;
    // Called by the resource loader thread when it starts.
    virtual void OnLoaderThreadStart() {}
};
