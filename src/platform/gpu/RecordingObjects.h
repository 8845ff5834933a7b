#pragma once
// Inside the recording backend: the state its objects share, and the
// resource classes that keep contents. Not for use outside src/platform/gpu.
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/RecordingBackend.h"

namespace gpu
{

struct FaultPlan
{
    int skip = 0;
    int count = 0;
};

// Everything the backend's objects share. One mutex guards all of it; the
// objects hold the state by shared pointer so they may outlive the backend.
struct RecordingState
{
    mutable std::mutex mutex;

    FeatureLevel maxLevel = FeatureLevel::Level11_0;
    std::vector<DisplayMode> displayModes;
    bool displayAvailable = true;
    std::map<uint32_t, uint32_t> multisampleLevels{{1, 1}, {2, 1}, {4, 1}, {8, 1}};
    Result removedReason = Result::Ok;
    Result reportedReason = Result::Ok;

    std::array<FaultPlan, static_cast<size_t>(Op::Count)> faults{};
    // How many operations have a fault planned; while none has and the log
    // is off, plain context calls only count, without taking the mutex.
    std::atomic<int> plannedFaults{0};
    std::array<std::atomic<int>, static_cast<size_t>(Op::Count)> successes{};
    std::array<std::atomic<int>, static_cast<size_t>(Op::Count)> attempts{};

    std::atomic<bool> logEnabled{true};
    std::vector<Call> calls;

    std::vector<std::weak_ptr<Object>> created;
    std::weak_ptr<SwapChain> lastSwapChain;

    // Counts an attempt of `op`; false when a planned fault makes it fail.
    // Caller holds the mutex.
    bool Attempt(Op op);
    // Counts a call that cannot fail and is not logged, without the mutex;
    // false when the slow path (log or planned faults) is needed.
    bool CountQuietly(Op op);
    // True while no fault is planned and the log is off: calls then only
    // count, without the mutex.
    bool IsQuiet() const
    {
        return !logEnabled.load(std::memory_order_relaxed) &&
               plannedFaults.load(std::memory_order_relaxed) == 0;
    }
    // Attempt, and count a success unless it failed.
    bool Try(Op op);
    void Log(Call&& call);
    void Remember(const Ref<Object>& object);
};

// Resources keep their bytes. A texture keeps one block of bytes per
// subresource (mip level of each array slice), rows packed without padding.
//
// Bytes nobody gave are zeros, and zeros are made only when somebody first
// looks at them (ContentsOf) or maps the resource: until then a subresource
// or buffer without initial data holds no memory (an empty block stands for
// its zeros). Render targets, depth buffers and streamed vertex buffers are
// never written by this backend, which draws nothing, and a frame's targets
// came to most of a running game's memory.
//
// A resolve copies nothing when it is made: the destination remembers its
// source, and the copy is made once somebody looks at either side's bytes
// (ContentsOf, Map) or before either side changes (another resolve into
// it) or goes away. Frames resolve whole multisampled targets several
// times, and nothing but a test ever reads them.
class RecordingTexture : public Texture
{
public:
    RecordingTexture(const TextureDesc& desc, const SubresourceData* initial);
    ~RecordingTexture() override;

    // Resolves `source`'s subresource into this one's; both sizes are equal.
    void ResolveFrom(uint32_t subresource, RecordingTexture& source, uint32_t sourceSubresource);
    // Carries out every pending resolve into and out of this texture, so
    // that its bytes are what an eager resolve would have left and may be
    // read or written.
    void Settle();
    // Settles, then makes the zeros of the subresource if it holds none yet;
    // returns its bytes. `subresource` must be below subresources.size().
    std::vector<uint8_t>& SettledBytes(uint32_t subresource);
    // The bytes of every subresource made so far.
    uint64_t HeldBytes() const;

