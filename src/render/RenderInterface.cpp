/*
 * Opens the graphics device and swap chain, keeps the back buffer in step with the window and the
 * chosen view mode, and turns render state requests into cached device state objects. The
 * constructor works in a fixed order: device, adapter, presenter, swap chain, view modes, back
 * buffer, samplers, initial state. Afterwards PostViewModes applies a changed view mode or window
 * size through ResizeSwapChain and queues the answers as events. State requests are compared with
 * the tracked current state, so parts that stay the same cost no device call. Work on the context
 * is done under a ContextLock held for that step alone.
 */
#include "render/RenderInterface.h"

#include <algorithm>

#include "core/Log.h"
#include "render/RenderPlatform.h"

namespace
{

// OpenDevice passes the length of this list as a literal 6, so adding or removing an entry means
// changing that number too.
constexpr gpu::FeatureLevel kFeatureLevels[] = {
    gpu::FeatureLevel::Level11_0, gpu::FeatureLevel::Level10_1, gpu::FeatureLevel::Level10_0,
    gpu::FeatureLevel::Level9_3,  gpu::FeatureLevel::Level9_2,  gpu::FeatureLevel::Level9_1,
};

// The preset view modes offered before the monitor's own display modes.
struct PresetMode
{
    int32_t width;
    int32_t height;
    ViewModeKind kind;
};
// The position in this list fixes a preset's index: the constructor counts from -1 downwards, so
// the windowed entry is -1 and 960 x 540 is -7. Reordering the entries renumbers them.
constexpr PresetMode kPresetModes[] = {
    {0, 0, kViewModeWindowed},      {0, 0, kViewModeDesktop},      {2560, 1440, kViewModeDesktop},
    {1920, 1080, kViewModeDesktop}, {1600, 900, kViewModeDesktop}, {1280, 720, kViewModeDesktop},
    {960, 540, kViewModeDesktop},
};

// The smallest back buffer: a minimised window still gets one.
constexpr int32_t kMinBackBufferSize = 8;

// The modes key the state caches: a value outside its enumeration (from a
// file or a command) must not index past them.
RasterMode NormalizeRasterMode(RasterMode mode)
{
    // The keep code lies inside the accepted range and passes through unchanged; ApplyRenderState
    // resolves it in the step after this one.
    return mode >= kRasterKeep && mode <= kRasterScissor ? mode : kRasterNoScissor;
}

StencilMode NormalizeStencilMode(StencilMode mode)
{
    // Keep passes here as well and is resolved by the caller, while a value outside the range
    // switches the stencil test off.
    return mode >= kStencilKeep && mode <= kStencilCountAlt ? mode : kStencilOff;
}

// A requested value equal to the keep code takes the current one.
template <class T> void KeepCurrent(T& value, T keep, T current)
{
    if (value == keep)
    {
        value = current;
    }
}

} // namespace

