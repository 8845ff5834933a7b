/*
 * Lets GoogleTest print the maths types readably when a check fails, and compares vectors and
 * matrices within an absolute tolerance, component by component.
 */
#pragma once
// Printing and tolerance checks for the maths types in the core tests.
#include <ostream>

#include <gtest/gtest.h>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Pose2D.h"
#include "core/Vector.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to stay in the
// namespace of the types, here the global one, and not move into fjtest.
inline void PrintTo(const Vector2& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const Vector3& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Vector4& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os)
{
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline void PrintTo(const Pose2D& p, std::ostream* os)
{
    *os << "pose(" << p.x << ", " << p.y << ", " << p.angle << ")";
}

namespace fjtest
{

// This suits values around 1. Near 1000 neighbouring floats are already about 6e-5 apart, so
// larger values need a wider tolerance from the caller.
constexpr float kTolerance = 1e-5f;

inline void ExpectNear(const Vector2& actual, const Vector2& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Vector4& actual, const Vector4& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // The index leads back to the place in the matrix: element 13 is row 3, column 1.
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

} // namespace fjtest
