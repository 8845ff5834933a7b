#pragma once
// How sprite nodes and puppet nodes place themselves in 2D: a position, an
// angle (radians) and a scale per axis, relative to a parent node.
//
// Two types carry the same five numbers and differ in the sense of rotation,
// and every consumer relies on its own type's sense:
//  - Transform2D (sprite nodes, sprite instances, the sprite-node override
//    command): a positive angle turns clockwise on screen, the rotation
//    applied is by -angle.
//  - PuppetTransform2D (puppet nodes, poses, puppet physics links): a positive
//    angle turns counter-clockwise, the rotation applied is by +angle.
//
// A default-constructed transform is all zeros, its scale included, so it maps
// every point to its position; the identity is {0, 0, 0, 1, 1}. Matrices are
// row-vector: a point p of the node's space maps to p * ToMatrix().
//
// Sines and cosines are computed in double precision and rounded to float, so
// that results do not depend on the float library's rounding.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Pose2D.h"
#include "core/Vector.h"

class BinaryReader;
class BinaryWriter;

// What a child takes over from its parent when the two are combined. The
// sprite node keeps this byte as the low byte of its flags word.
using TransformInheritFlags = uint8_t;
constexpr TransformInheritFlags kInheritPosition = 1; // parent moves, turns and scales the position
constexpr TransformInheritFlags kInheritRotation = 2; // angles add
constexpr TransformInheritFlags kInheritScale = 4;
constexpr TransformInheritFlags kInheritColor = 8;  // red, green, blue (sprite node sets)
constexpr TransformInheritFlags kInheritAlpha = 16; // (sprite node sets)
// What a sprite node built in memory carries: every bit, the unused 5-7 too.
constexpr TransformInheritFlags kInheritAll = 0xFF;

// The five fields and the record the two transform types share.
struct NodeTransform2D
{
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;

    constexpr NodeTransform2D() = default;
    constexpr NodeTransform2D(float x_, float y_, float angle_, float sx_, float sy_)
        : x(x_), y(y_), angle(angle_), sx(sx_), sy(sy_)
    {
    }
    constexpr NodeTransform2D(const Vector2& position, float angle_, const Vector2& scale)
        : x(position.x), y(position.y), angle(angle_), sx(scale.x), sy(scale.y)
    {
    }

    bool operator==(const NodeTransform2D&) const = default;

    void SetPosition(const Vector2& position)
    {
        x = position.x;
        y = position.y;
    }
    void SetAngle(float angle_) { angle = angle_; }
    void SetScale(const Vector2& scale)
    {
        sx = scale.x;
        sy = scale.y;
    }
    Vector2 GetPosition() const { return {x, y}; }
    Vector2 GetScale() const { return {sx, sy}; }
    // (sx + sy) / 2: what a parent's scale does to a child's scale.
    float GetMeanScale() const { return (sx + sy) * 0.5f; }

    // The record: int32 version (1), then x, y, angle, sx, sy as floats, in the
    // reader's byte order. A later version is not understood: only its version
    // field is consumed and the transform keeps its values. A record cut short
    // leaves the reader failed and the transform unchanged.
    static constexpr int32_t kRecordVersion = 1;
    void Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
};

// A sprite node's transform: turns by -angle.
struct Transform2D : NodeTransform2D
{
    using NodeTransform2D::NodeTransform2D;

    // Rows (sx c, -sx s, 0, 0), (sy s, sy c, 0, 0), (0, 0, 1, 0), (x, y, z, 1).
    Matrix ToMatrix(float z = 0.0f) const;
    // A point of the node's space in the parent's space.
    Vector2 TransformPoint(const Vector2& point) const;
};

// `child` placed in `parent`'s space under `flags`. Without position the
// child's position is kept as it is, not offset by the parent either. The
// parent's two scales act on the child's position separately but on the
// child's scale only through their mean.
Transform2D ComposeTransform2D(const Transform2D& child, const Transform2D& parent,
                               TransformInheritFlags flags);

// `point` turned by +angle (counter-clockwise) about `pivot`.
Vector2 RotatePointAboutPivot(const Vector2& point, const Vector2& pivot, float angle);

// A puppet node's transform: turns by +angle.
struct PuppetTransform2D : NodeTransform2D
{
    using NodeTransform2D::NodeTransform2D;

    // Rows (sx c, sx s, 0, 0), (-sy s, sy c, 0, 0), (0, 0, 1, 0), (x, y, 0, 1).
    Matrix ToMatrix() const;
    // Between the node's space and the parent's. The inverses give 0 along
    // an axis whose scale is zero or negative rather than dividing by it.
    Vector2 TransformPoint(const Vector2& point) const;
    Vector2 TransformVector(const Vector2& vector) const;
    Vector2 InverseTransformPoint(const Vector2& point) const;
    Vector2 InverseTransformVector(const Vector2& vector) const;
    // `pose` expressed in this node's space, with scale (1, 1).
    PuppetTransform2D InverseTransformPose(const Pose2D& pose) const;
    // The node's x axis (cos, sin) and y axis (-sin, cos).
    Vector2 GetDirection() const;
    Vector2 GetPerpendicular() const;
};

// As ComposeTransform2D with the opposite sense of rotation. With scale
// inherited, `uniformScale` multiplies both child scales by the parent's mean
// scale; otherwise each axis by the parent's own.
PuppetTransform2D ComposePuppetTransform2D(const PuppetTransform2D& child,
                                           const PuppetTransform2D& parent,
                                           TransformInheritFlags flags, bool uniformScale);

// At `from`, its x axis pointing at `to`.
PuppetTransform2D MakeLookAtTransform2D(const Vector2& from, const Vector2& to,
                                        const Vector2& scale);
// At `from`, its y axis pointing at `to`, scale (1, 1).
PuppetTransform2D MakeUprightLookAtTransform2D(const Vector2& from, const Vector2& to);

// a = (a.x b.x, a.y b.y).
void MultiplyVector2(Vector2& a, const Vector2& b);