// A failed step logs and returns, which leaves a constructed object whose later members are still
// null. This is why the other methods test the swap chain, the device, the views or the context
// before they use them.
RenderInterface::RenderInterface(RenderPlatform* platform, gpu::Window* window,
                                 gpu::Backend& backend)
    : RenderInterfaceBase(platform), m_window(window)
{
    if (!OpenDevice(backend))
    {
        Log(kLogAlways, kLogGraphics, "Unable to create the graphics device");
        return;
    }

    m_adapter = m_device->GetAdapter();
    if (!m_adapter)
    {
        Log(kLogAlways, kLogGraphics, "Unable to reach the graphics adapter");
        return;
    }
    m_presenter = m_adapter->GetPresenter();
    if (!m_presenter)
    {
        Log(kLogAlways, kLogGraphics, "Unable to reach the display presenter");
        return;
    }

    // The chain starts windowed and with no size or refresh rate of its own; ApplyViewMode is what
    // later takes it to fullscreen.
    gpu::SwapChainDesc swapDesc;
    swapDesc.width = 0;
    swapDesc.height = 0;
    swapDesc.refresh = {0, 0};
    swapDesc.format = gpu::Format::Rgba8Unorm;
    swapDesc.sampleCount = 1;
    swapDesc.sampleQuality = 0;
    swapDesc.bufferCount = 1;
    swapDesc.window = m_window;
    swapDesc.windowed = true;
    swapDesc.allowModeSwitch = true;
    m_swapChain = m_presenter->NewSwapChain(*m_device, swapDesc);
    // The game switches modes itself, so the layer's own toggle key goes
    // whether or not the swap chain came to be.
    m_presenter->DisableFullscreenShortcut(m_window);
    if (!m_swapChain)
    {
        Log(kLogAlways, kLogGraphics, "Unable to create the swap chain");
        return;
    }

    // Without an output holding the window the monitor's modes are unknown;
    // the presets below still work, so that is no reason to stop.
    if (gpu::Ref<gpu::Display> output = m_swapChain->GetDisplay())
    {
        uint32_t count = 0;
        // The first call, without a buffer, only asks for the number of modes; the second fills
        // the array. If the second fails, count drops to 0 and the resize below empties the list,
        // so no blank entries are offered as modes.
        if (output->ListDisplayModes(gpu::Format::Rgba8Unorm, 0, count, nullptr) && count > 0)
        {
            m_displayModes.resize(count);
            if (!output->ListDisplayModes(gpu::Format::Rgba8Unorm, 0, count, m_displayModes.data()))
            {
                count = 0;
            }
            m_displayModes.resize(count);
        }
    }
    else
    {
        Log(kLogInfo, kLogGraphics,
            "No display output holds the window; only the preset view modes");
    }

    // Presets get negative indices and monitor modes get indices from 0 up, so the sign alone
    // tells ApplyViewMode which kind it was handed.
    int32_t presetIndex = -1;
    for (const PresetMode& preset : kPresetModes)
    {
        AddViewMode(preset.width, preset.height, 60.0f, preset.kind, presetIndex--);
    }
    for (size_t i = 0; i < m_displayModes.size(); ++i)
    {
        const gpu::DisplayMode& mode = m_displayModes[i];
        if (mode.scaling == gpu::Scaling::Centered)
        {
            continue;
        }
        // The rate is a fraction: 60000 / 1001 gives about 59.94. A denominator of 0 gives 0
        // instead of a division by zero.
        const float refresh = mode.refresh.denominator
                                  ? static_cast<float>(mode.refresh.numerator) /
                                        static_cast<float>(mode.refresh.denominator)
                                  : 0.0f;
        // The index stored is the position in m_displayModes, not in the list of view modes.
        // Skipped centred modes still count: if entry 0 is skipped, entry 1 is still added with
        // index 1, which is what ApplyViewMode looks up.
        AddViewMode(static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height), refresh,
                    kViewModeExclusive, static_cast<int32_t>(i));
    }

    // This call makes the first back buffer and depth buffer, so it has to come before their views
    // are bound below.
    ResizeSwapChain();

    CreateSamplers();
    for (const gpu::Ref<gpu::Sampler>& sampler : m_samplers)
    {
        if (!sampler)
        {
            Log(kLogAlways, kLogGraphics, "Unable to create the texture samplers");
            return;
        }
    }

    {
        // The block ends the lock before ApplyRenderState is called, since that method takes the
        // context lock itself.
        ContextLock lock;
        LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            gpu::TargetView* view = m_backBufferView.get();
            context->SetTargets(1, &view, m_depthView.get());
            gpu::Sampler* samplers[3] = {m_samplers[0].get(), m_samplers[1].get(),
                                         m_samplers[2].get()};
            // The index in m_samplers is also the pixel shader slot: 0 and 2 clamp, 1 wraps.
            context->BindSamplers(gpu::Stage::Pixel, 0, 3, samplers);
            const gpu::Viewport viewport{0.0f,
                                         0.0f,
                                         static_cast<float>(m_backBufferDesc.width),
                                         static_cast<float>(m_backBufferDesc.height),
                                         0.0f,
                                         1.0f};
            context->SetViewports(1, &viewport);
            m_annotation = context->GetAnnotation();
        }
    }

    // Each of these fields gets a definite value, because there is no earlier state yet from which
    // a "keep" could be filled in. Cull mode 1 maps to no culling.
    RenderStateDesc initial;
    initial.blendEnable = RenderStateDesc::kOff;
    initial.depthTest = RenderStateDesc::kOff;
    initial.depthWrite = RenderStateDesc::kOff;
    initial.srcBlend = kBlendOne;
    initial.destBlend = kBlendZero;
    initial.cullMode = 1;
    ApplyRenderState(initial, kRasterNoScissor);
}

