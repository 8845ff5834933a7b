#pragma once
// The per-value-type operations that keyframe curves are built on.
//
// A curve holds keys of {time, value, weight} in time order. Between two
// keys it interpolates linearly (Lerp) or by a cubic Hermite spline (Hermite)
// whose slopes at the keys come from Tangent over each key's neighbours,
// scaled by the key's weight. CurveTraits<T> gives those steps, the reading
// of a key value from a file (kValueBytes long, which a reader checks a key
// count against) and the integral of a curve, for the value types float,
// int, bool, Color, Vector2, Vector3 and Vector4.
//
// int and bool curves are stepped: nothing is interpolated. Lerp gives the
// earlier key's value and Hermite the later one's, so a stepped curve holds
// each value up to the next key in linear mode, and takes the next key's
// value as soon as it is past a key in spline mode.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"

class BinaryReader;

template <class T> struct CurveKey
{
    float time = 0.0f;
    T value{};
    float weight = 0.0f;
};

template <class T> struct CurveTraits;

// Float, vector and colour values: interpolated per component.
template <LinearValue T> struct LinearCurveTraits
{
    // weight (next - prev) / (nextTime - prevTime).
    static T Tangent(float weight, const T& prev, const T& next, float prevTime, float nextTime)
    {
        return ::Tangent(weight, prev, next, prevTime, nextTime);
    }
    // a (1 - t) + b t; t is not clamped.
    static T Lerp(const T& a, const T& b, float t) { return ::Lerp(a, b, t); }
    static T Hermite(const T& p0, const T& p1, const T& m0, const T& m1, float t)
    {
        return ::Hermite(p0, p1, m0, m1, t);
    }
    // Only float curves integrate; the others give their zero value.
    static T Integrate(const CurveKey<T>* /*keys*/, int /*count*/, float /*from*/, float /*to*/)
    {
        return T{};
    }
};

// int and bool values: stepped.
template <class T> struct SteppedCurveTraits
{
    static T Tangent(float /*weight*/, const T& prev, const T& /*next*/, float /*prevTime*/,
                     float /*nextTime*/)
    {
        return prev;
    }
    static T Lerp(const T& a, const T& /*b*/, float /*t*/) { return a; }
    static T Hermite(const T& /*p0*/, const T& p1, const T& /*m0*/, const T& /*m1*/, float /*t*/)
    {
        return p1;
    }
    static T Integrate(const CurveKey<T>* /*keys*/, int /*count*/, float /*from*/, float /*to*/)
    {
        return T{};
    }
};

template <> struct CurveTraits<float> : LinearCurveTraits<float>
{
    static constexpr int32_t kValueBytes = 4;
    static float Read(BinaryReader& reader);
    // The area under the curve of `count` keys over [from, to]: 0 unless
    // from < to. The curve holds the first key's value before it and the last
    // key's after it, and runs in straight lines between keys whatever its
    // spline mode. No keys integrate to 0. Visual effects turn rate curves
    // into counts with it.
    static float Integrate(const CurveKey<float>* keys, int count, float from, float to);
};

// Four floats r, g, b, a (not the packed word ReadColor reads).
template <> struct CurveTraits<Color> : LinearCurveTraits<Color>
{
    static constexpr int32_t kValueBytes = 16;
    static Color Read(BinaryReader& reader);
};

template <> struct CurveTraits<Vector2> : LinearCurveTraits<Vector2>
{
    static constexpr int32_t kValueBytes = 8;
    static Vector2 Read(BinaryReader& reader);
};

template <> struct CurveTraits<Vector3> : LinearCurveTraits<Vector3>
{
    static constexpr int32_t kValueBytes = 12;
    static Vector3 Read(BinaryReader& reader);
};

template <> struct CurveTraits<Vector4> : LinearCurveTraits<Vector4>
{
    static constexpr int32_t kValueBytes = 16;
    static Vector4 Read(BinaryReader& reader);
};

template <> struct CurveTraits<int> : SteppedCurveTraits<int>
{
    static constexpr int32_t kValueBytes = 4;
    static int Read(BinaryReader& reader);
};

template <> struct CurveTraits<bool> : SteppedCurveTraits<bool>
{
    static constexpr int32_t kValueBytes = 1;
    static bool Read(BinaryReader& reader);
};
