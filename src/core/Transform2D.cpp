/*
 * Implements the two transform types, their shared record and the composition of a child with its
 * parent. Points are scaled first, then turned, then offset, and the matrices, point mappings and
 * composes of a type all follow that order with that type's sense of rotation. The types differ
 * only in the signs of the sine terms, so a sign changed in one function must change in its
 * counterparts too.
 */
#include "core/Transform2D.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace
{

struct CosSin
{
    float c;
    float s;
};

CosSin CosSinOf(float angle)
{
    const double a = static_cast<double>(angle);
    return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

// The angle and scale steps both composes share; the position step is where
// the two senses of rotation differ.
template <class T>
void ComposeAngleAndScale(T& out, const T& child, const T& parent, TransformInheritFlags flags,
                          bool uniformScale)
{
    // The callers pass an `out` that starts as a copy of the child, so a cleared flag leaves the
    // child's own value. Angles are summed without wrapping to one turn.
    if (flags & kInheritRotation)
    {
        out.angle = child.angle + parent.angle;
    }
    if (flags & kInheritScale)
    {
        if (uniformScale)
        {
            // A parent scale of (2, 4) has mean 3, so a child scale of (1, 2) becomes (3, 6) here
            // and (2, 8) in the per-axis branch.
            const float mean = parent.GetMeanScale();
            out.sx = child.sx * mean;
            out.sy = child.sy * mean;
        }
        else
        {
            out.sx = child.sx * parent.sx;
            out.sy = child.sy * parent.sy;
        }
    }
}

// 1 / scale, or 0 where the scale is zero or negative.
float InverseScale(float value, float scale)
{
    // A scale that is not a number fails the comparison as well and gives 0.
    return scale > 0.0f ? value / scale : 0.0f;
}

} // namespace

void NodeTransform2D::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadInt32();
    // Lower version numbers pass and are read with the same five-float layout.
    if (version > kRecordVersion)
    {
        return;
    }
    // Read into a temporary so that a record cut short cannot leave some fields new and others
    // old.
    NodeTransform2D read;
    read.x = reader.ReadSingle();
    read.y = reader.ReadSingle();
    read.angle = reader.ReadSingle();
    read.sx = reader.ReadSingle();
    read.sy = reader.ReadSingle();
    if (!reader.Failed())
    {
        *this = read;
    }
}

void NodeTransform2D::Write(BinaryWriter& writer) const
{
    writer.WriteInt32(kRecordVersion);
    writer.WriteSingle(x);
    writer.WriteSingle(y);
    writer.WriteSingle(angle);
    writer.WriteSingle(sx);
    writer.WriteSingle(sy);
}

