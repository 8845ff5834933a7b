/*
 * Creates and frees the textures and views of an offscreen surface and swaps them in and out as
 * the context's output. Resize is what creates: it drops the old objects, then CreateResources
 * makes the colour, resolve and depth objects in that order and stops at the first failure. Bind
 * records the current output in the saved members and redirects drawing here; Unbind puts that
 * record back and fills the texture that GetTexture exposes. The record has room for one output,
 * so a target must be unbound before it is bound again.
 */
#include "render/RenderTarget.h"

#include "render/RenderInterface.h"

RenderTarget::~RenderTarget()
{
    ReleaseResources();
    m_savedTargetView.reset();
    m_savedDepthView.reset();
}

gpu::Format RenderTarget::FormatOfKind(int32_t formatKind)
{
    switch (formatKind)
    {
    case kFormatRg16Float:
        return gpu::Format::Rg16Float;
    case kFormatR16Float:
        return gpu::Format::R16Float;
    case kFormatR32Float:
        return gpu::Format::R32Float;
    default:
        return gpu::Format::Rgba8Unorm;
    }
}

bool RenderTarget::Resize(int32_t width, int32_t height, int32_t formatKind, int32_t sampleCount)
{
    if (sampleCount < 1)
    {
        sampleCount = 1;
    }
    // A failed creation matches here too, so the same request keeps returning false without
    // another try until the size or the count changes.
    if (width == m_width && height == m_height && sampleCount == m_requestedSampleCount)
    {
        return m_ready;
    }
    m_width = width;
    m_height = height;
    m_requestedSampleCount = sampleCount;
    m_sampleCount = sampleCount;
    // The old objects go first, so a failure or a zero size leaves no view of the former size
    // behind.
    ReleaseResources();
    m_ready = width > 0 && height > 0 && CreateResources(formatKind);
    return m_ready;
}

void RenderTarget::ReleaseResources()
{
    m_colorTexture.reset();
    m_colorView.reset();
    m_resolveTexture.reset();
    m_samplingView.reset();
    m_targetView.reset();
    m_depthTexture.reset();
    m_depthView.reset();
}

bool RenderTarget::CreateResources(int32_t formatKind)
{
    gpu::Device* device = m_device ? m_device->GetDevice() : nullptr;
    m_format = FormatOfKind(formatKind);
    if (!device)
    {
        return false;
    }

    // Halves the count until the device reports at least one quality level. If 8 is asked and only
    // 4 is supported, the count goes 8, 4 and stays there; with no support it goes 8, 4, 2, 1 and
    // quality remains 0. Quality is counted from zero, hence levels - 1 for the highest.
    uint32_t quality = 0;
    while (m_sampleCount >= 2)
    {
        uint32_t levels = 0;
        if (device->QueryMultisampleLevels(m_format, static_cast<uint32_t>(m_sampleCount),
                                           levels) &&
            levels >= 1)
        {
            quality = levels - 1;
            break;
        }
        m_sampleCount /= 2;
    }
    const bool multisampled = m_sampleCount >= 2;
    const auto samples = static_cast<uint32_t>(m_sampleCount < 1 ? 1 : m_sampleCount);
    // The colour and depth views share this dimension because a view must match the sample layout
    // of its texture.
    const gpu::ViewDimension dimension =
        multisampled ? gpu::ViewDimension::Texture2DMultisample : gpu::ViewDimension::Texture2D;

    gpu::TextureDesc colorDesc;
    colorDesc.width = static_cast<uint32_t>(m_width);
    colorDesc.height = static_cast<uint32_t>(m_height);
    colorDesc.mipLevels = 1;
    colorDesc.arraySize = 1;
    colorDesc.format = m_format;
    colorDesc.sampleCount = samples;
    colorDesc.sampleQuality = quality;
    colorDesc.usage = gpu::Usage::Default;
    colorDesc.bindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
    m_colorTexture = device->NewTexture(colorDesc, nullptr);
    if (!m_colorTexture)
    {
        return false;
    }

    const gpu::TargetViewDesc targetDesc{m_format, dimension, 0};
    m_targetView = device->NewTargetView(m_colorTexture, &targetDesc);
    if (!m_targetView)
    {
        return false;
    }
    const gpu::SampledViewDesc colorViewDesc{m_format, dimension, 0, 1};
    m_colorView = device->NewSampledView(m_colorTexture, &colorViewDesc);
    if (!m_colorView)
    {
        return false;
    }

    if (!multisampled)
    {
        m_resolveTexture.reset();
        // With one sample the drawn texture can be sampled directly, so both members refer to the
        // same view and Unbind has nothing to resolve.
        m_samplingView = m_colorView;
    }
    else
    {
        // Size and format are copied from the colour texture because a resolve needs them to
        // agree; only the sampling differs.
        gpu::TextureDesc resolveDesc = colorDesc;
        resolveDesc.sampleCount = 1;
        resolveDesc.sampleQuality = 0;
        m_resolveTexture = device->NewTexture(resolveDesc, nullptr);
        if (!m_resolveTexture)
        {
            return false;
        }
        const gpu::SampledViewDesc resolveViewDesc{m_format, gpu::ViewDimension::Texture2D, 0, 1};
        m_samplingView = device->NewSampledView(m_resolveTexture, &resolveViewDesc);
        if (!m_samplingView)
        {
            return false;
        }
    }

    // Starting from the colour description gives depth the same size, sample count and quality,
    // which targets bound together must share.
    gpu::TextureDesc depthDesc = colorDesc;
    depthDesc.format = gpu::Format::Depth24Stencil8;
    depthDesc.bindFlags = gpu::kBindDepthStencil;
    m_depthTexture = device->NewTexture(depthDesc, nullptr);
    if (!m_depthTexture)
    {
        return false;
    }
    const gpu::DepthViewDesc depthViewDesc{gpu::Format::Depth24Stencil8, dimension, 0, 0};
    m_depthView = device->NewDepthView(m_depthTexture, &depthViewDesc);
    return m_depthView != nullptr;
}

