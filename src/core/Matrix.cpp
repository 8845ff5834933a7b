/*
 * Builds, combines, inverts and applies 4x4 transforms stored row by row in sixteen floats.
 * Functions take their inputs by const reference and keep no state between calls, so no order of
 * calls is needed. The affine builders write just the elements that differ from the identity,
 * while the projections start from zeros. Direction and spline frames are put together axis by
 * axis through Row and SetRow, and FindSplineParameter samples the same frames that
 * MatrixSplineInterpolateY returns. The inverse transforms of points and directions use dot
 * products instead of MatrixInverse, which is cheaper but holds for rigid matrices alone.
 */
#include "core/Matrix.h"

#include <cmath>

namespace
{

// Drops the row's fourth element. Row 3 begins at element 4 * 3 = 12, so r = 3 gives the
// translation.
Vector3 Row(const Matrix& m, int r)
{
    return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]};
}

// Pass w = 0 for an axis row and 1 for the translation row, or the result is no longer affine.
void SetRow(Matrix& m, int r, const Vector3& v, float w)
{
    m.m[4 * r] = v.x;
    m.m[4 * r + 1] = v.y;
    m.m[4 * r + 2] = v.z;
    m.m[4 * r + 3] = w;
}

// The frame builder behind both spline forms. `axis` is the row the curve
// runs along (0 for X, 1 for Y); the other of rows 0 and 1 gives the up hint.
Matrix SplineFrame(const Matrix& a, const Matrix& b, float t, int axis)
{
    // Equal frames have no distance between their origins, so the curve would have no slope to
    // take a direction from.
    if (CompareTransforms(a, b))
    {
        return a;
    }
    t = Clamp(t, 0.0f, 1.0f);

    const Vector3 pa = Row(a, 3);
    const Vector3 pb = Row(b, 3);
    // With origins 5 apart, k = 4 * 0.3 * 5 = 6: unit axes become end slopes of length 6. Scaling
    // by the distance keeps the curve's shape the same at any size.
    const float k = 4.0f * 0.3f * Length3(pb - pa);
    const Vector3 ma = Row(a, axis) * k;
    const Vector3 mb = Row(b, axis) * k;
    const Vector3 position = HermiteBasis::At(t).Apply(pa, pb, ma, mb);

    Vector3 along = HermiteBasis::SlopeAt(t).Apply(pa, pb, ma, mb);
    const float length = Length3(along);
    // A zero slope has no direction; skipping the division keeps not-a-numbers out of the frame.
    if (length > 0.0f)
    {
        along = along / length;
    }

    const int other = 1 - axis;
    // The blended axis is only a hint: it need not be perpendicular to the curve, so the cross
    // products below rebuild it.
    const Vector3 hint = NormalizeVector3(LerpVector3(Row(a, other), Row(b, other), t));

    Vector3 x;
    Vector3 y;
    Vector3 z;
    // The hint stands for Y in the first case and for X in the second, so the order of the factors
    // changes to keep X x Y = Z in both. The hint's own axis is computed last, from two axes
    // already perpendicular.
    if (axis == 0)
    {
        x = along;
        z = NormalizeVector3(Cross3(x, hint));
        y = NormalizeVector3(Cross3(z, x));
    }
    else
    {
        y = along;
        z = NormalizeVector3(Cross3(hint, y));
        x = NormalizeVector3(Cross3(y, z));
    }

    Matrix out;
    SetRow(out, 0, x, 0.0f);
    SetRow(out, 1, y, 0.0f);
    SetRow(out, 2, z, 0.0f);
    SetRow(out, 3, position, 1.0f);
    return out;
}

// Row axisRow (1 or 2) receives the direction, row 0 the side axis, and whichever of rows 1 and 2
// is left receives their cross product.
Matrix FrameFromDirection(const Vector3& from, const Vector3& to, int axisRow)
{
    Vector3 d(0.0f, 1.0f, 0.0f);
    if (!(from == to))
    {
        d = NormalizeVector3(to - from);
    }
    // A reference nearly parallel to the direction would make the cross product almost zero, so X
    // replaces Z there. For d = (0, 1, 0) the reference is Z and side becomes Y x Z = (1, 0, 0).
    const Vector3 reference =
        std::fabs(d.z) > 0.99f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 side = NormalizeVector3(Cross3(d, reference));
    Matrix out;
    SetRow(out, 0, side, 0.0f);
    SetRow(out, axisRow, d, 0.0f);
    // Needs no normalising: side and d are perpendicular unit vectors, so their product already
    // has length 1.
    SetRow(out, axisRow == 1 ? 2 : 1, Cross3(side, d), 0.0f);
    SetRow(out, 3, from, 1.0f);
    return out;
}

} // namespace