RenderInterface::~RenderInterface()
{
    // A swap chain has to leave fullscreen before it is released, so this comes before the reset.
    if (m_swapChain)
    {
        m_swapChain->SetFullscreen(false, nullptr);
    }
    m_swapChain.reset();
    m_presenter.reset();
    m_adapter.reset();
    m_backBufferView.reset();
    m_depthTexture.reset();
    m_depthView.reset();
    m_annotation.reset();
    for (gpu::Ref<gpu::Sampler>& sampler : m_samplers)
    {
        sampler.reset();
    }
    for (auto& state : m_rasterStates)
    {
        state.reset();
    }
    for (auto& state : m_blendStates)
    {
        state.reset();
    }
    for (auto& state : m_depthStates)
    {
        state.reset();
    }
    m_displayModes.clear();
    // The context and everything created from the device are let go first, and the device itself
    // last.
    m_sharedContext.ReplaceContext(nullptr);
    m_device.reset();
}

// Tries up to kDeviceAttempts times and fills the members only from an attempt that yields both a
// device and a context. On failure both members are left empty, and the constructor stops there.
bool RenderInterface::OpenDevice(gpu::Backend& backend)
{
    for (int attempt = 0; attempt < kDeviceAttempts; ++attempt)
    {
        // Whatever is still held is dropped before each attempt, the context ahead of the device
        // it belongs to.
        m_sharedContext.ReplaceContext(nullptr);
        m_device.reset();
        gpu::Ref<gpu::Device> device;
        gpu::Ref<gpu::Context> context;
        gpu::FeatureLevel level = gpu::FeatureLevel::Level9_1;
        if (backend.OpenDevice(kFeatureLevels, 6, device, context, level) && device && context)
        {
            m_device = std::move(device);
            m_sharedContext.ReplaceContext(std::move(context));
            m_featureLevel = level;
            return true;
        }
    }
    return false;
}

// Stops at the first sampler that cannot be made and leaves the remaining ones null. It reports
// nothing itself; the constructor finds the gap by checking all the entries.
void RenderInterface::CreateSamplers()
{
    if (!m_device)
    {
        return;
    }
    gpu::SamplerDesc clamp;
    clamp.filter = gpu::Filter::Linear;
    clamp.addressU = clamp.addressV = clamp.addressW = gpu::AddressMode::Clamp;
    clamp.mipBias = 0.0f;
    clamp.maxAnisotropy = 1;
    clamp.comparison = gpu::Comparison::Never;
    clamp.minLod = 0.0f;
    // The largest float, which puts no upper limit on the mip level.
    clamp.maxLod = 3.402823466e+38f;

    // Copied from clamp, so filter and mip settings stay the same for both; a change to those
    // above reaches all three samplers.
    gpu::SamplerDesc wrap = clamp;
    wrap.addressU = wrap.addressV = wrap.addressW = gpu::AddressMode::Wrap;
    for (float& channel : wrap.borderColor)
    {
        channel = 1.0f;
    }

    m_samplers[1] = m_device->NewSampler(wrap);
    if (!m_samplers[1])
    {
        return;
    }
    m_samplers[0] = m_device->NewSampler(clamp);
    if (!m_samplers[0])
    {
        return;
    }
    m_samplers[2] = m_device->NewSampler(clamp);
}

// Needs a live swap chain and device, which ResizeSwapChain has checked by testing the swap chain.
// The steps depend on one another: the depth buffer takes its size from the back buffer, and its
// view needs the texture. On failure the objects made so far stay in their members.
bool RenderInterface::CreateBackBufferAndDepth()
{
    gpu::Ref<gpu::Texture> backBuffer = m_swapChain->GetBackBuffer(0);
    if (!backBuffer)
    {
        Log(kLogAlways, kLogGraphics, "Failed getting backBuffer");
        return false;
    }
    m_backBufferView = m_device->NewTargetView(backBuffer, nullptr);
    if (!m_backBufferView)
    {
        Log(kLogAlways, kLogGraphics, "Failed CreateRenderTargetView");
        return false;
    }
    // Size is read back from the buffer itself. ResizeSwapChain compares the window against this
    // record, and the viewport is built from it.
    m_backBufferDesc = backBuffer->GetDesc();
    Log(kLogVerbose, kLogGraphics, "Creating RenderTarget and Depth Buffer at %d x %d",
        static_cast<int>(m_backBufferDesc.width), static_cast<int>(m_backBufferDesc.height));

    gpu::TextureDesc depthDesc;
    // Size and sample count have to match the colour target, as the two are bound together.
    depthDesc.width = m_backBufferDesc.width;
    depthDesc.height = m_backBufferDesc.height;
    depthDesc.mipLevels = 1;
    depthDesc.arraySize = 1;
    depthDesc.format = gpu::Format::Depth24Stencil8;
    depthDesc.sampleCount = 1;
    depthDesc.sampleQuality = 0;
    depthDesc.usage = gpu::Usage::Default;
    depthDesc.bindFlags = gpu::kBindDepthStencil;
    m_depthTexture = m_device->NewTexture(depthDesc, nullptr);
    if (!m_depthTexture)
    {
        Log(kLogAlways, kLogGraphics, "Failed depth buffer CreateTexture2D");
        return false;
    }

    gpu::DepthViewDesc viewDesc;
    viewDesc.format = gpu::Format::Depth24Stencil8;
    viewDesc.dimension = gpu::ViewDimension::Texture2D;
    viewDesc.flags = 0;
    viewDesc.mipSlice = 0;
    m_depthView = m_device->NewDepthView(m_depthTexture, &viewDesc);
    if (!m_depthView)
    {
        Log(kLogAlways, kLogGraphics, "Failed CreateDepthStencilView");
        return false;
    }
    return true;
}

