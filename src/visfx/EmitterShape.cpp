/*
 * Turns a shape read from an effect file into start positions and launch directions. Sample first
 * picks a position and a radial vector for the shape; directionMode then takes that radial, inward
 * or outward, or ignores it and aims along an axis, within a cone if the spread asks for one. The
 * numbers come from the shared effect generator, so changing how many a branch draws changes the
 * effects drawn after it.
 */
#include "visfx/EmitterShape.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/MathsIO.h"
#include "visfx/EffectRng.h"

namespace
{

// A rejection sample inside the unit ball can in principle keep missing;
// after this many tries the centre is taken (the odds of getting there are
// about 0.48^64).
constexpr int kMaxBallTries = 64;

// Equal steps of z cover equal areas of a sphere, so drawing z evenly from `spread` to 1 spreads
// the directions evenly over the cone. A spread of 0.5 with r1 = 0 gives z = 0.5, the cone's rim
// at 60 degrees.
Vector3 ConeSample(float spread, Rng& rng)
{
    const float r1 = rng.NextFloat();
    const float z = spread + r1 * (1.0f - spread);
    const float w2 = 1.0f - z * z;
    const float w = w2 > 0.0f ? std::sqrt(w2) : 0.0f;
    const float a = rng.NextFloat() * kTwoPi;
    return Vector3(std::cos(a) * w, std::sin(a) * w, z);
}

Vector3 DirectionOf(const Vector3& p)
{
    const float length = Length3(p);
    return length > 0.0f ? p / length : Vector3(0.0f, 0.0f, 1.0f);
}

} // namespace

void EmitterShape::Read(BinaryReader& reader)
{
    shapeKind = reader.ReadInt32();
    CensusCount(CensusCategory::EmitterShape, shapeKind);
    directionMode = reader.ReadInt32();
    onSurface = reader.ReadBoolean();
    radius = reader.ReadSingle();
    size = ReadVector3(reader);
    spread = reader.ReadSingle();
}

void EmitterShape::Sample(Vector3& position, Vector3& direction) const
{
    CensusRun(CensusCategory::EmitterShape, shapeKind);
    Rng& rng = GetEffectRng();
    position = Vector3::Zero;
    direction = Vector3(0.0f, 0.0f, 1.0f);
    Vector3 radial;
    switch (shapeKind)
    {
    case kPoint:
        break;
    case kCircle:
    {
        const float a = rng.NextFloat() * kTwoPi;
        float c = onSurface ? radius : rng.NextFloat() * radius;
        // Holds the start at least 0.0001 off the centre, also for a radius of 0 or below.
        c = std::max(c, 0.0001f);
        position = Vector3(std::cos(a) * c, std::sin(a) * c, 0.0f);
        radial = Vector3(std::cos(a), std::sin(a), 0.0f);
        break;
    }
    case kRectangle:
    {
        const float qx = 2.0f * rng.NextFloat() - 1.0f;
        const float qy = 2.0f * rng.NextFloat() - 1.0f;
        // Removing this draw would shift all later numbers of the generator and change what a
        // given seed produces.
        rng.NextFloat(); // drawn and not used
        Vector3 q(qx, qy, 0.0f);
        if (onSurface)
        {
            // Dividing by the larger coordinate pushes the point out to the edge of the square:
            // (0.5, -0.25) becomes (1, -0.5). The extents are applied afterwards.
            const float m = std::max(std::fabs(q.x), std::fabs(q.y));
            if (m > 0.0f)
            {
                q = q / m;
            }
        }
        position = Vector3(q.x * size.x, q.y * size.y, 0.0f);
        radial = DirectionOf(position);
        break;
    }
    case kSphere:
        if (onSurface)
        {
            const float a = rng.NextFloat() * kTwoPi;
            const float z = 2.0f * rng.NextFloat() - 1.0f;
            const float s = std::sqrt(std::max(1.0f - z * z, 0.0f));
            radial = Vector3(std::cos(a) * s, std::sin(a) * s, z);
            position = radial * radius;
        }
        else
        {
            Vector3 q;
            for (int tries = 0; tries < kMaxBallTries; ++tries)
            {
                q.x = 2.0f * rng.NextFloat() - 1.0f;
                q.y = 2.0f * rng.NextFloat() - 1.0f;
                q.z = 2.0f * rng.NextFloat() - 1.0f;
                if (Length3(q) < 1.0f)
                {
                    break;
                }
                // Clears the miss, so that running out of tries leaves the centre, with +Z as its
                // radial, rather than a point outside the ball.
                q = Vector3::Zero;
            }
            const float length = Length3(q);
            radial = length > 0.0f ? q / length : Vector3(0.0f, 0.0f, 1.0f);
            position = q * radius;
        }
        break;
    case kBox:
    {
        Vector3 q;
        q.x = 2.0f * rng.NextFloat() - 1.0f;
        q.y = 2.0f * rng.NextFloat() - 1.0f;
        q.z = 2.0f * rng.NextFloat() - 1.0f;
        if (onSurface)
        {
            const float m = std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
            if (m > 0.0f)
            {
                q = q / m;
            }
        }
        position = Vector3(q.x * size.x, q.y * size.y, q.z * size.z);
        radial = DirectionOf(position);
        break;
    }
    default:
        // An unknown shape starts at the origin and flies along +Z.
        return;
    }

    // A spread of exactly 1 draws no numbers, any other spread draws two.
    auto cone = [&]() { return spread != 1.0f ? ConeSample(spread, rng) : Vector3(0, 0, 1); };
    switch (directionMode)
    {
    case kAlongZ:
    case kAlongZToo:
        direction = cone();
        break;
    case kInward:
        direction = -radial;
        break;
    case kOutward:
        direction = radial;
        break;
    case kAlongX:
    {
        const Vector3 c = cone();
        // Moves the cone's axis from Z to X: without spread, (0, 0, 1) becomes (1, 0, 0).
        direction = Vector3(c.z, c.x, c.y);
        break;
    }
    case kAlongY:
    {
        const Vector3 c = cone();
        direction = Vector3(c.x, c.z, c.y);
        break;
    }
    default:
        direction = Vector3(0.0f, 0.0f, 1.0f);
        break;
    }
}