void RenderTarget::Bind(const Color& clearColor)
{
    // Follows the calls, not their outcome: it is set even when no device or context is available.
    m_bound = true;
    if (!m_device)
    {
        return;
    }
    ContextLock lock;
    m_device->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context)
    {
        return;
    }

    // The target's own textures must not be bound as inputs while drawn into.
    gpu::SampledView* none[kPixelShaderSlots] = {};
    context->BindSampledViews(gpu::Stage::Pixel, 0, kPixelShaderSlots, none);

    // The 1 is the room for viewports; the count is passed by reference, so Unbind checks it again
    // before restoring.
    m_savedViewportCount = 1;
    context->GetViewports(m_savedViewportCount, &m_savedViewport);

    // The saving must come before SetTargets below, or this target would record itself as the
    // previous output.
    m_savedTargetView.reset();
    m_savedDepthView.reset();
    context->GetTargets(1, &m_savedTargetView, &m_savedDepthView);

    gpu::TargetView* view = m_targetView.get();
    context->SetTargets(1, &view, m_depthView.get());
    const gpu::Viewport viewport{
        0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f, 1.0f};
    context->SetViewports(1, &viewport);

    if (m_targetView)
    {
        const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
        context->ClearTarget(m_targetView.get(), rgba);
    }
    if (m_depthView)
    {
        context->ClearDepth(m_depthView.get(), gpu::kClearDepth, 1.0f, 0);
    }
}

void RenderTarget::Unbind()
{
    m_bound = false;
    if (m_device)
    {
        ContextLock lock;
        m_device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            // Either reference is enough: a depth-only output has a null target view and is still
            // put back.
            if (m_savedTargetView || m_savedDepthView)
            {
                gpu::TargetView* view = m_savedTargetView.get();
                context->SetTargets(1, &view, m_savedDepthView.get());
                if (m_savedViewportCount > 0)
                {
                    context->SetViewports(1, &m_savedViewport);
                }
            }
            // Resolving after the restore means the colour texture is read once the previous
            // output has replaced it.
            if (m_sampleCount >= 2 && m_resolveTexture && m_colorTexture)
            {
                context->ResolveMultisample(m_resolveTexture.get(), 0, m_colorTexture.get(), 0,
                                            m_format);
            }
        }
    }
    // Dropped even without a context, so that this target does not keep another output alive
    // between passes.
    m_savedTargetView.reset();
    m_savedDepthView.reset();
}
