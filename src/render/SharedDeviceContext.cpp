/*
 * Shares one GPU context behind a mutex and provides a filter that passes state changes on but
 * drops drawing, clearing and resolving. Lock acquires the mutex on behalf of a ContextLock, which
 * holds it until Release. ReplaceContext swaps the context and the filter wrapped around it in one
 * locked step, so the two always belong together. SetDrawless changes its flag under the same
 * mutex.
 */
#include "render/SharedDeviceContext.h"

namespace
{

// The context of a drawless frame: everything but the pixel work reaches
// the device, so buffers, textures and bindings end the frame as a drawn
// one leaves them.
class DrawlessContext final : public gpu::Context
{
public:
    // Keeps a plain reference, so the wrapped context must outlive this filter.
    explicit DrawlessContext(gpu::Context& inner) : m_inner(inner) {}

    void SetTargets(uint32_t count, gpu::TargetView* const* views, gpu::DepthView* depth) override
    {
        m_inner.SetTargets(count, views, depth);
    }
    // Answers with the real bindings, so code that saves and later restores the output, such as
    // RenderTarget's Bind and Unbind, works the same in a drawless frame.
    void GetTargets(uint32_t count, gpu::Ref<gpu::TargetView>* views,
                    gpu::Ref<gpu::DepthView>* depth) override
    {
        m_inner.GetTargets(count, views, depth);
    }
    void SetBlendState(gpu::BlendState* state, const float* factor, uint32_t sampleMask) override
    {
        m_inner.SetBlendState(state, factor, sampleMask);
    }
    void SetDepthState(gpu::DepthState* state, uint32_t stencilRef) override
    {
        m_inner.SetDepthState(state, stencilRef);
    }
    void SetRasterState(gpu::RasterState* state) override { m_inner.SetRasterState(state); }
    void SetViewports(uint32_t count, const gpu::Viewport* viewports) override
    {
        m_inner.SetViewports(count, viewports);
    }
    void GetViewports(uint32_t& count, gpu::Viewport* viewports) override
    {
        m_inner.GetViewports(count, viewports);
    }
    void SetScissors(uint32_t count, const gpu::Rect* rects) override
    {
        m_inner.SetScissors(count, rects);
    }
    void BindVertexShader(gpu::VertexShader* shader) override { m_inner.BindVertexShader(shader); }
    void BindPixelShader(gpu::PixelShader* shader) override { m_inner.BindPixelShader(shader); }
    void BindComputeShader(gpu::ComputeShader* shader) override
    {
        m_inner.BindComputeShader(shader);
    }
    void BindConstantBuffers(gpu::Stage stage, uint32_t slot, uint32_t count,
                             gpu::Buffer* const* buffers) override
    {
        m_inner.BindConstantBuffers(stage, slot, count, buffers);
    }
    void BindSampledViews(gpu::Stage stage, uint32_t slot, uint32_t count,
                          gpu::SampledView* const* views) override
    {
        m_inner.BindSampledViews(stage, slot, count, views);
    }
    void BindSamplers(gpu::Stage stage, uint32_t slot, uint32_t count,
                      gpu::Sampler* const* samplers) override
    {
        m_inner.BindSamplers(stage, slot, count, samplers);
    }
    void BindVertexLayout(gpu::VertexLayout* layout) override { m_inner.BindVertexLayout(layout); }
    void BindVertexBuffers(uint32_t slot, uint32_t count, gpu::Buffer* const* buffers,
                           const uint32_t* strides, const uint32_t* offsets) override
    {
        m_inner.BindVertexBuffers(slot, count, buffers, strides, offsets);
    }
    void BindIndexBuffer(gpu::Buffer* buffer, gpu::Format format, uint32_t offset) override
    {
        m_inner.BindIndexBuffer(buffer, format, offset);
    }
    void SetTopology(gpu::Topology topology) override { m_inner.SetTopology(topology); }
    // Must be forwarded: callers write their data through `mapped`, which the inner context fills
    // in.
    bool Map(gpu::Resource* resource, uint32_t subresource, gpu::MapKind kind,
             gpu::MappedData& mapped) override
    {
        return m_inner.Map(resource, subresource, kind, mapped);
    }
    void Unmap(gpu::Resource* resource, uint32_t subresource) override
    {
        m_inner.Unmap(resource, subresource);
    }
    gpu::Ref<gpu::Annotation> GetAnnotation() override { return m_inner.GetAnnotation(); }

    // The pixel work, dropped.
    void Draw(uint32_t, uint32_t) override {}
    void DrawIndexed(uint32_t, uint32_t, int32_t) override {}
    // With clears dropped along with draws, a target keeps the pixels it had instead of being
    // blanked.
    void ClearTarget(gpu::TargetView*, const float[4]) override {}
    void ClearDepth(gpu::DepthView*, uint32_t, float, uint8_t) override {}
    void ResolveMultisample(gpu::Resource*, uint32_t, gpu::Resource*, uint32_t,
                            gpu::Format) override
    {
    }

private:
    gpu::Context& m_inner;
};

} // namespace

void SharedDeviceContext::Lock(ContextLock& lock)
{
    // Gives up whatever this ContextLock already holds. std::mutex is not recursive, so locking
    // again through the same object would otherwise block on itself; a second ContextLock on the
    // same thread must not be used while the first is held.
    lock.Release();
    lock.m_shared = this;
    lock.m_mutex = &m_mutex;
    m_mutex.lock();
}

void SharedDeviceContext::ReplaceContext(gpu::Ref<gpu::Context> context)
{
    // Declared outside the locked block so that the old objects are destroyed after the mutex is
    // released, which keeps their teardown from running under the lock. Locals are destroyed in
    // reverse order, so the filter goes before the context it refers to.
    gpu::Ref<gpu::Context> old;
    std::unique_ptr<gpu::Context> oldFilter;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        old = std::move(m_context);
        oldFilter = std::move(m_filter);
        m_context = std::move(context);
        // With a null context m_filter stays null, since the move above emptied it.
        if (m_context)
        {
            m_filter = std::make_unique<DrawlessContext>(*m_context);
        }
    }
}

void SharedDeviceContext::SetDrawless(bool drawless)
{
    // Waits for any ContextLock in use, so the flag cannot change in the middle of work done under
    // one.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_drawless = drawless;
}

void ContextLock::Release()
{
    // A null mutex means nothing is held, which makes a repeated Release, or one on an unused
    // lock, do nothing.
    if (m_mutex)
    {
        m_mutex->unlock();
    }
    m_mutex = nullptr;
    m_shared = nullptr;
}