// Needed after every rebuild, because ResizeSwapChain unbinds the targets first and the old
// viewport still has the old size. The viewport covers the whole buffer with a depth range of 0 to
// 1.
void RenderInterface::BindBackBuffer()
{
    ContextLock lock;
    LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        gpu::TargetView* view = m_backBufferView.get();
        context->SetTargets(1, &view, m_depthView.get());
        const gpu::Viewport viewport{0.0f,
                                     0.0f,
                                     static_cast<float>(m_backBufferDesc.width),
                                     static_cast<float>(m_backBufferDesc.height),
                                     0.0f,
                                     1.0f};
        context->SetViewports(1, &viewport);
    }
}

// An index that points into m_displayModes selects exclusive fullscreen at that monitor mode. Any
// other index, such as the negative ones of the presets, leaves exclusive fullscreen and lets the
// platform arrange the window for the mode's kind.
void RenderInterface::ApplyViewMode(const ViewMode& mode)
{
    if (mode.displayModeIndex >= 0 &&
        mode.displayModeIndex < static_cast<int32_t>(m_displayModes.size()))
    {
        // A copy, because the refresh rate is cleared below and the stored list must keep its rate
        // for the next switch.
        gpu::DisplayMode displayMode = m_displayModes[static_cast<size_t>(mode.displayModeIndex)];
        Log(kLogVerbose, kLogGraphics, "Swapchain ResizeTarget %d x %d",
            static_cast<int>(displayMode.width), static_cast<int>(displayMode.height));
        m_swapChain->ChangeDisplayMode(displayMode);
        m_swapChain->SetFullscreen(true, nullptr);
        // Again with no refresh rate, so that the mode switch settles on the
        // rate the output actually runs at.
        displayMode.refresh = {0, 0};
        m_swapChain->ChangeDisplayMode(displayMode);
    }
    else
    {
        m_swapChain->SetFullscreen(false, nullptr);
        if (m_platform)
        {
            m_platform->SetFullscreenMode(mode.kind);
        }
    }
}

// Applies a newly selected view mode, then rebuilds the back buffer if the mode or the window's
// size has changed. The result is true only when a new mode was taken up and the rebuild
// succeeded; a plain window resize rebuilds too but returns false.
bool RenderInterface::ResizeSwapChain()
{
    if (!m_swapChain)
    {
        return false;
    }
    bool changed = false;
    if (m_selectedViewMode != m_lastAppliedViewMode)
    {
        // Recorded before the mode is applied, so a selection is tried once and not again on every
        // call.
        m_lastAppliedViewMode = m_selectedViewMode;
        changed = true;
        if (const ViewMode* mode = GetSelectedMode())
        {
            ApplyViewMode(*mode);
        }
    }

    // Read after ApplyViewMode, since the mode switch may have altered the window. Right and
    // bottom serve as width and height because a client area starts at (0, 0). An area of 0 x 0,
    // or no window at all, gives 8 x 8.
    const gpu::Rect client = m_window ? m_window->GetClientArea() : gpu::Rect{};
    const auto width = static_cast<uint32_t>(std::max(client.right, kMinBackBufferSize));
    const auto height = static_cast<uint32_t>(std::max(client.bottom, kMinBackBufferSize));
    if (width == m_backBufferDesc.width && height == m_backBufferDesc.height && !changed)
    {
        return false;
    }

    {
        ContextLock lock;
        LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            // The context holds references to the bound views, and the views hold the back buffer.
            // Direct3D does not resize a back buffer that is still referenced, so the targets are
            // unbound and the views released before ResizeBackBuffer.
            context->SetTargets(0, nullptr, nullptr);
        }
    }
    m_backBufferView.reset();
    m_depthView.reset();

    if (!m_swapChain->ResizeBackBuffer(0, 0, 0, gpu::Format::Unknown, true))
    {
        return false;
    }
    if (!CreateBackBufferAndDepth())
    {
        return false;
    }
    BindBackBuffer();
    return changed;
}

