/*
 * Reads rigid bodies and radial pushes from their records and turns stored shapes into Box2D ones.
 * Reading a body creates a shape object for each kind byte, and its Load takes the common fields
 * before the kind's own. Sizes and vertices are stored as they come; MakeShape judges them later,
 * for a given scale and mirroring. It fills the polygon or circle the caller passes in and points
 * `shape` at it, so that object must live as long as `shape` is used.
 */
#include "animation/physics/PhysicsBodyElements.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MathsIO.h"

namespace
{

// The common shape fields without the pose: material, bits, group, sensor.
constexpr int64_t kMinShapeBytes = 1 + 4 + 1 + 2 + 2 + 2 + 1;
// A curve pair is at least a name length byte and a curve header.
constexpr int64_t kMinPushCurveBytes = 1 + 4;

// The file's shape codes.
constexpr int32_t kFileShapeBox = 1;
constexpr int32_t kFileShapeSphere = 2;
// These codes differ from PhysicsShapeKind: a polygon is 3 in the file but 1 in the enum, so
// neither may be cast to the other.
constexpr int32_t kFileShapePolygon = 3;

// Positive when b points counter-clockwise of a: (1, 0) and (0, 1) give 1, and swapped they give
// -1.
float Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Whether b2PolygonShape::Set takes these points without asserting: after
// merging points closer than half the linear slop, their convex hull must
// have at least three corners and an area above Box2D's epsilon. The hull is
// found the way Box2D finds it (gift wrapping from the rightmost point), so
// both agree on which inputs are degenerate.
bool IsBuildablePolygon(const b2Vec2* points, int32_t count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
    {
        return false;
    }
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    // Squared, because it is compared with squared distances.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32_t i = 0; i < count; ++i)
    {
        // A NaN makes the distance comparison below false, so without this test it would be kept
        // as a distinct point.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
        {
            return false;
        }
        bool unique = true;
        for (int32_t j = 0; j < n; ++j)
        {
            if (b2DistanceSquared(points[i], ps[j]) < weld)
            {
                unique = false;
                break;
            }
        }
        if (unique)
        {
            ps[n++] = points[i];
        }
    }
    if (n < 3)
    {
        return false;
    }
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i)
    {
        // The rightmost point, the lower one on a tie, is certain to be a hull corner, so the
        // wrapping can start and end there.
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y))
        {
            i0 = i;
        }
    }
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t ih = i0;
    for (;;)
    {
        // Rounding could keep the walk from returning to its start; this stops it before it writes
        // past the end of `hull`.
        if (m >= b2_maxPolygonVertices)
        {
            return false;
        }
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            // The current corner cannot be its own successor: r would be zero and every cross
            // product with it too.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = Cross(r, v);
            // A negative product means j lies clockwise of the candidate edge, so j takes over and
            // the hull comes out counter-clockwise. On a tie the farther point wins, which drops
            // points in the middle of an edge: from (2, 0), the point (2, 2) replaces (2, 1).
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
            {
                ie = j;
            }
        }
        ++m;
        ih = ie;
        if (ie == i0)
        {
            break;
        }
    }
    // Points on one line end here: (0, 0), (1, 0), (2, 0) wrap from the right end to the left and
    // back, giving two corners.
    if (m < 3)
    {
        return false;
    }
    float area = 0.0f;
    const b2Vec2 s = ps[hull[0]];
    for (int32_t i = 1; i + 1 < m; ++i)
    {
        // Sums a fan of triangles from the first corner; a unit square gives 0.5 + 0.5 = 1.
        area += 0.5f * Cross(ps[hull[i]] - s, ps[hull[i + 1]] - s);
    }
    return area > b2_epsilon;
}

bool InReach(float value)
{
    return std::isfinite(value) && std::fabs(value) <= PhysicsRigidBodyShape::kMaxExtent;
}