bool CompareTransforms(const Matrix& a, const Matrix& b)
{
    // Must hold each index from 0 to 15 once. With one left out, matrices differing only there
    // would count as equal, and the spline code would return frame a for them.
    static constexpr int kOrder[16] = {12, 13, 14, 15, 0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11};
    for (int i : kOrder)
    {
        if (!(a.m[i] == b.m[i]))
        {
            return false;
        }
    }
    return true;
}

bool IsFiniteMatrix(const Matrix& m)
{
    for (float value : m.m)
    {
        if (!std::isfinite(value))
        {
            return false;
        }
    }
    return true;
}

Matrix Matrix44Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Row r of a times column c of b. A move by 1 along X followed by a scaling by 2 gives
            // element 12 = 1 * 2 + 1 * 0 = 2, so the later scaling also stretches the translation.
            out.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] +
                               a.m[4 * r + 2] * b.m[8 + c] + a.m[4 * r + 3] * b.m[12 + c];
        }
    }
    return out;
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out.m[4 * r + c] = m.m[4 * c + r];
        }
    }
    return out;
}

// Element 15 is scaled too, so an affine matrix does not stay affine unless f is 1. For a
// transform that enlarges, use MatrixScalingUniform.
Matrix MatrixScaleElements(const Matrix& m, float f)
{
    Matrix out;
    for (int i = 0; i < 16; ++i)
    {
        out.m[i] = m.m[i] * f;
    }
    return out;
}

