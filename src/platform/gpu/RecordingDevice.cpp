// The recording device: checks each description the way a strict driver
// would, then makes an object that keeps it (and, for resources, the bytes).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gpu/RecordingObjects.h"

namespace gpu
{

namespace
{

// Sizes and counts are inclusive limits: a width of 16384 passes and 16385 is refused. They also
// bound the products computed later, such as mipLevels * arraySize.
constexpr uint32_t kMaxTextureSize = 16384;
constexpr uint32_t kMaxVolumeSize = 2048;
constexpr uint32_t kMaxArraySize = 2048;
// Slots count from zero and are tested with >=, so 127 is the last one accepted, while 32 input
// elements still pass.
constexpr uint32_t kMaxSlots = 128;
constexpr uint32_t kMaxInputElements = 32;

} // namespace

// Takes a description whose mipLevels is already filled in, since a zero here would give no
// subresources at all. Levels without initial data keep an empty vector, which stands for zeros
// until SettledBytes() allocates it.
RecordingTexture::RecordingTexture(const TextureDesc& desc, const SubresourceData* initial)
    : Texture(desc)
{
    const uint32_t count = desc.mipLevels * desc.arraySize;
    subresources.resize(count);
    rowPitches.resize(count);
    sizes.resize(count);
    for (uint32_t slice = 0; slice < desc.arraySize; ++slice)
    {
        for (uint32_t mip = 0; mip < desc.mipLevels; ++mip)
        {
            // Levels of one slice lie next to each other: with 4 mips, slice 2 mip 1 is 2 * 4 + 1
            // = 9. The initial array must use the same order.
            const uint32_t i = slice * desc.mipLevels + mip;
            uint32_t rows = 0;
            LevelLayout(desc.format, MipSize(desc.width, mip), MipSize(desc.height, mip),
                        rowPitches[i], rows);
            // Widened before multiplying: 16384 rows of 16384 texels at 16 bytes each make 262144
            // * 16384 = 4294967296 bytes, one more than 32 bits can hold.
            sizes[i] = static_cast<size_t>(rowPitches[i]) * rows;
            if (initial && initial[i].data)
            {
                subresources[i].assign(sizes[i], 0);
                CopyRows(subresources[i].data(), initial[i], rowPitches[i], rows, 1, 0);
            }
        }
    }
}

namespace
{

// Guards every texture's pending resolves. Recursive, as releasing the last
// reference to a texture inside the walk runs its destructor, which settles.
std::recursive_mutex& ResolveMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

// Readers that still wait for this texture get their bytes now, while the vectors exist. By this
// point weak pointers to this object have expired, so the copy has to be pushed from here.
RecordingTexture::~RecordingTexture()
{
    // Declared outside the locked scope so that the readers it holds are released after the mutex.
    // If one of those is a last reference, that reader's destructor then starts without the lock
    // held.
    Keep keep;
    {
        std::lock_guard<std::recursive_mutex> lock(ResolveMutex());
        PushAllLocked(keep);
    }
}

// Records the resolve instead of copying. The bytes move when this texture settles, or when the
// source is about to change or go away. Both textures must be owned by a shared_ptr, as an empty
// weak pointer counts as expired and the pull would copy nothing. Neither index is checked here,
// so both must be in range.
void RecordingTexture::ResolveFrom(uint32_t subresource, RecordingTexture& source,
                                   uint32_t sourceSubresource)
{
    // A subresource waiting for itself would make PullLocked() copy it onto itself for nothing.
    // Two different subresources of one texture are allowed, and the texture then becomes its own
    // reader.
    if (&source == this && subresource == sourceSubresource)
    {
        return;
    }
    std::weak_ptr<Object> sourceAlive = source.weak_from_this();
    Keep keep;
    std::lock_guard<std::recursive_mutex> lock(ResolveMutex());
    // Whoever waits for this subresource's present bytes gets them first.
    PushLocked(subresource, keep);
    // Sized on first use, so a texture that is never resolved into keeps an empty list. That is
    // why PullLocked() tests the index against m_pending and not against subresources.
    if (m_pending.empty())
    {
        m_pending.resize(subresources.size());
    }
    // An earlier resolve into the same subresource is simply replaced. If nobody was waiting for
    // its result, its bytes are never copied.
    m_pending[subresource] = PendingResolve{&source, std::move(sourceAlive), sourceSubresource};
    const std::weak_ptr<Object> self = weak_from_this();
    bool known = false;
    for (const std::weak_ptr<Object>& reader : source.m_readers)
    {
        // Two weak pointers share an owner when neither orders before the other. This works
        // without locking them, and holds for expired ones too.
        known = known || (!reader.owner_before(self) && !self.owner_before(reader));
    }
    // One entry per reader is enough, since PushLocked() looks through all the pending resolves of
    // each reader it finds.
    if (!known)
    {
        source.m_readers.push_back(self);
    }
}

// Ends every wait in both directions: first this texture fetches what it waits for, then it hands
// its bytes to those waiting for it. Call it before changing the bytes, or a reader would later
// copy the new contents instead of those present when the resolve was recorded.
void RecordingTexture::Settle()
{
    Keep keep;
    std::lock_guard<std::recursive_mutex> lock(ResolveMutex());
    for (uint32_t i = 0; i < m_pending.size(); ++i)
    {
        PullLocked(i);
    }
    PushAllLocked(keep);
}

// Gives the bytes of one subresource at their full size, ready to read or write. Settling comes
// first, so writes through the result can't leak into resolves recorded earlier.
std::vector<uint8_t>& RecordingTexture::SettledBytes(uint32_t subresource)
{
    Settle();
    std::lock_guard<std::recursive_mutex> lock(ResolveMutex());
    std::vector<uint8_t>& bytes = subresources[subresource];
    // The vector is empty if the level was never written, or if it was resolved from such a level.
    // Either way it becomes zeros here.
    if (bytes.size() != sizes[subresource])
    {
        bytes.assign(sizes[subresource], 0);
    }
    return bytes;
}

// Counts memory in use, not the nominal size: untouched levels add 0, and a pending resolve adds
// nothing for the copy it has yet to make.
uint64_t RecordingTexture::HeldBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(ResolveMutex());
    uint64_t held = 0;
    for (const std::vector<uint8_t>& bytes : subresources)
    {
        held += bytes.size();
    }
    return held;
}

// Fetches the bytes one subresource waits for, if it waits at all. ResolveMutex() must be held,
// because this reads and changes other textures as well as this one.
void RecordingTexture::PullLocked(uint32_t subresource)
{
    if (subresource >= m_pending.size() || m_pending[subresource].source == nullptr)
    {
        return;
    }
    const PendingResolve pending = m_pending[subresource];
    // Cleared before the copy, so the wait is over whichever way the method returns.
    m_pending[subresource] = PendingResolve{};
    // A source pushes its bytes to its readers before it goes, so a source
    // that is gone has nothing left to give.
    if (pending.sourceAlive.expired())
    {
        return;
    }
    // The source may itself be waiting. With A waiting for B and B for C, pulling A first makes B
    // take C's bytes, then copies them on to A.
    pending.source->PullLocked(pending.sourceSubresource);
    subresources[subresource] = pending.source->subresources[pending.sourceSubresource];
}

// Hands one subresource to every reader waiting for it and drops the readers that wait for nothing
// more. The caller holds ResolveMutex() and owns keep, which must outlive that lock.
void RecordingTexture::PushLocked(uint32_t subresource, Keep& keep)
{
    bool pulled = false;
    // The new reader list is built on the side, as m_readers can't be changed while the loop walks
    // it. Readers that have been destroyed are left out.
    std::vector<std::weak_ptr<Object>> waiting;
    for (const std::weak_ptr<Object>& weakReader : m_readers)
    {
        std::shared_ptr<Object> object = weakReader.lock();
        auto* reader = static_cast<RecordingTexture*>(object.get());
        if (reader == nullptr)
        {
            continue;
        }
        bool stillWaiting = false;
        for (size_t i = 0; i < reader->m_pending.size(); ++i)
        {
            PendingResolve& pending = reader->m_pending[i];
            if (pending.source != this)
            {
                continue;
            }
            // One reader can wait for several subresources of this texture. If it wants 0 and 3
            // and only 0 is pushed, the wait for 3 keeps it on the list.
            if (pending.sourceSubresource != subresource)
            {
                stillWaiting = true;
                continue;
            }
            // This texture's own pending resolve is carried out only once a reader turns out to
            // need it, and just once however many readers there are.
            if (!pulled)
            {
                PullLocked(subresource);
                pulled = true;
            }
            reader->subresources[i] = subresources[subresource];
            pending = PendingResolve{};
        }
        if (stillWaiting)
        {
            waiting.push_back(weakReader);
        }
        // Dropping the reference here could destroy the reader in the middle of the walk, so it is
        // passed to the caller to release later.
        keep.push_back(std::move(object));
    }
    m_readers = std::move(waiting);
}

// Pushes each subresource in turn. Readers leave the list as their last wait ends, so the later
// rounds have fewer to search.
void RecordingTexture::PushAllLocked(Keep& keep)
{
    if (m_readers.empty())
    {
        return;
    }
    for (uint32_t i = 0; i < subresources.size(); ++i)
    {
        PushLocked(i, keep);
    }
}

// Unlike a 2D texture, each level gets its memory at once, filled with zeros. A level holds all
// its depth slices one after another, depthPitches bytes apart.
RecordingVolumeTexture::RecordingVolumeTexture(const VolumeTextureDesc& desc,
                                               const SubresourceData* initial)
    : VolumeTexture(desc)
{
    subresources.resize(desc.mipLevels);
    rowPitches.resize(desc.mipLevels);
    depthPitches.resize(desc.mipLevels);
    for (uint32_t mip = 0; mip < desc.mipLevels; ++mip)
    {
        uint32_t rows = 0;
        LevelLayout(desc.format, MipSize(desc.width, mip), MipSize(desc.height, mip),
                    rowPitches[mip], rows);
        depthPitches[mip] = rowPitches[mip] * rows;
        const uint32_t slices = MipSize(desc.depth, mip);
        // The cast matters for large volumes: 2048 * 2048 texels of 4 bytes make a slice of
        // 16777216 bytes, and 2048 such slices need 34359738368, far beyond 32 bits.
        subresources[mip].assign(static_cast<size_t>(depthPitches[mip]) * slices, 0);
        if (initial && initial[mip].data)
        {
            CopyRows(subresources[mip].data(), initial[mip], rowPitches[mip], rows, slices,
                     depthPitches[mip]);
        }
    }
}

// Reads byteWidth bytes from the initial data, so the caller must supply at least that many.
// Without data nothing is allocated until Storage() or Bytes() is called.
RecordingBuffer::RecordingBuffer(const BufferDesc& desc, const SubresourceData* initial)
    : Buffer(desc)
{
    if (initial && initial->data)
    {
        const auto* data = static_cast<const uint8_t*>(initial->data);
        m_bytes.assign(data, data + desc.byteWidth);
        m_inVector = true;
    }
}

// Gives a pointer to the contents, allocating them on first use. The pointer stops being valid
// once Bytes() moves the contents into the vector. If calloc fails the result is null, and the
// next call tries again.
uint8_t* RecordingBuffer::Storage()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inVector)
    {
        return m_bytes.data();
    }
    if (!m_mapped)
    {
        // calloc hands out memory the system zeroed without writing to it.
        m_mapped.reset(static_cast<uint8_t*>(std::calloc(GetDesc().byteWidth, 1)));
    }
    return m_mapped.get();
}

