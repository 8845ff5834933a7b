#pragma once
// The recording backend: a graphics device that draws nothing and remembers
// everything, for tests and benchmarks and for machines without a GPU.
//
// What it does:
//  - creates every object of the layer, checking descriptions the way a
//    strict driver would (sizes, formats, usage and CPU access, multisample
//    support, initial data of immutable resources) and keeping each object's
//    description and contents (initial data, then whatever maps write);
//  - logs every context, swap-chain and presenter call in order, with the
//    objects and numbers it was given (see Call);
//  - counts every operation, and can be told to fail the next calls of any
//    operation that can fail (FailNext), to test the callers' fallbacks;
//  - offers a configurable display-mode list, display, multisample support
//    per sample count, highest feature level and window client area.
// What it does not do: rasterise, run shaders, or resolve real samples (a
// resolve copies sample data only when both sides have the same size, and
// only once either side's contents are looked at or about to change).
//
// Threads: creation calls and the inspection functions are safe from any
// thread; the context is used under the caller's lock like any context.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/Device.h"

namespace gpu
{

// Every operation the backend counts, logs or can fail.
enum class Op : uint32_t
{
    // Backend and device (counted; fail through FailNext).
    OpenDevice,
    NewTexture,
    NewVolumeTexture,
    NewBuffer,
    NewTargetView,
    NewDepthView,
    NewSampledView,
    NewRasterState,
    NewBlendState,
    NewDepthState,
    NewSampler,
    NewVertexShader,
    NewPixelShader,
    NewComputeShader,
    NewVertexLayout,
    QueryMultisampleLevels,
    GetAdapter,
    GetPresenter,
    GetAnnotation,
    // Display side (logged; the ones returning a result can fail).
    NewSwapChain,
    DisableFullscreenShortcut,
    GetDisplay,
    ListDisplayModes,
    GetBackBuffer,
    ResizeBackBuffer,
    ChangeDisplayMode,
    SetFullscreen,
    Present,
    // Context (logged; only Map can fail).
    SetTargets,
    GetTargets,
    SetBlendState,
    SetDepthState,
    SetRasterState,
    SetViewports,
    GetViewports,
    SetScissors,
    BindVertexShader,
    BindPixelShader,
    BindComputeShader,
    BindConstantBuffers,
    BindSampledViews,
    BindSamplers,
    BindVertexLayout,
    BindVertexBuffers,
    BindIndexBuffer,
    SetTopology,
    Draw,
    DrawIndexed,
    ClearTarget,
    ClearDepth,
    Map,
    Unmap,
    ResolveMultisample,
    Count
};

const char* OpName(Op op);

// One logged call. `objects` holds the identities of the objects passed (null
// where none was), `args` the numbers, in the order of the call's arguments:
//   SetTargets        objects: views..., depth            args: count
//   SetBlendState     objects: state                      args: 4 factors (or none), mask
//   SetDepthState     objects: state                      args: stencil reference
//   SetRasterState    objects: state
//   SetViewports      args: x, y, width, height, min, max per viewport
//   SetScissors   args: left, top, right, bottom per rectangle
//   Set*Shader, BindVertexLayout  objects: the object
//   BindConstantBuffers, BindSampledViews, BindSamplers
//                     objects: one per slot              args: stage, first slot, count
//   BindVertexBuffers  objects: buffers                    args: slot, count, stride/offset pairs
//   BindIndexBuffer    objects: buffer                     args: format, offset
//   SetTopology       args: topology
//   Draw              args: vertex count, first vertex
//   DrawIndexed       args: index count, first index, base vertex
//   ClearTarget       objects: view                       args: r, g, b, a
//   ClearDepth        objects: view                       args: flags, depth, stencil
//   Map / Unmap       objects: resource                   args: subresource (, kind, 1 if mapped)
//   ResolveMultisample objects: dest, source              args: dest sub, source sub, format
//   Present           args: sync interval, flags
//   ResizeBackBuffer     args: count, width, height, format, allow mode switch
//   ChangeDisplayMode      args: width, height, refresh numerator, denominator
//   SetFullscreen     objects: display                    args: 1 for full screen
//   GetTargets, GetViewports, GetDisplay, GetBackBuffer, ListDisplayModes,
//   NewSwapChain, DisableFullscreenShortcut: logged with what they returned
//   or were asked for.
struct Call
{
    Op op = Op::Count;
    std::vector<const void*> objects;
    std::vector<double> args;
};

// A window whose client area the test sets.
class RecordingWindow : public Window
{
public:
    RecordingWindow(int32_t width, int32_t height) : m_width(width), m_height(height) {}

