/*
 * Keeps solid shapes under ids and answers ray casts and point collisions against those in view.
 * UpdateVisible picks the objects that count, and RayCast and Collide walk only that list. A
 * collision narrows in steps: the registry's array of reaches, the object's own reach, then the
 * shape's exact test in local space, whose result is carried back to world space. Two caches are
 * refreshed on demand, the bounds in each object and the registry's copies of the reaches, so a
 * placement has to mark both as out of date.
 */
#include "visfx/VisFXCollisionRegistry.h"

#include <algorithm>
#include <cmath>

#include "render/Camera.h"

namespace
{

// Bounds inclusive; false for a point with a coordinate that is not a
// number, as for the shape's own test.
bool InReach(const BoundingBox& box, const Vector3& p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y &&
           p.z >= box.min.z && p.z <= box.max.z;
}

} // namespace

// Box --------------------------------------------------------------------

VisFXBoxShape::VisFXBoxShape()
{
    SetHalfExtents(halfExtents);
}

void VisFXBoxShape::SetHalfExtents(const Vector3& half)
{
    // The two fields must change together: the bounds decide which points get as far as the exact
    // test, and the half extents decide that test. An object caches world bounds made from these,
    // so a later change of size shows there only after its next Place.
    halfExtents = half;
    bounds = BoundingBox(-half, half);
}

// Finds, per axis, when the ray crosses the face plane on the origin's side. The ray enters the
// box at the largest of these times, provided the other two coordinates are within the box by
// then.
float VisFXBoxShape::RayDistance(const Vector3& origin, const Vector3& direction) const
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    bool inside = true;
    float t[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        if (o[i] < -h[i])
        {
            inside = false;
            // A ray that starts beyond this face and runs parallel to it or away can never enter;
            // the test also keeps a zero out of the division.
            if (d[i] > 0.0f)
            {
                t[i] = (-h[i] - o[i]) / d[i];
            }
            else
            {
                return -1.0f;
            }
        }
        else if (o[i] > h[i])
        {
            inside = false;
            if (d[i] < 0.0f)
            {
                t[i] = (h[i] - o[i]) / d[i];
            }
            else
            {
                return -1.0f;
            }
        }
    }
    if (inside)
    {
        return 0.0f;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
    {
        // An axis whose coordinate already lies between its faces keeps time 0, so it wins only if
        // no other axis has a later crossing.
        if (t[i] > t[axis])
        {
            axis = i;
        }
    }
    const float best = t[axis];
    for (int j = 0; j < 3; ++j)
    {
        if (j == axis)
        {
            continue;
        }
        // With half extents of 1 and direction (1, 1, 0), origin (-3, -2, 0) gives times 2, 1, 0;
        // at 2 the y is 0, a hit. Origin (-3, -6, 0) gives 2, 5, 0; at 5 the x is 2, a miss.
        const float q = d[j] * best + o[j];
        if (q < -h[j] || q > h[j])
        {
            return -1.0f;
        }
    }
    return best;
}

bool VisFXBoxShape::Collide(const Vector3& /*previousPosition*/, Vector3& position,
                            const Vector3& /*velocity*/, Vector3& normal, float& bounceOut) const
{
    // Written even on a miss; VisFXCollisionObject::Collide replaces both with zeros in that case.
    normal = Vector3(0.0f, 0.0f, 1.0f);
    bounceOut = bounce;
    const Vector3& p = position;
    const Vector3& h = halfExtents;
    // Written as a negated "inside" test so that a coordinate that is not a number counts as a
    // miss.
    if (!(p.x >= -h.x && p.x <= h.x && p.y >= -h.y && p.y <= h.y && p.z >= -h.z && p.z <= h.z))
    {
        return false;
    }
    // Depth below each face, in the same order as the normals and the switch cases. With half
    // extents of 1, the point (0.75, 0, 0) has depths 1.75, 1, 1, 0.25, 1, 1, so face 3 wins and
    // the point moves to (1, 0, 0). The exact centre ties at 1 everywhere and leaves through face
    // 0.
    const float distances[6] = {p.x + h.x, p.y + h.y, p.z + h.z, h.x - p.x, h.y - p.y, h.z - p.z};
    const Vector3 normals[6] = {Vector3(-1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1),
                                Vector3(1, 0, 0),  Vector3(0, 1, 0),  Vector3(0, 0, 1)};
    float best = 1000000.0f;
    Vector3 moved = p;
    for (int face = 0; face < 6; ++face)
    {
        if (!(distances[face] < best))
        {
            continue;
        }
        best = distances[face];
        normal = normals[face];
        // Starts again from the original point, so that only the winning face's coordinate ends up
        // changed.
        moved = p;
        switch (face)
        {
        case 0:
            moved.x = -h.x;
            break;
        case 1:
            moved.y = -h.y;
            break;
        case 2:
            moved.z = -h.z;
            break;
        case 3:
            moved.x = h.x;
            break;
        case 4:
            moved.y = h.y;
            break;
        default:
            moved.z = h.z;
            break;
        }
    }
    position = moved;
    return true;
}

