/*
 * Keeps the books for a graphics backend that draws nothing: how often each operation was tried
 * and succeeded, which coming calls must fail, the call log, and the objects handed out. All of it
 * sits in one RecordingState, shared by the backend with the device and context that OpenDevice
 * makes, so settings and queries on the backend act on the same data those objects use. An
 * operation passes through Attempt or Try, which apply planned faults, or through CountQuietly
 * when there is nothing to fail or log. Apart from that quiet path, access to the state goes
 * through its mutex, which is not recursive. The static functions at the end look inside a
 * resource directly and need no backend.
 */
#include "platform/gpu/RecordingBackend.h"

#include <algorithm>

#include "platform/gpu/RecordingObjects.h"

namespace gpu
{

namespace
{

// Indexed by the numeric value of Op, so the order must be that of the enumerators. The assertion
// below catches a missing or extra name but not two names swapped.
const char* const kOpNames[] = {
    "OpenDevice",
    "NewTexture",
    "NewVolumeTexture",
    "NewBuffer",
    "NewTargetView",
    "NewDepthView",
    "NewSampledView",
    "NewRasterState",
    "NewBlendState",
    "NewDepthState",
    "NewSampler",
    "NewVertexShader",
    "NewPixelShader",
    "NewComputeShader",
    "NewVertexLayout",
    "QueryMultisampleLevels",
    "GetAdapter",
    "GetPresenter",
    "GetAnnotation",
    "NewSwapChain",
    "DisableFullscreenShortcut",
    "GetDisplay",
    "ListDisplayModes",
    "GetBackBuffer",
    "ResizeBackBuffer",
    "ChangeDisplayMode",
    "SetFullscreen",
    "Present",
    "SetTargets",
    "GetTargets",
    "SetBlendState",
    "SetDepthState",
    "SetRasterState",
    "SetViewports",
    "GetViewports",
    "SetScissors",
    "BindVertexShader",
    "BindPixelShader",
    "BindComputeShader",
    "BindConstantBuffers",
    "BindSampledViews",
    "BindSamplers",
    "BindVertexLayout",
    "BindVertexBuffers",
    "BindIndexBuffer",
    "SetTopology",
    "Draw",
    "DrawIndexed",
    "ClearTarget",
    "ClearDepth",
    "Map",
    "Unmap",
    "ResolveMultisample",
};
static_assert(sizeof(kOpNames) / sizeof(kOpNames[0]) == static_cast<size_t>(Op::Count));

} // namespace

// Op::Count and anything above it give "?", so the default-made Call can be printed too.
const char* OpName(Op op)
{
    const size_t i = static_cast<size_t>(op);
    return i < static_cast<size_t>(Op::Count) ? kOpNames[i] : "?";
}

// Counts the try and decides whether a planned fault hits it; success is left for the caller to
// count. The caller holds the mutex and passes an op below Op::Count, as the index is not checked.
// With skip 1 and count 2, the first call passes, the second and third fail, and the fourth passes
// again.
bool RecordingState::Attempt(Op op)
{
    const size_t i = static_cast<size_t>(op);
    ++attempts[i];
    FaultPlan& fault = faults[i];
    if (fault.count > 0)
    {
        // The skipped calls come first. The plan still counts as active meanwhile, which keeps
        // callers off the quiet path that would not run this countdown down.
        if (fault.skip > 0)
        {
            --fault.skip;
            return true;
        }
        // plannedFaults counts operations with a plan, not failing calls, so it drops once, when
        // the last failure is used up.
        if (--fault.count == 0)
        {
            --plannedFaults;
        }
        return false;
    }
    return true;
}

// Runs without the mutex, so the counters are bumped atomically. Relaxed order is enough because
// no other data is published through them. False means nothing was counted and the caller must
// take the locked path.
bool RecordingState::CountQuietly(Op op)
{
    if (!IsQuiet())
    {
        return false;
    }
    const size_t i = static_cast<size_t>(op);
    attempts[i].fetch_add(1, std::memory_order_relaxed);
    successes[i].fetch_add(1, std::memory_order_relaxed);
    return true;
}

// For operations whose only way to fail is a planned fault. Where the outcome depends on more, as
// in OpenDevice, Attempt is used and the success is added later.
bool RecordingState::Try(Op op)
{
    if (!Attempt(op))
    {
        return false;
    }
    ++successes[static_cast<size_t>(op)];
    return true;
}

void RecordingState::Log(Call&& call)
{
    if (logEnabled)
    {
        calls.push_back(std::move(call));
    }
}

// Holds weak references only, so being listed here does not keep an object alive. The sweep
// happens when the size is a multiple of 1024: if 100 of 1024 entries are dead, 924 stay and the
// next sweep comes at 1024 again; if none are, it comes at 2048. Removal keeps the order, on which
// the oldest-first result of LiveObjects rests.
void RecordingState::Remember(const Ref<Object>& object)
{
    // Dead entries are dropped now and then so that long runs stay small.
    if (created.size() >= 1024 && created.size() % 1024 == 0)
    {
        created.erase(std::remove_if(created.begin(), created.end(),
                                     [](const std::weak_ptr<Object>& w) { return w.expired(); }),
                      created.end());
    }
    created.push_back(object);
}

Rect RecordingWindow::GetClientArea()
{
    // Width and height are read under one lock, so a resize on another thread cannot yield the old
    // width with the new height.
    std::lock_guard<std::mutex> lock(m_mutex);
    return Rect{0, 0, m_width, m_height};
}

void RecordingWindow::SetClientSize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_width = width;
    m_height = height;
}

