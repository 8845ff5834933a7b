// The recording context: every call goes into the log with its arguments;
// bound targets and viewports are kept so that the getters can answer, and
// maps hand out the resource's own bytes.
#include <algorithm>
#include <cstring>

#include "platform/gpu/RecordingObjects.h"

namespace gpu
{

namespace
{

// Groups are accepted and dropped: they have no Op of their own, so they are neither counted nor
// logged.
class RecordingAnnotation : public Annotation
{
public:
    void BeginGroup(const char* /*name*/) override {}
    void EndGroup() override {}
};

// Turns a raw pointer from the caller into an owning reference. The object must already be owned
// by a shared pointer, or shared_from_this throws. Null stays null.
template <class T> Ref<T> RefOf(T* object)
{
    return object ? std::static_pointer_cast<T>(object->shared_from_this()) : nullptr;
}

} // namespace

// Serves the calls whose objects and numbers are known as a fixed list. The count and the log
// entry are made under one lock, so entries stand in the order in which the calls were counted.
// The vectors are filled only when the log is on, which keeps a run with planned faults but no log
// cheap.
void RecordingContext::LogSimple(Op op, std::initializer_list<const void*> objects,
                                 std::initializer_list<double> args)
{
    if (m_state->CountQuietly(op))
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(op);
    if (m_state->logEnabled)
    {
        Call call;
        call.op = op;
        call.objects.assign(objects.begin(), objects.end());
        call.args.assign(args.begin(), args.end());
        m_state->calls.push_back(std::move(call));
    }
}

// Replaces the whole set of bound targets, and does so before the quiet check, because GetTargets
// must answer correctly with the log off too. The references kept here hold the views alive until
// the next call.
void RecordingContext::SetTargets(uint32_t count, TargetView* const* views, DepthView* depth)
{
    m_targets.clear();
    for (uint32_t i = 0; i < count && views; ++i)
    {
        // Null views are stored as well, so that each view keeps its slot number.
        m_targets.push_back(RefOf(views[i]));
    }
    m_depth = RefOf(depth);
    if (m_state->CountQuietly(Op::SetTargets))
    {
        return;
    }
    Call call;
    call.op = Op::SetTargets;
    for (uint32_t i = 0; i < count && views; ++i)
    {
        call.objects.push_back(views[i]);
    }
    // The depth view is the last object even when it is null: two views make three objects, with 2
    // as the only number. Readers can rely on objects.back() being the depth view.
    call.objects.push_back(depth);
    call.args.push_back(count);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::SetTargets);
    m_state->Log(std::move(call));
}

// Hands out owning references. Slots beyond those bound are set to null: asking for 4 with 1 bound
// gives one view and three nulls. Either output may be null if it is not wanted.
void RecordingContext::GetTargets(uint32_t count, Ref<TargetView>* views, Ref<DepthView>* depth)
{
    for (uint32_t i = 0; i < count && views; ++i)
    {
        views[i] = i < m_targets.size() ? m_targets[i] : nullptr;
    }
    if (depth)
    {
        *depth = m_depth;
    }
    LogSimple(Op::GetTargets, {}, {static_cast<double>(count)});
}

void RecordingContext::SetBlendState(BlendState* state, const float* factor, uint32_t sampleMask)
{
    if (m_state->CountQuietly(Op::SetBlendState))
    {
        return;
    }
    Call call;
    call.op = Op::SetBlendState;
    call.objects.push_back(state);
    // The mask is the last number in both cases: five numbers with a factor, one without. A factor
    // must point to four floats.
    if (factor)
    {
        call.args.assign(factor, factor + 4);
    }
    call.args.push_back(sampleMask);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::SetBlendState);
    m_state->Log(std::move(call));
}

// A null state still makes one entry in objects, so unbinding shows up in the log as a null and
// not as an empty list. The shader and layout calls below work the same way.
void RecordingContext::SetDepthState(DepthState* state, uint32_t stencilRef)
{
    LogSimple(Op::SetDepthState, {state}, {static_cast<double>(stencilRef)});
}

void RecordingContext::SetRasterState(RasterState* state)
{
    LogSimple(Op::SetRasterState, {state}, {});
}

