/*
 * Fixes the conventions of the matrix functions by example: sixteen floats row by row, points
 * multiplied as row vectors, translation in elements 12 to 14, and the left factor of a product
 * applied first. Exact comparisons are used where results must match bit for bit apart from the
 * sign of zero, and tolerances where rounding is expected. Later tests build on the same layout
 * for projections, view matrices, frames made from a direction and spline frames between two
 * matrices.
 */
#include "core/Matrix.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "MathsExpect.h"

namespace
{

using fjtest::ExpectNear;

// Rotation plus translation: the rigid matrices the game's frames are made of.
Matrix Rigid(float yaw, float pitch, float roll, const Vector3& position)
{
    // The rotation comes first, so position is not turned and ends up unchanged in the last row.
    return Matrix44Multiply(MatrixRotationYawPitchRoll(yaw, pitch, roll),
                            MatrixTranslationVector(position));
}

bool AllFinite(const Matrix& m)
{
    for (float e : m.m)
    {
        if (!std::isfinite(e))
        {
            return false;
        }
    }
    return true;
}

// Checks that rows 0 to 2 are of unit length, at right angles to each other and of the expected
// handedness. The translation in elements 12 to 14 is not looked at, so frames at any position can
// be passed.
void ExpectOrthonormalRows(const Matrix& m, bool rightHanded = true)
{
    const Vector3 x(m.m[0], m.m[1], m.m[2]);
    const Vector3 y(m.m[4], m.m[5], m.m[6]);
    const Vector3 z(m.m[8], m.m[9], m.m[10]);
    EXPECT_NEAR(Length3(x), 1.0f, 1e-5f);
    EXPECT_NEAR(Length3(y), 1.0f, 1e-5f);
    EXPECT_NEAR(Length3(z), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot3(x, y), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot3(y, z), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot3(x, z), 0.0f, 1e-5f);
    // Right-handed: X x Y = Z.
    ExpectNear(Cross3(x, y), rightHanded ? z : -z);
    // The w column is compared exactly: a frame should have these values set, not computed.
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[7], 0.0f);
    EXPECT_EQ(m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(MatrixTest, IdentityAndElementLayout)
{
    const Matrix identity;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(identity.m[4 * r + c], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_TRUE(CompareTransforms(Matrix::Identity, identity));
    const Matrix t = MatrixTranslation(10, 20, 30);
    EXPECT_EQ(t.m[12], 10.0f);
    EXPECT_EQ(t.m[13], 20.0f);
    EXPECT_EQ(t.m[14], 30.0f);
    EXPECT_TRUE(CompareTransforms(MatrixTranslationVector({10, 20, 30}), t));
}

TEST(MatrixTest, TranslationRowIsReadAndReplacedAlone)
{
    // A frame whose rows are all different, so a read or write of the wrong
    // row, or of the w column, shows.
    const Matrix frame = Rigid(0.3f, -0.7f, 1.1f, {4, -5, 6});
    EXPECT_EQ(TranslationOf(frame), Vector3(4, -5, 6));
    const Matrix moved = WithTranslation(frame, {-1, 2, -3});
    EXPECT_EQ(TranslationOf(moved), Vector3(-1, 2, -3));
    for (int i = 0; i < 16; ++i)
    {
        // Elements 12 to 14 are the replaced ones; the other thirteen must be untouched.
        if (i < 12 || i == 15)
        {
            EXPECT_EQ(moved.m[i], frame.m[i]) << "element " << i;
        }
    }
    EXPECT_TRUE(CompareTransforms(WithTranslation(moved, TranslationOf(frame)), frame));
}

TEST(MatrixTest, CompareTransformsNeedsEveryElementEqual)
{
    const Matrix a = Rigid(0.3f, -0.2f, 1.1f, {4, 5, 6});
    EXPECT_TRUE(CompareTransforms(a, a));
    for (int i = 0; i < 16; ++i)
    {
        Matrix b = a;
        b.m[i] += 0.5f;
        EXPECT_FALSE(CompareTransforms(a, b)) << "element " << i;
        EXPECT_FALSE(CompareTransforms(b, a)) << "element " << i;
    }
    // Float equality: the two zeros are equal, and a not-a-number anywhere
    // makes even a matrix unequal to itself.
    Matrix negativeZero = Matrix::Identity;
    negativeZero.m[12] = -0.0f;
    EXPECT_TRUE(CompareTransforms(negativeZero, Matrix::Identity));
    for (int i = 0; i < 16; ++i)
    {
        Matrix n = a;
        n.m[i] = std::numeric_limits<float>::quiet_NaN();
        // A comparison of raw bytes would fail both checks: it would tell -0 from 0 and find this
        // matrix equal to itself.
        EXPECT_FALSE(CompareTransforms(n, n)) << "element " << i;
    }
}

TEST(MatrixTest, TransformsOfPointsAndDirections)
{
    ExpectNear(TransformCoord({1, 0, 0}, MatrixRotationZ(kPi / 2)), {0, 1, 0});
    const Matrix t = MatrixTranslation(10, 20, 30);
    EXPECT_EQ(TransformCoord({1, 2, 3}, t), Vector3(11, 22, 33));
    // A direction ignores the translation, which matches the four-component transform with w = 0
    // below.
    EXPECT_EQ(TransformNormal({1, 2, 3}, t), Vector3(1, 2, 3));
    EXPECT_EQ(TransformVector4({1, 2, 3, 1}, t), Vector4(11, 22, 33, 1));
    EXPECT_EQ(TransformVector4({1, 2, 3, 0}, t), Vector4(1, 2, 3, 0));
    // No division by w.
    Matrix projective = Matrix::Identity;
    projective.m[15] = 2.0f;
    // Here w comes out as 2; dividing by it would give (0.5, 1, 1.5).
    EXPECT_EQ(TransformCoord({1, 2, 3}, projective), Vector3(1, 2, 3));

    // Positive quarter turns go round in a cycle: about X, Y goes to Z; about Y, Z goes to X;
    // about Z, X goes to Y.
    ExpectNear(TransformCoord({0, 1, 0}, MatrixRotationX(kPi / 2)), {0, 0, 1});
    ExpectNear(TransformCoord({0, 0, 1}, MatrixRotationY(kPi / 2)), {1, 0, 0});
    EXPECT_EQ(TransformCoord({1, 2, 3}, MatrixScaling(2, 3, 4)), Vector3(2, 6, 12));
    EXPECT_EQ(TransformCoord({1, 2, 3}, MatrixScalingVector({2, 3, 4})), Vector3(2, 6, 12));
    EXPECT_EQ(TransformCoord({1, 2, 3}, MatrixScalingUniform(2)), Vector3(2, 4, 6));
}

TEST(MatrixTest, TwoDimensionalTransforms)
{
    const Matrix m = Matrix44Multiply(MatrixRotationZ(kPi / 2), MatrixTranslation(2, 3, 7));
    // (1, 0) turns to (0, 1) and moves by (2, 3) to (2, 4). The z translation of 7 must have no
    // effect on the 2D result.
    ExpectNear(TransformCoord2D({1, 0}, m), {2, 4});
    ExpectNear(TransformNormal2D({1, 0}, m), {0, 1});
    ExpectNear(InverseTransformCoord2D({2, 4}, m), {1, 0});
    ExpectNear(InverseTransformNormal2D({0, 1}, m), {1, 0});
}

TEST(MatrixTest, RigidInverseTransformsUndoTheTransform)
{
    const Matrix frames[] = {
        Matrix::Identity,
        MatrixTranslation(-3, 8, 100),
        Rigid(0.5f, 0, 0, {1, 2, 3}),
        Rigid(-2.0f, 0.7f, 3.0f, {-40, 0.25f, 9}),
        Rigid(1.0f, -1.2f, 0.1f, {0, 0, -1000}),
    };
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-7.5f, 0.5f, 12}};
    for (const Matrix& m : frames)
    {
        for (const Vector3& v : points)
        {
            // Points get the wider tolerance: beside a translation of 1000 a float keeps steps of
            // about 6e-5, so the way there and back loses low digits. Directions skip the
            // translation.
            ExpectNear(InverseTransformCoord(TransformCoord(v, m), m), v, 1e-3f);
            ExpectNear(InverseTransformNormal(TransformNormal(v, m), m), v, 1e-4f);
        }
    }
}

TEST(MatrixTest, YawPitchRollComposesTheAxisRotations)
{
    const float angles[] = {0.0f, 0.4f, -1.3f, 2.9f};
    for (float a : angles)
    {
        SCOPED_TRACE(a);
        // These comparisons are exact, so with the other two angles at 0 the combined form must
        // not add rounding of its own.
        EXPECT_TRUE(CompareTransforms(MatrixRotationYawPitchRoll(a, 0, 0), MatrixRotationY(a)));
        EXPECT_TRUE(CompareTransforms(MatrixRotationYawPitchRoll(0, a, 0), MatrixRotationX(a)));
        EXPECT_TRUE(CompareTransforms(MatrixRotationYawPitchRoll(0, 0, a), MatrixRotationZ(a)));
    }
    // Roll first, then pitch, then yaw.
    const Matrix expected = Matrix44Multiply(
        Matrix44Multiply(MatrixRotationZ(0.3f), MatrixRotationX(0.2f)), MatrixRotationY(0.1f));
    // The arguments run yaw, pitch, roll, the reverse of the order in which they are applied: 0.3
    // about Z, 0.2 about X, then 0.1 about Y. Rounding has to agree with the product too.
    EXPECT_TRUE(CompareTransforms(MatrixRotationYawPitchRoll(0.1f, 0.2f, 0.3f), expected));
}

TEST(MatrixTest, RotationAxisTurnsLikeTheAxisRotations)
{
    const float angles[] = {0.0f, 0.4f, -1.3f, kPi / 2, 2.9f};
    for (float a : angles)
    {
        SCOPED_TRACE(a);
        ExpectNear(MatrixRotationAxis({0, 0, 1}, a), MatrixRotationZ(a));
        ExpectNear(MatrixRotationAxis({1, 0, 0}, a), MatrixRotationX(a));
        ExpectNear(MatrixRotationAxis({0, 1, 0}, a), MatrixRotationY(a));
    }
    // A point on the axis stays put.
    const Vector3 axis = NormalizeVector3({1, 2, 3});
    // The axis is normalized beforehand; doubling the point shows that its distance along the axis
    // does not matter.
    ExpectNear(TransformCoord(axis * 2.0f, MatrixRotationAxis(axis, 1.0f)), axis * 2.0f);
}

TEST(MatrixTest, QuaternionBuilder)
{
    ExpectNear(MatrixFromQuaternion({0, 0, 0, 1}), Matrix::Identity);
    const float angles[] = {0.3f, -2.0f, kPi};
    for (float a : angles)
    {
        // A quaternion holds the sine and cosine of half the angle, with w last. For a half turn
        // that is s = 1 and c close to 0.
        const float s = std::sin(a / 2);
        const float c = std::cos(a / 2);
        ExpectNear(MatrixFromQuaternion({0, 0, s, c}), MatrixRotationZ(a));
        ExpectNear(MatrixFromQuaternion({s, 0, 0, c}), MatrixRotationX(a));
        ExpectNear(MatrixFromQuaternion({0, s, 0, c}), MatrixRotationY(a));
    }
}

TEST(MatrixTest, MultiplyAppliesTheLeftMatrixFirst)
{
    const Matrix rotateThenMove =
        Matrix44Multiply(MatrixRotationZ(kPi / 2), MatrixTranslation(5, 0, 0));
    const Matrix moveThenRotate =
        Matrix44Multiply(MatrixTranslation(5, 0, 0), MatrixRotationZ(kPi / 2));
    // Rotating first takes (1, 0, 0) to (0, 1, 0), then moving gives (5, 1, 0). Moving first gives
    // (6, 0, 0), which then turns to (0, 6, 0).
    ExpectNear(TransformCoord({1, 0, 0}, rotateThenMove), {5, 1, 0});
    ExpectNear(TransformCoord({1, 0, 0}, moveThenRotate), {0, 6, 0});
    const Matrix m = Rigid(0.2f, 0.4f, 0.6f, {1, 2, 3});
    EXPECT_TRUE(CompareTransforms(Matrix44Multiply(m, Matrix::Identity), m));
    EXPECT_TRUE(CompareTransforms(Matrix44Multiply(Matrix::Identity, m), m));
}

TEST(MatrixTest, TransposeAndScaleElements)
{
    Matrix m;
    for (int i = 0; i < 16; ++i)
    {
        m.m[i] = static_cast<float>(i);
    }
    const Matrix t = MatrixTranspose(m);
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(t.m[4 * r + c], m.m[4 * c + r]);
        }
    }
    const Matrix s = MatrixScaleElements(m, 0.5f);
    for (int i = 0; i < 16; ++i)
    {
        // All sixteen elements are scaled, m[15] included, so the result is not a scaling
        // transform: its corner is 7.5 here.
        EXPECT_EQ(s.m[i], i * 0.5f);
    }
}