// Moves the contents into the vector, where they stay from then on. Bytes written through
// Storage() are carried over, and a buffer nobody touched becomes zeros.
std::vector<uint8_t>& RecordingBuffer::Bytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_inVector)
    {
        const size_t size = GetDesc().byteWidth;
        if (m_mapped)
        {
            m_bytes.assign(m_mapped.get(), m_mapped.get() + size);
            // Released only after the copy above has read it. Pointers handed out earlier by
            // Storage() dangle from here.
            m_mapped.reset();
        }
        else
        {
            m_bytes.assign(size, 0);
        }
        m_inVector = true;
    }
    return m_bytes;
}

// Tells whether memory exists in either form, without causing an allocation as Storage() and
// Bytes() would.
bool RecordingBuffer::HoldsBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inVector || m_mapped != nullptr;
}

// Reads the shared table without locking, because NewTexture() calls it with the state's mutex
// already held and that mutex can't be locked twice.
bool RecordingDevice::SupportsSamples(uint32_t sampleCount, uint32_t quality) const
{
    if (sampleCount == 0)
    {
        return false;
    }
    auto found = m_state->multisampleLevels.find(sampleCount);
    const uint32_t levels = found == m_state->multisampleLevels.end() ? 0 : found->second;
    // Levels are a count, so 4 levels allow qualities 0 to 3. A sample count missing from the
    // table has 0 levels and fails for every quality.
    return quality < levels;
}

