/*
 * Checks a 2D position with an angle in radians: moving points between local and world space,
 * combining poses, interpolating them and storing them as a record. Most results are compared with
 * hand-worked values, and the inverse operations are also run both ways over a shared set of
 * poses. Angles are compared as plain numbers, so a test also fixes whether a result is wrapped
 * into one turn or left as it is.
 */
#include "core/Pose2D.h"

#include <bit>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "MathsExpect.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

using fjtest::ExpectNear;

// Adds a pose overload beside the imported ones. Angles a full turn apart count as different here.
void ExpectNear(const Pose2D& actual, const Pose2D& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.angle, expected.angle, tolerance);
}

// Shared by the tests that undo one operation with another; the large and negative angles show
// that nothing is wrapped on the way.
const Pose2D kPoses[] = {
    {0, 0, 0},         {2, 3, kPi / 2},    {-5.5f, 1.25f, 2.0f},
    {100, -40, -0.7f}, {0.5f, 0.5f, 9.0f}, // more than a turn
};

TEST(Pose2DTest, ToMatrixPlacesPoints)
{
    // A quarter turn takes (1, 0) to (0, 1), and adding the position (2, 3) gives (2, 4).
    ExpectNear(TransformCoord2D({1, 0}, Pose2D(2, 3, kPi / 2).ToMatrix()), {2, 4});
    const Matrix m = Pose2D(7, -1, 0.3f).ToMatrix();
    // Compared exactly, so ToMatrix has to use the float sine and cosine of the same angle. The
    // position sits in elements 12 and 13, as for row vectors.
    EXPECT_EQ(m.m[0], std::cos(0.3f));
    EXPECT_EQ(m.m[1], std::sin(0.3f));
    EXPECT_EQ(m.m[4], -std::sin(0.3f));
    EXPECT_EQ(m.m[5], std::cos(0.3f));
    EXPECT_EQ(m.m[12], 7.0f);
    EXPECT_EQ(m.m[13], -1.0f);
    EXPECT_EQ(m.m[10], 1.0f);
    EXPECT_EQ(m.m[14], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
    for (const Pose2D& p : kPoses)
    {
        // The matrix and the direct calculation must agree; the tolerance is wider because some
        // poses lie far from the origin.
        ExpectNear(TransformCoord2D({1.5f, -2}, p.ToMatrix()), p.LocalToWorld({1.5f, -2}), 1e-4f);
    }
}

TEST(Pose2DTest, LocalToWorldAndBack)
{
    ExpectNear(Pose2D(2, 3, kPi / 2).LocalToWorld({1, 0}), {2, 4});
    // A direction is only turned, so the pose's position must not be added.
    ExpectNear(Pose2D(2, 3, kPi / 2).LocalToWorldDirection({1, 0}), {0, 1});
    const Vector2 points[] = {{0, 0}, {1, 0}, {-3, 7.5f}, {12, -0.25f}};
    for (const Pose2D& pose : kPoses)
    {
        for (const Vector2& p : points)
        {
            ExpectNear(pose.WorldToLocal(pose.LocalToWorld(p)), p, 1e-4f);
            ExpectNear(pose.LocalToWorld(pose.WorldToLocal(p)), p, 1e-4f);
        }
    }
}

TEST(Pose2DTest, RelativeAndTransformPointAreInverse)
{
    for (const Pose2D& pose : kPoses)
    {
        // Exact, because an angle minus itself is 0, also for the pose of more than a turn.
        EXPECT_EQ(pose.Relative(pose).angle, 0.0f);
        ExpectNear(pose.Relative(pose), Pose2D(0, 0, 0));
        for (const Pose2D& other : kPoses)
        {
            // Relative gives `other` as seen from `pose`, and TransformPoint takes that local pose
            // first and the parent second. The angle must come back unwrapped, 9.0 included.
            ExpectNear(TransformPoint(pose.Relative(other), pose), other, 1e-4f);
        }
    }
    // A child one unit along a parent turned a quarter turn.
    ExpectNear(TransformPoint({1, 0, 0.25f}, {2, 3, kPi / 2}), {2, 4, 0.25f + kPi / 2});
}

TEST(Pose2DTest, ForwardSideAndFromPoints)
{
    ExpectNear(Pose2D(0, 0, 0).Forward(), {1, 0});
    ExpectNear(Pose2D(0, 0, 0).Side(), {0, 1});
    ExpectNear(Pose2D(0, 0, kPi / 2).Forward(), {0, 1});
    // Side is Forward turned a quarter turn from X towards Y.
    ExpectNear(Pose2D(0, 0, kPi / 2).Side(), {-1, 0});

    // The pose's Y axis points from `from` to `to`.
    const Pose2D up = Pose2D::FromPoints({1, 2}, {1, 5});
    ExpectNear(up, Pose2D(1, 2, 0));
    // At angle 0 the Y axis points up, so it takes a turn of -pi/2 to point it along +X.
    const Pose2D right = Pose2D::FromPoints({1, 2}, {4, 2});
    ExpectNear(right, Pose2D(1, 2, -kPi / 2));
    // The distance is 5, so the unit direction is (-3/5, -4/5).
    ExpectNear(Pose2D::FromPoints({0, 0}, {-3, -4}).Side(), {-0.6f, -0.8f});
    // Two equal points give no direction; the angle is then exactly 0, not NaN.
    EXPECT_EQ(Pose2D::FromPoints({1, 2}, {1, 2}).angle, 0.0f);
}

// Used by two tests; the WrapAngle one needs only a and expected and leaves b and t at 0.
struct AngleCase
{
    float a, b, t, expected;
};

TEST(Pose2DTest, LerpAngleTurnsTheShortWay)
{
    // From 0.1 to 6.2 the direct way is 6.1, more than pi, so 6.2 counts as 6.2 - 2 pi = -0.0832
    // and the middle is 0.0084. For -pi/2 to 0 the expected middle is 7 pi/4 and not -pi/4, so
    // there the result does lie within one turn.
    const AngleCase cases[] = {
        {0.1f, 6.2f, 0.5f, 0.0084073f}, // through 0, not 3.15
        {6.2f, 0.1f, 0.5f, 0.0084073f},      {1.0f, 2.0f, 0.5f, 1.5f},
        {-kPi / 2, 0.0f, 0.5f, 7 * kPi / 4}, {0.0f, 1.0f, 2.0f, 2.0f}, // t not clamped
        {0.0f, 1.0f, -1.0f, -1.0f}, // and the short-way result is not wrapped
        {kTwoPi + 1.0f, 2.0f, 0.5f, 1.5f},   {0.5f, 0.5f, 0.3f, 0.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(LerpAngle(c.a, c.b, c.t), c.expected, 1e-5f) << c.a << " " << c.b << " " << c.t;
    }
}

TEST(Pose2DTest, WrapAngleMovesIntoOneTurn)
{
    const AngleCase cases[] = {
        {0.0f, 0, 0, 0.0f},
        {1.0f, 0, 0, 1.0f},
        {-1.0f, 0, 0, kTwoPi - 1.0f},
        {kTwoPi, 0, 0, 0.0f},
        {kTwoPi + 0.5f, 0, 0, 0.5f},
        {-3 * kTwoPi + 0.25f, 0, 0, 0.25f},
        {7 * kTwoPi + 2.0f, 0, 0, 2.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(WrapAngle(c.a), c.expected, 1e-4f) << c.a;
    }
    // Always inside [0, 2 pi), even where adding a turn rounds up to it.
    for (float a : {-1e-9f, -kTwoPi, 1000.0f, -123456.0f, 3.0e7f})
    {
        const float w = WrapAngle(a);
        EXPECT_GE(w, 0.0f) << a;
        EXPECT_LT(w, kTwoPi) << a;
    }
    // Infinity has no remainder, so the result is NaN and no error is raised.
    EXPECT_TRUE(std::isnan(WrapAngle(INFINITY)));
}

TEST(Pose2DTest, LerpClampsThePositionButNotTheAngle)
{
    const Pose2D a(0, 0, 0.1f);
    const Pose2D b(10, -10, 6.2f);
    ExpectNear(Pose2D::Lerp(a, b, 0.5f), Pose2D(5, -5, 0.0084073f));
    // With t = 2 the position stops at 10 while the angle runs on to 2.
    const Pose2D over = Pose2D::Lerp(Pose2D(0, 0, 0), Pose2D(10, 0, 1), 2.0f);
    ExpectNear(over, Pose2D(10, 0, 2));
}

TEST(Pose2DTest, HermiteInterpolateRunsFromAToB)
{
    const Pose2D a(0, 0, 0.3f);
    const Pose2D b(10, 4, -1.0f);
    // Both variants keep the same rules at the ends; they differ in the axis the curve follows,
    // Forward in one and Side in the other.
    for (auto interpolate : {&Pose2D::HermiteInterpolate, &Pose2D::HermiteInterpolateSide})
    {
        const Pose2D start = interpolate(a, b, 0.0f);
        const Pose2D end = interpolate(a, b, 1.0f);
        ExpectNear({start.x, start.y}, {0, 0});
        ExpectNear({end.x, end.y}, {10, 4}, 1e-4f);
        // The curve leaves along a's axis and arrives along b's.
        EXPECT_NEAR(start.angle, 0.3f, 1e-5f);
        // The end angle keeps its sign and is not wrapped to 2 pi - 1.
        EXPECT_NEAR(end.angle, -1.0f, 1e-5f);
        // t is clamped.
        ExpectNear(interpolate(a, b, -1.0f), start);
        ExpectNear(interpolate(a, b, 5.0f), end);
        // Poses at one position give a, angle included.
        const Pose2D same = interpolate(Pose2D(1, 2, 0.5f), Pose2D(1, 2, 2.5f), 0.7f);
        // Without a distance the curve has no direction, so a is returned exactly and b's angle
        // has no effect.
        EXPECT_EQ(same.x, 1.0f);
        EXPECT_EQ(same.y, 2.0f);
        EXPECT_EQ(same.angle, 0.5f);
    }
    // Facing along the line between them, the curve is the line.
    ExpectNear(Pose2D::HermiteInterpolate({0, 0, 0}, {10, 0, 0}, 0.5f), Pose2D(5, 0, 0));
    // At angle 0 the Side axis is +Y, so the straight case runs along Y here.
    ExpectNear(Pose2D::HermiteInterpolateSide({0, 0, 0}, {0, 10, 0}, 0.5f), Pose2D(0, 5, 0));
}

// A pose record written byte by byte, independently of Pose2D::Write.
std::vector<uint8_t> Record(uint8_t version, float x, float y, float angle)
{
    std::vector<uint8_t> bytes{version};
    for (float f : {x, y, angle})
    {
        // The low byte goes first whatever the host's byte order: 1.5f has the bits 0x3FC00000 and
        // is stored as 00 00 C0 3F.
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int i = 0; i < 4; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
    }
    return bytes;
}

TEST(Pose2DTest, WriteAndReadTheRecord)
{
    MemoryStream s;
    BinaryWriter w(s);
    Pose2D(1.5f, -2.0f, 0.75f).Write(w);
    EXPECT_EQ(std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength()),
              Record(1, 1.5f, -2.0f, 0.75f));

    // Both versions have the same layout, and AtEnd shows that all 13 bytes were used.
    for (uint8_t version : {0, 1})
    {
        const std::vector<uint8_t> bytes = Record(version, 4.0f, 5.0f, -6.0f);
        MemoryStream rs(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader r(rs);
        Pose2D pose;
        pose.Read(r);
        EXPECT_EQ(pose.x, 4.0f);
        EXPECT_EQ(pose.y, 5.0f);
        EXPECT_EQ(pose.angle, -6.0f);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_FALSE(r.Failed());
    }
}

TEST(Pose2DTest, ReadRefusesALaterVersion)
{
    const std::vector<uint8_t> bytes = Record(2, 4.0f, 5.0f, -6.0f);
    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader r(s);
    Pose2D pose(7, 8, 9);
    pose.Read(r);
    // Only the version byte is consumed. A caller that goes on reading would meet the refused
    // record's floats next.
    EXPECT_EQ(s.GetPosition(), 1);
    EXPECT_EQ(pose.x, 7.0f);
    EXPECT_EQ(pose.y, 8.0f);
    EXPECT_EQ(pose.angle, 9.0f);

    // At the end of the stream there is no version: nothing changes.
    MemoryStream empty;
    BinaryReader er(empty);
    pose.Read(er);
    EXPECT_EQ(pose.x, 7.0f);
    EXPECT_TRUE(er.Failed());
}

} // namespace
