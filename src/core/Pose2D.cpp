#include "core/Pose2D.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace
{

// The Hermite curve between two poses with the given unit directions as its
// end slopes, scaled by 1.2 times the distance. Returns the position and
// writes the unit direction of the curve at t.
Vector2 HermiteAlong(const Pose2D& a, const Pose2D& b, const Vector2& da, const Vector2& db,
                     float t, Vector2& direction)
{
    const Vector2 pa(a.x, a.y);
    const Vector2 pb(b.x, b.y);
    const float k = 4.0f * 0.3f * Length2(pb - pa);
    const Vector2 ma = da * k;
    const Vector2 mb = db * k;
    direction = NormalizeVector2(HermiteBasis::SlopeAt(t).Apply(pa, pb, ma, mb));
    return HermiteBasis::At(t).Apply(pa, pb, ma, mb);
}

} // namespace

Matrix Pose2D::ToMatrix() const
{
    // A turn about Z followed by the move in the plane.
    Matrix out = MatrixRotationZ(angle);
    out.m[12] = x;
    out.m[13] = y;
    return out;
}

Vector2 Pose2D::LocalToWorld(const Vector2& point) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {point.x * c - point.y * s + x, point.x * s + point.y * c + y};
}

Vector2 Pose2D::LocalToWorldDirection(const Vector2& direction) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {direction.x * c - direction.y * s, direction.x * s + direction.y * c};
}

Vector2 Pose2D::WorldToLocal(const Vector2& point) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vector2 d(point.x - x, point.y - y);
    return {d.x * c + d.y * s, d.y * c - d.x * s};
}

Pose2D Pose2D::Relative(const Pose2D& other) const
{
    const Vector2 p = WorldToLocal({other.x, other.y});
    return {p.x, p.y, other.angle - angle};
}

Vector2 Pose2D::Forward() const
{
    return {std::cos(angle), std::sin(angle)};
}

Vector2 Pose2D::Side() const
{
    return {-std::sin(angle), std::cos(angle)};
}

Pose2D Pose2D::FromPoints(const Vector2& from, const Vector2& to)
{
    Vector2 d(0.0f, 1.0f);
    if (!(from == to))
    {
        d = NormalizeVector2(to - from);
    }
    return {from.x, from.y, std::atan2(d.y, d.x) - kPi / 2.0f};
}

Pose2D Pose2D::Lerp(const Pose2D& a, const Pose2D& b, float t)
{
    const Vector2 p = LerpVector2({a.x, a.y}, {b.x, b.y}, t);
    return {p.x, p.y, LerpAngle(a.angle, b.angle, t)};
}

Pose2D Pose2D::HermiteInterpolate(const Pose2D& a, const Pose2D& b, float t)
{
    if (a.x == b.x && a.y == b.y)
    {
        return a;
    }
    Vector2 direction;
    const Vector2 p = HermiteAlong(a, b, a.Forward(), b.Forward(), Clamp(t, 0.0f, 1.0f), direction);
    return {p.x, p.y, std::atan2(direction.y, direction.x)};
}

Pose2D Pose2D::HermiteInterpolateSide(const Pose2D& a, const Pose2D& b, float t)
{
    if (a.x == b.x && a.y == b.y)
    {
        return a;
    }
    Vector2 direction;
    const Vector2 p = HermiteAlong(a, b, a.Side(), b.Side(), Clamp(t, 0.0f, 1.0f), direction);
    return {p.x, p.y, std::atan2(direction.y, direction.x) - kPi / 2.0f};
}

void Pose2D::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    // A later version is refused (and so is the end of the stream, -1).
    if (version < 0 || version > kRecordVersion)
    {
        return;
    }
    x = reader.ReadSingle();
    y = reader.ReadSingle();
    angle = reader.ReadSingle();
}

void Pose2D::Write(BinaryWriter& writer) const
{
    writer.WriteByte(kRecordVersion);
    writer.WriteSingle(x);
    writer.WriteSingle(y);
    writer.WriteSingle(angle);
}

Pose2D TransformPoint(const Pose2D& local, const Pose2D& frame)
{
    const Vector2 p = TransformCoord2D({local.x, local.y}, frame.ToMatrix());
    return {p.x, p.y, local.angle + frame.angle};
}

float WrapAngle(float angle)
{
    // Far outside one turn, one exact remainder replaces a long loop (and an
    // infinite one for an infinite angle, which becomes not-a-number).
    if (!(std::fabs(angle) < 64.0f * kTwoPi))
    {
        angle = std::fmod(angle, kTwoPi);
    }
    while (angle < 0.0f)
    {
        angle += kTwoPi;
    }
    // Also catches a tiny negative angle that rounded up to exactly 2 pi.
    while (angle >= kTwoPi)
    {
        angle -= kTwoPi;
    }
    return angle;
}

float LerpAngle(float a, float b, float t)
{
    a = WrapAngle(a);
    b = WrapAngle(b);
    if (std::fabs(b - a) < kPi)
    {
        return (1.0f - t) * a + t * b;
    }
    if (a < b)
    {
        a += kTwoPi;
    }
    else
    {
        b += kTwoPi;
    }
    return WrapAngle((1.0f - t) * a + t * b);
}
