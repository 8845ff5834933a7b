#pragma once
// The few solid shapes of a scene that effects interact with: particles
// bounce off them and attachment nodes drop onto them and ride along. The
// game registers them through the scene's collision-object commands (add,
// move, remove); the registry belongs to the scene's effect list.
//
// Only the objects found inside the camera's view at the last draw of the
// effect list (UpdateVisible) take part in ray casts and collisions.
//
// Objects are placed by a rotation and a translation only: points are taken
// into an object's space with the transposed rotation.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/BoundingBox.h"
#include "render/ObjectId.h"

class Camera;

// A shape in its own space.
class VisFXCollisionShape
{
public:
    virtual ~VisFXCollisionShape() = default;
    // The ray parameter of the first hit (in units of the direction's
    // length), 0 when the origin is inside, -1 for a miss.
    virtual float RayDistance(const Vector3& origin, const Vector3& direction) const = 0;
    // When `position` is inside the shape, moves it onto the surface and
    // gives the outward normal and the shape's bounce factor.
    virtual bool Collide(const Vector3& previousPosition, Vector3& position,
                         const Vector3& velocity, Vector3& normal, float& bounce) const = 0;
    virtual const BoundingBox& GetBounds() const = 0;
};

// An axis-aligned box centred on its origin. The creator sets the half
// extents and bounds after construction (SetHalfExtents does both).
class VisFXBoxShape : public VisFXCollisionShape
{
public:
    VisFXBoxShape();

    float RayDistance(const Vector3& origin, const Vector3& direction) const override;
    // Bounds count as inside; the point moves to the nearest face, tried in
    // the order -x, -y, -z, +x, +y, +z (a later face only when strictly
    // nearer).
    bool Collide(const Vector3& previousPosition, Vector3& position, const Vector3& velocity,
                 Vector3& normal, float& bounce) const override;
    const BoundingBox& GetBounds() const override { return bounds; }

    // halfExtents and bounds = +-halfExtents.
    void SetHalfExtents(const Vector3& half);

    float bounce = 1.0f;
    Vector3 halfExtents{1.0f, 1.0f, 1.0f};
    BoundingBox bounds;
};

class VisFXCollisionObject
{
public:
    // How far outside its world bounds, as a share of their largest
    // coordinate (plus one), a point still gets the exact test.
    static constexpr float kBoundsSlack = 1e-4f;

    VisFXCollisionObject(ObjectId id, std::unique_ptr<VisFXCollisionShape> shape,
                         const Matrix& world, const Vector3& velocity, const Vector3& extra);

    void Place(const Matrix& world, const Vector3& velocity, const Vector3& extra);
    // The shape's bounds moved by the world, recomputed after a placement.
    const BoundingBox& GetWorldBounds() const;
    // The world bounds grown by the slack: no point outside them is inside
    // the shape.
    const BoundingBox& GetReach() const;
    float RayDistance(const Vector3& origin, const Vector3& direction) const;
    // A point outside the reach is no hit without asking the shape.
    bool Collide(const Vector3& previousPosition, Vector3& position, const Vector3& velocity,
                 Vector3& normal, float& bounce, Vector3& objectVelocity) const;

    ObjectId GetId() const { return m_id; }
    const Matrix& GetWorld() const { return m_world; }
    const Vector3& GetVelocity() const { return m_velocity; }
    const VisFXCollisionShape& GetShape() const { return *m_shape; }

private:
    ObjectId m_id;
    std::unique_ptr<VisFXCollisionShape> m_shape;
    Matrix m_world;
    Vector3 m_velocity;
    Vector3 m_extra; // stored with every placement; nothing reads it
    // Kept up to date on demand, also by the const collision test, which
    // turns away a point outside the reach before taking it into local
    // space.
    mutable bool m_boundsDirty = true;
    mutable BoundingBox m_worldBounds;
    mutable BoundingBox m_reach;
};

class VisFXCollisionRegistry
{
public:
    static constexpr float kNoHitDistance = 1000000.0f;

    VisFXCollisionRegistry();
    ~VisFXCollisionRegistry();
    VisFXCollisionRegistry(const VisFXCollisionRegistry&) = delete;
    VisFXCollisionRegistry& operator=(const VisFXCollisionRegistry&) = delete;

    // Registers the shape under the id (owning it). An object already under
    // the id is deleted first. Not visible before the next UpdateVisible.
    void Add(ObjectId id, std::unique_ptr<VisFXCollisionShape> shape, const Matrix& world,
             const Vector3& velocity, const Vector3& extra);
    // Places a registered object; unknown ids are ignored.
    void Move(ObjectId id, const Matrix& world, const Vector3& velocity, const Vector3& extra);
    // Deletes the object of the id, if any.
    void Remove(ObjectId id);
    // Rebuilds the visible list: the objects whose world bounds the camera's
    // frustum contains, in id order.
    void UpdateVisible(const Camera& camera);

    // The visible object that a ray hits first: the first hit in visible
    // order, replaced only by a strictly nearer one. Without a hit: id 0,
    // the identity and kNoHitDistance.
    void RayCast(ObjectId& id, const Vector3& origin, const Vector3& direction, Matrix& world,
                 float& distance) const;
    // The first visible object the point lies in moves it out, and gives the
    // normal, its bounce factor and its velocity. False (zeros) when none.
    bool Collide(const Vector3& previousPosition, Vector3& position, const Vector3& velocity,
                 Vector3& normal, float& bounce, Vector3& objectVelocity) const;
    // The registered object's world, or the identity.
    Matrix GetObjectMatrix(ObjectId id) const;

    size_t GetObjectCount() const { return m_objects.size(); }
    const std::vector<VisFXCollisionObject*>& GetVisible() const { return m_visible; }

private:
    void DropFromVisible(const VisFXCollisionObject* object);

    std::map<uint32_t, std::unique_ptr<VisFXCollisionObject>> m_objects;
    std::vector<VisFXCollisionObject*> m_visible;
    // The reach of each visible object, side by side in visible order, so
    // that a particle's test against objects far from it reads one array.
    // Rebuilt by the first collision test after the list or a placement
    // changed.
    mutable std::vector<BoundingBox> m_visibleReach;
    mutable bool m_reachStale = true;
};