    // Empty where the subresource's zeros were not made yet (see above).
    std::vector<std::vector<uint8_t>> subresources;
    std::vector<uint32_t> rowPitches;
    // The size of each subresource's bytes once they are made.
    std::vector<size_t> sizes;
    std::atomic<int> mapCount{0};

private:
    struct PendingResolve
    {
        RecordingTexture* source = nullptr; // null when none is pending
        std::weak_ptr<Object> sourceAlive;
        uint32_t sourceSubresource = 0;
    };
    using Keep = std::vector<std::shared_ptr<Object>>;
    // The caller holds the resolve lock; objects whose last reference the
    // walk took go into `keep`, to be released after the lock.
    void PullLocked(uint32_t subresource);
    void PushLocked(uint32_t subresource, Keep& keep);
    void PushAllLocked(Keep& keep);

    // Per subresource, the resolve into it not yet carried out.
    std::vector<PendingResolve> m_pending;
    // Textures that may have a pending resolve out of this one.
    std::vector<std::weak_ptr<Object>> m_readers;
};

class RecordingVolumeTexture : public VolumeTexture
{
public:
    RecordingVolumeTexture(const VolumeTextureDesc& desc, const SubresourceData* initial);

    std::vector<std::vector<uint8_t>> subresources;
    std::vector<uint32_t> rowPitches;
    std::vector<uint32_t> depthPitches;
    std::atomic<int> mapCount{0};
};

// A buffer without initial data holds nothing until it is first mapped. A
// map writes into zeroed memory whose pages cost the process nothing until
// written: a streamed vertex buffer is sized for the busiest frame and a
// frame writes a small part of it. Once its bytes are looked at as a vector
// (ContentsOf), that vector holds them and maps write there.
class RecordingBuffer : public Buffer
{
public:
    RecordingBuffer(const BufferDesc& desc, const SubresourceData* initial);

    // Where a map writes; null when the memory cannot be had. Safe from any
    // thread.
    uint8_t* Storage();
    // The buffer's bytes as a vector. Safe from any thread.
    std::vector<uint8_t>& Bytes();
    // Whether the buffer holds memory (initial data, a map or a look).
    bool HoldsBytes() const;

    std::atomic<int> mapCount{0};

private:
    struct FreeBytes
    {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };

    mutable std::mutex m_mutex;
    // Before Bytes: the mapped memory, zeroed when allocated.
    std::unique_ptr<uint8_t, FreeBytes> m_mapped;
    std::vector<uint8_t> m_bytes;
    bool m_inVector = false;
};

class RecordingDevice : public Device
{
public:
    explicit RecordingDevice(std::shared_ptr<RecordingState> state) : m_state(std::move(state)) {}

    Ref<Texture> NewTexture(const TextureDesc& desc, const SubresourceData* initial) override;
    Ref<VolumeTexture> NewVolumeTexture(const VolumeTextureDesc& desc,
                                        const SubresourceData* initial) override;
    Ref<Buffer> NewBuffer(const BufferDesc& desc, const SubresourceData* initial) override;
    Ref<TargetView> NewTargetView(const Ref<Resource>& resource,
                                  const TargetViewDesc* desc) override;
    Ref<DepthView> NewDepthView(const Ref<Resource>& resource, const DepthViewDesc* desc) override;
    Ref<SampledView> NewSampledView(const Ref<Resource>& resource,
                                    const SampledViewDesc* desc) override;
    Ref<RasterState> NewRasterState(const RasterDesc& desc) override;
    Ref<BlendState> NewBlendState(const BlendDesc& desc) override;
    Ref<DepthState> NewDepthState(const DepthStencilDesc& desc) override;
    Ref<Sampler> NewSampler(const SamplerDesc& desc) override;
    Ref<VertexShader> NewVertexShader(const void* code, size_t size) override;
    Ref<PixelShader> NewPixelShader(const void* code, size_t size) override;
    Ref<ComputeShader> NewComputeShader(const void* code, size_t size) override;
    Ref<VertexLayout> NewVertexLayout(const VertexElement* elements, uint32_t count,
                                      const void* code, size_t size) override;
    bool QueryMultisampleLevels(Format format, uint32_t sampleCount, uint32_t& levels) override;
    Result GetRemovedReason() override;
    Ref<Adapter> GetAdapter() override;

private:
    bool SupportsSamples(uint32_t sampleCount, uint32_t quality) const;