void RecordingContext::SetViewports(uint32_t count, const Viewport* viewports)
{
    // A null array gives an empty range and so clears the stored viewports, whatever count says.
    // This comes before the quiet check because GetViewports reads the list.
    m_viewports.assign(viewports, viewports ? viewports + count : viewports);
    if (m_state->CountQuietly(Op::SetViewports))
    {
        return;
    }
    Call call;
    call.op = Op::SetViewports;
    for (const Viewport& v : m_viewports)
    {
        // Six numbers per viewport, so viewport i starts at args[6 * i]; the width of the second
        // one is args[8].
        call.args.insert(call.args.end(), {v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::SetViewports);
    m_state->Log(std::move(call));
}

// Works in two ways. Without an array, count becomes the number of viewports set. With one, count
// goes in as the room available and comes out as the number written: room for 4 with 1 set gives
// 1, and the other three elements are left alone. The log gets the outgoing count.
void RecordingContext::GetViewports(uint32_t& count, Viewport* viewports)
{
    if (!viewports)
    {
        count = static_cast<uint32_t>(m_viewports.size());
    }
    else
    {
        count = std::min(count, static_cast<uint32_t>(m_viewports.size()));
        std::copy_n(m_viewports.begin(), count, viewports);
    }
    LogSimple(Op::GetViewports, {}, {static_cast<double>(count)});
}

// Rectangles go only into the log and are not kept, since the context has no getter for them. Four
// numbers each and no count, so args.size() / 4 tells how many there were.
void RecordingContext::SetScissors(uint32_t count, const Rect* rects)
{
    if (m_state->CountQuietly(Op::SetScissors))
    {
        return;
    }
    Call call;
    call.op = Op::SetScissors;
    for (uint32_t i = 0; i < count && rects; ++i)
    {
        call.args.insert(call.args.end(),
                         {static_cast<double>(rects[i].left), static_cast<double>(rects[i].top),
                          static_cast<double>(rects[i].right),
                          static_cast<double>(rects[i].bottom)});
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::SetScissors);
    m_state->Log(std::move(call));
}

void RecordingContext::BindVertexShader(VertexShader* shader)
{
    LogSimple(Op::BindVertexShader, {shader}, {});
}

void RecordingContext::BindPixelShader(PixelShader* shader)
{
    LogSimple(Op::BindPixelShader, {shader}, {});
}

void RecordingContext::BindComputeShader(ComputeShader* shader)
{
    LogSimple(Op::BindComputeShader, {shader}, {});
}

namespace
{

// Builds the entry shared by the slot-binding calls. It lists one object per slot even for a null
// array, so objects[i] is what went to slot + i. Slot 2 with count 3 and no array gives three
// nulls and the numbers stage, 2, 3.
template <class T>
Call SlotCall(Op op, Stage stage, uint32_t slot, uint32_t count, T* const* objects)
{
    Call call;
    call.op = op;
    for (uint32_t i = 0; i < count; ++i)
    {
        call.objects.push_back(objects ? objects[i] : nullptr);
    }
    call.args = {static_cast<double>(stage), static_cast<double>(slot), static_cast<double>(count)};
    return call;
}

} // namespace

void RecordingContext::BindConstantBuffers(Stage stage, uint32_t slot, uint32_t count,
                                           Buffer* const* buffers)
{
    // Checked before the entry is built, so a quiet run allocates nothing here. Otherwise the
    // entry is built ahead of the lock, to keep allocations for it out of the locked part.
    if (m_state->CountQuietly(Op::BindConstantBuffers))
    {
        return;
    }
    Call call = SlotCall(Op::BindConstantBuffers, stage, slot, count, buffers);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::BindConstantBuffers);
    m_state->Log(std::move(call));
}

void RecordingContext::BindSampledViews(Stage stage, uint32_t slot, uint32_t count,
                                        SampledView* const* views)
{
    if (m_state->CountQuietly(Op::BindSampledViews))
    {
        return;
    }
    Call call = SlotCall(Op::BindSampledViews, stage, slot, count, views);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::BindSampledViews);
    m_state->Log(std::move(call));
}

