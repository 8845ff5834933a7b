#pragma once
// Where an emitted object or particle starts and which way it is launched:
// a point, a circle or rectangle in the XY plane, a sphere or a box, inside
// or on the outline, with the direction outward, inward, or in a cone
// around an axis. Shared by object emitters and particle emitters.
//
// Sample draws its random numbers from the effect generator in a fixed
// order per shape (EffectRng.h).
#include <cstdint>

#include "core/Vector.h"

class BinaryReader;

struct EmitterShape
{
    enum ShapeKind : int32_t
    {
        kPoint = 0,
        kCircle = 1,
        kRectangle = 2,
        kSphere = 3,
        kBox = 4,
        kShapeKindCount
    };
    enum DirectionMode : int32_t
    {
        kAlongZ = 0,
        kInward = 1,
        kOutward = 2,
        kAlongX = 3,
        kAlongY = 4,
        kAlongZToo = 5,
    };

    int32_t shapeKind = kSphere;
    int32_t directionMode = kOutward;
    bool onSurface = false;
    float radius = 0.0f;
    Vector3 size{1.0f, 1.0f, 1.0f}; // half extents of rectangle (x, y) and box
    // Cosine of the half-angle of the launch cone of the axis modes; 1 is no
    // spread, -1 every direction.
    float spread = 1.0f;

    // shapeKind, directionMode (int32), onSurface (bool), radius, size x, y,
    // z, spread (float32).
    void Read(BinaryReader& reader);
    // A local start position and launch direction (not normalised by the
    // caller's matrix later).
    void Sample(Vector3& position, Vector3& direction) const;
};
