#pragma once
// The render interface: owns the graphics device, its immediate context with
// the lock that guards it, the swap chain of the game window with its back
// buffer and depth buffer, and one cached state object per rasterizer, blend
// and depth-stencil combination the renderer ever asks for. It applies the
// selected view mode and answers the size questions of the rest of the
// renderer.
//
// Pipeline state is requested through small enumerated modes; every request
// is compared with the current state first, so a request that changes
// nothing never reaches the device, and each state object is created once.
//
// Failure: construction never throws. When the device or a later step cannot
// be created the object still exists with what it made so far; operations
// that need the missing parts do nothing, and the getters below answer null.
//
// Ownership: the interface owns every device object it hands out; a pointer
// it returns is borrowed and stays valid until the interface is destroyed,
// except the back-buffer and depth views, which ResizeSwapChain replaces.
//
// Threads: everything runs on the main thread, except OnLoaderThreadStart and
// the device's creation calls (GetDevice), which the resource loader thread
// makes. Every context call is made under LockContext.
#include <array>
#include <vector>

#include "platform/gpu/Device.h"
#include "render/RenderInterfaceBase.h"
#include "render/RenderThreadEvent.h"
#include "render/SharedDeviceContext.h"

class RenderInterface : public RenderInterfaceBase
{
public:
    static constexpr int kRasterCacheSize = 12; // cull x 3 + raster mode
    static constexpr int kBlendCacheSize = 675; // enable x 225 + source x 15 + destination
    static constexpr int kDepthCacheSize = 36;  // test x 12 + write x 4 + stencil
    static constexpr int kDeviceAttempts = 2;

    // `platform` (may be null) and `window` are borrowed and must outlive the
    // interface; `backend` is used only during construction. Builds the
    // device, the swap chain at the window's size and the first state: no
    // blending, no depth, no culling, no scissor.
    RenderInterface(RenderPlatform* platform, gpu::Window* window, gpu::Backend& backend);
    // Leaves exclusive full screen first.
    ~RenderInterface() override;

    // The overrides keep the contracts of RenderInterfaceBase.
    void LeaveFullscreen() override;
    void ResetViewMode() override;
    void SetRenderState(const RenderStateDesc& desc) override;
    void SetBlendMode(BlendMode mode) override;
    void SetDepthStencilState(int32_t depthTest, int32_t depthWrite,
                              StencilMode stencilMode) override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void SetStencilMode(StencilMode stencilMode) override;
    void SetRasterMode(RasterMode rasterMode) override;
    void ClearDepthStencil(int32_t clearDepth, float depth, int32_t clearStencil,
                           int32_t stencil) override;
    void ClearBackBuffer(const Color& color) override;
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool ResizeSwapChain() override;

    // Presents the frame (with the vertical-sync interval) and clears the
    // back buffer and depth for the next one. A failed present is reported
    // with the device's removed reason and the frame goes on.
    void Present();
    // On by default. Off, frames are worked out as before but the device
    // draws, clears and presents nothing (SharedDeviceContext::SetDrawless):
    // for runs that look at only some frames, such as a test's pictures on
    // the software renderer. Turn it on a few frames before the one looked
    // at, so that what the targets carry from frame to frame is there.
    void SetDrawing(bool drawing) { m_sharedContext.SetDrawless(!drawing); }
    bool IsDrawing() const { return !m_sharedContext.IsDrawless(); }
    // Once per render step: applies the selected view mode and appends the
    // requested view-mode events; the list owns what is appended.
    void PostViewModes(RenderThreadEventList& events);
    // Called on the loader thread as it starts; passes it on to the platform.
    void OnLoaderThreadStart();

    // Any thread: the lock is what makes a context call safe. Makes `lock`
    // the holder (see SharedDeviceContext); its context is null when the
    // device has none.
    void LockContext(ContextLock& lock) { m_sharedContext.Lock(lock); }
    // The device for object creation, from any thread, without the lock;
    // null when it could not be created.
    gpu::Device* GetDevice() const { return m_device.get(); }
    gpu::FeatureLevel GetFeatureLevel() const { return m_featureLevel; }

    // The current back buffer's size and format; zeros before the first.
    const gpu::TextureDesc& GetBackBufferDesc() const { return m_backBufferDesc; }
    // Null when they could not be created; replaced by ResizeSwapChain, so
    // callers keep them only within a frame.
    gpu::TargetView* GetBackBufferView() const { return m_backBufferView.get(); }
    gpu::DepthView* GetDepthView() const { return m_depthView.get(); }
    // The monitor's exclusive modes, empty when no output holds the window.
    const std::vector<gpu::DisplayMode>& GetDisplayModes() const { return m_displayModes; }
    // The state last applied, in normalised form, never holding a keep value
    // once a complete state was applied.
    const RenderStateDesc& GetCurrentState() const { return m_currentState; }
    // Never kStencilKeep or kRasterKeep.
    StencilMode GetCurrentStencilMode() const { return m_currentStencilMode; }
    RasterMode GetCurrentRasterMode() const { return m_currentRasterMode; }

    // The device blend term of a blend factor; One for values outside 0..14.
    static gpu::Blend ToD3DBlend(BlendFactor factor);

private:
    bool OpenDevice(gpu::Backend& backend);
    bool CreateBackBufferAndDepth();
    void CreateSamplers();
    void ApplyRenderState(const RenderStateDesc& desc, RasterMode rasterMode);
    void ApplyViewMode(const ViewMode& mode);
    void BindBackBuffer();

    gpu::Ref<gpu::Device> m_device;
    SharedDeviceContext m_sharedContext;
    gpu::Ref<gpu::Adapter> m_adapter;
    gpu::Ref<gpu::Presenter> m_presenter;
    gpu::Ref<gpu::TargetView> m_backBufferView;
    gpu::Ref<gpu::Texture> m_depthTexture;
    gpu::Ref<gpu::DepthView> m_depthView;
    gpu::FeatureLevel m_featureLevel = gpu::FeatureLevel::Level9_1;
    gpu::Ref<gpu::Annotation> m_annotation;
    std::array<gpu::Ref<gpu::Sampler>, 3> m_samplers;

    std::array<gpu::Ref<gpu::RasterState>, kRasterCacheSize> m_rasterStates;
    std::array<gpu::Ref<gpu::BlendState>, kBlendCacheSize> m_blendStates;
    std::array<gpu::Ref<gpu::DepthState>, kDepthCacheSize> m_depthStates;

    RenderStateDesc m_currentState;
    StencilMode m_currentStencilMode = kStencilOff;
    RasterMode m_currentRasterMode = kRasterNoScissor;

    gpu::Window* m_window;
    std::vector<gpu::DisplayMode> m_displayModes;
    int32_t m_lastAppliedViewMode = -1;
    gpu::TextureDesc m_backBufferDesc;
    gpu::Ref<gpu::SwapChain> m_swapChain;
};
