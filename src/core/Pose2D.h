#pragma once
// A position and a rotation in the plane: how puppets and their physics
// bodies place things.
//
// The angle is radians, counter-clockwise from the X axis, in the same
// row-vector convention as Matrix. Angles are not kept normalised; the
// interpolations wrap them into [0, 2 pi) themselves.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;
class BinaryWriter;

struct Pose2D
{
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;

    constexpr Pose2D() = default;
    constexpr Pose2D(float x_, float y_, float angle_) : x(x_), y(y_), angle(angle_) {}

    // The identity with the rotation in the upper-left 2x2 and the position
    // in elements 12 and 13.
    Matrix ToMatrix() const;

    // From this pose's frame to the world, and back.
    Vector2 LocalToWorld(const Vector2& point) const;
    Vector2 LocalToWorldDirection(const Vector2& direction) const;
    Vector2 WorldToLocal(const Vector2& point) const;
    // `other` expressed in this pose's frame.
    Pose2D Relative(const Pose2D& other) const;

    // The unit X axis (cos, sin) and Y axis (-sin, cos) of the frame.
    Vector2 Forward() const;
    Vector2 Side() const;

    // A pose at `from` whose Y axis points at `to`; coinciding points give
    // angle 0.
    static Pose2D FromPoints(const Vector2& from, const Vector2& to);

    // Position interpolated with t clamped to [0, 1]; the angle turns the
    // short way with t unclamped.
    static Pose2D Lerp(const Pose2D& a, const Pose2D& b, float t);
    // Along a cubic Hermite curve that leaves a along its X axis and arrives
    // at b along b's X axis (t clamped); the angle follows the curve. Poses
    // at one position give a unchanged.
    static Pose2D HermiteInterpolate(const Pose2D& a, const Pose2D& b, float t);
    // The same with the poses' Y axes as the curve's direction.
    static Pose2D HermiteInterpolateSide(const Pose2D& a, const Pose2D& b, float t);

    // The record: version byte (1), then x, y and angle as floats. A record
    // of a later version is refused: only its version byte is consumed and
    // the pose keeps its values. Version 0 reads like version 1.
    static constexpr uint8_t kRecordVersion = 1;
    void Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
};

// `local` placed in `frame`: its position carried by the frame's matrix, its
// angle added to the frame's.
Pose2D TransformPoint(const Pose2D& local, const Pose2D& frame);

// The angle moved into [0, 2 pi) by whole turns.
float WrapAngle(float angle);
// Between two angles the short way round, wrapped into [0, 2 pi); t is not
// clamped.
float LerpAngle(float a, float b, float t);