// Returns null for a refusal at any step, and counts a success only after the object exists. The
// lock covers the whole call, so the checks and the record of the new texture use one consistent
// state.
Ref<Texture> RecordingDevice::NewTexture(const TextureDesc& descIn, const SubresourceData* initial)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewTexture))
    {
        return nullptr;
    }
    // Works on a copy, as a mipLevels of 0 is replaced below and the texture should report the
    // real number.
    TextureDesc desc = descIn;
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSize ||
        desc.height > kMaxTextureSize || desc.arraySize == 0 || desc.arraySize > kMaxArraySize ||
        FormatElementSize(desc.format) == 0)
    {
        return nullptr;
    }
    // Computed after the size check, so a zero extent never gets this far.
    const uint32_t fullMips = FullMipCount(desc.width, desc.height);
    if (desc.mipLevels == 0)
    {
        desc.mipLevels = fullMips;
    }
    if (desc.mipLevels > fullMips || !SupportsSamples(desc.sampleCount, desc.sampleQuality) ||
        !UsageAllowed(desc.usage, desc.cpuAccess, initial))
    {
        return nullptr;
    }
    const bool multisampled = desc.sampleCount > 1;
    if (multisampled && (desc.mipLevels != 1 || desc.usage != Usage::Default))
    {
        return nullptr;
    }
    const bool depth = desc.format == Format::Depth24Stencil8;
    // The depth format and the depth bind flag must come together: either one without the other is
    // refused.
    if (depth != ((desc.bindFlags & kBindDepthStencil) != 0))
    {
        return nullptr;
    }
    if (IsBlockCompressed(desc.format) &&
        (desc.bindFlags & (kBindRenderTarget | kBindDepthStencil)))
    {
        return nullptr;
    }
    if (initial)
    {
        // With initial data, each mip of each slice needs a pointer. One gap among 3 mips * 2
        // slices = 6 entries refuses the whole texture, although the constructor itself would
        // accept it.
        for (uint32_t i = 0; i < desc.mipLevels * desc.arraySize; ++i)
        {
            if (!initial[i].data)
            {
                return nullptr;
            }
        }
    }
    auto texture = std::make_shared<RecordingTexture>(desc, initial);
    ++m_state->successes[static_cast<size_t>(Op::NewTexture)];
    m_state->Remember(texture);
    return texture;
}

