#pragma once
// The rigid-body kinds of a puppet physics definition: a Box2D body with its
// shapes (type 0) and a radial push on the puppet's bodies (type 8).
//
// Rigid body record (version 0..4): int32 body type, float linear damping,
// float angular damping, bool grabbable; from 2 bool fixed rotation; from 4
// six floats: launch angle min/max (degrees), launch speed min/max, spin
// min/max; int32 shape count S and S shapes; from 3 int32 link target.
//
// Shape record: uint8 kind (1 box, 2 sphere, 3 polygon; anything else stops
// the body's read), int32 material index, pose record, uint16 category bits,
// uint16 mask bits, int16 group index, bool sensor, then box: width, height;
// sphere: radius; polygon: int32 count and count x (x, y), clockwise.
//
// Push record (version 0..1): float radius, uint16 spare value, int32 curve
// count and that many {animation name (hash), FloatCurve strength}.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "animation/physics/TwoDElement.h"
#include "core/Vector.h"

// How the builder tells the shapes apart (not the file's kind codes).
enum class PhysicsShapeKind : int32_t
{
    Box = 0,
    Polygon = 1,
    Sphere = 2,
};

// What a rigid body's type number asks of Box2D.
enum class PhysicsBodyType : int32_t
{
    Static = 0,
    Dynamic = 1,
    Animated = 2,
};

// One fixture's shape on a rigid body. Owned by its body element.
class PhysicsRigidBodyShape
{
public:
    // How far from its body a built shape may reach. Box2D's mass and
    // inertia overflow (and assert) long before float coordinates do.
    static constexpr float kMaxExtent = 10000.0f;

    virtual ~PhysicsRigidBodyShape() = default;

    virtual PhysicsShapeKind GetKind() const = 0;
    // The kind's own fields, after the common ones.
    virtual bool ReadShape(BinaryReader& reader) = 0;
    // The common fields, then ReadShape. The element version is not used.
    bool Load(BinaryReader& reader, int32_t elementVersion);

    // The Box2D shape of this fixture on a body built at `scale`, mirrored
    // left to right when `mirror` is set. False, with one log line, for a
    // shape Box2D cannot take (a polygon of more than 8 vertices, a
    // degenerate polygon or box, a circle without a radius, anything reaching
    // beyond kMaxExtent); the caller then makes no fixture for it. A shape
    // made here may still be one a dynamic body cannot take (RigidBodyMass).
    virtual bool MakeShape(float scale, bool mirror, b2PolygonShape& polygon, b2CircleShape& circle,
                           const b2Shape*& shape) const = 0;

    int32_t GetMaterialIndex() const { return m_materialIndex; }
    const Pose2D& GetPose() const { return m_pose; }
    uint16_t GetCategoryBits() const { return m_categoryBits; }
    uint16_t GetMaskBits() const { return m_maskBits; }
    int16_t GetGroupIndex() const { return m_groupIndex; }
    bool IsSensor() const { return m_sensor; }

private:
    int32_t m_materialIndex = 0;
    Pose2D m_pose;
    uint16_t m_categoryBits = 1;
    uint16_t m_maskBits = 1;
    int16_t m_groupIndex = 0;
    bool m_sensor = false;
};

// The mass Box2D gathers over a dynamic body's fixtures, kept alongside so
// that a fixture that would leave the body without a turning inertia is
// known before it is made: Box2D asserts instead. A shape far from its
// body's origin has an inertia about that origin so much larger than its
// inertia about its own centre that Box2D's subtraction of the one from
// the other loses every digit; a body is taken only while its inertia about
// its centre keeps kMinCentredInertiaShare of its inertia about its origin.
// Whoever makes fixtures from MakeShape for a dynamic body (the builder, the
// fuzz targets) asks TryAdd first and leaves out a shape it refuses.
class RigidBodyMass
{
public:
    static constexpr float kMinCentredInertiaShare = 1e-5f;

    // Adds the shape's mass at `density` when the body can take it; false
    // (nothing added) when the sums would not be finite or, for a body that
    // turns, its inertia about its centre would fall below the share.
    bool TryAdd(const b2Shape& shape, float density, bool fixedRotation);

private:
    float m_mass = 0.0f;
    b2Vec2 m_centreSum{0.0f, 0.0f};
    float m_inertia = 0.0f;
};