// The angle need only be finite, since turning a shape does not move its placement farther from
// the body.
bool PlacementInReach(const Pose2D& offset)
{
    return InReach(offset.x) && InReach(offset.y) && std::isfinite(offset.angle);
}

void LogOutOfReach(const char* kind)
{
    Log(kLogAlways, kLogResources,
        "Puppet physics: %s reaches beyond %g units of its body; fixture skipped", kind,
        static_cast<double>(PhysicsRigidBodyShape::kMaxExtent));
}

} // namespace

bool RigidBodyMass::TryAdd(const b2Shape& shape, float density, bool fixedRotation)
{
    // Box2D gives this inertia about the body's origin, not the shape's centre, which is why the
    // shapes' values can simply be added.
    b2MassData added;
    shape.ComputeMass(&added, density);
    const float newMass = m_mass + added.mass;
    const b2Vec2 newSum = m_centreSum + added.mass * added.center;
    const float newInertia = m_inertia + added.I;
    if (!std::isfinite(newMass) || !std::isfinite(newInertia) || !newSum.IsValid())
    {
        return false;
    }
    // As Box2D computes it when the fixture is added.
    if (newMass > 0.0f && newInertia > 0.0f && !fixedRotation)
    {
        const b2Vec2 centre = (1.0f / newMass) * newSum;
        // The parallel axis theorem takes the sum back to the common centre. A shape of mass 1 and
        // own inertia 0.5 placed 10 units away has 100.5 about the origin and keeps 0.5, well
        // above the share of about 0.001. Placed 1000 units away it has 1000000.5, and 0.5 is
        // below the required 10, so it is refused.
        const float centred = newInertia - newMass * b2Dot(centre, centre);
        // Written as a negated comparison so that a NaN is refused too.
        if (!(centred > kMinCentredInertiaShare * newInertia))
        {
            return false;
        }
    }
    // The sums change only after both tests, so a refused shape leaves the body's totals as they
    // were and the next shape can still be tried.
    m_mass = newMass;
    m_centreSum = newSum;
    m_inertia = newInertia;
    return true;
}

bool PhysicsRigidBodyShape::Load(BinaryReader& reader, int32_t /*elementVersion*/)
{
    m_materialIndex = reader.ReadInt32();
    m_pose.Read(reader);
    m_categoryBits = reader.ReadUInt16();
    m_maskBits = reader.ReadUInt16();
    m_groupIndex = reader.ReadInt16();
    m_sensor = reader.ReadBoolean();
    // The single reads are not checked one by one; a record cut short shows up in this last test,
    // which is also why the box and sphere ReadShape can simply return true.
    return ReadShape(reader) && !reader.Failed();
}

bool PhysicsRigidBodyShapeBox::ReadShape(BinaryReader& reader)
{
    m_width = reader.ReadSingle();
    m_height = reader.ReadSingle();
    return true;
}

bool PhysicsRigidBodyShapeBox::MakeShape(float scale, bool mirror, b2PolygonShape& polygon,
                                         b2CircleShape& /*circle*/, const b2Shape*& shape) const
{
    // SetAsBox takes half sizes: a width of 4 at scale 0.5 gives hx = 1.
    const float hx = m_width * 0.5f * scale;
    const float hy = m_height * 0.5f * scale;
    const Pose2D offset = ScaleAndMirror(GetPose(), scale, mirror);
    if (!InReach(hx) || !InReach(hy) || !PlacementInReach(offset))
    {
        LogOutOfReach("box");
        return false;
    }
    // SetAsBox keeps its corners' order, so negative sizes would turn the
    // box inside out.
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    // Positive sizes alone are not enough: the corners of a very thin box merge in pairs and leave
    // no hull.
    if (!(hx > 0.0f) || !(hy > 0.0f) || !IsBuildablePolygon(corners, 4))
    {
        Log(kLogAlways, kLogResources,
            "Puppet physics: box of %g x %g at scale %g has no area; fixture skipped",
            static_cast<double>(m_width), static_cast<double>(m_height),
            static_cast<double>(scale));
        return false;
    }
    polygon.SetAsBox(hx, hy, b2Vec2(offset.x, offset.y), offset.angle);
    shape = &polygon;
    return true;
}

