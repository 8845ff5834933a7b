#pragma once
// The graphics-device layer: what the renderer and the resource loaders call
// to create GPU objects, set drawing state, draw and present.
//
//  - Backend: the entry point; creates a device and its immediate context at
//    the first feature level (of a list) that the hardware supports.
//  - Device: creates objects. Every creation call is safe from any thread
//    (textures are created on the resource loader thread). A failed creation
//    returns null.
//  - Context: the immediate context. It is not thread-safe: the renderer
//    guards it with one lock and calls it from the main thread. Calls take
//    effect at the next draw and return nothing, except Map.
//  - Adapter, Presenter, SwapChain, Display: the display side. The presenter
//    makes swap chains for windows; a swap chain owns the back buffer,
//    resizes with its window, switches to exclusive full screen on the display
//    that holds the window, and presents with a sync interval.
//  - Window: the native window a swap chain presents to; it only reports its
//    client area.
//
// Backends: the recording backend (RecordingBackend.h) keeps every object's
// description and contents and logs context calls for tests. A backend that
// draws through a real graphics API follows the same interface; shader byte
// code then carries what that API compiles.
#include "platform/gpu/GpuObjects.h"

namespace gpu
{

class Adapter;
class Presenter;
class Display;

class Device
{
public:
    virtual ~Device() = default;

    // `initial` holds one record per mip level (and array slice), or is null.
    // Immutable resources need it.
    virtual Ref<Texture> NewTexture(const TextureDesc& desc, const SubresourceData* initial) = 0;
    virtual Ref<VolumeTexture> NewVolumeTexture(const VolumeTextureDesc& desc,
                                                const SubresourceData* initial) = 0;
    virtual Ref<Buffer> NewBuffer(const BufferDesc& desc, const SubresourceData* initial) = 0;

    // A null description views the whole resource in its own format.
    virtual Ref<TargetView> NewTargetView(const Ref<Resource>& resource,
                                          const TargetViewDesc* desc) = 0;
    virtual Ref<DepthView> NewDepthView(const Ref<Resource>& resource,
                                        const DepthViewDesc* desc) = 0;
    virtual Ref<SampledView> NewSampledView(const Ref<Resource>& resource,
                                            const SampledViewDesc* desc) = 0;

    virtual Ref<RasterState> NewRasterState(const RasterDesc& desc) = 0;
    virtual Ref<BlendState> NewBlendState(const BlendDesc& desc) = 0;
    virtual Ref<DepthState> NewDepthState(const DepthStencilDesc& desc) = 0;
    virtual Ref<Sampler> NewSampler(const SamplerDesc& desc) = 0;

    virtual Ref<VertexShader> NewVertexShader(const void* code, size_t size) = 0;
    virtual Ref<PixelShader> NewPixelShader(const void* code, size_t size) = 0;
    virtual Ref<ComputeShader> NewComputeShader(const void* code, size_t size) = 0;
    // `code` is the vertex shader the layout is matched against.
    virtual Ref<VertexLayout> NewVertexLayout(const VertexElement* elements, uint32_t count,
                                              const void* code, size_t size) = 0;

    // The number of quality levels for `sampleCount` samples of `format`
    // (0: not supported). False when the question itself failed.
    virtual bool QueryMultisampleLevels(Format format, uint32_t sampleCount, uint32_t& levels) = 0;

    // Why the device stopped working; Ok while it works.
    virtual Result GetRemovedReason() = 0;

    // The adapter the device runs on; null when it cannot be reached.
    virtual Ref<Adapter> GetAdapter() = 0;
};

// Debug markers around groups of calls, for graphics debuggers.
class Annotation
{
public:
    virtual ~Annotation() = default;
    virtual void BeginGroup(const char* name) = 0;
    virtual void EndGroup() = 0;
};

class Context
{
public:
    virtual ~Context() = default;

    // Output merging: colour targets and depth target, blending, depth and stencil.
    virtual void SetTargets(uint32_t count, TargetView* const* views, DepthView* depth) = 0;
    // The bound targets; entries past what is bound come back null.
    virtual void GetTargets(uint32_t count, Ref<TargetView>* views, Ref<DepthView>* depth) = 0;
    // A null factor means (1, 1, 1, 1).
    virtual void SetBlendState(BlendState* state, const float* factor, uint32_t sampleMask) = 0;
    virtual void SetDepthState(DepthState* state, uint32_t stencilRef) = 0;

    // Rasterizer.
    virtual void SetRasterState(RasterState* state) = 0;
    virtual void SetViewports(uint32_t count, const Viewport* viewports) = 0;
    // In: the room in `viewports`; out: how many are bound (all of them when
    // `viewports` is null).
    virtual void GetViewports(uint32_t& count, Viewport* viewports) = 0;
    virtual void SetScissors(uint32_t count, const Rect* rects) = 0;

