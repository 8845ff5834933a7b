// Reads keyframe-curve records back to back from arbitrary bytes, as the
// template and visual-effect loaders meet them. The first byte picks the value
// type (low three bits) and the byte order (bit 3). A read curve is never
// empty and evaluates anywhere; a refused one keeps what it held and leaves
// the reader failed.
#include <cstdint>
#include <limits>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/Curve.h"
#include "core/MemoryStream.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_curve_reader
{

namespace
{

template <class T> void ReadAll(BinaryReader& reader, MemoryStream& stream)
{
    constexpr float kTimes[] = {-1.0f,
                                0.0f,
                                0.5f,
                                1.0f,
                                1e30f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
    Curve<T> curve(T{}, T{});
    while (!reader.AtEnd())
    {
        const int32_t before = stream.GetPosition();
        const int keysBefore = curve.GetKeyCount();
        if (!curve.Read(reader))
        {
            fjtest::FuzzCheck(reader.Failed());
            fjtest::FuzzCheck(curve.GetKeyCount() == keysBefore);
            return;
        }
        fjtest::FuzzCheck(curve.GetKeyCount() >= 1);
        fjtest::FuzzCheck(stream.GetPosition() > before &&
                          stream.GetPosition() <= stream.GetLength());
        for (float t : kTimes)
        {
            curve.Evaluate(t);
        }
        for (const auto& key : curve.GetKeys())
        {
            curve.Evaluate(key.time);
        }
        curve.Integrate(0.0f, 1.0f);
        curve.AddKey(0.25f, T{});
    }
}

template <class Reader> void Drive(uint32_t type, MemoryStream& stream)
{
    Reader reader(stream);
    switch (type % 6)
    {
    case 0:
        ReadAll<float>(reader, stream);
        break;
    case 1:
        ReadAll<Vector2>(reader, stream);
        break;
    case 2:
        ReadAll<Vector3>(reader, stream);
        break;
    case 3:
        ReadAll<Color>(reader, stream);
        break;
    case 4:
        ReadAll<int>(reader, stream);
        break;
    default:
        ReadAll<bool>(reader, stream);
        break;
    }
}

} // namespace

FJ_FUZZ_TARGET(curve_reader)
{
    if (size < 1 || size > 1 << 20)
    {
        return 0;
    }
    const uint32_t selector = data[0];
    MemoryStream stream(data + 1, static_cast<int32_t>(size - 1));
    if (selector & 8)
    {
        Drive<BinaryReaderEndianSwapped>(selector & 7, stream);
    }
    else
    {
        Drive<BinaryReader>(selector & 7, stream);
    }
    return 0;
}

} // namespace fjfuzz_curve_reader