void RenderInterface::LeaveFullscreen()
{
    if (m_swapChain)
    {
        m_swapChain->SetFullscreen(false, nullptr);
    }
}

// Makes the next ResizeSwapChain see a difference and apply the selected mode again, provided the
// selected index is not itself -1.
void RenderInterface::ResetViewMode()
{
    m_lastAppliedViewMode = -1;
}

// The fifteen factors here match the stride of 15 in the blend cache index. An unknown factor
// becomes One, so a new factor needs both a case here and a larger stride.
gpu::Blend RenderInterface::ToD3DBlend(BlendFactor factor)
{
    switch (factor)
    {
    case kBlendZero:
        return gpu::Blend::Zero;
    case kBlendOne:
        return gpu::Blend::One;
    case kBlendSrcColor:
        return gpu::Blend::SrcColor;
    case kBlendInvSrcColor:
        return gpu::Blend::InvSrcColor;
    case kBlendDestColor:
        return gpu::Blend::DestColor;
    case kBlendInvDestColor:
        return gpu::Blend::InvDestColor;
    case kBlendSrcAlpha:
        return gpu::Blend::SrcAlpha;
    case kBlendInvSrcAlpha:
        return gpu::Blend::InvSrcAlpha;
    case kBlendDestAlpha:
        return gpu::Blend::DestAlpha;
    case kBlendInvDestAlpha:
        return gpu::Blend::InvDestAlpha;
    case kBlendSrcAlphaSat:
        return gpu::Blend::SrcAlphaSat;
    case kBlendSrc1Color:
        return gpu::Blend::Src1Color;
    case kBlendInvSrc1Color:
        return gpu::Blend::InvSrc1Color;
    case kBlendSrc1Alpha:
        return gpu::Blend::Src1Alpha;
    case kBlendInvSrc1Alpha:
        return gpu::Blend::InvSrc1Alpha;
    default:
        return gpu::Blend::One;
    }
}

void RenderInterface::SetRenderState(const RenderStateDesc& desc)
{
    // Passing the current raster mode back in leaves the scissor setting as it is.
    ApplyRenderState(desc, m_currentRasterMode);
}