    // Shader stages.
    virtual void BindVertexShader(VertexShader* shader) = 0;
    virtual void BindPixelShader(PixelShader* shader) = 0;
    virtual void BindComputeShader(ComputeShader* shader) = 0;
    virtual void BindConstantBuffers(Stage stage, uint32_t slot, uint32_t count,
                                     Buffer* const* buffers) = 0;
    // Null entries unbind their slots.
    virtual void BindSampledViews(Stage stage, uint32_t slot, uint32_t count,
                                  SampledView* const* views) = 0;
    virtual void BindSamplers(Stage stage, uint32_t slot, uint32_t count,
                              Sampler* const* samplers) = 0;

    // Input assembly.
    virtual void BindVertexLayout(VertexLayout* layout) = 0;
    virtual void BindVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers,
                                   const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void BindIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0;
    virtual void SetTopology(Topology topology) = 0;

    // Drawing, clearing, copying.
    virtual void Draw(uint32_t vertexCount, uint32_t firstVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) = 0;
    virtual void ClearTarget(TargetView* view, const float color[4]) = 0;
    virtual void ClearDepth(DepthView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;
    // Gives CPU access to a dynamic resource. False (and nothing to write to)
    // when the map failed.
    virtual bool Map(Resource* resource, uint32_t subresource, MapKind kind,
                     MappedData& mapped) = 0;
    virtual void Unmap(Resource* resource, uint32_t subresource) = 0;
    // Resolves a multisampled subresource into a single-sample one.
    virtual void ResolveMultisample(Resource* dest, uint32_t destSubresource, Resource* source,
                                    uint32_t sourceSubresource, Format format) = 0;

    // Null when the backend has no debug markers.
    virtual Ref<Annotation> GetAnnotation() = 0;
};

// The native window a swap chain presents to.
class Window
{
public:
    virtual ~Window() = default;
    // The drawable area in pixels, relative to the window (left and top 0).
    virtual Rect GetClientArea() = 0;
};

// The size of a back buffer for the window: a width or height of 0 takes the
// client area's, at least 8 pixels, so that a minimised window still has a
// buffer.
void BackBufferSize(Window& window, uint32_t& width, uint32_t& height);

class Display
{
public:
    virtual ~Display() = default;
    // The modes of `format`: with `modes` null, `count` receives how many
    // there are; otherwise up to `count` modes are copied and `count` becomes
    // the number copied.
    virtual bool ListDisplayModes(Format format, uint32_t flags, uint32_t& count,
                                  DisplayMode* modes) = 0;

protected:
    // The answer of ListDisplayModes from the modes found.
    static void AnswerModes(const std::vector<DisplayMode>& found, uint32_t& count,
                            DisplayMode* modes);
};

class SwapChain
{
public:
    virtual ~SwapChain() = default;
    // The display that holds most of the window; null when there is none.
    virtual Ref<Display> GetDisplay() = 0;
    virtual Ref<Texture> GetBackBuffer(uint32_t index) = 0;
    // 0 for width or height takes the window's client size (at least 8
    // pixels, so that a minimised window still has a buffer); Unknown keeps the
    // format; 0 buffers keeps the count. All references to the old back
    // buffer must be dropped first.
    virtual bool ResizeBackBuffer(uint32_t bufferCount, uint32_t width, uint32_t height,
                                  Format format, bool allowModeSwitch) = 0;
    // Resizes the window, or switches the display mode in full screen.
    virtual bool ChangeDisplayMode(const DisplayMode& mode) = 0;
    // `display` null: the display that holds the window.
    virtual bool SetFullscreen(bool fullscreen, Display* display) = 0;
    virtual bool IsFullscreen() = 0;
    virtual Result Present(uint32_t syncInterval, uint32_t flags) = 0;
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual Ref<SwapChain> NewSwapChain(Device& device, const SwapChainDesc& desc) = 0;
    // Stops the layer's own full-screen toggle key for that window; the game
    // switches modes itself.
    virtual bool DisableFullscreenShortcut(Window* window) = 0;
};

class Adapter
{
public:
    virtual ~Adapter() = default;
    // The presenter that makes swap chains on this adapter; null on failure.
    virtual Ref<Presenter> GetPresenter() = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Tries the levels in order and stops at the first the hardware supports.
    virtual bool OpenDevice(const FeatureLevel* levels, uint32_t levelCount, Ref<Device>& device,
                            Ref<Context>& context, FeatureLevel& obtained) = 0;
};

} // namespace gpu