Matrix Transform2D::ToMatrix(float z) const
{
    const CosSin r = CosSinOf(angle);
    Matrix m;
    m.m[0] = sx * r.c;
    m.m[1] = -sx * r.s;
    m.m[4] = sy * r.s;
    m.m[5] = sy * r.c;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Vector2 Transform2D::TransformPoint(const Vector2& p) const
{
    const CosSin r = CosSinOf(angle);
    // With scale (1, 1) and a quarter turn, the point (1, 0) lands at (x, y - 1).
    return {x + sx * p.x * r.c + sy * p.y * r.s, y - sx * p.x * r.s + sy * p.y * r.c};
}

Transform2D ComposeTransform2D(const Transform2D& child, const Transform2D& parent,
                               TransformInheritFlags flags)
{
    Transform2D out = child;
    if (flags & kInheritPosition)
    {
        // Same mapping as parent.TransformPoint on the child's position. A parent at (10, 20) with
        // a quarter turn and scale (2, 3) puts a child at (1, 0) at about (10, 18).
        const CosSin r = CosSinOf(parent.angle);
        const float px = child.x * parent.sx;
        const float py = child.y * parent.sy;
        out.x = parent.x + px * r.c + py * r.s;
        out.y = parent.y - px * r.s + py * r.c;
    }
    ComposeAngleAndScale(out, child, parent, flags, true);
    return out;
}

Vector2 RotatePointAboutPivot(const Vector2& p, const Vector2& pivot, float angle)
{
    const CosSin r = CosSinOf(angle);
    const float dx = p.x - pivot.x;
    const float dy = p.y - pivot.y;
    // The offset from the pivot is turned, then added back, so the pivot itself stays put: (3, 1)
    // about (1, 1) by a quarter turn gives about (1, 3).
    return {pivot.x + dx * r.c - dy * r.s, pivot.y + dy * r.c + dx * r.s};
}

Matrix PuppetTransform2D::ToMatrix() const
{
    const CosSin r = CosSinOf(angle);
    Matrix m;
    m.m[0] = sx * r.c;
    m.m[1] = sx * r.s;
    m.m[4] = -sy * r.s;
    m.m[5] = sy * r.c;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

Vector2 PuppetTransform2D::TransformPoint(const Vector2& p) const
{
    // Only points take the offset; vectors are scaled and turned alone.
    const Vector2 v = TransformVector(p);
    return {x + v.x, y + v.y};
}

Vector2 PuppetTransform2D::TransformVector(const Vector2& v) const
{
    const CosSin r = CosSinOf(angle);
    return {sx * v.x * r.c - sy * v.y * r.s, sx * v.x * r.s + sy * v.y * r.c};
}

Vector2 PuppetTransform2D::InverseTransformPoint(const Vector2& p) const
{
    return InverseTransformVector({p.x - x, p.y - y});
}

Vector2 PuppetTransform2D::InverseTransformVector(const Vector2& d) const
{
    const CosSin r = CosSinOf(angle);
    // Undoes TransformVector in reverse: turn by -angle first, then divide by each scale. With a
    // quarter turn and scale (2, 1), (0, 2) turns back to (2, 0) and becomes (1, 0).
    return {InverseScale(r.c * d.x + r.s * d.y, sx), InverseScale(r.c * d.y - r.s * d.x, sy)};
}

PuppetTransform2D PuppetTransform2D::InverseTransformPose(const Pose2D& pose) const
{
    // The pose's position goes through the full inverse, scale included, while its angle only
    // loses this node's angle.
    return PuppetTransform2D(InverseTransformPoint({pose.x, pose.y}), pose.angle - angle,
                             Vector2(1.0f, 1.0f));
}

Vector2 PuppetTransform2D::GetDirection() const
{
    const CosSin r = CosSinOf(angle);
    // Scale is left out, so the result has unit length whatever the node's scale.
    return {r.c, r.s};
}

Vector2 PuppetTransform2D::GetPerpendicular() const
{
    const CosSin r = CosSinOf(angle);
    return {-r.s, r.c};
}

PuppetTransform2D ComposePuppetTransform2D(const PuppetTransform2D& child,
                                           const PuppetTransform2D& parent,
                                           TransformInheritFlags flags, bool uniformScale)
{
    PuppetTransform2D out = child;
    if (flags & kInheritPosition)
    {
        // Matches parent.TransformPoint for this type; the sine signs are opposite to those in
        // ComposeTransform2D.
        const CosSin r = CosSinOf(parent.angle);
        const float px = child.x * parent.sx;
        const float py = child.y * parent.sy;
        out.x = parent.x + px * r.c - py * r.s;
        out.y = parent.y + px * r.s + py * r.c;
    }
    ComposeAngleAndScale(out, child, parent, flags, uniformScale);
    return out;
}

PuppetTransform2D MakeLookAtTransform2D(const Vector2& from, const Vector2& to,
                                        const Vector2& scale)
{
    // Coincident points give angle 0, because atan2 of two zeros is 0.
    return PuppetTransform2D(from, std::atan2(to.y - from.y, to.x - from.x), scale);
}

PuppetTransform2D MakeUprightLookAtTransform2D(const Vector2& from, const Vector2& to)
{
    // The y axis is a quarter turn ahead of the x axis.
    constexpr float kQuarterTurn = 1.5707964f;
    // A target straight along +y has atan2 of a quarter turn and so gives an angle of about 0.
    return PuppetTransform2D(from, std::atan2(to.y - from.y, to.x - from.x) - kQuarterTurn,
                             Vector2(1.0f, 1.0f));
}

void MultiplyVector2(Vector2& a, const Vector2& b)
{
    a.x *= b.x;
    a.y *= b.y;
}