// Resolves "keep" values against the tracked state, then handles rasteriser, depth and blend
// separately, each only if its own fields differ. State objects are created on first use and kept
// in arrays indexed by their settings. The tracked state is what those comparisons read, so it is
// replaced only at the end.
void RenderInterface::ApplyRenderState(const RenderStateDesc& request, RasterMode rasterMode)
{
    // Records come from shader files: every value is brought to its
    // canonical form before it keys a cache.
    RenderStateDesc desc = request.Normalized();
    rasterMode = NormalizeRasterMode(rasterMode);
    // Normalising comes first, so a value out of range has already become a real mode here and is
    // not mistaken for keep.
    KeepCurrent(rasterMode, kRasterKeep, m_currentRasterMode);
    KeepCurrent<int32_t>(desc.cullMode, RenderStateDesc::kKeep, m_currentState.cullMode);
    KeepCurrent<int32_t>(desc.blendEnable, RenderStateDesc::kKeep, m_currentState.blendEnable);
    KeepCurrent<int32_t>(desc.depthTest, RenderStateDesc::kKeep, m_currentState.depthTest);
    KeepCurrent<int32_t>(desc.depthWrite, RenderStateDesc::kKeep, m_currentState.depthWrite);
    // Blend factors have a keep code of their own, separate from the one the other fields use.
    KeepCurrent<int32_t>(desc.srcBlend, RenderStateDesc::kKeepFactor, m_currentState.srcBlend);
    KeepCurrent<int32_t>(desc.destBlend, RenderStateDesc::kKeepFactor, m_currentState.destBlend);

    if (desc.cullMode != m_currentState.cullMode || rasterMode != m_currentRasterMode)
    {
        // Three raster mode slots for each cull mode: cull 2 with raster mode 1 gives 2 * 3 + 1 =
        // 7, and cull 3 starts at 9. The index is unique only while raster modes stay within 0 to
        // 2.
        const int index = desc.cullMode * 3 + rasterMode;
        gpu::Ref<gpu::RasterState>& state = m_rasterStates[static_cast<size_t>(index)];
        if (!state && m_device)
        {
            gpu::RasterDesc raster;
            raster.fill = gpu::FillMode::Solid;
            // Only 2 and 3 cull; any other value draws both sides. Which side counts as front
            // follows from the counter-clockwise setting below.
            raster.cull = desc.cullMode == 3   ? gpu::CullMode::Back
                          : desc.cullMode == 2 ? gpu::CullMode::Front
                                               : gpu::CullMode::None;
            raster.frontCounterClockwise = true;
            raster.depthBias = 0;
            raster.depthBiasClamp = 0.0f;
            raster.slopeScaledDepthBias = 0.0f;
            raster.depthClip = true;
            raster.scissor = rasterMode == kRasterScissor;
            raster.multisample = true;
            raster.antialiasedLines = false;
            state = m_device->NewRasterState(raster);
        }
        if (state)
        {
            ContextLock lock;
            LockContext(lock);
            if (gpu::Context* context = lock.GetContext())
            {
                context->SetRasterState(state.get());
            }
        }
    }

    if (desc.depthTest != m_currentState.depthTest || desc.depthWrite != m_currentState.depthWrite)
    {
        // The stencil mode is passed as keep, so a change of depth settings does not disturb it.
        // This must run before m_currentState is replaced, or the callee would find nothing
        // changed and return early.
        SetDepthStencilState(desc.depthTest, desc.depthWrite, kStencilKeep);
    }

    if (desc.blendEnable != m_currentState.blendEnable ||
        desc.srcBlend != m_currentState.srcBlend || desc.destBlend != m_currentState.destBlend)
    {
        // Before the first complete state the current factors can still be
        // "keep"; such a request names no blend state.
        const bool complete = desc.blendEnable != RenderStateDesc::kKeep &&
                              desc.srcBlend >= kBlendZero && desc.destBlend >= kBlendZero;
        if (complete)
        {
            // A number in base 15 with the enable value on top: enable 1, source 2 and destination
            // 8 give 225 + 30 + 8 = 263. The factors must stay below 15 for two combinations never
            // to share a slot.
            const int index = desc.blendEnable * 225 + desc.srcBlend * 15 + desc.destBlend;
            gpu::Ref<gpu::BlendState>& state = m_blendStates[static_cast<size_t>(index)];
            if (!state && m_device)
            {
                gpu::BlendDesc blend;
                blend.alphaToCoverage = false;
                blend.independentBlend = false;
                blend.enable = desc.blendEnable == RenderStateDesc::kOn;
                blend.srcColor = ToD3DBlend(static_cast<BlendFactor>(desc.srcBlend));
                blend.destColor = ToD3DBlend(static_cast<BlendFactor>(desc.destBlend));
                blend.colorOp = gpu::BlendOp::Add;
                // Alpha is added up whatever the colour factors are: a source alpha of 0.25 over
                // 0.5 stores 0.75.
                blend.srcAlpha = gpu::Blend::One;
                blend.destAlpha = gpu::Blend::One;
                blend.alphaOp = gpu::BlendOp::Add;
                blend.writeMask = gpu::kWriteAll;
                state = m_device->NewBlendState(blend);
            }
            if (state)
            {
                ContextLock lock;
                LockContext(lock);
                if (gpu::Context* context = lock.GetContext())
                {
                    context->SetBlendState(state.get(), nullptr, 0xFFFFFFFFu);
                }
            }
        }
    }

    m_currentState = desc;
    // Later requests resolve their "keep" values from these two records, so both must hold the
    // resolved values and not the request.
    m_currentRasterMode = rasterMode;
}