TEST(MatrixTest, InverseTimesMatrixIsIdentity)
{
    // The w column is filled as well, so an inverse that assumes a last column of 0, 0, 0, 1 would
    // fail on this one.
    Matrix general(2, 0.5f, -1, 0.25f, //
                   0, 3, 1, -0.5f,     //
                   1, -2, 4, 0,        //
                   7, 3, -5, 1.5f);
    const Matrix matrices[] = {
        Matrix::Identity,
        MatrixTranslation(1, -2, 3),
        MatrixScaling(2, 0.5f, 4),
        Rigid(0.7f, -0.3f, 2.0f, {10, -20, 5}),
        Matrix44Multiply(MatrixScaling(3, 3, 3), Rigid(1, 2, 3, {4, 5, 6})),
        MatrixPerspective(1.0f, 16.0f / 9.0f, 0.1f, 100.0f),
        general,
    };
    for (const Matrix& m : matrices)
    {
        const Matrix inverse = MatrixInverse(m);
        // Both orders are tried, since the inverse has to hold from the left and from the right.
        ExpectNear(Matrix44Multiply(inverse, m), Matrix::Identity, 1e-4f);
        ExpectNear(Matrix44Multiply(m, inverse), Matrix::Identity, 1e-4f);
    }
    ExpectNear(MatrixInverse(MatrixTranslation(1, -2, 3)), MatrixTranslation(-1, 2, -3));
}

