/*
 * Turns a texture file into a GPU texture with a sampled view, or into a link to a rectangle of an
 * atlas texture. ReadFile polls a file reader, checks the magic, mesh and kind, and either
 * finishes an atlas entry itself or leaves m_payload pointing into the reader's buffer.
 * LoadOnLoaderThread then picks CreateFromRaw or CreateFromDds by kind, and both end in
 * CreateTexture. The reader owns the bytes, so it has to live until the GPU objects are made.
 */
#include "resources/TextureResource.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "platform/gpu/Device.h"
#include "render/RenderInterface.h"
#include "resources/GameResourceAsyncLoader.h"

namespace
{

constexpr uint8_t kMagic[4] = {'S', 'T', 'E', 'X'};
constexpr int32_t kReadFailedStatus = 0;

const char* NameOf(uint32_t filenameId)
{
    const char* name = ConsoleFileSystem::GetFilenameById(filenameId);
    return name != nullptr ? name : "";
}

// Assembles the value byte by byte, so host byte order and alignment do not matter: bytes 00 01 00
// 00 give 256. Each byte is widened first because shifting a promoted int by 24 could reach the
// sign bit. Bounds are the caller's to check.
uint32_t ReadU32At(const uint8_t* data, int32_t offset)
{
    return uint32_t{data[offset]} | (uint32_t{data[offset + 1]} << 8) |
           (uint32_t{data[offset + 2]} << 16) | (uint32_t{data[offset + 3]} << 24);
}

uint16_t ReadU16At(const uint8_t* data, int32_t offset)
{
    return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

} // namespace

// Works in 64 bits so that products of 32-bit figures cannot wrap before they are checked. With 5
// x 5 texels, 3 levels and 8-byte blocks, level 0 takes 2 x 2 blocks (pitch 16, 32 bytes) and the
// 2 x 2 and 1 x 1 levels take one block each (8 bytes), so total is 48. On failure total is left
// untouched, but the arrays may already hold earlier levels.
bool ComputeMipChainSize(uint32_t width, uint32_t height, uint32_t levels, uint32_t texelBytes,
                         uint32_t blockBytes, int64_t& total, uint32_t* rowPitches,
                         int64_t* levelSizes)
{
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t sum = 0;
    uint64_t w = width;
    uint64_t h = height;
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint64_t pitch;
        uint64_t rows;
        if (blockBytes != 0)
        {
            pitch = (w + 3) / 4 * blockBytes;
            rows = (h + 3) / 4;
            if (pitch == 0)
            {
                pitch = blockBytes;
            }
            if (rows == 0)
            {
                rows = 1;
            }
        }
        else
        {
            pitch = w * texelBytes;
            rows = h;
        }
        if (pitch > std::numeric_limits<uint32_t>::max() || pitch > kLimit / rows)
        {
            return false;
        }
        const uint64_t size = pitch * rows;
        // Both figures are at most kLimit, so the subtraction cannot wrap, and passing this test
        // keeps the final cast to int64_t in range.
        if (size > kLimit - sum)
        {
            return false;
        }
        rowPitches[level] = static_cast<uint32_t>(pitch);
        levelSizes[level] = static_cast<int64_t>(size);
        sum += size;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    total = static_cast<int64_t>(sum);
    return true;
}

TextureResource::TextureResource(EngineModules* engineModules, uint32_t filenameId,
                                 int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

// Defined here because the header only forward-declares GameResourceAsyncLoader, and destroying
// the unique_ptr needs the complete type.
TextureResource::~TextureResource() = default;

bool TextureResource::AreDependenciesReady()
{
    return m_linkedTexture == nullptr || m_linkedTexture->IsReady();
}

void TextureResource::UnloadData()
{
    m_view.reset();
    m_texture.reset();
    m_linkedTexture = nullptr;
}

// Half a texel in UV units is 0.5 / side, so a width of 256 gives 0.001953125. A zero side gives 0
// instead of dividing by zero.
void TextureResource::SetSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    m_halfTexelU = width != 0 ? 0.5f / static_cast<float>(width) : 0.0f;
    m_halfTexelV = height != 0 ? 0.5f / static_cast<float>(height) : 0.0f;
}

ReadFileResult TextureResource::ReadFile()
{
    // The reader is kept between calls: after NotYet, the next call polls the same read instead of
    // starting another.
    if (!m_fileReader)
    {
        m_fileReader =
            std::make_unique<GameResourceAsyncLoader>(GetFilenameId(), kAsyncReadThreshold);
    }
    switch (m_fileReader->GetState())
    {
    case AsyncReadState::Reading:
        return ReadFileResult::NotYet;
    case AsyncReadState::Failed:
        m_fileReader.reset();
        return ReadFileResult::ReadFailed;
    case AsyncReadState::Read:
        break;
    }

    const FileData& file = m_fileReader->GetBuffer();
    MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
    BinaryReader reader(stream);
    for (uint8_t expected : kMagic)
    {
        if (reader.ReadByte() != expected || reader.Failed())
        {
            m_fileReader.reset();
            return ReadFileResult::ReadFailed;
        }
    }
    if (!m_splitMesh.Read(reader))
    {
        m_fileReader.reset();
        return ReadFileResult::ReadFailed;
    }
    const int32_t kind = reader.ReadByte();
    if (reader.Failed())
    {
        m_fileReader.reset();
        return ReadFileResult::ReadFailed;
    }
    const int32_t payloadStart = stream.GetPosition();
    // Unknown kinds take this path too; LoadOnLoaderThread has no branch for them and succeeds
    // without creating an image.
    if (kind != kPayloadAtlasEntry)
    {
        m_payloadKind = kind;
        // This points into the reader's buffer, so m_fileReader must not be reset here;
        // LoadOnLoaderThread does that after use.
        m_payload = file.data + payloadStart;
        m_payloadSize = int64_t{file.size} - payloadStart;
        return ReadFileResult::ContinueOnLoaderThread;
    }

    uint32_t atlasId = 0;
    ReadFilenameId(atlasId, reader);
    const float offsetU = reader.ReadSingle();
    const float offsetV = reader.ReadSingle();
    const float scaleU = reader.ReadSingle();
    const float scaleV = reader.ReadSingle();
    const int32_t width = reader.ReadInt32();
    const int32_t height = reader.ReadInt32();
    m_fileReader.reset();
    if (reader.Failed())
    {
        return ReadFileResult::ReadFailed;
    }
    // These members are set only after the check above, so an entry cut short leaves the previous
    // link, transform and size alone.
    m_payloadKind = kind;
    m_payload = nullptr;
    m_payloadSize = 0;
    m_linkedTexture = nullptr;
    ResourceRequester* requester = GetRequester();
    // With id 0 or no requester the link stays null, and AreDependenciesReady then has nothing to
    // wait for.
    if (atlasId != 0 && requester != nullptr)
    {
        ResourceObject* atlas = requester->GetResource(ResourceType::Texture, atlasId);
        m_linkedTexture = static_cast<TextureResource*>(atlas);
    }
    // Elements 0 and 5 scale u and v, and 12 and 13 shift them. With scaleU 0.5 and offsetU 0.25,
    // u = 1 lands at 0.75 in the atlas.
    m_uvTransform = Matrix();
    m_uvTransform.m[0] = scaleU;
    m_uvTransform.m[5] = scaleV;
    m_uvTransform.m[12] = offsetU;
    m_uvTransform.m[13] = offsetV;
    SetSize(width, height);
    return ReadFileResult::ReadDone;
}

int32_t TextureResource::LoadOnLoaderThread()
{
    bool accepted = true;
    if (m_payload != nullptr)
    {
        if (m_payloadKind == kPayloadRaw)
        {
            accepted = CreateFromRaw();
        }
        else if (m_payloadKind == kPayloadDds)
        {
            accepted = CreateFromDds();
        }
    }
    // Cleared together with the reader, since the pointer would dangle once the reader frees its
    // buffer.
    m_payload = nullptr;
    m_payloadSize = 0;
    m_fileReader.reset();
    return accepted ? kLoadStatusSucceeded : kReadFailedStatus;
}

// The header is three 16-bit values, 6 bytes in all. A 4 x 2 image with one level needs 4 * 2 * 4
// = 32 bytes after it, which CreateTexture checks.
bool TextureResource::CreateFromRaw()
{
    if (m_payloadSize < 6)
    {
        return true;
    }
    const uint16_t width = ReadU16At(m_payload, 0);
    const uint16_t height = ReadU16At(m_payload, 2);
    const uint16_t levels = ReadU16At(m_payload, 4);
    SetSize(width, height);
    if (levels > kMaxMipLevels)
    {
        Log(kLogInfo, kLogGraphics, "Texture %s refused: %u mip levels, at most %u",
            NameOf(GetFilenameId()), static_cast<unsigned>(levels),
            static_cast<unsigned>(kMaxMipLevels));
        return false;
    }
    if (width == 0 || height == 0 || levels == 0)
    {
        return true;
    }
    return CreateTexture(gpu::Format::Rgba8Unorm, gpu::Usage::Immutable, width, height, levels,
                         m_payload + 6, m_payloadSize - 6);
}

bool TextureResource::CreateFromDds()
{
    // The size test comes first, so the comparison and the header reads below stay inside the
    // payload.
    if (m_payloadSize < kDdsHeaderSize || std::memcmp(m_payload, "DDS ", 4) != 0)
    {
        return true;
    }
    // Cleared up front, so a code that yields no texture reports 0 x 0 rather than the size from
    // an earlier load.
    SetSize(0, 0);
    const uint8_t* code = m_payload + 84;
    gpu::Format format;
    if (std::memcmp(code, "DXT1", 4) == 0)
    {
        format = gpu::Format::Bc1Unorm;
    }
    else if (std::memcmp(code, "DXT5", 4) == 0)
    {
        format = gpu::Format::Bc3Unorm;
    }
    else if (std::memcmp(code, "DXT3", 4) == 0)
    {
        return true;
    }
    else
    {
        Log(kLogAlways, kLogGraphics, "Skipping unsupported texture format (%c%c%c%c)...", code[0],
            code[1], code[2], code[3]);
        return true;
    }
    const uint32_t height = ReadU32At(m_payload, 12);
    const uint32_t width = ReadU32At(m_payload, 16);
    uint32_t levels = ReadU32At(m_payload, 28);
    if (levels < 2)
    {
        levels = 1;
    }
    // SetSize takes int32_t, so larger sides are refused before the casts below could change their
    // value.
    if (width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        levels > kMaxMipLevels)
    {
        Log(kLogInfo, kLogGraphics, "Texture %s refused: %u x %u with %u mip levels",
            NameOf(GetFilenameId()), static_cast<unsigned>(width), static_cast<unsigned>(height),
            static_cast<unsigned>(levels));
        return false;
    }
    SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (width == 0 || height == 0)
    {
        return true;
    }
    return CreateTexture(format, gpu::Usage::Default, width, height, levels,
                         m_payload + kDdsHeaderSize, m_payloadSize - kDdsHeaderSize);
}

// Returns false only when the level sizes cannot be represented; short data, no device or a failed
// creation return true. mipLevels must not exceed kMaxMipLevels, the length of the local tables,
// and both callers check that first.
bool TextureResource::CreateTexture(gpu::Format format, gpu::Usage usage, uint32_t width,
                                    uint32_t height, uint32_t mipLevels, const uint8_t* data,
                                    int64_t size)
{
    const uint32_t blockBytes = gpu::IsBlockCompressed(format) ? gpu::FormatElementSize(format) : 0;
    uint32_t pitches[kMaxMipLevels];
    int64_t levelSizes[kMaxMipLevels];
    int64_t total = 0;
    if (!ComputeMipChainSize(width, height, mipLevels, 4, blockBytes, total, pitches, levelSizes))
    {
        Log(kLogInfo, kLogGraphics, "Texture %s refused: level sizes too large",
            NameOf(GetFilenameId()));
        return false;
    }
    if (total > size)
    {
        return true; // cut short: drawn as nothing
    }
    EngineModules* modules = GetEngineModules();
    gpu::Device* device = modules != nullptr && modules->renderInterface != nullptr
                              ? modules->renderInterface->GetDevice()
                              : nullptr;
    if (device == nullptr)
    {
        return true;
    }
    gpu::SubresourceData initial[kMaxMipLevels];
    // The total was checked against the payload size above, so each level's bytes lie inside the
    // payload.
    const uint8_t* cursor = data;
    for (uint32_t level = 0; level < mipLevels; ++level)
    {
        initial[level].data = cursor;
        initial[level].rowPitch = pitches[level];
        // A level can be larger than 32 bits allow, so this figure is capped, while the cursor
        // advances by the full 64-bit size.
        initial[level].slicePitch = static_cast<uint32_t>(
            std::min<int64_t>(levelSizes[level], std::numeric_limits<uint32_t>::max()));
        cursor += levelSizes[level];
    }
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mipLevels;
    desc.arraySize = 1;
    desc.format = format;
    desc.sampleCount = 1;
    desc.sampleQuality = 0;
    desc.usage = usage;
    desc.bindFlags = gpu::kBindShaderResource;
    m_texture.reset();
    m_texture = device->NewTexture(desc, initial);
    if (!m_texture)
    {
        return true;
    }
    m_view.reset();
    gpu::SampledViewDesc viewDesc;
    viewDesc.format = format;
    viewDesc.dimension = gpu::ViewDimension::Texture2D;
    viewDesc.mostDetailedMip = 0;
    viewDesc.mipLevels = mipLevels;
    m_view = device->NewSampledView(m_texture, &viewDesc);
    return true;
}

gpu::SampledView* TextureResource::GetShaderResourceView()
{
    TextureResource* current = this;
    int32_t hops = 0;
    // Readiness is tested on each texture stepped to, not on the starting one. Up to 64 links are
    // followed; the 65th step gives null, which is how a texture linked to itself gets out of the
    // loop.
    while (current->m_linkedTexture != nullptr)
    {
        current = current->m_linkedTexture;
        // A chain that loops back on itself never ends; nothing to draw.
        if (!current->IsReady() || ++hops > 64)
        {
            return nullptr;
        }
    }
    return current->m_view.get();
}