RecordingBackend::RecordingBackend() : m_state(std::make_shared<RecordingState>()) {}

RecordingBackend::~RecordingBackend() = default;

// Takes the first level in the caller's order that is not above maxLevel, so callers list their
// preferred level first. If only the first of three is above the limit, the second is obtained. A
// null or empty list fails, and on failure the three outputs stay untouched.
bool RecordingBackend::OpenDevice(const FeatureLevel* levels, uint32_t levelCount,
                                  Ref<Device>& device, Ref<Context>& context,
                                  FeatureLevel& obtained)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::OpenDevice))
    {
        return false;
    }
    for (uint32_t i = 0; i < levelCount && levels; ++i)
    {
        if (static_cast<uint32_t>(levels[i]) <= static_cast<uint32_t>(m_state->maxLevel))
        {
            ++m_state->successes[static_cast<size_t>(Op::OpenDevice)];
            // Built while the mutex is held, so these constructors must not lock it themselves.
            device = std::make_shared<RecordingDevice>(m_state);
            context = std::make_shared<RecordingContext>(m_state);
            obtained = levels[i];
            return true;
        }
    }
    return false;
}

void RecordingBackend::SetMaxFeatureLevel(FeatureLevel level)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->maxLevel = level;
}

void RecordingBackend::SetDisplayModes(const std::vector<DisplayMode>& modes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->displayModes = modes;
}

void RecordingBackend::SetDisplayAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->displayAvailable = available;
}

void RecordingBackend::SetMultisampleLevels(uint32_t sampleCount, uint32_t levels)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->multisampleLevels[sampleCount] = levels;
}

void RecordingBackend::SetRemovedReason(Result reason)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->removedReason = reason;
}

// Replaces an earlier plan for the operation instead of adding to it; a count of zero or less
// cancels it.
void RecordingBackend::FailNext(Op op, int count, int skip)
{
    if (op >= Op::Count)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    FaultPlan& plan = m_state->faults[static_cast<size_t>(op)];
    const bool wasPlanned = plan.count > 0;
    plan = FaultPlan{std::max(skip, 0), std::max(count, 0)};
    // Moves by the change in active plans: +1 for a new plan, 0 when one replaces another, -1 when
    // one is cancelled.
    m_state->plannedFaults += (plan.count > 0 ? 1 : 0) - (wasPlanned ? 1 : 0);
}

int RecordingBackend::Count(Op op) const
{
    if (op >= Op::Count)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->successes[static_cast<size_t>(op)];
}

int RecordingBackend::Attempts(Op op) const
{
    if (op >= Op::Count)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->attempts[static_cast<size_t>(op)];
}

// Returns a copy, so the caller can walk it while other threads go on logging. The object pointers
// in it are identities to compare; the objects may be gone by then.
std::vector<Call> RecordingBackend::Calls() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->calls;
}

