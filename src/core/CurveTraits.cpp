/*
 * Integrates float curves in closed form and decodes one key value per type. Integrate adds the
 * flat parts outside the keys to a trapezoid for each segment. The readers check no errors
 * themselves; Curve::Read tests the reader after the last key.
 */
#include "core/CurveTraits.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/MathsIO.h"

namespace
{

// The value at `time` on the straight line between two keys.
float ValueOnSegment(const CurveKey<float>& k0, const CurveKey<float>& k1, float time)
{
    // Divides by the key spacing, so the times must differ; Integrate calls it only when start <
    // end, which ensures that.
    return k0.value + (k1.value - k0.value) * (time - k0.time) / (k1.time - k0.time);
}

} // namespace

float CurveTraits<float>::Integrate(const CurveKey<float>* keys, int count, float from, float to)
{
    // The negated test also returns 0 for a not-a-number bound.
    if (count <= 0 || !(from < to))
    {
        return 0.0f;
    }
    const CurveKey<float>& first = keys[0];
    const CurveKey<float>& last = keys[count - 1];
    if (to <= first.time)
    {
        return (to - from) * first.value;
    }
    if (from >= last.time)
    {
        return (to - from) * last.value;
    }

    float area = 0.0f;
    // With a single key inside the range, this part and the tail below make up the whole area, as
    // the loop has no segment.
    if (from < first.time)
    {
        area += (first.time - from) * first.value;
    }
    if (to > last.time)
    {
        area += (to - last.time) * last.value;
    }
    // Trapezoids over the part of each segment that [from, to] covers; a
    // segment of zero length covers nothing.
    for (int i = 0; i + 1 < count; ++i)
    {
        const CurveKey<float>& k0 = keys[i];
        const CurveKey<float>& k1 = keys[i + 1];
        const float start = std::max(k0.time, from);
        const float end = std::min(k1.time, to);
        if (!(start < end))
        {
            continue;
        }
        // Keys (0, 0) and (2, 4) over [1, 3]: the tail gave 1 * 4 = 4, this adds 1 * (2 + 4) * 0.5
        // = 3, total 7.
        area +=
            (end - start) * (ValueOnSegment(k0, k1, start) + ValueOnSegment(k0, k1, end)) * 0.5f;
    }
    return area;
}

float CurveTraits<float>::Read(BinaryReader& reader)
{
    return reader.ReadSingle();
}

Color CurveTraits<Color>::Read(BinaryReader& reader)
{
    return Color(ReadVector4(reader));
}

Vector2 CurveTraits<Vector2>::Read(BinaryReader& reader)
{
    return ReadVector2(reader);
}

Vector3 CurveTraits<Vector3>::Read(BinaryReader& reader)
{
    return ReadVector3(reader);
}

Vector4 CurveTraits<Vector4>::Read(BinaryReader& reader)
{
    return ReadVector4(reader);
}

int CurveTraits<int>::Read(BinaryReader& reader)
{
    return reader.ReadInt32();
}

bool CurveTraits<bool>::Read(BinaryReader& reader)
{
    // Must consume exactly kValueBytes, here 1, or the size check in Curve::Read would be wrong.
    return reader.ReadBoolean();
}