// Object -----------------------------------------------------------------

VisFXCollisionObject::VisFXCollisionObject(ObjectId id, std::unique_ptr<VisFXCollisionShape> shape,
                                           const Matrix& world, const Vector3& velocity,
                                           const Vector3& extra)
    : m_id(id), m_shape(std::move(shape)), m_world(world), m_velocity(velocity), m_extra(extra)
{
}

// Marks only this object's own bounds. The registry holds a separate copy of the reach, which Move
// marks.
void VisFXCollisionObject::Place(const Matrix& world, const Vector3& velocity, const Vector3& extra)
{
    m_world = world;
    m_velocity = velocity;
    m_extra = extra;
    m_boundsDirty = true;
}

const BoundingBox& VisFXCollisionObject::GetWorldBounds() const
{
    if (m_boundsDirty)
    {
        m_worldBounds = BoundingBox::Transform(m_shape->GetBounds(), m_world);
        // A point on a face may land either side of it after the rounding
        // of the transforms: the slack leaves it to the exact test.
        const BoundingBox& w = m_worldBounds;
        const float largest =
            std::max({std::fabs(w.min.x), std::fabs(w.min.y), std::fabs(w.min.z),
                      std::fabs(w.max.x), std::fabs(w.max.y), std::fabs(w.max.z)});
        // The slack scales with the coordinates because float rounding does: a largest coordinate
        // of 999 gives 0.1, one of 9 gives 0.001.
        m_reach = w.Grown(kBoundsSlack * (1.0f + largest));
        m_boundsDirty = false;
    }
    return m_worldBounds;
}

const BoundingBox& VisFXCollisionObject::GetReach() const
{
    // Called for its side effect: it rebuilds the reach together with the world bounds after a
    // placement.
    GetWorldBounds();
    return m_reach;
}

float VisFXCollisionObject::RayDistance(const Vector3& origin, const Vector3& direction) const
{
    // The world is a rotation and a translation, so the direction keeps its length and the local
    // ray parameter holds unchanged in world space.
    return m_shape->RayDistance(InverseTransformCoord(origin, m_world),
                                InverseTransformNormal(direction, m_world));
}

bool VisFXCollisionObject::Collide(const Vector3& previousPosition, Vector3& position,
                                   const Vector3& velocity, Vector3& normal, float& bounce,
                                   Vector3& objectVelocity) const
{
    objectVelocity = Vector3::Zero;
    // A shape moves only a point inside it, and every such point lies in
    // its reach: most particles are far from most objects and need no trip
    // into local space.
    if (!InReach(GetReach(), position))
    {
        normal = Vector3::Zero;
        bounce = 0.0f;
        return false;
    }
    const Vector3 localPrevious = InverseTransformCoord(previousPosition, m_world);
    Vector3 local = InverseTransformCoord(position, m_world);
    const Vector3 localVelocity = InverseTransformNormal(velocity, m_world);
    Vector3 localNormal;
    if (m_shape->Collide(localPrevious, local, localVelocity, localNormal, bounce))
    {
        // The shape has moved the local copy, and only a hit writes it back; on a miss the
        // caller's position stays as it was.
        position = TransformCoord(local, m_world);
        normal = TransformNormal(localNormal, m_world);
        objectVelocity = m_velocity;
        return true;
    }
    normal = Vector3::Zero;
    bounce = 0.0f;
    return false;
}

// Registry ---------------------------------------------------------------

VisFXCollisionRegistry::VisFXCollisionRegistry() = default;
VisFXCollisionRegistry::~VisFXCollisionRegistry() = default;

