/*
 * Presents through SDL by drawing into an ordinary texture, the back buffer, and copying it to the
 * window at Present. The adapter makes presenters, a presenter makes swap chains, and a swap chain
 * reports its display; the GL side shares one GlShared. Changing the mode or full-screen state
 * touches only the window, while ResizeBackBuffer replaces the texture.
 */
#include "platform/gl/GlSwapChain.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/GlContext.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlFormats.h"
#include "platform/gl/GlObjects.h"

namespace gpu
{

namespace
{

// Lists the modes of one SDL display, identified by the index it had when GetDisplay was called.
class GlDisplay : public Display
{
public:
    explicit GlDisplay(int index) : m_index(index) {}

    bool ListDisplayModes(Format format, uint32_t /*flags*/, uint32_t& count,
                          DisplayMode* modes) override
    {
        std::vector<DisplayMode> found;
        // SDL lists modes of the display's own pixel layout; they are offered
        // as RGBA8, which is what the back buffer is.
        const int total = format == Format::Rgba8Unorm ? SDL_GetNumDisplayModes(m_index) : 0;
        // Another format gives a total of 0 and an SDL failure a negative one; either way the list
        // stays empty and the call still succeeds.
        for (int i = 0; i < total; ++i)
        {
            SDL_DisplayMode sdl{};
            if (SDL_GetDisplayMode(m_index, i, &sdl) == 0 && sdl.w > 0 && sdl.h > 0)
            {
                DisplayMode mode;
                mode.width = static_cast<uint32_t>(sdl.w);
                mode.height = static_cast<uint32_t>(sdl.h);
                // SDL gives whole hertz, so 60 becomes 60/1; an unspecified rate is 0 and becomes
                // 0/1.
                mode.refresh = {static_cast<uint32_t>(std::max(sdl.refresh_rate, 0)), 1};
                mode.format = Format::Rgba8Unorm;
                found.push_back(mode);
            }
        }
        AnswerModes(found, count, modes);
        return true;
    }

private:
    int m_index;
};

class GlPresenter : public Presenter
{
public:
    explicit GlPresenter(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}

    Ref<SwapChain> NewSwapChain(Device& device, const SwapChainDesc& desc) override
    {
        auto* gl = dynamic_cast<GlDevice*>(&device);
        // The device must share this presenter's GlShared, because the back buffer is made and
        // blitted in that one context. The window must be set, since MakeBackBuffer dereferences
        // it.
        if (!gl || gl->GetShared() != m_shared || !desc.window || desc.bufferCount == 0 ||
            desc.format != Format::Rgba8Unorm || desc.sampleCount != 1)
        {
            return nullptr;
        }
        auto swapChain = std::make_shared<GlSwapChain>(m_shared, desc);
        // The constructor cannot report failure, so a missing back buffer is what reveals it.
        return swapChain->GetBackBuffer(0) ? swapChain : nullptr;
    }

    // SDL has no full-screen toggle key of its own.
    bool DisableFullscreenShortcut(Window* window) override { return window != nullptr; }

private:
    std::shared_ptr<GlShared> m_shared;
};

class GlAdapter : public Adapter
{
public:
    explicit GlAdapter(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}
    Ref<Presenter> GetPresenter() override { return std::make_shared<GlPresenter>(m_shared); }

private:
    std::shared_ptr<GlShared> m_shared;
};

// SDL's offscreen driver draws into a surface made once at the window's
// first size; it follows neither a new window size nor a full-screen switch,
// while SDL would report the new size as the drawable's. So there the window
// keeps its size, and every mode is drawn into it.
bool SurfaceFollowsWindow()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "offscreen") != 0;
}

} // namespace

// Measured in drawable pixels, which can exceed the window's size on high-density displays.
// Without a window the area is empty.
Rect GlWindow::GetClientArea()
{
    int width = 0;
    int height = 0;
    if (m_window)
    {
        SDL_GL_GetDrawableSize(m_window, &width, &height);
    }
    return Rect{0, 0, std::max(width, 0), std::max(height, 0)};
}

Ref<Adapter> MakeGlAdapter(std::shared_ptr<GlShared> shared)
{
    return std::make_shared<GlAdapter>(std::move(shared));
}

GlSwapChain::GlSwapChain(std::shared_ptr<GlShared> shared, const SwapChainDesc& desc)
    : m_shared(std::move(shared)), m_desc(desc), m_fullscreen(!desc.windowed)
{
    MakeBackBuffer(desc.width, desc.height);
}

// On failure the swap chain is left without a back buffer, and a later resize may try again.
bool GlSwapChain::MakeBackBuffer(uint32_t width, uint32_t height)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    BackBufferSize(*m_desc.window, desc.width, desc.height);
    desc.format = Format::Rgba8Unorm;
    desc.bindFlags = kBindRenderTarget | kBindShaderResource;
    // Releasing the old texture first avoids holding both at once.
    m_backBuffer.reset();
    m_backBuffer = GlDevice(m_shared).NewTexture(desc, nullptr);
    return m_backBuffer != nullptr;
}