// Fills in only the blend fields; the rest stay at what a new RenderStateDesc starts with, and
// SetRenderState does the work.
void RenderInterface::SetBlendMode(BlendMode mode)
{
    RenderStateDesc desc;
    switch (mode)
    {
    case kBlendModeAlpha:
    case kBlendModeDistanceField:
        desc.blendEnable = RenderStateDesc::kOn;
        // Source One means the colour must already be multiplied by its alpha: colour 0.5 with
        // alpha 0.5 over a background of 1.0 gives 0.5 + 1.0 * 0.5 = 1.0.
        desc.srcBlend = kBlendOne;
        desc.destBlend = kBlendInvSrcAlpha;
        break;
    case kBlendModeMultiply:
        desc.blendEnable = RenderStateDesc::kOn;
        // The source is used only as a factor on what is already there: 0.5 drawn over 0.8 gives
        // 0.4.
        desc.srcBlend = kBlendZero;
        desc.destBlend = kBlendSrcColor;
        break;
    case kBlendModeAdditive:
        desc.blendEnable = RenderStateDesc::kOn;
        // Both sides count in full: 0.5 drawn over 0.3 gives 0.8.
        desc.srcBlend = kBlendOne;
        desc.destBlend = kBlendOne;
        break;
    case kBlendModeOpaque:
        desc.blendEnable = RenderStateDesc::kOff;
        break;
    case kBlendModeDistort:
    default:
        // Distortion and unknown modes name no blend settings at all.
        break;
    }
    SetRenderState(desc);
}

// Brings its arguments to known values, returns if nothing differs from the tracked state, and
// otherwise binds the matching cached object. It updates the tracked depth and stencil values
// itself, as it is also reached without ApplyRenderState, through SetStencilMode.
void RenderInterface::SetDepthStencilState(int32_t depthTest, int32_t depthWrite,
                                           StencilMode stencilMode)
{
    stencilMode = NormalizeStencilMode(stencilMode);
    KeepCurrent(stencilMode, kStencilKeep, m_currentStencilMode);
    if (depthTest == RenderStateDesc::kKeep)
    {
        depthTest = m_currentState.depthTest;
    }
    else if (depthTest != RenderStateDesc::kOn)
    {
        depthTest = RenderStateDesc::kOff;
    }
    // Depth write has no keep code: 0 is a value of its own.
    if (depthWrite != 0 && depthWrite != RenderStateDesc::kOn)
    {
        depthWrite = RenderStateDesc::kOff;
    }
    // Compared after "keep" has been resolved, so a request that keeps everything ends here
    // without taking the lock.
    if (depthTest == m_currentState.depthTest && depthWrite == m_currentState.depthWrite &&
        stencilMode == m_currentStencilMode)
    {
        return;
    }

    // Four stencil slots for each depth write value and three write values for each depth test
    // value: 1, 2 and 3 give 12 + 8 + 3 = 23, and the next depth test value starts at 24.
    const int index = depthTest * 12 + depthWrite * 4 + stencilMode;
    gpu::Ref<gpu::DepthState>& state = m_depthStates[static_cast<size_t>(index)];
    if (!state && m_device)
    {
        gpu::DepthStencilDesc depth;
        depth.depthEnable = depthTest == RenderStateDesc::kOn;
        depth.depthWrite = depthWrite == RenderStateDesc::kOn;
        // LessEqual lets geometry at the same depth as what is already drawn pass, and suits a
        // buffer cleared to 1.0, as Present does.
        depth.depthFunction = gpu::Comparison::LessEqual;
        depth.stencilEnable = stencilMode != kStencilOff;
        depth.stencilReadMask = 0xFF;
        depth.stencilWriteMask = 0xFF;
        // Front faces count up and back faces count down, so a matching pair cancels out.
        depth.front = {gpu::StencilOp::Keep, gpu::StencilOp::Increment, gpu::StencilOp::Keep,
                       gpu::Comparison::Always};
        depth.back = {gpu::StencilOp::Keep, gpu::StencilOp::Decrement, gpu::StencilOp::Keep,
                      gpu::Comparison::Always};
        state = m_device->NewDepthState(depth);
    }
    if (state)
    {
        ContextLock lock;
        LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            context->SetDepthState(state.get(), 1);
        }
    }
    m_currentState.depthTest = depthTest;
    m_currentState.depthWrite = depthWrite;
    m_currentStencilMode = stencilMode;
}

void RenderInterface::SetStencilMode(StencilMode stencilMode)
{
    SetDepthStencilState(m_currentState.depthTest, m_currentState.depthWrite, stencilMode);
}

void RenderInterface::SetRasterMode(RasterMode rasterMode)
{
    // The tracked state serves as the request, so the raster mode is the one thing that can
    // differ.
    ApplyRenderState(m_currentState, rasterMode);
}