std::vector<Call> RecordingBackend::CallsOf(Op op) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<Call> result;
    for (const Call& call : m_state->calls)
    {
        if (call.op == op)
        {
            result.push_back(call);
        }
    }
    return result;
}

void RecordingBackend::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->calls.clear();
}

void RecordingBackend::SetCallLogEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->logEnabled = enabled;
}

// The returned references own their objects, so holding the result keeps them alive and counted.
// Drop it before checking that something was released.
std::vector<Ref<Object>> RecordingBackend::LiveObjects(ObjectKind kind) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<Ref<Object>> result;
    for (const std::weak_ptr<Object>& weak : m_state->created)
    {
        if (Ref<Object> object = weak.lock(); object && object->GetKind() == kind)
        {
            result.push_back(std::move(object));
        }
    }
    return result;
}

// LiveObjects takes the mutex, so this must not be called with it held.
int RecordingBackend::LiveObjectCount(ObjectKind kind) const
{
    return static_cast<int>(LiveObjects(kind).size());
}

Ref<SwapChain> RecordingBackend::GetLastSwapChain() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->lastSwapChain.lock();
}

// The pointer leads into the resource itself and is good only while the resource lives. A null
// resource matches none of the casts and gives null.
const std::vector<uint8_t>* RecordingBackend::ContentsOf(const Resource* resource,
                                                         uint32_t subresource)
{
    // The bytes are looked at: zeros nobody needed so far are made now.
    if (auto* buffer = dynamic_cast<const RecordingBuffer*>(resource))
    {
        return subresource == 0 ? &const_cast<RecordingBuffer*>(buffer)->Bytes() : nullptr;
    }
    if (auto* texture = dynamic_cast<const RecordingTexture*>(resource))
    {
        // The bytes are read (and some tests write them): pending resolves
        // into and out of the texture are carried out first.
        return subresource < texture->sizes.size()
                   ? &const_cast<RecordingTexture*>(texture)->SettledBytes(subresource)
                   : nullptr;
    }
    if (auto* volume = dynamic_cast<const RecordingVolumeTexture*>(resource))
    {
        return subresource < volume->subresources.size() ? &volume->subresources[subresource]
                                                         : nullptr;
    }
    return nullptr;
}

// Only measures: unlike ContentsOf, it does not ask for the bytes of a buffer or texture.
RecordingBackend::ResourceBytes RecordingBackend::BytesOf(const Resource* resource)
{
    ResourceBytes bytes;
    if (auto* buffer = dynamic_cast<const RecordingBuffer*>(resource))
    {
        bytes.device = buffer->GetDesc().byteWidth;
        bytes.held = buffer->HoldsBytes() ? bytes.device : 0;
    }
    else if (auto* texture = dynamic_cast<const RecordingTexture*>(resource))
    {
        bytes.held = texture->HeldBytes();
        for (size_t size : texture->sizes)
        {
            bytes.device += size;
        }
        // sizes holds one sample per texel, so the device figure is scaled: levels of 1024 and 256
        // bytes with 4 samples make 5120. A sample count of 0 is taken as 1.
        bytes.device *= std::max<uint32_t>(texture->GetDesc().sampleCount, 1);
    }
    else if (auto* volume = dynamic_cast<const RecordingVolumeTexture*>(resource))
    {
        for (const std::vector<uint8_t>& level : volume->subresources)
        {
            bytes.device += level.size();
        }
        // Volume texture bytes are held in full, so both figures agree.
        bytes.held = bytes.device;
    }
    return bytes;
}

// Counts maps that succeeded, as RecordingContext::Map raises the counter only then. Null or a
// foreign resource gives 0.
int RecordingBackend::MapCountOf(const Resource* resource)
{
    if (auto* buffer = dynamic_cast<const RecordingBuffer*>(resource))
    {
        return buffer->mapCount.load();
    }
    if (auto* texture = dynamic_cast<const RecordingTexture*>(resource))
    {
        return texture->mapCount.load();
    }
    if (auto* volume = dynamic_cast<const RecordingVolumeTexture*>(resource))
    {
        return volume->mapCount.load();
    }
    return 0;
}

} // namespace gpu