void VisFXCollisionRegistry::DropFromVisible(const VisFXCollisionObject* object)
{
    auto it = std::find(m_visible.begin(), m_visible.end(), object);
    if (it != m_visible.end())
    {
        // Erasing shifts the later entries down, so the reach array no longer matches index by
        // index and must be rebuilt.
        m_visible.erase(it);
        m_reachStale = true;
    }
}

void VisFXCollisionRegistry::Add(ObjectId id, std::unique_ptr<VisFXCollisionShape> shape,
                                 const Matrix& world, const Vector3& velocity, const Vector3& extra)
{
    // Returning before the removal below means that a null shape leaves an object already under
    // this id in place.
    if (!shape)
    {
        return;
    }
    // A second add under a live id replaces the object: the old one goes
    // first, also from the visible list, which must never point at it.
    Remove(id);
    m_objects[id.GetValue()] =
        std::make_unique<VisFXCollisionObject>(id, std::move(shape), world, velocity, extra);
}

void VisFXCollisionRegistry::Move(ObjectId id, const Matrix& world, const Vector3& velocity,
                                  const Vector3& extra)
{
    auto it = m_objects.find(id.GetValue());
    if (it != m_objects.end())
    {
        it->second->Place(world, velocity, extra);
        // Membership of the visible list is not reconsidered here; an object moved into or out of
        // view changes that at the next UpdateVisible.
        m_reachStale = true;
    }
}

void VisFXCollisionRegistry::Remove(ObjectId id)
{
    auto it = m_objects.find(id.GetValue());
    if (it == m_objects.end())
    {
        return;
    }
    // Must come before the erase, which destroys the object the visible list may still point at.
    DropFromVisible(it->second.get());
    m_objects.erase(it);
}

void VisFXCollisionRegistry::UpdateVisible(const Camera& camera)
{
    m_visible.clear();
    m_reachStale = true;
    // The frustum has to match the camera's current state before the boxes are tested against it.
    if (camera.IsDirty())
    {
        camera.Update();
    }
    const Frustum& frustum = camera.GetFrustum();
    for (auto& entry : m_objects)
    {
        const BoundingBox& b = entry.second->GetWorldBounds();
        // The frustum takes a centre and half extents: bounds from 2 to 6 on an axis become 4 and
        // 2.
        if (frustum.ContainsCenteredBox((b.max + b.min) * 0.5f, (b.max - b.min) * 0.5f))
        {
            m_visible.push_back(entry.second.get());
        }
    }
}

void VisFXCollisionRegistry::RayCast(ObjectId& id, const Vector3& origin, const Vector3& direction,
                                     Matrix& world, float& distance) const
{
    id = ObjectId();
    world = Matrix::Identity;
    distance = kNoHitDistance;
    for (const VisFXCollisionObject* object : m_visible)
    {
        const float t = object->RayDistance(origin, direction);
        // Drops the -1 of a miss and also a result that is not a number.
        if (!(t >= 0.0f))
        {
            continue;
        }
        // The first hit is taken whatever its distance, so one farther than kNoHitDistance still
        // counts.
        if (!id.IsValid() || t < distance)
        {
            distance = t;
            world = object->GetWorld();
            id = object->GetId();
        }
    }
}

bool VisFXCollisionRegistry::Collide(const Vector3& previousPosition, Vector3& position,
                                     const Vector3& velocity, Vector3& normal, float& bounce,
                                     Vector3& objectVelocity) const
{
    if (m_reachStale)
    {
        m_visibleReach.clear();
        for (const VisFXCollisionObject* object : m_visible)
        {
            m_visibleReach.push_back(object->GetReach());
        }
        m_reachStale = false;
    }
    // Stops at the first object hit, so a point inside two overlapping objects is moved out of the
    // one with the lower id only.
    for (size_t i = 0; i < m_visible.size(); ++i)
    {
        if (InReach(m_visibleReach[i], position) &&
            m_visible[i]->Collide(previousPosition, position, velocity, normal, bounce,
                                  objectVelocity))
        {
            return true;
        }
    }
    // Needed here because the loop may have called no object at all, which would leave the outputs
    // unset.
    normal = Vector3::Zero;
    bounce = 0.0f;
    objectVelocity = Vector3::Zero;
    return false;
}

Matrix VisFXCollisionRegistry::GetObjectMatrix(ObjectId id) const
{
    // Searches all registered objects, so one outside the camera's view still gives its matrix.
    auto it = m_objects.find(id.GetValue());
    return it != m_objects.end() ? it->second->GetWorld() : Matrix::Identity;
}
