/*
 * Computes sizes and judges descriptions from the arguments alone, with no device and no shared
 * state. LevelLayout builds on FormatElementSize to give the packed shape of a mip level, and
 * CopyRows repacks source data into storage of such a shape. BufferDescAllowed adds the buffer
 * rules on top of UsageAllowed.
 */
#include "platform/gpu/GpuTypes.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

uint32_t FormatElementSize(Format format)
{
    switch (format)
    {
    case Format::Rgba32Float:
        return 16;
    case Format::Rgb32Float:
        return 12;
    case Format::Rgba16Float:
    case Format::Rg32Float:
        return 8;
    case Format::Rgba8Unorm:
    case Format::Rgba8Uint:
    case Format::Rg16Float:
    case Format::R32Float:
    case Format::R32Uint:
    case Format::Depth24Stencil8:
    case Format::Bgra8Unorm:
        return 4;
    case Format::R16Float:
    case Format::R16Uint:
        return 2;
    case Format::Bc1Unorm:
        return 8;
    case Format::Bc3Unorm:
        return 16;
    case Format::Unknown:
        break;
    }
    return 0;
}

bool IsBlockCompressed(Format format)
{
    return format == Format::Bc1Unorm || format == Format::Bc3Unorm;
}

// The largest side decides: 256 x 64 takes eight halvings to reach 1, so nine levels. A size of 0
// still counts as one level.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t count = 1;
    uint32_t largest = std::max({width, height, depth});
    while (largest > 1)
    {
        largest /= 2;
        ++count;
    }
    return count;
}

uint32_t MipSize(uint32_t size, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the separate case. A side
    // of 5 goes 5, 2, 1, 1.
    return level >= 32 ? 1u : std::max(size >> level, 1u);
}

void LevelLayout(Format format, uint32_t width, uint32_t height, uint32_t& rowPitch, uint32_t& rows)
{
    const uint32_t size = FormatElementSize(format);
    if (IsBlockCompressed(format))
    {
        // Partial blocks round up: a 10 x 10 Bc1 level has (10 + 3) / 4 = 3 blocks a side, so a
        // pitch of 24 bytes and 3 rows.
        rowPitch = std::max(1u, (width + 3) / 4) * size;
        rows = std::max(1u, (height + 3) / 4);
    }
    else
    {
        rowPitch = width * size;
        rows = height;
    }
}

void CopyRows(uint8_t* dest, const SubresourceData& source, uint32_t rowBytes, uint32_t rows,
              uint32_t slices, uint32_t destSlicePitch)
{
    const auto* base = static_cast<const uint8_t*>(source.data);
    const uint32_t rowPitch = source.rowPitch ? source.rowPitch : rowBytes;
    // Derived from the row pitch settled above, so padded rows count: pitch 16 with 4 rows gives
    // 64.
    const uint32_t slicePitch = source.slicePitch ? source.slicePitch : rowPitch * rows;
    for (uint32_t z = 0; z < slices; ++z)
    {
        for (uint32_t y = 0; y < rows; ++y)
        {
            // The source steps by its own pitch and the destination by rowBytes, which drops row
            // padding. Offsets are widened before multiplying so that they do not wrap at 32 bits
            // where size_t is larger.
            std::memcpy(
                dest + static_cast<size_t>(z) * destSlicePitch + static_cast<size_t>(y) * rowBytes,
                base + static_cast<size_t>(z) * slicePitch + static_cast<size_t>(y) * rowPitch,
                rowBytes);
        }
    }
}

bool UsageAllowed(Usage usage, uint32_t cpuAccess, const void* initial)
{
    switch (usage)
    {
    case Usage::Immutable:
        return initial != nullptr && cpuAccess == 0;
    case Usage::Dynamic:
        return (cpuAccess & kCpuWrite) != 0 && (cpuAccess & kCpuRead) == 0;
    case Usage::Default:
        return cpuAccess == 0;
    case Usage::Staging:
        return true;
    }
    return false;
}

bool BufferDescAllowed(const BufferDesc& desc, const SubresourceData* initial)
{
    // UsageAllowed only sees whether a record was passed, so a record with null data needs its own
    // test.
    if (desc.byteWidth == 0 || !UsageAllowed(desc.usage, desc.cpuAccess, initial) ||
        (initial && !initial->data))
    {
        return false;
    }
    // Constant buffers are read in 16-byte registers.
    return !(desc.bindFlags & kBindConstantBuffer) || desc.byteWidth % 16 == 0;
}

} // namespace gpu