    Rect GetClientArea() override;
    void SetClientSize(int32_t width, int32_t height);

private:
    std::mutex m_mutex;
    int32_t m_width;
    int32_t m_height;
};

struct RecordingState;
class RecordingSwapChain;

class RecordingBackend : public Backend
{
public:
    RecordingBackend();
    ~RecordingBackend() override;
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    bool OpenDevice(const FeatureLevel* levels, uint32_t levelCount, Ref<Device>& device,
                    Ref<Context>& context, FeatureLevel& obtained) override;

    // Configuration; takes effect for later calls.
    // Levels above this are refused (default 11_0).
    void SetMaxFeatureLevel(FeatureLevel level);
    // The modes the display lists, in order (default: none).
    void SetDisplayModes(const std::vector<DisplayMode>& modes);
    // Whether swap chains find a display holding their window (default yes).
    void SetDisplayAvailable(bool available);
    // Quality levels reported for a sample count (default 1 for 1, 2, 4 and
    // 8 samples, 0 for other counts).
    void SetMultisampleLevels(uint32_t sampleCount, uint32_t levels);
    // What the device's GetRemovedReason reports (default Ok); a failed
    // Present returns it too (DeviceRemoved while it is Ok).
    void SetRemovedReason(Result reason);

    // Lets the next `skip` calls of `op` succeed, then fails `count` calls.
    void FailNext(Op op, int count = 1, int skip = 0);

    // Successful calls of `op` so far (for void context calls: all calls).
    int Count(Op op) const;
    // Calls of `op`, failed ones included.
    int Attempts(Op op) const;

    // The call log, oldest first.
    std::vector<Call> Calls() const;
    // The logged calls of one operation.
    std::vector<Call> CallsOf(Op op) const;
    void ClearCalls();
    // Logging costs time and memory in long benchmark runs; counting goes on.
    void SetCallLogEnabled(bool enabled);

    // Created objects still alive, oldest first.
    std::vector<Ref<Object>> LiveObjects(ObjectKind kind) const;
    int LiveObjectCount(ObjectKind kind) const;

    // The swap chain created last, or null.
    Ref<SwapChain> GetLastSwapChain() const;

    // The bytes of one subresource of a resource created by this backend:
    // a buffer's bytes (subresource 0), a texture mip level's texels packed
    // row after row, or a volume texture's slices. Null for anything else.
    static const std::vector<uint8_t>* ContentsOf(const Resource* resource,
                                                  uint32_t subresource = 0);
    // The number of times the resource was mapped and unmapped.
    static int MapCountOf(const Resource* resource);

    // What a resource of this backend takes, in bytes: `device` as a device
    // would hold it (every subresource, every sample of a multisampled
    // texture) and `held` what this backend allocated for it now. A
    // subresource or buffer that no initial data, map or ContentsOf has
    // touched holds nothing: its bytes are zeros not made yet. A mapped
    // buffer holds its whole size, but the pages no map wrote to cost the
    // process nothing until ContentsOf looks at them. Zeros for anything
    // else. Safe from any thread.
    struct ResourceBytes
    {
        uint64_t device = 0;
        uint64_t held = 0;
    };
    static ResourceBytes BytesOf(const Resource* resource);

private:
    std::shared_ptr<RecordingState> m_state;
};

} // namespace gpu