    std::shared_ptr<RecordingState> m_state;
};

class RecordingContext : public Context
{
public:
    explicit RecordingContext(std::shared_ptr<RecordingState> state) : m_state(std::move(state)) {}

    void SetTargets(uint32_t count, TargetView* const* views, DepthView* depth) override;
    void GetTargets(uint32_t count, Ref<TargetView>* views, Ref<DepthView>* depth) override;
    void SetBlendState(BlendState* state, const float* factor, uint32_t sampleMask) override;
    void SetDepthState(DepthState* state, uint32_t stencilRef) override;
    void SetRasterState(RasterState* state) override;
    void SetViewports(uint32_t count, const Viewport* viewports) override;
    void GetViewports(uint32_t& count, Viewport* viewports) override;
    void SetScissors(uint32_t count, const Rect* rects) override;
    void BindVertexShader(VertexShader* shader) override;
    void BindPixelShader(PixelShader* shader) override;
    void BindComputeShader(ComputeShader* shader) override;
    void BindConstantBuffers(Stage stage, uint32_t slot, uint32_t count,
                             Buffer* const* buffers) override;
    void BindSampledViews(Stage stage, uint32_t slot, uint32_t count,
                          SampledView* const* views) override;
    void BindSamplers(Stage stage, uint32_t slot, uint32_t count,
                      Sampler* const* samplers) override;
    void BindVertexLayout(VertexLayout* layout) override;
    void BindVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers,
                           const uint32_t* strides, const uint32_t* offsets) override;
    void BindIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override;
    void SetTopology(Topology topology) override;
    void Draw(uint32_t vertexCount, uint32_t firstVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) override;
    void ClearTarget(TargetView* view, const float color[4]) override;
    void ClearDepth(DepthView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
    bool Map(Resource* resource, uint32_t subresource, MapKind kind, MappedData& mapped) override;
    void Unmap(Resource* resource, uint32_t subresource) override;
    void ResolveMultisample(Resource* dest, uint32_t destSubresource, Resource* source,
                            uint32_t sourceSubresource, Format format) override;
    Ref<Annotation> GetAnnotation() override;

private:
    void LogSimple(Op op, std::initializer_list<const void*> objects,
                   std::initializer_list<double> args);

    std::shared_ptr<RecordingState> m_state;
    // What is bound, so that the getters can answer.
    std::vector<Ref<TargetView>> m_targets;
    Ref<DepthView> m_depth;
    std::vector<Viewport> m_viewports;
};

// The display side lives in RecordingDisplay.cpp.
Ref<Adapter> MakeRecordingAdapter(std::shared_ptr<RecordingState> state);

class RecordingSwapChain : public SwapChain
{
public:
    RecordingSwapChain(std::shared_ptr<RecordingState> state, const SwapChainDesc& desc);

    Ref<Display> GetDisplay() override;
    Ref<Texture> GetBackBuffer(uint32_t index) override;
    bool ResizeBackBuffer(uint32_t bufferCount, uint32_t width, uint32_t height, Format format,
                          bool allowModeSwitch) override;
    bool ChangeDisplayMode(const DisplayMode& mode) override;
    bool SetFullscreen(bool fullscreen, Display* display) override;
    bool IsFullscreen() override;
    Result Present(uint32_t syncInterval, uint32_t flags) override;

private:
    void MakeBuffers(uint32_t width, uint32_t height);

    std::shared_ptr<RecordingState> m_state;
    SwapChainDesc m_desc;
    std::vector<Ref<Texture>> m_buffers;
    bool m_fullscreen = false;
};

} // namespace gpu