TEST(MatrixTest, InverseOfASingularMatrixIsNotFinite)
{
    // A scale of 0 makes the determinant 0. The call still returns, with at least one infinite or
    // not-a-number element, so a caller who may have such a matrix must check the result.
    EXPECT_FALSE(AllFinite(MatrixInverse(MatrixScaling(1, 0, 1))));
}

TEST(MatrixTest, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
    struct Case
    {
        float fov, aspect, nearZ, farZ;
    };
    const Case cases[] = {{1.0f, 1.5f, 0.1f, 100.0f}, {kPi / 3, 16.0f / 9, 1.0f, 5000.0f}};
    for (const auto& c : cases)
    {
        const Matrix p = MatrixPerspective(c.fov, c.aspect, c.nearZ, c.farZ);
        // The view looks down minus Z, so visible points have negative z. The transform sets w to
        // -z, and x and y have no influence on the depth.
        const Vector4 atNear = TransformVector4({0.3f, -0.2f, -c.nearZ, 1}, p);
        const Vector4 atFar = TransformVector4({5, 7, -c.farZ, 1}, p);
        EXPECT_NEAR(atNear.z / atNear.w, 0.0f, 1e-5f);
        // At the far plane both z and w come out as farZ, so their quotient is 1; at the near
        // plane z comes out as 0.
        EXPECT_NEAR(atFar.z / atFar.w, 1.0f, 1e-5f);
        // fov is the full vertical angle in radians; the horizontal scale is the vertical one
        // divided by the aspect ratio.
        const float h = 1.0f / std::tan(c.fov / 2);
        const Matrix expected(h / c.aspect, 0, 0, 0, 0, h, 0, 0, 0, 0, c.farZ / (c.nearZ - c.farZ),
                              -1, 0, 0, c.nearZ * c.farZ / (c.nearZ - c.farZ), 0);
        // The comparison is exact, so regrouping the arithmetic in MatrixPerspective can fail it
        // through rounding alone.
        EXPECT_TRUE(CompareTransforms(p, expected));
    }
}