Ref<Display> GlSwapChain::GetDisplay()
{
    const int index = SDL_GetWindowDisplayIndex(m_shared->GetWindow());
    if (index < 0)
    {
        return nullptr;
    }
    return std::make_shared<GlDisplay>(index);
}

Ref<Texture> GlSwapChain::GetBackBuffer(uint32_t index)
{
    // Only the first buffer can be drawn into.
    return index == 0 ? m_backBuffer : nullptr;
}

// Refused while anyone else holds a reference to the back buffer, since that holder would go on
// drawing into a texture that is no longer presented. A bufferCount of 0 keeps the present count,
// and an unknown format keeps RGBA8.
bool GlSwapChain::ResizeBackBuffer(uint32_t bufferCount, uint32_t width, uint32_t height,
                                   Format format, bool allowModeSwitch)
{
    if ((m_backBuffer && m_backBuffer.use_count() > 1) ||
        (format != Format::Unknown && format != Format::Rgba8Unorm))
    {
        return false;
    }
    if (bufferCount)
    {
        m_desc.bufferCount = bufferCount;
    }
    m_desc.allowModeSwitch = allowModeSwitch;
    return MakeBackBuffer(width, height);
}

// In full screen this sets the mode SDL uses for it; in a window it sets the window's size. The
// back buffer keeps its size until ResizeBackBuffer.
bool GlSwapChain::ChangeDisplayMode(const DisplayMode& mode)
{
    SDL_Window* window = m_shared->GetWindow();
    if (mode.width == 0 || mode.height == 0)
    {
        return false;
    }
    if (!SurfaceFollowsWindow())
    {
        return true;
    }
    if (m_fullscreen)
    {
        SDL_DisplayMode sdl{};
        sdl.w = static_cast<int>(mode.width);
        sdl.h = static_cast<int>(mode.height);
        // Whole division drops the fraction: 60000/1001 becomes 59. A zero denominator gives 0,
        // which leaves the rate unspecified.
        sdl.refresh_rate = mode.refresh.denominator
                               ? static_cast<int>(mode.refresh.numerator / mode.refresh.denominator)
                               : 0;
        return SDL_SetWindowDisplayMode(window, &sdl) == 0;
    }
    SDL_SetWindowSize(window, static_cast<int>(mode.width), static_cast<int>(mode.height));
    return true;
}

bool GlSwapChain::SetFullscreen(bool fullscreen, Display* /*display*/)
{
    SDL_Window* window = m_shared->GetWindow();
    if (!SurfaceFollowsWindow())
    {
        m_fullscreen = fullscreen;
        return true;
    }
    const uint32_t flags = SDL_GetWindowFlags(window);
    // The desktop flag contains the plain full-screen bit plus one of its own, so masking with it
    // and comparing with the plain flag is true only for exclusive full screen.
    const bool exclusive = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN;
    // Leaving only leaves exclusive full screen: the desktop-sized mode is
    // the platform's (it sets it after this call).
    if (!fullscreen && !exclusive)
    {
        m_fullscreen = false;
        return true;
    }
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
    {
        // m_fullscreen keeps its old value here, so ChangeDisplayMode still follows the state the
        // window is really in.
        return false;
    }
    m_fullscreen = fullscreen;
    return true;
}

Result GlSwapChain::Present(uint32_t syncInterval, uint32_t /*flags*/)
{
    auto context = std::dynamic_pointer_cast<GlContext>(m_shared->context.lock());
    GlImage* image = GlImageOf(m_backBuffer.get());
    // Enter has to succeed before the calls below, as the swap interval and the blit act on the
    // current context. It also runs queued creations and deletions before the frame is shown.
    if (!context || !image || !m_shared->Enter())
    {
        return Result::Failed;
    }
    // Intervals above 1 are treated as 1, so 2 still waits for a single refresh.
    const int interval = syncInterval ? 1 : 0;
    if (interval != m_swapInterval)
    {
        // A driver without the interval keeps its own; that is no failure.
        SDL_GL_SetSwapInterval(interval);
        // Remembered even if SDL refused, so the request is not repeated every frame.
        m_swapInterval = interval;
    }
    int width = 0;
    int height = 0;
    // Asked anew for each frame, so the blit follows a window resized since the back buffer was
    // made.
    SDL_GL_GetDrawableSize(m_shared->GetWindow(), &width, &height);
    context->BlitToWindow(*image, width, height);
    SDL_GL_SwapWindow(m_shared->GetWindow());
    return Result::Ok;
}

} // namespace gpu
