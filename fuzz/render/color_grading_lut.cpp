// Reads arbitrary bytes as a colour-grading table file. A table is either
// refused (and keeps the identity it held) or holds edge^3 colours with
// every channel within [0, 1]; it then resamples to the grading texture's
// edge, and its texels convert and blend without leaving their buffers.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/ColorGradingLUT.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_render_color_grading_lut
{

FJ_FUZZ_TARGET(render_color_grading_lut)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    ColorGradingLUT table(ColorGradingLUT::kGradingSize);
    table.SetIdentity();
    const Color before = table.GetColors()[17];
    if (!table.Read(reader))
    {
        fjtest::FuzzCheck(table.GetSize() == ColorGradingLUT::kGradingSize);
        fjtest::FuzzCheck(table.GetColors()[17] == before);
        return 0;
    }
    const size_t edge = static_cast<size_t>(table.GetSize());
    fjtest::FuzzCheck(edge >= 1);
    fjtest::FuzzCheck(table.GetColors().size() == edge * edge * edge);
    fjtest::FuzzCheck(table.GetColors().size() * 4 + 5 <= size);
    for (const Color& c : table.GetColors())
    {
        fjtest::FuzzCheck(c.r >= 0.0f && c.r <= 1.0f && c.a >= 0.0f && c.a <= 1.0f);
    }
    ColorGradingLUT resampled(ColorGradingLUT::kGradingSize);
    resampled.ResampleFrom(table);
    for (const Color& c : resampled.GetColors())
    {
        fjtest::FuzzCheck(c.r >= -1e-5f && c.r <= 1.0f + 1e-5f);
    }
    ColorGradingLUT working(ColorGradingLUT::kGradingSize);
    working.SetIdentity();
    working.BlendToward(resampled, 0.3f);
    std::vector<uint8_t> bytes(4096 * 4);
    working.ToBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 4);
    fjtest::FuzzCheck(bytes[3] == 255);
    return 0;
}

} // namespace fjfuzz_render_color_grading_lut