Matrix MatrixInverse(const Matrix& m)
{
    // src is the transpose of m. An inverse needs the cofactors transposed, and starting from the
    // transpose lets them go straight into dst in row order.
    float src[16];
    for (int i = 0; i < 4; ++i)
    {
        src[i] = m.m[i * 4];
        src[i + 4] = m.m[i * 4 + 1];
        src[i + 8] = m.m[i * 4 + 2];
        src[i + 12] = m.m[i * 4 + 3];
    }

    // Products of pairs from the lower two rows, then the cofactors of the
    // upper two rows from them.
    float tmp[12];
    tmp[0] = src[10] * src[15];
    tmp[1] = src[11] * src[14];
    tmp[2] = src[9] * src[15];
    tmp[3] = src[11] * src[13];
    tmp[4] = src[9] * src[14];
    tmp[5] = src[10] * src[13];
    tmp[6] = src[8] * src[15];
    tmp[7] = src[11] * src[12];
    tmp[8] = src[8] * src[14];
    tmp[9] = src[10] * src[12];
    tmp[10] = src[8] * src[13];
    tmp[11] = src[9] * src[12];

    Matrix out;
    float* dst = out.m;
    // Each cofactor takes two statements: the first sums the three positive products, the second
    // subtracts the three negative ones.
    dst[0] = tmp[0] * src[5] + tmp[3] * src[6] + tmp[4] * src[7];
    dst[0] -= tmp[1] * src[5] + tmp[2] * src[6] + tmp[5] * src[7];
    dst[1] = tmp[1] * src[4] + tmp[6] * src[6] + tmp[9] * src[7];
    dst[1] -= tmp[0] * src[4] + tmp[7] * src[6] + tmp[8] * src[7];
    dst[2] = tmp[2] * src[4] + tmp[7] * src[5] + tmp[10] * src[7];
    dst[2] -= tmp[3] * src[4] + tmp[6] * src[5] + tmp[11] * src[7];
    dst[3] = tmp[5] * src[4] + tmp[8] * src[5] + tmp[11] * src[6];
    dst[3] -= tmp[4] * src[4] + tmp[9] * src[5] + tmp[10] * src[6];
    dst[4] = tmp[1] * src[1] + tmp[2] * src[2] + tmp[5] * src[3];
    dst[4] -= tmp[0] * src[1] + tmp[3] * src[2] + tmp[4] * src[3];
    dst[5] = tmp[0] * src[0] + tmp[7] * src[2] + tmp[8] * src[3];
    dst[5] -= tmp[1] * src[0] + tmp[6] * src[2] + tmp[9] * src[3];
    dst[6] = tmp[3] * src[0] + tmp[6] * src[1] + tmp[11] * src[3];
    dst[6] -= tmp[2] * src[0] + tmp[7] * src[1] + tmp[10] * src[3];
    dst[7] = tmp[4] * src[0] + tmp[9] * src[1] + tmp[10] * src[2];
    dst[7] -= tmp[5] * src[0] + tmp[8] * src[1] + tmp[11] * src[2];

    // The same for the lower two rows from pairs of the upper two.
    tmp[0] = src[2] * src[7];
    tmp[1] = src[3] * src[6];
    tmp[2] = src[1] * src[7];
    tmp[3] = src[3] * src[5];
    tmp[4] = src[1] * src[6];
    tmp[5] = src[2] * src[5];
    tmp[6] = src[0] * src[7];
    tmp[7] = src[3] * src[4];
    tmp[8] = src[0] * src[6];
    tmp[9] = src[2] * src[4];
    tmp[10] = src[0] * src[5];
    tmp[11] = src[1] * src[4];

    // tmp has been refilled by now, so dst[0] to dst[7] had to be finished before this point.
    dst[8] = tmp[0] * src[13] + tmp[3] * src[14] + tmp[4] * src[15];
    dst[8] -= tmp[1] * src[13] + tmp[2] * src[14] + tmp[5] * src[15];
    dst[9] = tmp[1] * src[12] + tmp[6] * src[14] + tmp[9] * src[15];
    dst[9] -= tmp[0] * src[12] + tmp[7] * src[14] + tmp[8] * src[15];
    dst[10] = tmp[2] * src[12] + tmp[7] * src[13] + tmp[10] * src[15];
    dst[10] -= tmp[3] * src[12] + tmp[6] * src[13] + tmp[11] * src[15];
    dst[11] = tmp[5] * src[12] + tmp[8] * src[13] + tmp[11] * src[14];
    dst[11] -= tmp[4] * src[12] + tmp[9] * src[13] + tmp[10] * src[14];
    dst[12] = tmp[2] * src[10] + tmp[5] * src[11] + tmp[1] * src[9];
    dst[12] -= tmp[4] * src[11] + tmp[0] * src[9] + tmp[3] * src[10];
    dst[13] = tmp[8] * src[11] + tmp[0] * src[8] + tmp[7] * src[10];
    dst[13] -= tmp[6] * src[10] + tmp[9] * src[11] + tmp[1] * src[8];
    dst[14] = tmp[6] * src[9] + tmp[11] * src[11] + tmp[3] * src[8];
    dst[14] -= tmp[10] * src[11] + tmp[2] * src[8] + tmp[7] * src[9];
    dst[15] = tmp[10] * src[10] + tmp[4] * src[8] + tmp[9] * src[9];
    dst[15] -= tmp[8] * src[9] + tmp[11] * src[10] + tmp[5] * src[8];

    // Expands the determinant along src's first row, reusing its cofactors, so it must come before
    // the loop scales them. For a scaling by 2, dst[0] is 2 * 2 = 4 and det is 2 * 4 = 8, and 4 /
    // 8 gives the expected 0.5.
    const float det = src[0] * dst[0] + src[1] * dst[1] + src[2] * dst[2] + src[3] * dst[3];
    const float inverseDet = 1.0f / det;
    for (float& e : out.m)
    {
        e *= inverseDet;
    }
    return out;
}

// Does not read the fourth column, so the w that a perspective matrix produces is lost; use
// TransformVector4 where it is needed.
Vector3 TransformCoord(const Vector3& p, const Matrix& m)
{
    const float* e = m.m;
    return {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12],
            p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
            p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]};
}

// Leaves out row 3, so moving the frame does not change a direction. The result is not normalised:
// a scaling in m changes its length.
Vector3 TransformNormal(const Vector3& d, const Matrix& m)
{
    const float* e = m.m;
    return {d.x * e[0] + d.y * e[4] + d.z * e[8], d.x * e[1] + d.y * e[5] + d.z * e[9],
            d.x * e[2] + d.y * e[6] + d.z * e[10]};
}

Vector4 TransformVector4(const Vector4& v, const Matrix& m)
{
    const float* e = m.m;
    return {v.x * e[0] + v.y * e[4] + v.z * e[8] + v.w * e[12],
            v.x * e[1] + v.y * e[5] + v.z * e[9] + v.w * e[13],
            v.x * e[2] + v.y * e[6] + v.z * e[10] + v.w * e[14],
            v.x * e[3] + v.y * e[7] + v.z * e[11] + v.w * e[15]};
}

// TransformCoord adds the translation last, so it has to come off first here.
Vector3 InverseTransformCoord(const Vector3& point, const Matrix& m)
{
    return InverseTransformNormal(point - Row(m, 3), m);
}