class PhysicsRigidBodyShapeBox : public PhysicsRigidBodyShape
{
public:
    PhysicsShapeKind GetKind() const override { return PhysicsShapeKind::Box; }
    bool ReadShape(BinaryReader& reader) override;
    bool MakeShape(float scale, bool mirror, b2PolygonShape& polygon, b2CircleShape& circle,
                   const b2Shape*& shape) const override;
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }

private:
    float m_width = 1.0f;
    float m_height = 1.0f;
};

// The radius is not scaled with the puppet: a circle keeps its size at
// every scale.
class PhysicsRigidBodyShapeSphere : public PhysicsRigidBodyShape
{
public:
    PhysicsShapeKind GetKind() const override { return PhysicsShapeKind::Sphere; }
    bool ReadShape(BinaryReader& reader) override;
    bool MakeShape(float scale, bool mirror, b2PolygonShape& polygon, b2CircleShape& circle,
                   const b2Shape*& shape) const override;
    float GetRadius() const { return m_radius; }

private:
    float m_radius = 1.0f;
};

// Files store the vertices clockwise; Box2D wants them counter-clockwise, so
// an unmirrored build reverses them (mirroring turns them round already).
class PhysicsRigidBodyShapePolygon : public PhysicsRigidBodyShape
{
public:
    PhysicsShapeKind GetKind() const override { return PhysicsShapeKind::Polygon; }
    bool ReadShape(BinaryReader& reader) override;
    bool MakeShape(float scale, bool mirror, b2PolygonShape& polygon, b2CircleShape& circle,
                   const b2Shape*& shape) const override;
    const std::vector<Vector2>& GetVertices() const { return m_vertices; }

private:
    std::vector<Vector2> m_vertices;
};

class PhysicsRigidBody : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 4;
    static constexpr int32_t kFixedRotationVersion = 2;
    static constexpr int32_t kLinkTargetVersion = 3;
    static constexpr int32_t kLaunchVersion = 4;

    TwoDElementType GetType() const override { return TwoDElementType::RigidBody; }
    bool IsAnimated() const override { return m_bodyType == PhysicsBodyType::Animated; }
    bool Read(BinaryReader& reader) override;

    // The Box2D body type: an animated body is kinematic unless it carries a
    // sensor fixture (`hasSensor`), which Box2D reports contacts for only on
    // a dynamic body; unknown numbers make a static body.
    b2BodyType GetBox2DType(bool hasSensor) const;

    PhysicsBodyType GetBodyType() const { return m_bodyType; }
    float GetLinearDamping() const { return m_linearDamping; }
    float GetAngularDamping() const { return m_angularDamping; }
    bool IsGrabbable() const { return m_grabbable; }
    bool HasFixedRotation() const { return m_fixedRotation; }
    float GetLaunchAngleMin() const { return m_launchAngleMin; }
    float GetLaunchAngleMax() const { return m_launchAngleMax; }
    float GetLaunchSpeedMin() const { return m_launchSpeedMin; }
    float GetLaunchSpeedMax() const { return m_launchSpeedMax; }
    float GetSpinMin() const { return m_spinMin; }
    float GetSpinMax() const { return m_spinMax; }
    const std::vector<std::unique_ptr<PhysicsRigidBodyShape>>& GetShapes() const
    {
        return m_shapes;
    }
    int32_t GetLinkTarget() const { return m_linkTarget; }

private:
    PhysicsBodyType m_bodyType = PhysicsBodyType::Dynamic;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.01f;
    bool m_grabbable = false;
    bool m_fixedRotation = false;
    float m_launchAngleMin = 0.0f;
    float m_launchAngleMax = 0.0f;
    float m_launchSpeedMin = 0.0f;
    float m_launchSpeedMax = 0.0f;
    float m_spinMin = 0.0f;
    float m_spinMax = 0.0f;
    std::vector<std::unique_ptr<PhysicsRigidBodyShape>> m_shapes;
    int32_t m_linkTarget = -1;
};

class PhysicsPush : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::Push; }
    bool Read(BinaryReader& reader) override;

    // The strength curve of the animation at `time`, or 0 when the push has
    // no curve for that animation.
    float Evaluate(uint32_t animationHash, float time) const;

    float GetRadius() const { return m_radius; }
    uint16_t GetSpareValue() const { return m_spareValue; }
    const std::map<uint32_t, FloatCurve>& GetCurves() const { return m_curves; }

private:
    float m_radius = 1.0f;
    uint16_t m_spareValue = 0xFFFF;
    std::map<uint32_t, FloatCurve> m_curves;
};
