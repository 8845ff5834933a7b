/*
 * Writes a version byte, the edge size and one colour per entry, taken from the given list or
 * computed as an identity table.
 */
#include "formats/ColorGradingWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

uint32_t ColorGradingWriter::IdentityArgb(int32_t size, int32_t r, int32_t g, int32_t b)
{
    // Keeps the divisor above zero for an edge of 1. With size 16, r = 5 gives 5 * 255 / 15 = 85.
    const int32_t top = size > 1 ? size - 1 : 1;
    return 0xff000000u | (uint32_t(r * 255 / top) << 16) | (uint32_t(g * 255 / top) << 8) |
           uint32_t(b * 255 / top);
}

std::vector<uint8_t> ColorGradingWriter::Build() const
{
    ByteBuilder out;
    out.U8(version).I32(size);
    // An explicit count wins over the size; otherwise 16 gives 4096 entries and a size of 0 or
    // less gives none.
    const int64_t count = entries >= 0 ? entries : size > 0 ? int64_t{size} * size * size : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        // Keeps the modulo and division valid when entries are asked for with a size of 0.
        const int32_t edge = size > 0 ? size : 1;
        const int32_t r = static_cast<int32_t>(i % edge);
        const int32_t g = static_cast<int32_t>(i / edge % edge);
        const int32_t b = static_cast<int32_t>(i / edge / edge % edge);
        if (!colours.empty())
        {
            out.U32(static_cast<size_t>(i) < colours.size() ? colours[static_cast<size_t>(i)] : 0u);
            continue;
        }
        out.U32(IdentityArgb(edge, r, g, b));
    }
    return out.Get();
}

} // namespace formats