TEST(MatrixTest, OrthographicMapsTheBoxOntoClipSpace)
{
    const Matrix o = MatrixOrthographic(20, 10, 1, 11);
    // The box is 20 wide and 10 high around the axis, from depth 1 to 11, so (10, 5, -1) is a near
    // corner and (-10, -5, -11) the opposite far one.
    ExpectNear(TransformCoord({10, 5, -1}, o), {1, 1, 0});
    ExpectNear(TransformCoord({-10, -5, -11}, o), {-1, -1, 1});
    EXPECT_EQ(o.m[15], 1.0f);
    // With this 0 and the 1 in the corner w stays 1, so no division is needed afterwards.
    EXPECT_EQ(o.m[11], 0.0f);
    EXPECT_EQ(o.m[12], 0.0f);
}

TEST(MatrixTest, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    const Matrix view = MatrixLookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(TransformCoord({0, 0, 5}, view), {0, 0, 0});
    ExpectNear(TransformCoord({0, 0, 0}, view), {0, 0, -5});

    const Vector3 eye(3, 4, -2);
    const Vector3 target(-1, 0.5f, 6);
    const Matrix v = MatrixLookAtRH(eye, target, {0, 1, 0});
    ExpectNear(TransformCoord(eye, v), {0, 0, 0}, 1e-4f);
    const Vector3 t = TransformCoord(target, v);
    // The target lies straight ahead at its true distance: the difference (-4, -3.5, 8) has length
    // about 9.605, so z is about -9.605.
    ExpectNear(t, {0, 0, -Length3(target - eye)}, 1e-4f);
    // The camera's axes are the columns of the upper-left 3x3.
    Matrix axes = MatrixTranspose(v);
    // Transposing moved the view's translation into the w column, which the row check expects to
    // be 0.
    axes.m[3] = axes.m[7] = axes.m[11] = 0;
    ExpectOrthonormalRows(axes);
}

