#pragma once
// Builds keyframe-track key list records (little-endian), as level timelines
// and puppet animations store them: uint8 list version, int32 key count, and
// per key uint8 key version, uint8 (ignored), float time, the value and, from
// key version 2, int32 interpolation and two float tangent scales.
//
// Values as each track type stores them: float; two floats; three floats;
// int32; one bool byte; a colour as one packed ARGB word. Written apart from
// the engine's readers so that fixtures check them rather than mirror them.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "formats/ByteBuilder.h"

namespace formats
{

template <class T> struct TrackKeyDesc
{
    float time = 0.0f;
    T value{};
    int32_t interpolation = 1;
    float startScale = 0.0f;
    float endScale = 0.0f;
    // Below 2 the interpolation and scales are not written.
    uint8_t keyVersion = 2;
};

// A packed ARGB word: alpha in bits 24-31, then red, green, blue.
struct PackedColor
{
    uint32_t argb = 0xFFFFFFFFu;
};

class KeyframeTrackWriter
{
public:
    static void Value(ByteBuilder& out, float value) { out.F32(value); }
    static void Value(ByteBuilder& out, const Vector2& value) { out.F32(value.x).F32(value.y); }
    static void Value(ByteBuilder& out, const Vector3& value)
    {
        out.F32(value.x).F32(value.y).F32(value.z);
    }
    static void Value(ByteBuilder& out, int32_t value) { out.I32(value); }
    static void Value(ByteBuilder& out, bool value) { out.U8(value ? 1 : 0); }
    static void Value(ByteBuilder& out, PackedColor value) { out.U32(value.argb); }

    // One key list record; `declaredCount` replaces the count written when
    // not negative (the keys written stay the given ones).
    template <class T>
    static std::vector<uint8_t> Record(const std::vector<TrackKeyDesc<T>>& keys,
                                       int64_t declaredCount = -1)
    {
        ByteBuilder out;
        out.U8(1);
        out.I32(declaredCount >= 0 ? static_cast<int32_t>(declaredCount)
                                   : static_cast<int32_t>(keys.size()));
        for (const TrackKeyDesc<T>& key : keys)
        {
            out.U8(key.keyVersion).U8(0).F32(key.time);
            Value(out, key.value);
            if (key.keyVersion >= 2)
            {
                out.I32(key.interpolation).F32(key.startScale).F32(key.endScale);
            }
        }
        return out.Get();
    }
};

} // namespace formats