Vector3 InverseTransformNormal(const Vector3& d, const Matrix& m)
{
    // Dotting with the rows multiplies by the transpose, which equals the inverse only for
    // perpendicular unit rows. Under a scaling by 2, (1, 0, 0) goes forward to (2, 0, 0), but this
    // gives 4 for x, not 0.5.
    return {Dot3(d, Row(m, 0)), Dot3(d, Row(m, 1)), Dot3(d, Row(m, 2))};
}

Vector2 TransformCoord2D(const Vector2& p, const Matrix& m)
{
    const float* e = m.m;
    return {p.x * e[0] + p.y * e[4] + e[12], p.x * e[1] + p.y * e[5] + e[13]};
}

Vector2 TransformNormal2D(const Vector2& d, const Matrix& m)
{
    const float* e = m.m;
    return {d.x * e[0] + d.y * e[4], d.x * e[1] + d.y * e[5]};
}

Vector2 InverseTransformCoord2D(const Vector2& p, const Matrix& m)
{
    return InverseTransformNormal2D({p.x - m.m[12], p.y - m.m[13]}, m);
}

Vector2 InverseTransformNormal2D(const Vector2& d, const Matrix& m)
{
    const float* e = m.m;
    // Elements 1 and 4 trade places compared with TransformNormal2D: that is the 2x2 transpose,
    // which undoes a pure rotation.
    return {d.x * e[0] + d.y * e[1], d.x * e[4] + d.y * e[5]};
}

Vector3 TranslationOf(const Matrix& m)
{
    return Row(m, 3);
}

Matrix WithTranslation(const Matrix& m, const Vector3& translation)
{
    // Element 15 is kept from m as well, since only x, y and z are replaced.
    Matrix out = m;
    out.m[12] = translation.x;
    out.m[13] = translation.y;
    out.m[14] = translation.z;
    return out;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix out;
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Matrix MatrixTranslationVector(const Vector3& v)
{
    return MatrixTranslation(v.x, v.y, v.z);
}

Matrix MatrixScaling(float x, float y, float z)
{
    Matrix out;
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    return out;
}

Matrix MatrixScalingVector(const Vector3& v)
{
    return MatrixScaling(v.x, v.y, v.z);
}

Matrix MatrixScalingUniform(float f)
{
    return MatrixScaling(f, f, f);
}

Matrix MatrixRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A quarter turn (c = 0, s = 1) takes Y, row 1, to (0, 0, 1), which is Z.
    Matrix out;
    out.m[5] = c;
    out.m[6] = s;
    out.m[9] = -s;
    out.m[10] = c;
    return out;
}

Matrix MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The minus sign sits in the upper half here, unlike in the X and Z rotations, because the
    // cycle runs from Z to X: a quarter turn takes Z, row 2, to (1, 0, 0).
    Matrix out;
    out.m[0] = c;
    out.m[2] = -s;
    out.m[8] = s;
    out.m[10] = c;
    return out;
}

Matrix MatrixRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix out;
    out.m[0] = c;
    out.m[1] = s;
    out.m[4] = -s;
    out.m[5] = c;
    return out;
}

// The axis is not normalised here, and another length distorts the result. For (0, 0, 1) the terms
// reduce to MatrixRotationZ: element 1 is s, element 4 is -s and element 10 is t + c = 1.
Matrix MatrixRotationAxis(const Vector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    Matrix out;
    out.m[0] = x * x * t + c;
    out.m[1] = x * y * t + z * s;
    out.m[2] = x * z * t - y * s;
    out.m[4] = x * y * t - z * s;
    out.m[5] = y * y * t + c;
    out.m[6] = y * z * t + x * s;
    out.m[8] = x * z * t + y * s;
    out.m[9] = y * z * t - x * s;
    out.m[10] = z * z * t + c;
    return out;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // The leftmost factor acts first on a row vector, so changing the order of the products
    // changes the rotation.
    return Matrix44Multiply(Matrix44Multiply(MatrixRotationZ(roll), MatrixRotationX(pitch)),
                            MatrixRotationY(yaw));
}

