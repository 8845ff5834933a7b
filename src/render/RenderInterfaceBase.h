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
// Values that come from files or commands (modes, indices, rectangles) may be
// anything: each operation says what it does with values outside its range,
// and none of them fails or reads out of bounds.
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
    ViewModeKind kind = kViewModeWindowed;
    // For exclusive modes the index into the monitor's display modes; the
    // presets carry -1 to -7.
    int32_t displayModeIndex = -1;

    bool operator==(const ViewMode&) const = default;
};

// Stencil modes. Both counting modes always pass and count depth failures
// (front faces up, back faces down); they are one state under two cache
// entries. Values outside 0..3 are taken as kStencilOff.
enum StencilMode : int32_t
{
    kStencilKeep = 0, // requests only: keep the current mode
    kStencilOff = 1,
    kStencilCount = 2,
    kStencilCountAlt = 3,
};

// Raster modes: whether the scissor rectangle clips. Values outside 0..2 are
// taken as kRasterNoScissor.
enum RasterMode : int32_t
{
    kRasterKeep = 0, // requests only: keep the current mode
    kRasterNoScissor = 1,
    kRasterScissor = 2,
};

class RenderInterfaceBase
{
public:
    // `platform` is borrowed and must outlive the interface; it may be null
    // (no window: sizes read 0, mode changes go nowhere).
    explicit RenderInterfaceBase(RenderPlatform* platform) : m_platform(platform) {}
    virtual ~RenderInterfaceBase() = default;
    RenderInterfaceBase(const RenderInterfaceBase&) = delete;
    RenderInterfaceBase& operator=(const RenderInterfaceBase&) = delete;

    // Leaves exclusive full screen (nothing here).
    virtual void LeaveFullscreen() {}
    // Makes the next swap-chain resize apply the selected view mode again
    // (nothing here).
    virtual void ResetViewMode() {}
    // The window's current size from the platform; 0 x 0 without a platform.
    virtual void GetWindowSize(int32_t& width, int32_t& height);
    // The size the renderer draws at: the selected desktop-full-screen mode's
    // size when it has one (non-zero), otherwise the output size.
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();

    // Applies a state request; fields asking to keep take the current value,
    // and values from files outside their ranges are normalised first (see
    // RenderStateDesc). A request equal to the current state does nothing.
    virtual void SetRenderState(const RenderStateDesc& desc) = 0;
    // kBlendModeAlpha and kBlendModeDistanceField blend premultiplied alpha,
    // multiply and additive as named, opaque turns blending off; any other
    // value (kBlendModeDistort included) changes nothing.
    virtual void SetBlendMode(BlendMode mode) = 0;
    // Depth test as in RenderStateDesc: 0 keep, 1 on, anything else off.
    // Depth write: 1 on, anything else off; it has no keep value, and 0 is
    // off under cache entries of its own.
    virtual void SetDepthStencilState(int32_t depthTest, int32_t depthWrite,
                                      StencilMode stencilMode) = 0;
    // In pixels of the bound target; not clipped (the device clips).
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Keeps the current depth test and depth write.
    virtual void SetStencilMode(StencilMode stencilMode) = 0;
    // Keeps the current pipeline state; takes effect with it.
    virtual void SetRasterMode(RasterMode rasterMode) = 0;
    // Clears the depth buffer (when clearDepth is not 0) to `depth` and the
    // stencil (when clearStencil is not 0) to the low byte of `stencil`.
    // Nothing without a depth buffer.
    virtual void ClearDepthStencil(int32_t clearDepth, float depth, int32_t clearStencil,
                                   int32_t stencil) = 0;
    // Clears the back buffer and binds it (with the depth buffer) as the
    // target. Nothing without a back buffer.
    virtual void ClearBackBuffer(const Color& color) = 0;
    // In back-buffer pixels, passed on unclipped (the scissor stack never
    // sends a negative size). Clips only in kRasterScissor.
    virtual void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Follows the window size (never below 8 x 8) and applies a newly
    // selected view mode; true when a view mode was applied. The back-buffer
    // and depth views are replaced whenever the size changes.
    virtual bool ResizeSwapChain() = 0;

    // Scissor stack. The bottom rectangle is never popped; each push is
    // clipped to the rectangle below it (a push that misses it keeps a
    // negative size on the stack and is applied as 0). Every change applies
    // the top. A push on an empty stack starts it.
    void ResetScissorStack(int32_t x, int32_t y, int32_t width, int32_t height);
    void PushScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void PopScissor();
    const std::vector<ScissorRect>& GetScissorStack() const { return m_scissorStack; }

    // Written by the render commands.
    void SetVSync(bool on) { m_vsync = on ? 1 : 0; }
    uint8_t GetVSync() const { return m_vsync; }
    // Any index: one outside the view-mode list selects nothing (the window
    // stays as it is and the sizes fall back to the output's).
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
    void AddViewMode(int32_t width, int32_t height, float refresh, ViewModeKind kind,
                     int32_t index);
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