Ref<VolumeTexture> RecordingDevice::NewVolumeTexture(const VolumeTextureDesc& descIn,
                                                     const SubresourceData* initial)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewVolumeTexture))
    {
        return nullptr;
    }
    VolumeTextureDesc desc = descIn;
    if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.width > kMaxVolumeSize ||
        desc.height > kMaxVolumeSize || desc.depth > kMaxVolumeSize ||
        FormatElementSize(desc.format) == 0 || desc.format == Format::Depth24Stencil8 ||
        (desc.bindFlags & kBindDepthStencil))
    {
        return nullptr;
    }
    const uint32_t fullMips = FullMipCount(desc.width, desc.height, desc.depth);
    if (desc.mipLevels == 0)
    {
        desc.mipLevels = fullMips;
    }
    if (desc.mipLevels > fullMips || !UsageAllowed(desc.usage, desc.cpuAccess, initial))
    {
        return nullptr;
    }
    // One entry covers a whole level with all its depth slices, so the array has mipLevels entries
    // however deep the volume is.
    if (initial)
    {
        for (uint32_t i = 0; i < desc.mipLevels; ++i)
        {
            if (!initial[i].data)
            {
                return nullptr;
            }
        }
    }
    auto texture = std::make_shared<RecordingVolumeTexture>(desc, initial);
    ++m_state->successes[static_cast<size_t>(Op::NewVolumeTexture)];
    m_state->Remember(texture);
    return texture;
}