// Relies on unit length and does not enforce it. With z = w = 0.7071 and x = y = 0, element 0 is 1
// - 2 * 0.5 = 0 and element 1 is 2 * 0.5 = 1: a quarter turn from X to Y.
Matrix MatrixFromQuaternion(const Quaternion& q)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    Matrix out;
    out.m[0] = 1.0f - 2.0f * (y * y + z * z);
    out.m[1] = 2.0f * (x * y + w * z);
    out.m[2] = 2.0f * (x * z - w * y);
    out.m[4] = 2.0f * (x * y - w * z);
    out.m[5] = 1.0f - 2.0f * (x * x + z * z);
    out.m[6] = 2.0f * (y * z + w * x);
    out.m[8] = 2.0f * (x * z + w * y);
    out.m[9] = 2.0f * (y * z - w * x);
    out.m[10] = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    // Z points from the target back to the eye, which puts the target on -Z. The eye must differ
    // from the target and up must not be parallel to the view, or an axis has no direction.
    const Vector3 z = NormalizeVector3(eye - target);
    const Vector3 x = NormalizeVector3(Cross3(up, z));
    const Vector3 y = Cross3(z, x);
    // The axes go into the columns, the transpose of the camera's rotation, and the last row moves
    // the eye to the origin. An eye at (0, 0, 5) facing the origin gives element 14 = -5, so the
    // origin lands at z = -5.
    return {x.x,           y.x,           z.x,           0.0f, //
            x.y,           y.y,           z.y,           0.0f, //
            x.z,           y.z,           z.z,           0.0f, //
            -Dot3(x, eye), -Dot3(y, eye), -Dot3(z, eye), 1.0f};
}

Matrix MatrixPerspective(float fovY, float aspect, float nearZ, float farZ)
{
    const float h = 1.0f / std::tan(fovY / 2.0f);
    // Starts from zeros because element 15 must be 0: w then comes from element 11 alone and
    // equals -z, the distance ahead. With near 1 and far 11, elements 10 and 14 are both -1.1; z =
    // -11 gives (12.1 - 1.1) / 11 = 1, and z = -1 gives 0.
    Matrix out(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    out.m[0] = h / aspect;
    out.m[5] = h;
    out.m[10] = farZ / (nearZ - farZ);
    out.m[11] = -1.0f;
    out.m[14] = nearZ * farZ / (nearZ - farZ);
    return out;
}

Matrix MatrixOrthographic(float width, float height, float nearZ, float farZ)
{
    Matrix out(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    out.m[0] = 2.0f / width;
    out.m[5] = 2.0f / height;
    // Here w stays 1, so depth is linear in z. With near 1 and far 11, elements 10 and 14 are
    // -0.1, and z = -11 gives 1.1 - 0.1 = 1.
    out.m[10] = 1.0f / (nearZ - farZ);
    out.m[14] = nearZ / (nearZ - farZ);
    out.m[15] = 1.0f;
    return out;
}

Matrix MatrixFromDirectionY(const Vector3& from, const Vector3& to)
{
    return FrameFromDirection(from, to, 1);
}

Matrix MatrixFromDirectionZ(const Vector3& from, const Vector3& to)
{
    return FrameFromDirection(from, to, 2);
}

Matrix MatrixSplineInterpolateX(const Matrix& a, const Matrix& b, float t)
{
    return SplineFrame(a, b, t, 0);
}

Matrix MatrixSplineInterpolateY(const Matrix& a, const Matrix& b, float t)
{
    return SplineFrame(a, b, t, 1);
}

float FindSplineParameter(const Matrix& a, const Matrix& b, const Vector3& point, Matrix& frame)
{
    // Has to precede the end tests: with equal frames both planes coincide, and those would turn
    // away any point not exactly on the plane.
    if (CompareTransforms(a, b))
    {
        frame = a;
        return 0.0f;
    }
    if (Dot3(point - Row(a, 3), Row(a, 1)) < 0.0f || Dot3(point - Row(b, 3), Row(b, 1)) > 0.0f)
    {
        return -1.0f;
    }

    // An exhaustive search over 1001 samples, each building a whole spline frame, so a call is
    // costly.
    constexpr int kSteps = 1000;
    float bestT = 0.0f;
    float bestDistance = 0.0f;
    for (int i = 0; i <= kSteps; ++i)
    {
        // Dividing the counter avoids rounding that adds up from step to step, and the last sample
        // is exactly 1.
        const float t = static_cast<float>(i) / kSteps;
        const Matrix f = SplineFrame(a, b, t, 1);
        const float distance = std::fabs(Dot3(point - Row(f, 3), Row(f, 1)));
        // The first sample is taken unconditionally, so frame is filled on this path. The strict
        // comparison keeps the smallest t when distances tie.
        if (i == 0 || distance < bestDistance)
        {
            bestT = t;
            bestDistance = distance;
            frame = f;
        }
    }
    return bestT;
}
