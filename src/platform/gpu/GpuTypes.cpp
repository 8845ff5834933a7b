#include "platform/gpu/GpuTypes.h"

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

} // namespace gpu
