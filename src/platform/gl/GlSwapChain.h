#pragma once
// The display side of the OpenGL backend: the SDL window as the layer's
// window, its display's modes, and a swap chain whose back buffer is an
// ordinary RGBA8 texture (so that it is drawn into like any target) copied to
// the window, rows flipped, by Present.
#include <memory>

#include <SDL2/SDL.h>

#include "platform/gl/GlShared.h"
#include "platform/gpu/Device.h"

namespace gpu
{

// The game window as the render interface sees it: its drawable size in
// pixels.
class GlWindow : public Window
{
public:
    explicit GlWindow(SDL_Window* window) : m_window(window) {}
    Rect GetClientArea() override;

private:
    SDL_Window* m_window;
};

Ref<Adapter> MakeGlAdapter(std::shared_ptr<GlShared> shared);

class GlSwapChain : public SwapChain
{
public:
    GlSwapChain(std::shared_ptr<GlShared> shared, const SwapChainDesc& desc);

    Ref<Display> GetDisplay() override;
    Ref<Texture> GetBackBuffer(uint32_t index) override;
    // Refused while anyone else still holds the back buffer.
    bool ResizeBackBuffer(uint32_t bufferCount, uint32_t width, uint32_t height, Format format,
                          bool allowModeSwitch) override;
    // Full screen: the display mode closest to it; windowed: the window's size.
    bool ChangeDisplayMode(const DisplayMode& mode) override;
    bool SetFullscreen(bool fullscreen, Display* display) override;
    bool IsFullscreen() override { return m_fullscreen; }
    // The sync interval becomes SDL's swap interval.
    Result Present(uint32_t syncInterval, uint32_t flags) override;

private:
    bool MakeBackBuffer(uint32_t width, uint32_t height);

    std::shared_ptr<GlShared> m_shared;
    SwapChainDesc m_desc;
    Ref<Texture> m_backBuffer;
    bool m_fullscreen = false;
    int m_swapInterval = -1;
};

} // namespace gpu
