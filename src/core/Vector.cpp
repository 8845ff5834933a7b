/*
 * Holds the vector and easing helpers that need the maths library, along with the clamped wrappers
 * around the header's unclamped Lerp.
 */
#include "core/Vector.h"

#include <cmath>

float Length2(const Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Length3(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector2 NormalizeVector2(const Vector2& v)
{
    return v / Length2(v);
}

Vector3 NormalizeVector3(const Vector3& v)
{
    return v / Length3(v);
}

Vector2 LerpVector2(const Vector2& a, const Vector2& b, float t)
{
    return Lerp(a, b, Clamp(t, 0.0f, 1.0f));
}

Vector3 LerpVector3(const Vector3& a, const Vector3& b, float t)
{
    return Lerp(a, b, Clamp(t, 0.0f, 1.0f));
}

Vector4 LerpVector4(const Vector4& a, const Vector4& b, float t)
{
    return Lerp(a, b, Clamp(t, 0.0f, 1.0f));
}

float CosineEase(float t)
{
    // At t = 0.25 this gives about 0.146. Input is not clamped: past 1 the curve falls again, back
    // to 0 at t = 2.
    return 0.5f - 0.5f * std::cos(kPi * t);
}

float CosineInterpolate(float a, float b, float t)
{
    const float c = CosineEase(t);
    return (1.0f - c) * a + c * b;
}