void RenderInterface::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ContextLock lock;
    LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        const gpu::Viewport viewport{static_cast<float>(x),
                                     static_cast<float>(y),
                                     static_cast<float>(width),
                                     static_cast<float>(height),
                                     0.0f,
                                     1.0f};
        context->SetViewports(1, &viewport);
    }
}

void RenderInterface::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ContextLock lock;
    LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        // The rectangle takes edges, not a size: x 10 with width 100 gives a right edge of 110. It
        // clips only while a raster state with scissoring on is bound.
        const gpu::Rect rect{x, y, x + width, y + height};
        context->SetScissors(1, &rect);
    }
}

// The two clear arguments are switches, where any non-zero value means yes; depth and stencil are
// the values written. Without a context or depth view nothing happens.
void RenderInterface::ClearDepthStencil(int32_t clearDepth, float depth, int32_t clearStencil,
                                        int32_t stencil)
{
    ContextLock lock;
    LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context || !m_depthView)
    {
        return;
    }
    uint32_t flags = 0;
    if (clearDepth)
    {
        flags |= gpu::kClearDepth;
    }
    if (clearStencil)
    {
        flags |= gpu::kClearStencil;
    }
    // The cast keeps the low eight bits of the stencil value, so 256 would clear to 0.
    context->ClearDepth(m_depthView.get(), flags, depth, static_cast<uint8_t>(stencil));
}

void RenderInterface::ClearBackBuffer(const Color& color)
{
    ContextLock lock;
    LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context || !m_backBufferView)
    {
        return;
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    context->ClearTarget(m_backBufferView.get(), rgba);
    // Binds the back buffer and depth view as well, so drawing after a clear goes there whatever
    // target was set before. The viewport is left alone.
    gpu::TargetView* view = m_backBufferView.get();
    context->SetTargets(1, &view, m_depthView.get());
}

// Shows the finished frame and then clears for the next one, so anything to be seen must be drawn
// before this call. Does nothing without a swap chain or while the shared context is drawless.
void RenderInterface::Present()
{
    if (!m_swapChain || m_sharedContext.IsDrawless())
    {
        return;
    }
    const gpu::Result result = m_swapChain->Present(m_vsync ? 1 : 0, 0);
    if (!gpu::Succeeded(result))
    {
        // The device's own reason says more than the result of the present call, which is logged
        // only if there is no device. The clears below run in either case.
        const gpu::Result reason = m_device ? m_device->GetRemovedReason() : result;
        EchoLogLine("deviceRemovedReason: 0x%x", static_cast<unsigned>(reason));
    }
    ClearDepthStencil(1, 1.0f, 1, 0);
    ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// Answers pending requests by appending events to the caller's list. Each request flag is cleared
// once its event is queued, so one request gives one answer.
void RenderInterface::PostViewModes(RenderThreadEventList& events)
{
    if (ResizeSwapChain())
    {
        // A newly applied mode is announced even if nobody asked. This has to come before the
        // flags are tested, so that the event goes out in the same call.
        m_currentViewModeRequested = 1;
    }
    if (m_viewModesRequested)
    {
        auto event = std::make_unique<RenderThreadViewModesEvent>();
        event->modes.reserve(m_viewModes.size());
        for (const ViewMode& mode : m_viewModes)
        {
            event->modes.push_back(
                ViewModeEntry{mode.width, mode.height, mode.refreshRate, mode.kind});
        }
        events.push_back(std::move(event));
        m_viewModesRequested = 0;
    }
    if (m_currentViewModeRequested)
    {
        auto event = std::make_unique<RenderThreadCurrentViewModeEvent>();
        event->viewModeIndex = m_selectedViewMode;
        if (const ViewMode* mode = GetSelectedMode())
        {
            event->width = mode->width;
            event->height = mode->height;
            event->refreshRate = mode->refreshRate;
            event->kind = mode->kind;
        }
        else
        {
            // With no selected mode to describe, the event reports the fallback size as windowed
            // at 60 Hz.
            event->width = m_fallbackWidth;
            event->height = m_fallbackHeight;
            event->refreshRate = 60.0f;
            event->kind = kViewModeWindowed;
        }
        event->vsync = m_vsync;
        events.push_back(std::move(event));
        m_currentViewModeRequested = 0;
    }
}

void RenderInterface::OnLoaderThreadStart()
{
    if (m_platform)
    {
        m_platform->OnLoaderThreadStart();
    }
}
