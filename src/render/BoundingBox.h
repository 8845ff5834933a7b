#pragma once
// An axis-aligned box: draw-buffer bounds, visibility tests against the view
// frustum, puppet and effect bounds.
//
// The empty box has min (1e10, 1e10, 1e10) and max (-1e10, -1e10, -1e10), so
// that adding any point makes it that point. There is no emptiness test, and
// transforming the empty box gives a huge box, not an empty one: something
// whose bounds are not built yet still passes a visibility test.
//
// File form: min then max, three float32 each (24 bytes).
#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;
class BinaryWriter;

class BoundingBox
{
public:
    static constexpr float kEmptyExtent = 1e10f;

    // The empty box.
    BoundingBox() { SetEmpty(); }
    // From two corners in any order.
    BoundingBox(const Vector3& a, const Vector3& b);
    // From two corners, then grown by `margin` on every axis.
    BoundingBox(const Vector3& a, const Vector3& b, float margin);

    void SetEmpty();
    void AddPoint(const Vector3& p);

    // In place with another box.
    void Union(const BoundingBox& other);
    static BoundingBox Union(const BoundingBox& a, const BoundingBox& b);
    static BoundingBox Union(const BoundingBox& box, const Vector3& p);

    Vector3 GetCenter() const { return (min + max) / 2.0f; }
    Vector3 GetHalfExtents() const { return (max - min) / 2.0f; }

    // In place: min - v and max + v (may leave min above max).
    void Grow(const Vector3& v);
    void Grow(float s);
    void Grow(float x, float y, float z);
    // New boxes built from the two grown corners, so that a shrink larger
    // than the box puts the corners back in order.
    BoundingBox Grown(const Vector3& v) const;
    BoundingBox Grown(float s) const;
    BoundingBox Grown(float x, float y, float z) const;

    // The box around the eight corners (from centre and half extents) moved
    // by `m` with translation.
    static BoundingBox Transform(const BoundingBox& box, const Matrix& m);

    // A short read leaves the reader failed (with zeros for what is missing).
    void Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;

    Vector3 min;
    Vector3 max;
};
