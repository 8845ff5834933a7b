#pragma once
// An offscreen surface: a colour texture (multisampled when asked and
// supported), a depth-stencil buffer, and the views to draw into it and to
// sample it afterwards. The renderer context draws the UI pass into one, the
// post-effect chain keeps several, and each directional light renders its
// shadow map into one.
//
// A target gets its GPU resources on the first Resize. Callers ask for their
// size every frame, so Resize re-creates only when the width, the height or
// the requested sample count changes. When the device cannot do the requested
// sample count the target falls back to fewer samples (halving until the
// device reports support) and keeps that; the next request for the same count
// is still recognised as unchanged.
//
// Bind and Unbind come in pairs around a pass. Bind saves whatever targets
// and viewport were bound and Unbind restores them (and resolves the
// multisampled colour into the sampled copy), so passes nest one level at a
// time.
//
// Main thread only; context calls take the render interface's lock.
#include <cstdint>

#include "core/Color.h"
#include "platform/gpu/GpuObjects.h"

class RenderInterface;

class RenderTarget
{
public:
    // Colour formats by kind; any other kind is kind 0.
    enum FormatKind : int32_t
    {
        kFormatColor = 0,     // RGBA 8-bit: UI, scene, bloom and blur targets
        kFormatRg16Float = 1, // distortion target
        kFormatR16Float = 2,
        kFormatR32Float = 3, // shadow maps
    };

    static constexpr uint32_t kPixelShaderSlots = 32;

    explicit RenderTarget(RenderInterface* device) : m_device(device) {}
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes the target width x height with `sampleCount` samples. When the
    // size and requested count are unchanged, returns the result of the last
    // creation and does nothing else (a change of format kind alone has no
    // effect). A width or height below 1 releases the resources and fails.
    bool Resize(int32_t width, int32_t height, int32_t formatKind, int32_t sampleCount);

    // Makes this target the output and clears it (colour to `clearColor`,
    // depth to 1).
    void Bind(const Color& clearColor);
    // Restores the previous output and resolves multisampling.
    void Unbind();

    // What other passes sample; null before the first successful creation.
    gpu::SampledView* GetTexture() const { return m_samplingView.get(); }

    void ReleaseResources();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The effective count, after any fallback.
    int32_t GetSampleCount() const { return m_sampleCount; }
    bool IsReady() const { return m_ready; }
    bool IsBound() const { return m_bound; }
    gpu::Format GetFormat() const { return m_format; }
    gpu::TargetView* GetTargetView() const { return m_targetView.get(); }
    gpu::DepthView* GetDepthView() const { return m_depthView.get(); }

    static gpu::Format FormatOfKind(int32_t formatKind);

private:
    bool CreateResources(int32_t formatKind);

    RenderInterface* m_device;
    bool m_ready = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_sampleCount = 1;
    // What the caller last asked for; compared by Resize so that a fallback
    // does not re-create the target on every request.
    int32_t m_requestedSampleCount = 1;
    bool m_bound = false;
    gpu::Ref<gpu::Texture> m_colorTexture;
    gpu::Ref<gpu::SampledView> m_colorView;
    gpu::Ref<gpu::Texture> m_resolveTexture;
    gpu::Ref<gpu::SampledView> m_samplingView;
    gpu::Ref<gpu::TargetView> m_targetView;
    gpu::Ref<gpu::Texture> m_depthTexture;
    gpu::Ref<gpu::DepthView> m_depthView;
    gpu::Ref<gpu::TargetView> m_savedTargetView;
    gpu::Ref<gpu::DepthView> m_savedDepthView;
    gpu::Viewport m_savedViewport;
    uint32_t m_savedViewportCount = 0;
    gpu::Format m_format = gpu::Format::Rgba8Unorm;
};