void RecordingContext::BindSamplers(Stage stage, uint32_t slot, uint32_t count,
                                    Sampler* const* samplers)
{
    if (m_state->CountQuietly(Op::BindSamplers))
    {
        return;
    }
    Call call = SlotCall(Op::BindSamplers, stage, slot, count, samplers);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::BindSamplers);
    m_state->Log(std::move(call));
}

void RecordingContext::BindVertexLayout(VertexLayout* layout)
{
    LogSimple(Op::BindVertexLayout, {layout}, {});
}

void RecordingContext::BindVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers,
                                         const uint32_t* strides, const uint32_t* offsets)
{
    if (m_state->CountQuietly(Op::BindVertexBuffers))
    {
        return;
    }
    Call call;
    call.op = Op::BindVertexBuffers;
    call.args = {static_cast<double>(slot), static_cast<double>(count)};
    // Buffer i has its stride at args[2 + 2 * i] and its offset right after it. Two buffers give
    // slot, 2, stride, offset, stride, offset. Missing arrays are logged as nulls and zeros, so
    // these positions hold regardless.
    for (uint32_t i = 0; i < count; ++i)
    {
        call.objects.push_back(buffers ? buffers[i] : nullptr);
        call.args.push_back(strides ? strides[i] : 0);
        call.args.push_back(offsets ? offsets[i] : 0);
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Try(Op::BindVertexBuffers);
    m_state->Log(std::move(call));
}

void RecordingContext::BindIndexBuffer(Buffer* buffer, Format format, uint32_t offset)
{
    LogSimple(Op::BindIndexBuffer, {buffer},
              {static_cast<double>(format), static_cast<double>(offset)});
}

void RecordingContext::SetTopology(Topology topology)
{
    LogSimple(Op::SetTopology, {}, {static_cast<double>(topology)});
}

void RecordingContext::Draw(uint32_t vertexCount, uint32_t firstVertex)
{
    LogSimple(Op::Draw, {}, {static_cast<double>(vertexCount), static_cast<double>(firstVertex)});
}

// A double holds any 32-bit integer exactly, so large counts and a negative base vertex come back
// from the log unchanged.
void RecordingContext::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex)
{
    LogSimple(Op::DrawIndexed, {},
              {static_cast<double>(indexCount), static_cast<double>(firstIndex),
               static_cast<double>(baseVertex)});
}

void RecordingContext::ClearTarget(TargetView* view, const float color[4])
{
    // The four floats are read before LogSimple can see that the run is quiet, so color must be
    // valid even with the log off.
    LogSimple(Op::ClearTarget, {view}, {color[0], color[1], color[2], color[3]});
}

void RecordingContext::ClearDepth(DepthView* view, uint32_t clearFlags, float depth,
                                  uint8_t stencil)
{
    LogSimple(Op::ClearDepth, {view},
              {static_cast<double>(clearFlags), depth, static_cast<double>(stencil)});
}