Ref<Buffer> RecordingDevice::NewBuffer(const BufferDesc& desc, const SubresourceData* initial)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewBuffer))
    {
        return nullptr;
    }
    if (!BufferDescAllowed(desc, initial))
    {
        return nullptr;
    }
    auto buffer = std::make_shared<RecordingBuffer>(desc, initial);
    ++m_state->successes[static_cast<size_t>(Op::NewBuffer)];
    m_state->Remember(buffer);
    return buffer;
}

namespace
{

// The format, bind flags and sample count of a texture resource; false for
// anything that is not a 2D texture.
bool TextureFacts(const Resource* resource, Format& format, uint32_t& bind, uint32_t& samples)
{
    if (!resource || resource->GetKind() != ObjectKind::Texture)
    {
        return false;
    }
    const TextureDesc& desc = static_cast<const Texture*>(resource)->GetDesc();
    format = desc.format;
    bind = desc.bindFlags;
    samples = desc.sampleCount;
    return true;
}

} // namespace

Ref<TargetView> RecordingDevice::NewTargetView(const Ref<Resource>& resource,
                                               const TargetViewDesc* descIn)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewTargetView))
    {
        return nullptr;
    }
    Format format;
    uint32_t bind = 0;
    uint32_t samples = 1;
    // TextureFacts() leaves its outputs alone when it fails, so format is unset in that case. The
    // test returns before anything reads it.
    if (!TextureFacts(resource.get(), format, bind, samples) || !(bind & kBindRenderTarget))
    {
        return nullptr;
    }
    TargetViewDesc desc;
    desc.format = format;
    desc.dimension = samples > 1 ? ViewDimension::Texture2DMultisample : ViewDimension::Texture2D;
    if (descIn)
    {
        // The caller's description replaces the default as a whole. Fields left unset in it are
        // not filled from the texture.
        desc = *descIn;
    }
    // A texture with 4 samples needs a multisample view and one with a single sample must not have
    // one.
    if ((desc.dimension == ViewDimension::Texture2DMultisample) != (samples > 1) ||
        FormatElementSize(desc.format) == 0)
    {
        return nullptr;
    }
    auto view = std::make_shared<TargetView>(resource, desc);
    ++m_state->successes[static_cast<size_t>(Op::NewTargetView)];
    m_state->Remember(view);
    return view;
}

