/*
 * Builds the render interface together with the window and platform bridge it borrows.
 * MakeRenderSurface picks a backend, gives the bridge its window and hands ownership of all three
 * parts to the returned RenderSurface. Size and full-screen requests then go through the bridge to
 * the platform, or to the window when there is no platform. PrepareWindowForRendering has to run
 * earlier, before the SDL window is created.
 */
#include "app/shell/RenderWindow.h"

#include <SDL2/SDL.h>

#include "platform/gl/BackendChoice.h"

namespace
{

// What the render interface asks of the platform, passed to the platform
// object. Without one (tests, benchmarks) the window's size is its drawable
// area and full-screen requests do nothing.
class PlatformBridge : public RenderPlatform
{
public:
    explicit PlatformBridge(PlatformHandle handle) : m_handle(handle) {}

    void SetWindow(gpu::Window* window) { m_window = window; }

    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        // Zeroes stand when there is neither a platform nor a window, so the caller never sees
        // unset values.
        width = 0;
        height = 0;
        if (m_handle.platform != nullptr)
        {
            m_handle.platform->GetWindowSize(width, height);
        }
        else if (m_window != nullptr)
        {
            const gpu::Rect area = m_window->GetClientArea();
            width = area.right - area.left;
            height = area.bottom - area.top;
        }
    }
    void SetFullscreenMode(int32_t kind) override
    {
        if (m_handle.platform != nullptr)
        {
            m_handle.platform->SetFullscreenMode(kind);
        }
    }

private:
    PlatformHandle m_handle;
    // Borrowed from the RenderSurface that owns both objects; moving its unique_ptr leaves the
    // window's address unchanged.
    gpu::Window* m_window = nullptr;
};

class FixedWindow : public gpu::Window
{
public:
    gpu::Rect GetClientArea() override { return gpu::Rect{0, 0, 1280, 720}; }
};

} // namespace

RenderSurface MakeRenderSurface(PlatformHandle handle, SDL_Window* window)
{
    RenderSurface surface;
    auto bridge = std::make_unique<PlatformBridge>(handle);
    gpu::WindowBackend made;
    if (window != nullptr)
    {
        made = gpu::MakeBackend(gpu::ChosenBackendKind(), window);
    }
    else
    {
        made = gpu::MakeBackend(gpu::BackendKind::Recording, nullptr);
        // The recording backend is made without an SDL window, so this window supplies the size:
        // 1280 - 0 by 720 - 0.
        made.window = std::make_unique<FixedWindow>();
    }
    if (!made.backend || !made.window)
    {
        // All three members are still null here; callers test renderInterface.
        return surface;
    }
    // Must come before the move below, which leaves `bridge` null, and before the interface is
    // built on it.
    bridge->SetWindow(made.window.get());
    surface.platform = std::move(bridge);
    surface.window = std::move(made.window);
    surface.renderInterface = std::make_unique<RenderInterface>(
        surface.platform.get(), surface.window.get(), *made.backend);
    return surface;
}

uint32_t PrepareWindowForRendering()
{
    // Asks for the same backend choice as MakeRenderSurface, so the window's flags match the
    // backend later put on it.
    return gpu::PrepareWindowFor(gpu::ChosenBackendKind());
}