// Works in three steps: count the attempt, find writable bytes according to the resource's type,
// then count the success and log. The state's mutex is held for the first and last step only, not
// while the bytes are fetched, so calls from other threads may be logged in between. Failed maps
// are logged too.
bool RecordingContext::Map(Resource* resource, uint32_t subresource, MapKind kind,
                           MappedData& mapped)
{
    // Reset first, so that a failed map leaves no pointer from an earlier one behind.
    mapped = MappedData{};
    // With no fault planned and the log off, a map takes no lock.
    const bool quiet = m_state->IsQuiet();
    bool ok = true;
    if (quiet)
    {
        // Only the attempt is counted here. CountQuietly would add a success as well, and whether
        // there is one is not known yet.
        m_state->attempts[static_cast<size_t>(Op::Map)].fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ok = m_state->Attempt(Op::Map);
    }
    // Only dynamic resources with CPU write access can be mapped, and only
    // with write-discard: the engine never reads back.
    if (ok && kind == MapKind::WriteDiscard)
    {
        // From here on ok means that one of the branches found bytes to hand out. A null resource,
        // an unknown type, a wrong subresource or a usage other than dynamic leaves it false.
        ok = false;
        if (auto* buffer = dynamic_cast<RecordingBuffer*>(resource))
        {
            // A buffer has one subresource only, number 0.
            uint8_t* storage = subresource == 0 && buffer->GetDesc().usage == Usage::Dynamic
                                   ? buffer->Storage()
                                   : nullptr;
            if (storage != nullptr)
            {
                // A buffer counts as a single row, so both pitches are its full size: 256 bytes
                // give 256 and 256.
                mapped = {storage, buffer->GetDesc().byteWidth, buffer->GetDesc().byteWidth};
                ++buffer->mapCount;
                ok = true;
            }
        }
        else if (auto* texture = dynamic_cast<RecordingTexture*>(resource))
        {
            if (subresource < texture->subresources.size() &&
                texture->GetDesc().usage == Usage::Dynamic)
            {
                // The caller writes these bytes: resolves waiting on them
                // are carried out first.
                std::vector<uint8_t>& bytes = texture->SettledBytes(subresource);
                // The last value is the size of the whole mip level, as a flat texture has just
                // one slice.
                mapped = {bytes.data(), texture->rowPitches[subresource],
                          static_cast<uint32_t>(bytes.size())};
                ++texture->mapCount;
                ok = true;
            }
        }
        else if (auto* volume = dynamic_cast<RecordingVolumeTexture*>(resource))
        {
            // No pending resolves to settle here: ResolveMultisample works on RecordingTexture
            // alone, so the stored bytes can be handed out directly.
            if (subresource < volume->subresources.size() &&
                volume->GetDesc().usage == Usage::Dynamic)
            {
                mapped = {volume->subresources[subresource].data(), volume->rowPitches[subresource],
                          volume->depthPitches[subresource]};
                ++volume->mapCount;
                ok = true;
            }
        }
    }
    else
    {
        // A planned fault and a map kind other than write-discard both end here, so the caller
        // sees the same plain failure for either.
        ok = false;
    }
    // Uses the answer taken at the start instead of asking again. If the log is switched on or off
    // during the call, the attempt and the success are still counted once each, by the same path.
    if (quiet)
    {
        if (ok)
        {
            m_state->successes[static_cast<size_t>(Op::Map)].fetch_add(1,
                                                                       std::memory_order_relaxed);
        }
        return ok;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (ok)
    {
        ++m_state->successes[static_cast<size_t>(Op::Map)];
    }
    // The third number tells a failed map from a good one, since both leave an entry.
    m_state->Log(
        Call{Op::Map,
             {resource},
             {static_cast<double>(subresource), static_cast<double>(kind), ok ? 1.0 : 0.0}});
    return ok;
}

// There is nothing to copy back, because Map handed out the resource's own storage. The call is
// recorded without checking that the resource was mapped.
void RecordingContext::Unmap(Resource* resource, uint32_t subresource)
{
    LogSimple(Op::Unmap, {resource}, {static_cast<double>(subresource)});
}

// Passes the pair to ResolveFrom only if both are textures of this backend, both subresources
// exist and their byte sizes are equal. Any other pair copies nothing, yet the call is counted and
// logged like the rest. The format plays no part in the match.
void RecordingContext::ResolveMultisample(Resource* dest, uint32_t destSubresource,
                                          Resource* source, uint32_t sourceSubresource,
                                          Format format)
{
    auto* to = dynamic_cast<RecordingTexture*>(dest);
    auto* from = dynamic_cast<RecordingTexture*>(source);
    if (to && from && destSubresource < to->sizes.size() &&
        sourceSubresource < from->sizes.size() &&
        to->sizes[destSubresource] == from->sizes[sourceSubresource])
    {
        to->ResolveFrom(destSubresource, *from, sourceSubresource);
    }
    LogSimple(Op::ResolveMultisample, {dest, source},
              {static_cast<double>(destSubresource), static_cast<double>(sourceSubresource),
               static_cast<double>(format)});
}

// Uses Try because a planned fault must reach the caller, as null. The call is counted but makes
// no log entry. Each success creates a new object, which has no link to the context or its state.
Ref<Annotation> RecordingContext::GetAnnotation()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Try(Op::GetAnnotation))
    {
        return nullptr;
    }
    return std::make_shared<RecordingAnnotation>();
}

} // namespace gpu
