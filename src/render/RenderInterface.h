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
// that need the missing parts do nothing.
//
// Threads: everything runs on the main thread, except OnLoaderThreadStart and
// the device's creation calls, which the resource loader thread makes. Every
// context call is made under LockContext.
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

    // `platform` and `window` must outlive the interface; `backend` is used
    // only during construction.
    RenderInterface(RenderPlatform* platform, gpu::Window* window, gpu::Backend& backend);
    ~RenderInterface() override;

    void LeaveFullscreen() override;
    void ResetViewMode() override;
    void SetRenderState(const RenderStateDesc& desc) override;
    void SetBlendMode(int32_t mode) override;
    void SetDepthStencilState(int32_t depthTest, int32_t depthWrite, int32_t stencilMode) override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void SetStencilMode(int32_t stencilMode) override;
    void SetRasterMode(int32_t rasterMode) override;
    void ClearDepthStencil(int32_t clearDepth, float depth, int32_t clearStencil,
                           int32_t stencil) override;
    void ClearBackBuffer(const Color& color) override;
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool ResizeSwapChain() override;

    // Presents the frame (with the vertical-sync interval) and clears the
    // back buffer and depth for the next one. A failed present is reported
    // with the device's removed reason and the frame goes on.
    void Present();
    // Once per render step: applies the selected view mode and appends the
    // requested view-mode events.
    void PostViewModes(RenderThreadEventList& events);
    void OnLoaderThreadStart();

    void LockContext(ContextLock& lock) { m_sharedContext.Lock(lock); }
    // The device for object creation; null when it could not be created.
    gpu::Device* GetDevice() const { return m_device.get(); }
    gpu::FeatureLevel GetFeatureLevel() const { return m_featureLevel; }

    const gpu::TextureDesc& GetBackBufferDesc() const { return m_backBufferDesc; }
    gpu::TargetView* GetBackBufferView() const { return m_backBufferView.get(); }
    gpu::DepthView* GetDepthView() const { return m_depthView.get(); }
    const std::vector<gpu::DisplayMode>& GetDisplayModes() const { return m_displayModes; }
    const RenderStateDesc& GetCurrentState() const { return m_currentState; }
    int32_t GetCurrentStencilMode() const { return m_currentStencilMode; }
    int32_t GetCurrentRasterMode() const { return m_currentRasterMode; }

    // The device blend term of a blend factor (One for values outside 0..14).
    static gpu::Blend ToD3DBlend(int32_t factor);

private:
    bool OpenDevice(gpu::Backend& backend);
    bool CreateBackBufferAndDepth();
    void CreateSamplers();
    void ApplyRenderState(const RenderStateDesc& desc, int32_t rasterMode);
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
    int32_t m_currentStencilMode = kStencilOff;
    int32_t m_currentRasterMode = kRasterNoScissor;

    gpu::Window* m_window;
    std::vector<gpu::DisplayMode> m_displayModes;
    int32_t m_lastAppliedViewMode = -1;
    gpu::TextureDesc m_backBufferDesc;
    gpu::Ref<gpu::SwapChain> m_swapChain;
};