bool PhysicsRigidBodyShapeSphere::ReadShape(BinaryReader& reader)
{
    m_radius = reader.ReadSingle();
    return true;
}

bool PhysicsRigidBodyShapeSphere::MakeShape(float scale, bool mirror, b2PolygonShape& /*polygon*/,
                                            b2CircleShape& circle, const b2Shape*& shape) const
{
    const Pose2D offset = ScaleAndMirror(GetPose(), scale, mirror);
    // The stored radius is tested and used as it is; scale and mirroring act only through the
    // offset.
    if (!InReach(m_radius) || !PlacementInReach(offset))
    {
        LogOutOfReach("circle");
        return false;
    }
    // InReach looks at the magnitude, so a small negative radius gets this far and is refused here
    // along with zero.
    if (!(m_radius > 0.0f))
    {
        Log(kLogAlways, kLogResources, "Puppet physics: circle of radius %g; fixture skipped",
            static_cast<double>(m_radius));
        return false;
    }
    circle.m_p.Set(offset.x, offset.y);
    circle.m_radius = m_radius;
    shape = &circle;
    return true;
}

bool PhysicsRigidBodyShapePolygon::ReadShape(BinaryReader& reader)
{
    int32_t count = 0;
    // A vertex takes 8 bytes, two floats. The count has to be accepted before the vector is
    // resized to it.
    if (!ReadPhysicsRecordCount(reader, 8, "polygon vertex", count))
    {
        return false;
    }
    m_vertices.resize(static_cast<size_t>(count));
    for (Vector2& v : m_vertices)
    {
        v = ReadVector2(reader);
    }
    return true;
}

bool PhysicsRigidBodyShapePolygon::MakeShape(float scale, bool mirror, b2PolygonShape& polygon,
                                             b2CircleShape& /*circle*/, const b2Shape*& shape) const
{
    const int32_t count = static_cast<int32_t>(m_vertices.size());
    // Must come before the loop, because `points` has only this many slots. A body with such a
    // polygon still loads; it just lacks this fixture.
    if (count > b2_maxPolygonVertices)
    {
        Log(kLogAlways, kLogResources,
            "Puppet physics: polygon of %d vertices is more than the %d allowed; fixture skipped",
            count, b2_maxPolygonVertices);
        return false;
    }
    // Scaled and mirrored, then placed by the stored pose, which is neither.
    const Pose2D& pose = GetPose();
    b2Vec2 points[b2_maxPolygonVertices];
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2& v = m_vertices[static_cast<size_t>(i)];
        const Vector2 p = pose.LocalToWorld({mirror ? -scale * v.x : scale * v.x, scale * v.y});
        if (!InReach(p.x) || !InReach(p.y))
        {
            LogOutOfReach("polygon");
            return false;
        }
        // With four unmirrored vertices, vertex 0 goes to slot 3 and vertex 3 to slot 0; mirrored,
        // each keeps its own index.
        const int32_t slot = mirror ? i : count - 1 - i;
        points[slot].Set(p.x, p.y);
    }
    // Also refuses fewer than three vertices, an empty list included, before any point is looked
    // at.
    if (!IsBuildablePolygon(points, count))
    {
        Log(kLogAlways, kLogResources,
            "Puppet physics: degenerate polygon of %d vertices; fixture skipped", count);
        return false;
    }
    polygon.Set(points, count);
    shape = &polygon;
    return true;
}