TEST(MatrixTest, FramesFromADirection)
{
    const Vector3 from(1, 2, 3);
    const Matrix y = MatrixFromDirectionY(from, {1, 7, 3});
    // From (1, 2, 3) to (1, 7, 3) is (0, 5, 0), which normalizes to (0, 1, 0) and becomes row 1.
    ExpectNear({y.m[4], y.m[5], y.m[6]}, {0, 1, 0});
    EXPECT_EQ(Vector3(y.m[12], y.m[13], y.m[14]), from);
    ExpectOrthonormalRows(y);

    const Matrix z = MatrixFromDirectionZ(from, {4, 6, 3});
    // The difference is (3, 4, 0) with length 5, so row 2 is (0.6, 0.8, 0).
    ExpectNear({z.m[8], z.m[9], z.m[10]}, {0.6f, 0.8f, 0});
    // Row 1 is row 0 x the direction, as in the Y form, which mirrors this
    // frame.
    ExpectOrthonormalRows(z, false);

    // Nearly along Z the reference axis switches to X.
    const Matrix alongZ = MatrixFromDirectionY(from, {1, 2, 10});
    // The difference (0, 0, 8) lies exactly along Z. A cross product with a Z reference would be
    // zero and leave no side axis to normalize.
    ExpectNear({alongZ.m[4], alongZ.m[5], alongZ.m[6]}, {0, 0, 1});
    ExpectOrthonormalRows(alongZ);

    // Coinciding points give the direction (0, 1, 0).
    const Matrix same = MatrixFromDirectionY(from, from);
    // The difference is zero and has no direction to normalize, hence the fixed one.
    ExpectNear({same.m[4], same.m[5], same.m[6]}, {0, 1, 0});
    ExpectOrthonormalRows(same);
}

