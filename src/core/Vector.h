#pragma once
// Float vectors and the scalar helpers the whole program shares.
//
// Plain value types: no state, no allocation, results returned by value.
// Angles are radians. Nothing here guards against a zero-length vector; the
// callers that can meet one test for it themselves.
#include <concepts>

// Pi and 2 pi as the floats the game's angle arithmetic is built on.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    bool operator==(const Vector2&) const = default;

    static const Vector2 Zero;
};

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // A point of the plane lifted into space at z = 0.
    constexpr explicit Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}

    bool operator==(const Vector3&) const = default;

    static const Vector3 Zero;
};

struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    bool operator==(const Vector4&) const = default;

    static const Vector4 Zero;
};

inline constexpr Vector2 Vector2::Zero{};
inline constexpr Vector3 Vector3::Zero{};
inline constexpr Vector4 Vector4::Zero{};

// Component-wise arithmetic.
constexpr Vector2 operator+(const Vector2& a, const Vector2& b)
{
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(const Vector2& a, const Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(const Vector2& v)
{
    return {-v.x, -v.y};
}
constexpr Vector2 operator*(const Vector2& v, float f)
{
    return {v.x * f, v.y * f};
}
constexpr Vector2 operator*(float f, const Vector2& v)
{
    return v * f;
}
constexpr Vector2 operator/(const Vector2& v, float f)
{
    return {v.x / f, v.y / f};
}

constexpr Vector3 operator+(const Vector3& a, const Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(const Vector3& v)
{
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(const Vector3& v, float f)
{
    return {v.x * f, v.y * f, v.z * f};
}
constexpr Vector3 operator*(float f, const Vector3& v)
{
    return v * f;
}
constexpr Vector3 operator/(const Vector3& v, float f)
{
    return {v.x / f, v.y / f, v.z / f};
}

constexpr Vector4 operator+(const Vector4& a, const Vector4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(const Vector4& v)
{
    return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vector4 operator*(const Vector4& v, float f)
{
    return {v.x * f, v.y * f, v.z * f, v.w * f};
}
constexpr Vector4 operator*(float f, const Vector4& v)
{
    return v * f;
}
constexpr Vector4 operator/(const Vector4& v, float f)
{
    return {v.x / f, v.y / f, v.z / f, v.w / f};
}

// Products, lengths and directions.
constexpr float Dot2(const Vector2& a, const Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}
constexpr float Dot3(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3 Cross3(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length2(const Vector2& v);
float Length3(const Vector3& v);
// v / length(v). A zero vector gives not-a-number components.
Vector2 NormalizeVector2(const Vector2& v);
Vector3 NormalizeVector3(const Vector3& v);

// Clamped interpolation: t is clamped to [0, 1] first, so a caller may pass a
// raw time ratio. Colours go through LerpVector4 as well (see Color.h).
Vector2 LerpVector2(const Vector2& a, const Vector2& b, float t);
Vector3 LerpVector3(const Vector3& a, const Vector3& b, float t);
Vector4 LerpVector4(const Vector4& a, const Vector4& b, float t);

// lo if v <= lo, hi if v >= hi, else v.
constexpr float Clamp(float v, float lo, float hi)
{
    if (v <= lo)
    {
        return lo;
    }
    if (v >= hi)
    {
        return hi;
    }
    return v;
}

// 0.5 - 0.5 cos(pi t): 0 at t = 0, 1 at t = 1, flat at both ends.
float CosineEase(float t);
// a and b mixed by CosineEase(t).
float CosineInterpolate(float a, float b, float t);

// The values that keyframe interpolation works on: a float, a vector or a
// colour, closed under addition, subtraction and scaling by a float.
template <class V>
concept LinearValue = requires(V a, V b, float f) {
    {
        a + b
    } -> std::same_as<V>;
    {
        a - b
    } -> std::same_as<V>;
    {
        a* f
    } -> std::same_as<V>;
    {
        a / f
    } -> std::same_as<V>;
};

// a (1 - t) + b t, with t not clamped: keys extrapolate when asked to.
template <LinearValue V> constexpr V Lerp(const V& a, const V& b, float t)
{
    return a * (1.0f - t) + b * t;
}

// The slope at a key from its neighbours, scaled by the key's weight:
// weight (next - prev) / (nextTime - prevTime).
template <LinearValue V>
constexpr V Tangent(float weight, const V& prev, const V& next, float prevTime, float nextTime)
{
    return (next - prev) * weight / (nextTime - prevTime);
}

// The four cubic Hermite weights at t, and their derivatives.
struct HermiteBasis
{
    float h00, h10, h01, h11;

    static constexpr HermiteBasis At(float t)
    {
        const float t2 = t * t;
        const float t3 = t2 * t;
        return {2.0f * t3 - 3.0f * t2 + 1.0f, t3 - 2.0f * t2 + t, -2.0f * t3 + 3.0f * t2, t3 - t2};
    }
    static constexpr HermiteBasis SlopeAt(float t)
    {
        const float t2 = t * t;
        return {6.0f * t2 - 6.0f * t, 3.0f * t2 - 4.0f * t + 1.0f, -6.0f * t2 + 6.0f * t,
                3.0f * t2 - 2.0f * t};
    }
    template <LinearValue V>
    constexpr V Apply(const V& p0, const V& p1, const V& m0, const V& m1) const
    {
        return p0 * h00 + m0 * h10 + p1 * h01 + m1 * h11;
    }
};

// The cubic Hermite point from p0 (slope m0) at t = 0 to p1 (slope m1) at t = 1.
template <LinearValue V>
constexpr V Hermite(const V& p0, const V& p1, const V& m0, const V& m1, float t)
{
    return HermiteBasis::At(t).Apply(p0, p1, m0, m1);
}
