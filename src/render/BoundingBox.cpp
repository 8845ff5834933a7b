/*
 * Keeps an axis-aligned box as two corners and grows, merges and transforms it one axis at a time.
 * Accumulation starts from the inverted empty box, so the first point needs no special case.
 * In-place changes and Read do not sort the corners; only construction from two points does.
 */
#include "render/BoundingBox.h"

#include <algorithm>

#include "core/MathsIO.h"

BoundingBox::BoundingBox(const Vector3& a, const Vector3& b)
    : min(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
      max(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))
{
}

BoundingBox::BoundingBox(const Vector3& a, const Vector3& b, float margin) : BoundingBox(a, b)
{
    Grow(margin);
}

void BoundingBox::SetEmpty()
{
    min = Vector3(kEmptyExtent, kEmptyExtent, kEmptyExtent);
    max = Vector3(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
}

void BoundingBox::AddPoint(const Vector3& p)
{
    // Both sides of an axis are tested, with no else between them, because the first point put
    // into an empty box must replace min and max alike. A NaN component fails both tests and
    // leaves its axis unchanged.
    if (min.x > p.x)
    {
        min.x = p.x;
    }
    if (min.y > p.y)
    {
        min.y = p.y;
    }
    if (min.z > p.z)
    {
        min.z = p.z;
    }
    if (p.x > max.x)
    {
        max.x = p.x;
    }
    if (p.y > max.y)
    {
        max.y = p.y;
    }
    if (p.z > max.z)
    {
        max.z = p.z;
    }
}

void BoundingBox::Union(const BoundingBox& other)
{
    min = Vector3(std::min(min.x, other.min.x), std::min(min.y, other.min.y),
                  std::min(min.z, other.min.z));
    max = Vector3(std::max(max.x, other.max.x), std::max(max.y, other.max.y),
                  std::max(max.z, other.max.z));
}

BoundingBox BoundingBox::Union(const BoundingBox& a, const BoundingBox& b)
{
    BoundingBox result = a;
    result.Union(b);
    return result;
}

BoundingBox BoundingBox::Union(const BoundingBox& box, const Vector3& p)
{
    BoundingBox result = box;
    result.AddPoint(p);
    return result;
}

void BoundingBox::Grow(const Vector3& v)
{
    min = min - v;
    max = max + v;
}

void BoundingBox::Grow(float s)
{
    Grow(Vector3(s, s, s));
}

void BoundingBox::Grow(float x, float y, float z)
{
    Grow(Vector3(x, y, z));
}

BoundingBox BoundingBox::Grown(const Vector3& v) const
{
    // The constructor sorts the corners, which matters for negative v: 0 to 2 shrunk by 3 gives
    // corners 3 and -1, stored as -1 to 3.
    return BoundingBox(min - v, max + v);
}

BoundingBox BoundingBox::Grown(float s) const
{
    return Grown(Vector3(s, s, s));
}

BoundingBox BoundingBox::Grown(float x, float y, float z) const
{
    return Grown(Vector3(x, y, z));
}

BoundingBox BoundingBox::Transform(const BoundingBox& box, const Matrix& m)
{
    BoundingBox result;
    const Vector3 c = box.GetCenter();
    const Vector3 e = box.GetHalfExtents();
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 choose the side on x, y and z, so corner 5 is (+x, -y, +z). All eight
        // are needed, as a rotation can make any of them the outermost.
        const Vector3 p(c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                        c.z + ((corner & 4) ? e.z : -e.z));
        result.AddPoint(TransformCoord(p, m));
    }
    return result;
}

void BoundingBox::Read(BinaryReader& reader)
{
    min = ReadVector3(reader);
    max = ReadVector3(reader);
}

void BoundingBox::Write(BinaryWriter& writer) const
{
    WriteVector3(writer, min);
    WriteVector3(writer, max);
}