Ref<DepthView> RecordingDevice::NewDepthView(const Ref<Resource>& resource,
                                             const DepthViewDesc* descIn)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewDepthView))
    {
        return nullptr;
    }
    Format format;
    uint32_t bind = 0;
    uint32_t samples = 1;
    if (!TextureFacts(resource.get(), format, bind, samples) || !(bind & kBindDepthStencil))
    {
        return nullptr;
    }
    DepthViewDesc desc;
    desc.format = format;
    desc.dimension = samples > 1 ? ViewDimension::Texture2DMultisample : ViewDimension::Texture2D;
    if (descIn)
    {
        desc = *descIn;
    }
    // The view's format is tested again because a description from the caller may name another one
    // than the texture has.
    if ((desc.dimension == ViewDimension::Texture2DMultisample) != (samples > 1) ||
        desc.format != Format::Depth24Stencil8)
    {
        return nullptr;
    }
    auto view = std::make_shared<DepthView>(resource, desc);
    ++m_state->successes[static_cast<size_t>(Op::NewDepthView)];
    m_state->Remember(view);
    return view;
}

Ref<SampledView> RecordingDevice::NewSampledView(const Ref<Resource>& resource,
                                                 const SampledViewDesc* descIn)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewSampledView) || !resource)
    {
        return nullptr;
    }
    SampledViewDesc desc;
    uint32_t bind = 0;
    uint32_t mipLevels = 1;
    uint32_t samples = 1;
    // Builds the default view, covering all mips, and collects the facts the checks below need.
    // Buffers and other kinds of resource are refused here.
    switch (resource->GetKind())
    {
    case ObjectKind::Texture:
    {
        const TextureDesc& t = static_cast<const Texture*>(resource.get())->GetDesc();
        desc.format = t.format;
        desc.dimension =
            t.sampleCount > 1 ? ViewDimension::Texture2DMultisample : ViewDimension::Texture2D;
        desc.mipLevels = t.mipLevels;
        bind = t.bindFlags;
        mipLevels = t.mipLevels;
        samples = t.sampleCount;
        break;
    }
    case ObjectKind::VolumeTexture:
    {
        const VolumeTextureDesc& t = static_cast<const VolumeTexture*>(resource.get())->GetDesc();
        desc.format = t.format;
        desc.dimension = ViewDimension::Texture3D;
        desc.mipLevels = t.mipLevels;
        bind = t.bindFlags;
        mipLevels = t.mipLevels;
        break;
    }
    default:
        return nullptr;
    }
    if (descIn)
    {
        desc = *descIn;
    }
    // A volume takes a 3D view and nothing else. A 2D texture refuses 3D, and its view is
    // multisampled exactly when the texture is.
    const bool dimensionFits =
        resource->GetKind() == ObjectKind::VolumeTexture
            ? desc.dimension == ViewDimension::Texture3D
            : (desc.dimension == ViewDimension::Texture2DMultisample) == (samples > 1) &&
                  desc.dimension != ViewDimension::Texture3D;
    // With 5 mips, a view starting at mip 3 may span 2 levels (3 + 2 = 5), while 3 levels reach 6
    // and are refused.
    if (!(bind & kBindShaderResource) || !dimensionFits || desc.mostDetailedMip >= mipLevels ||
        desc.mipLevels == 0 || desc.mostDetailedMip + desc.mipLevels > mipLevels ||
        FormatElementSize(desc.format) == 0)
    {
        return nullptr;
    }
    auto view = std::make_shared<SampledView>(resource, desc);
    ++m_state->successes[static_cast<size_t>(Op::NewSampledView)];
    m_state->Remember(view);
    return view;
}

Ref<RasterState> RecordingDevice::NewRasterState(const RasterDesc& desc)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Catches values cast into the enum from outside its range. It relies on None being the lowest
    // enumerator and Back the highest.
    if (!m_state->Attempt(Op::NewRasterState) || desc.cull < CullMode::None ||
        desc.cull > CullMode::Back)
    {
        return nullptr;
    }
    auto state = std::make_shared<RasterState>(desc);
    ++m_state->successes[static_cast<size_t>(Op::NewRasterState)];
    m_state->Remember(state);
    return state;
}

Ref<BlendState> RecordingDevice::NewBlendState(const BlendDesc& desc)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewBlendState))
    {
        return nullptr;
    }
    auto state = std::make_shared<BlendState>(desc);
    ++m_state->successes[static_cast<size_t>(Op::NewBlendState)];
    m_state->Remember(state);
    return state;
}

