#pragma once
// The device-independent half of the render interface: the vertical-sync
// flag, the scissor stack, the list of view modes with the selected one, the
// size of the renderer's output, and the pipeline-state operations that a
// device implements (RenderInterface.h).
//
// View modes are what the player can choose in the display settings:
// windowed, full screen at the desktop resolution (optionally rendering at a
// smaller size and scaling up), or one of the exclusive display modes of the
// monitor. The render commands select one by index; the device applies it at
// the next render step.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "render/RenderStateDesc.h"

class RenderPlatform;

// A scissor rectangle in back-buffer pixels.
struct ScissorRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ScissorRect&) const = default;
};

enum ViewModeKind : int32_t
{
    kViewModeWindowed = 0,
    // Full screen at the desktop resolution, borderless; renders at width x
    // height when width is not 0.
    kViewModeDesktop = 1,
    // An exclusive full-screen display mode of the monitor.
    kViewModeExclusive = 2,
};

struct ViewMode
{
    int32_t width = 0; // 0: the window's or desktop's size
    int32_t height = 0;
    float refreshRate = 0.0f;
    int32_t kind = kViewModeWindowed;
    // For exclusive modes the index into the monitor's display modes; the
    // presets carry -1 to -7.
    int32_t displayModeIndex = -1;

    bool operator==(const ViewMode&) const = default;
};

// Stencil modes: 0 keeps the current one, 1 is off, 2 and 3 test and count.
constexpr int32_t kStencilKeep = 0;
constexpr int32_t kStencilOff = 1;
// Raster modes: 0 keeps the current one, 1 scissor test off, 2 on.
constexpr int32_t kRasterKeep = 0;
constexpr int32_t kRasterNoScissor = 1;
constexpr int32_t kRasterScissor = 2;

class RenderInterfaceBase
{
public:
    explicit RenderInterfaceBase(RenderPlatform* platform) : m_platform(platform) {}
    virtual ~RenderInterfaceBase() = default;
    RenderInterfaceBase(const RenderInterfaceBase&) = delete;
    RenderInterfaceBase& operator=(const RenderInterfaceBase&) = delete;

    // Leaves exclusive full screen (nothing here).
    virtual void LeaveFullscreen() {}
    // Makes the next swap-chain resize apply the selected view mode again
    // (nothing here).
    virtual void ResetViewMode() {}
    // The window's current size from the platform.
    virtual void GetWindowSize(int32_t& width, int32_t& height);
    // The size the renderer draws at: the selected desktop-full-screen mode's
    // size when it has one, otherwise the output size.
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();

    virtual void SetRenderState(const RenderStateDesc& desc) = 0;
    // 0 premultiplied alpha, 1 multiply, 2 additive, 3 opaque, 4 as 0
    // (distance-field text); other values change nothing.
    virtual void SetBlendMode(int32_t mode) = 0;
    // Depth test: 0 keep, 1 on, others off. Depth write: 1 on, others off
    // (0 has cache entries of its own). Stencil mode as above.
    virtual void SetDepthStencilState(int32_t depthTest, int32_t depthWrite,
                                      int32_t stencilMode) = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetStencilMode(int32_t stencilMode) = 0;
    virtual void SetRasterMode(int32_t rasterMode) = 0;
    virtual void ClearDepthStencil(int32_t clearDepth, float depth, int32_t clearStencil,
                                   int32_t stencil) = 0;
    virtual void ClearBackBuffer(const Color& color) = 0;
    virtual void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Follows the window size and applies a newly selected view mode; true
    // when a view mode was applied.
    virtual bool ResizeSwapChain() = 0;

    // Scissor stack. The bottom rectangle is never popped; each push is
    // clipped to the rectangle below it. Every change applies the top.
    void ResetScissorStack(int32_t x, int32_t y, int32_t width, int32_t height);
    void PushScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void PopScissor();
    const std::vector<ScissorRect>& GetScissorStack() const { return m_scissorStack; }

    // Written by the render commands.
    void SetVSync(bool on) { m_vsync = on ? 1 : 0; }
    uint8_t GetVSync() const { return m_vsync; }
    void SelectViewMode(int32_t index) { m_selectedViewMode = index; }
    int32_t GetSelectedViewMode() const { return m_selectedViewMode; }
    void RequestViewModes() { m_viewModesRequested = 1; }
    void RequestCurrentViewMode() { m_currentViewModeRequested = 1; }

    // Written every frame by the renderer context: the size of its target.
    void SetOutputSize(int32_t width, int32_t height)
    {
        m_outputWidth = width;
        m_outputHeight = height;
    }
    int32_t GetOutputWidth() const { return m_outputWidth; }
    int32_t GetOutputHeight() const { return m_outputHeight; }

    const std::vector<ViewMode>& GetViewModes() const { return m_viewModes; }

protected:
    void AddViewMode(int32_t width, int32_t height, float refresh, int32_t kind, int32_t index);
    // The selected mode when the index names one, else null.
    const ViewMode* GetSelectedMode() const;
    void ApplyTopScissor();

    uint8_t m_vsync = 1;
    RenderPlatform* m_platform;
    std::vector<ScissorRect> m_scissorStack;
    std::vector<ViewMode> m_viewModes;
    int32_t m_selectedViewMode = -1;
    uint8_t m_viewModesRequested = 0;
    uint8_t m_currentViewModeRequested = 0;
    int32_t m_outputWidth = 0;
    int32_t m_outputHeight = 0;
    // Reported as the current mode's size when no valid mode is selected.
    int32_t m_fallbackWidth = 0;
    int32_t m_fallbackHeight = 0;
};
