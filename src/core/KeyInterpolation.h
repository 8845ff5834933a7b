#pragma once
// Keyframe keys and how two neighbouring keys blend. This is the one
// definition of key interpolation for every keyframe track in the game (the
// level timelines' float, three-float, four-float and bool tracks, the puppet
// nodes' integer and two-float tracks): the tracks own and read their keys,
// and evaluate them with EvaluateKeys, which calls the blend functions below.
//
// A key holds its time, the interpolation of the segment that starts at it
// (0 step, 1 linear, 2 smooth), the two tangent scales of that segment and
// its value. Keys are kept in non-decreasing time order; nothing here sorts
// or checks them.
//
// Blends:
//  - linear: w x earlier + (1 - w) x later, per component (w is the weight
//    of the earlier key, so the caller passes 1 - segment position);
//  - smooth: a cubic Hermite segment whose tangents are central differences
//    over the neighbouring keys (one-sided at the ends), in value per second,
//    scaled by the earlier key's two scales;
//  - integers and bools never blend: every blend gives the earlier key.
#include <cstdint>
#include <vector>

#include "core/Vector.h"

enum KeyInterpolationMode : int32_t
{
    kKeyStep = 0,
    kKeyLinear = 1,
    kKeySmooth = 2,
};

template <class T> struct TrackKey
{
    float time = 0.0f;
    int32_t mode = kKeyLinear;
    float startTangentScale = 0.0f; // slope scale at this key
    float endTangentScale = 0.0f;   // slope scale at the next key
    T value{};
};

using IntKey = TrackKey<int32_t>;
using FloatKey = TrackKey<float>;
using Vector2Key = TrackKey<Vector2>;
using Vector3Key = TrackKey<Vector3>;
using Vector4Key = TrackKey<Vector4>;
using BoolKey = TrackKey<bool>;

// Linear blends; `weight` is the earlier key's share.
int32_t LerpIntKeys(const IntKey& earlier, const IntKey& later, float weight);
float LerpFloatKeys(const FloatKey& earlier, const FloatKey& later, float weight);
Vector2 LerpVector2Keys(const Vector2Key& earlier, const Vector2Key& later, float weight);
Vector3 LerpVector3Keys(const Vector3Key& earlier, const Vector3Key& later, float weight);
Vector4 LerpVector4Keys(const Vector4Key& earlier, const Vector4Key& later, float weight);
bool LerpBoolKeys(const BoolKey& earlier, const BoolKey& later, float weight);

// Smooth blends at position c (0..1) of the segment from keys[a - 1] to
// keys[a], 1 <= a <= n - 1. An index outside that range gives the value of
// the nearest key (a default value for no keys).
int32_t HermiteIntKeys(float c, const std::vector<IntKey>& keys, int a);
float HermiteFloatKeys(float c, const std::vector<FloatKey>& keys, int a);
Vector2 HermiteVector2Keys(float c, const std::vector<Vector2Key>& keys, int a);
Vector3 HermiteVector3Keys(float c, const std::vector<Vector3Key>& keys, int a);
Vector4 HermiteVector4Keys(float c, const std::vector<Vector4Key>& keys, int a);
bool HermiteBoolKeys(float c, const std::vector<BoolKey>& keys, int a);

// The same functions by value type, for EvaluateKeys.
inline int32_t LerpKeys(const IntKey& a, const IntKey& b, float w)
{
    return LerpIntKeys(a, b, w);
}
inline float LerpKeys(const FloatKey& a, const FloatKey& b, float w)
{
    return LerpFloatKeys(a, b, w);
}
inline Vector2 LerpKeys(const Vector2Key& a, const Vector2Key& b, float w)
{
    return LerpVector2Keys(a, b, w);
}
inline Vector3 LerpKeys(const Vector3Key& a, const Vector3Key& b, float w)
{
    return LerpVector3Keys(a, b, w);
}
inline Vector4 LerpKeys(const Vector4Key& a, const Vector4Key& b, float w)
{
    return LerpVector4Keys(a, b, w);
}
inline bool LerpKeys(const BoolKey& a, const BoolKey& b, float w)
{
    return LerpBoolKeys(a, b, w);
}
inline int32_t HermiteKeys(float c, const std::vector<IntKey>& keys, int a)
{
    return HermiteIntKeys(c, keys, a);
}
inline float HermiteKeys(float c, const std::vector<FloatKey>& keys, int a)
{
    return HermiteFloatKeys(c, keys, a);
}
inline Vector2 HermiteKeys(float c, const std::vector<Vector2Key>& keys, int a)
{
    return HermiteVector2Keys(c, keys, a);
}
inline Vector3 HermiteKeys(float c, const std::vector<Vector3Key>& keys, int a)
{
    return HermiteVector3Keys(c, keys, a);
}
inline Vector4 HermiteKeys(float c, const std::vector<Vector4Key>& keys, int a)
{
    return HermiteVector4Keys(c, keys, a);
}
inline bool HermiteKeys(float c, const std::vector<BoolKey>& keys, int a)
{
    return HermiteBoolKeys(c, keys, a);
}

// The value of a track of keys at `time`; false (and `out` untouched) when
// there is none:
//  - no keys, or a time before the first key: none;
//  - at or after the last key: the last key's value;
//  - otherwise the segment ends at the first key a >= 1 whose time is not
//    below `time`; c = (time - t[a-1]) / (t[a] - t[a-1]) within [0, 1] (not a
//    number counts as 0); a segment of no positive duration gives the
//    track's last value; the earlier key's mode picks step (earlier value),
//    linear or smooth; a segment of any other mode is skipped.
template <class T> bool EvaluateKeys(const std::vector<TrackKey<T>>& keys, float time, T& out)
{
    const int n = static_cast<int>(keys.size());
    if (n == 0 || time < keys[0].time)
    {
        return false;
    }
    if (time >= keys[n - 1].time)
    {
        out = keys[n - 1].value;
        return true;
    }
    int a = 1;
    while (a < n && keys[a].time < time)
    {
        ++a;
    }
    for (; a < n; ++a)
    {
        const TrackKey<T>& earlier = keys[a - 1];
        if (earlier.mode == kKeyStep)
        {
            out = earlier.value;
            return true;
        }
        if (earlier.mode != kKeyLinear && earlier.mode != kKeySmooth)
        {
            continue;
        }
        const float duration = keys[a].time - earlier.time;
        if (!(duration > 0.0f))
        {
            out = keys[n - 1].value;
            return true;
        }
        float c = (time - earlier.time) / duration;
        c = c == c ? Clamp(c, 0.0f, 1.0f) : 0.0f;
        out = earlier.mode == kKeyLinear ? LerpKeys(earlier, keys[a], 1.0f - c)
                                         : HermiteKeys(c, keys, a);
        return true;
    }
    return false;
}