Ref<DepthState> RecordingDevice::NewDepthState(const DepthStencilDesc& desc)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewDepthState))
    {
        return nullptr;
    }
    auto state = std::make_shared<DepthState>(desc);
    ++m_state->successes[static_cast<size_t>(Op::NewDepthState)];
    m_state->Remember(state);
    return state;
}

Ref<Sampler> RecordingDevice::NewSampler(const SamplerDesc& desc)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewSampler) || desc.maxAnisotropy > 16)
    {
        return nullptr;
    }
    auto sampler = std::make_shared<Sampler>(desc);
    ++m_state->successes[static_cast<size_t>(Op::NewSampler)];
    m_state->Remember(sampler);
    return sampler;
}

Ref<VertexShader> RecordingDevice::NewVertexShader(const void* code, size_t size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewVertexShader) || !code || size == 0)
    {
        return nullptr;
    }
    auto shader = std::make_shared<VertexShader>(code, size);
    ++m_state->successes[static_cast<size_t>(Op::NewVertexShader)];
    m_state->Remember(shader);
    return shader;
}

Ref<PixelShader> RecordingDevice::NewPixelShader(const void* code, size_t size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewPixelShader) || !code || size == 0)
    {
        return nullptr;
    }
    auto shader = std::make_shared<PixelShader>(code, size);
    ++m_state->successes[static_cast<size_t>(Op::NewPixelShader)];
    m_state->Remember(shader);
    return shader;
}

Ref<ComputeShader> RecordingDevice::NewComputeShader(const void* code, size_t size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->Attempt(Op::NewComputeShader) || !code || size == 0)
    {
        return nullptr;
    }
    auto shader = std::make_shared<ComputeShader>(code, size);
    ++m_state->successes[static_cast<size_t>(Op::NewComputeShader)];
    m_state->Remember(shader);
    return shader;
}

Ref<VertexLayout> RecordingDevice::NewVertexLayout(const VertexElement* elements, uint32_t count,
                                                   const void* code, size_t size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The shader code must be present but is not compared with the elements, and the layout object
    // doesn't receive it.
    if (!m_state->Attempt(Op::NewVertexLayout) || !elements || count == 0 ||
        count > kMaxInputElements || !code || size == 0)
    {
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // The pointer is tested before its first character, so a null name and an empty one are
        // both refused without reading through null.
        if (!elements[i].semantic || !elements[i].semantic[0] ||
            FormatElementSize(elements[i].format) == 0 || IsBlockCompressed(elements[i].format) ||
            elements[i].slot >= kMaxSlots)
        {
            return nullptr;
        }
    }
    auto layout = std::make_shared<VertexLayout>(elements, count);
    ++m_state->successes[static_cast<size_t>(Op::NewVertexLayout)];
    m_state->Remember(layout);
    return layout;
}

// True means the question was answered, not that the sample count works: a count missing from the
// table gives true with levels at 0. Levels is also 0 when the call fails.
bool RecordingDevice::QueryMultisampleLevels(Format format, uint32_t sampleCount, uint32_t& levels)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    levels = 0;
    if (!m_state->Attempt(Op::QueryMultisampleLevels) || FormatElementSize(format) == 0 ||
        IsBlockCompressed(format))
    {
        return false;
    }
    auto found = m_state->multisampleLevels.find(sampleCount);
    levels = found == m_state->multisampleLevels.end() ? 0 : found->second;
    ++m_state->successes[static_cast<size_t>(Op::QueryMultisampleLevels)];
    return true;
}

Result RecordingDevice::GetRemovedReason()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->removedReason;
}

Ref<Adapter> RecordingDevice::GetAdapter()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->Try(Op::GetAdapter))
        {
            return nullptr;
        }
    }
    return MakeRecordingAdapter(m_state);
}

} // namespace gpu
