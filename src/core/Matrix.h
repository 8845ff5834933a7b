#pragma once
// The 4x4 float matrix of the renderer and the game, and its builders.
//
// Row-vector convention, as Direct3D: a point is a row vector multiplied on
// the left (p' = p M). Element 4r + c is row r, column c. Rows 0, 1 and 2 are
// the images of the X, Y and Z axes; row 3 (elements 12, 13, 14) is the
// translation and element 15 is 1 for an affine transform. So the product
// a b applies a first, then b.
//
// Every builder starts from the identity. Angles are radians; a positive
// angle turns X towards Y about Z (and likewise about X and Y). Projections
// are right-handed with depth running 0 (near) to 1 (far). Nothing guards
// against degenerate input (a singular matrix, a zero axis): the result is
// whatever the float arithmetic gives.
#include "core/Vector.h"

struct Matrix
{
    float m[16];

    // The identity.
    constexpr Matrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    constexpr Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                     float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                     float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    static const Matrix Identity;
};

inline constexpr Matrix Matrix::Identity{};

// A unit rotation quaternion.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// True when all sixteen floats are equal (so -0 equals 0, and a not-a-number
// anywhere makes the matrices unequal). The translation row is compared
// first and then the diagonal, where moving transforms usually differ, so
// that unequal matrices are told apart early.
bool CompareTransforms(const Matrix& a, const Matrix& b);
// True when none of the sixteen floats is infinite or not a number.
bool IsFiniteMatrix(const Matrix& m);

// a b: a applied first, then b.
Matrix Matrix44Multiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
// All sixteen elements times f.
Matrix MatrixScaleElements(const Matrix& m, float f);
// The general inverse by cofactors (Cramer's rule). A singular matrix gives
// infinities and not-a-numbers.
Matrix MatrixInverse(const Matrix& m);

// Points and directions. The 3D forms take (x, y, z) as (x, y, z, 1) for a
// point and (x, y, z, 0) for a direction; there is no division by w.
Vector3 TransformCoord(const Vector3& point, const Matrix& m);
Vector3 TransformNormal(const Vector3& direction, const Matrix& m);
Vector4 TransformVector4(const Vector4& v, const Matrix& m);
// The inverses for a rigid matrix (rotation and translation only): the point
// less the translation, then dotted with the three axis rows.
Vector3 InverseTransformCoord(const Vector3& point, const Matrix& m);
Vector3 InverseTransformNormal(const Vector3& direction, const Matrix& m);
// The same in the plane: only the upper-left 2x2 and elements 12 and 13.
Vector2 TransformCoord2D(const Vector2& point, const Matrix& m);
Vector2 TransformNormal2D(const Vector2& direction, const Matrix& m);
Vector2 InverseTransformCoord2D(const Vector2& point, const Matrix& m);
Vector2 InverseTransformNormal2D(const Vector2& direction, const Matrix& m);

// Row 3: where the matrix puts the origin.
Vector3 TranslationOf(const Matrix& m);
// m with row 3 replaced by `translation`; the other rows as they were.
Matrix WithTranslation(const Matrix& m, const Vector3& translation);

// Builders.
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixTranslationVector(const Vector3& v);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixScalingVector(const Vector3& v);
Matrix MatrixScalingUniform(float f);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// About a unit axis, turning the same way as the three above.
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
// Roll about Z, then pitch about X, then yaw about Y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixFromQuaternion(const Quaternion& q);
// A right-handed view matrix: the eye goes to the origin looking down -Z.
Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& target, const Vector3& up);
// Right-handed projections onto depth 0 (near) to 1 (far).
Matrix MatrixPerspective(float fovY, float aspect, float nearZ, float farZ);
Matrix MatrixOrthographic(float width, float height, float nearZ, float farZ);
// A frame at `from` whose Y (or Z) axis points at `to`. Row 0 is the
// direction crossed with X (when the direction is within 0.99 of Z) or Z,
// and the remaining row is row 0 crossed with the direction, in both forms,
// so the Z form's frame is mirrored (X x Y = -Z). Coinciding points give the
// direction (0, 1, 0).
Matrix MatrixFromDirectionY(const Vector3& from, const Vector3& to);
Matrix MatrixFromDirectionZ(const Vector3& from, const Vector3& to);

// A frame moved smoothly from frame a (t = 0) to frame b (t = 1), t clamped.
// The origin follows a cubic Hermite curve whose end slopes are the frames'
// X axes scaled by 1.2 times the distance between the origins; the new X axis
// is the curve's direction, and the up axis comes from blending the two Y
// axes. Equal frames give a unchanged. The Y form swaps the parts of X and Y.
Matrix MatrixSplineInterpolateX(const Matrix& a, const Matrix& b, float t);
Matrix MatrixSplineInterpolateY(const Matrix& a, const Matrix& b, float t);

// Where a point lies along the Y spline from a to b: the t in [0, 1] (in
// steps of 0.001) whose frame's XZ plane passes closest to the point, with
// that frame written to `frame`. -1 when the point lies behind a (on the -Y
// side of a's origin) or beyond b (on the +Y side of b's); frame is then left
// alone. Equal frames give 0 and frame = a.
float FindSplineParameter(const Matrix& a, const Matrix& b, const Vector3& point, Matrix& frame);