bool PhysicsRigidBody::Read(BinaryReader& reader)
{
    const int32_t version = ReadKindVersion(reader, kMaxVersion);
    if (version < 0)
    {
        return false;
    }
    // Stored without a range check; GetBox2DType turns unknown numbers into a static body.
    m_bodyType = static_cast<PhysicsBodyType>(reader.ReadInt32());
    m_linearDamping = reader.ReadSingle();
    m_angularDamping = reader.ReadSingle();
    m_grabbable = reader.ReadBoolean();
    // Older records do not hold these bytes. Reading them anyway would shift every later field, so
    // the members keep their defaults instead.
    if (version >= kFixedRotationVersion)
    {
        m_fixedRotation = reader.ReadBoolean();
    }
    if (version >= kLaunchVersion)
    {
        m_launchAngleMin = reader.ReadSingle();
        m_launchAngleMax = reader.ReadSingle();
        m_launchSpeedMin = reader.ReadSingle();
        m_launchSpeedMax = reader.ReadSingle();
        m_spinMin = reader.ReadSingle();
        m_spinMax = reader.ReadSingle();
    }
    int32_t shapeCount = 0;
    if (!ReadPhysicsRecordCount(reader, kMinShapeBytes, "shape", shapeCount))
    {
        return false;
    }
    m_shapes.reserve(static_cast<size_t>(shapeCount));
    for (int32_t i = 0; i < shapeCount; ++i)
    {
        std::unique_ptr<PhysicsRigidBodyShape> shape;
        switch (reader.ReadByte())
        {
        case kFileShapeBox:
            shape = std::make_unique<PhysicsRigidBodyShapeBox>();
            break;
        case kFileShapeSphere:
            shape = std::make_unique<PhysicsRigidBodyShapeSphere>();
            break;
        case kFileShapePolygon:
            shape = std::make_unique<PhysicsRigidBodyShapePolygon>();
            break;
        default:
            // Without a known kind the length of the shape is unknown, so the start of the next
            // one cannot be found and the whole body is given up.
            return false;
        }
        const bool loaded = shape->Load(reader, version);
        // The shape is stored before its result is tested, so a body whose Read returned false may
        // hold a half-read shape and should be dropped.
        m_shapes.push_back(std::move(shape));
        if (!loaded)
        {
            return false;
        }
    }
    // The link target follows the shapes although the newer launch fields precede them; the order
    // here is that of the record, not of the versions.
    if (version >= kLinkTargetVersion)
    {
        m_linkTarget = reader.ReadInt32();
    }
    return !reader.Failed();
}

b2BodyType PhysicsRigidBody::GetBox2DType(bool hasSensor) const
{
    switch (m_bodyType)
    {
    case PhysicsBodyType::Dynamic:
        return b2_dynamicBody;
    case PhysicsBodyType::Animated:
        // Only here does `hasSensor` matter, so a caller has to look through the shapes before it
        // creates an animated body.
        return hasSensor ? b2_dynamicBody : b2_kinematicBody;
    case PhysicsBodyType::Static:
    default:
        return b2_staticBody;
    }
}

bool PhysicsPush::Read(BinaryReader& reader)
{
    // The version only decides refusal; accepted versions are read alike.
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_radius = reader.ReadSingle();
    m_spareValue = reader.ReadUInt16();
    int32_t curveCount = 0;
    if (!ReadPhysicsRecordCount(reader, kMinPushCurveBytes, "push curve", curveCount))
    {
        return false;
    }
    // Stops at the first failed read rather than running through the remaining count; the return
    // below reports the failure.
    for (int32_t i = 0; i < curveCount && !reader.Failed(); ++i)
    {
        const uint32_t animation = HashName(reader.ReadString().c_str());
        FloatCurve curve;
        curve.Read(reader);
        // A later curve for the same animation hash replaces the earlier one.
        m_curves[animation] = std::move(curve);
    }
    return !reader.Failed();
}

float PhysicsPush::Evaluate(uint32_t animationHash, float time) const
{
    const auto it = m_curves.find(animationHash);
    return it == m_curves.end() ? 0.0f : it->second.Evaluate(time);
}