TEST(MatrixTest, SplineFrameRunsFromAToB)
{
    const Matrix a = Rigid(0.3f, 0, 0.2f, {1, 2, 3});
    const Matrix b = Rigid(-0.8f, 0.4f, 0, {12, -4, 7});
    // The two functions differ in which axis of the frames follows the curve, so they share the
    // checks that do not depend on it.
    for (auto interpolate : {&MatrixSplineInterpolateX, &MatrixSplineInterpolateY})
    {
        ExpectNear(interpolate(a, b, 0.0f), a, 1e-5f);
        const Matrix end = interpolate(a, b, 1.0f);
        // At the end just the position is compared with b; at the start the whole frame must match
        // a.
        ExpectNear({end.m[12], end.m[13], end.m[14]}, {12, -4, 7}, 1e-4f);
        // t is clamped.
        EXPECT_TRUE(CompareTransforms(interpolate(a, b, -3.0f), interpolate(a, b, 0.0f)));
        EXPECT_TRUE(CompareTransforms(interpolate(a, b, 7.0f), end));
        for (float t : {0.1f, 0.5f, 0.9f})
        {
            ExpectOrthonormalRows(interpolate(a, b, t));
        }
        // Equal frames give a unchanged, even one that is not a rotation.
        Matrix odd = a;
        // An interpolated frame has 0 in the w column, so the 42 can survive only if the matrix is
        // returned as it is, which memcmp checks down to the bits.
        odd.m[3] = 42.0f;
        EXPECT_EQ(std::memcmp(interpolate(odd, odd, 0.5f).m, odd.m, sizeof odd.m), 0);
    }
}

TEST(MatrixTest, SplineFrameAlongAStraightLine)
{
    // Both frames face +X (or +Y) along the line between them: the curve is
    // the straight line, symmetric about t = 0.5.
    const Matrix a = MatrixTranslation(0, 0, 0);
    const Matrix bx = MatrixTranslation(10, 0, 0);
    const Matrix mx = MatrixSplineInterpolateX(a, bx, 0.5f);
    // The rotation stays the identity along the way, and the position is halfway between 0 and 10.
    ExpectNear(mx, MatrixTranslation(5, 0, 0));
    const Matrix by = MatrixTranslation(0, 10, 0);
    const Matrix my = MatrixSplineInterpolateY(a, by, 0.5f);
    ExpectNear(my, MatrixTranslation(0, 5, 0));
    // Along the curve's direction, not the frames' axes: a frame turned
    // against the line still gets the line's direction at the ends.
    const Matrix turned = Rigid(0, 0, kPi / 2, {10, 0, 0});
    const Matrix m = MatrixSplineInterpolateX(a, turned, 1.0f);
    // (0, 1, 0) is the turned frame's own X row, since a quarter turn about Z takes X to Y. At t =
    // 1 the curve therefore heads the way frame b faces, although b lies along X from a.
    ExpectNear({m.m[0], m.m[1], m.m[2]}, {0, 1, 0}, 1e-5f);
}

TEST(MatrixTest, FindSplineParameter)
{
    const Matrix a = Matrix::Identity;
    const Matrix b = MatrixTranslation(0, 10, 0);
    Matrix frame;
    // The sideways offsets 3 and -2 do not matter; the point is 5 of 10 along Y, so the result is
    // 0.5. The frame written is the one of the Y form of the spline.
    EXPECT_NEAR(FindSplineParameter(a, b, {3, 5, -2}, frame), 0.5f, 1e-6f);
    ExpectNear(frame, MatrixSplineInterpolateY(a, b, 0.5f));
    EXPECT_NEAR(frame.m[13], 5.0f, 1e-4f);
    // Both ends belong to the range and give exactly 0 and 1.
    EXPECT_EQ(FindSplineParameter(a, b, {0, 0, 0}, frame), 0.0f);
    EXPECT_EQ(FindSplineParameter(a, b, {0, 10, 0}, frame), 1.0f);

    // Behind a, or beyond b: -1, and the frame is not written.
    frame = MatrixTranslation(9, 9, 9);
    // -1 lies outside the range 0 to 1, so it cannot be taken for a parameter. The frame set above
    // is a marker that shows a stray write.
    EXPECT_EQ(FindSplineParameter(a, b, {0, -0.5f, 0}, frame), -1.0f);
    EXPECT_EQ(FindSplineParameter(a, b, {0, 10.5f, 0}, frame), -1.0f);
    EXPECT_TRUE(CompareTransforms(frame, MatrixTranslation(9, 9, 9)));

    // Equal frames: 0 and the frame a.
    EXPECT_EQ(FindSplineParameter(b, b, {0, 50, 0}, frame), 0.0f);
    EXPECT_TRUE(CompareTransforms(frame, b));
}

} // namespace
