// Building a physics puppet from its definition: eight passes over the
// elements (bodies, bones and pushes; joints; gear joints; particles; Verlet
// constraints; body drivers; bone drivers; puppet links), so that everything
// an element refers to exists before it is needed. Whatever an element lacks
// (a reference that does not resolve, a group left out by the mask, values
// Box2D would refuse) leaves out just that part, with a log line where the
// file is at fault.
#include <cfloat>
#include <cmath>

#include <box2d/box2d.h>

#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PhysicsJointElements.h"
#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/UpdatingBody.h"
#include "animation/physics/VerletElements.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/Rng.h"

namespace
{

// Launch angles are stored in degrees, while std::cos and std::sin take radians. An angle of 90
// becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kBoneParticleBlend = 0.5f;

// One name serves both floats and poses here. A pose passes only if x, y and angle all pass, so a
// single NaN or infinity in a record is enough to reject it.
bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsFinite(const Pose2D& pose)
{
    return IsFinite(pose.x) && IsFinite(pose.y) && IsFinite(pose.angle);
}

Vector2 PhysicsPuppetBuilderPosition(const Pose2D& pose)
{
    return {pose.x, pose.y};
}

b2Vec2 ToB2(const Vector2& v)
{
    return {v.x, v.y};
}

// Plain distance between two points in whatever frame they share; the caller must not mix world
// points with local ones.
float Distance(const Vector2& a, const Vector2& b)
{
    const Vector2 d = b - a;
    return std::sqrt(Dot2(d, d));
}

} // namespace

// Lives for one Build call and writes straight into the puppet's private lists. PhysicsPuppet
// names it as a friend at global scope, so it has to stay outside the unnamed namespace above;
// moved in there it would be a different class and lose that access. Scale, mirroring and pose are
// copied from the puppet once, so they must be set before the builder is constructed.
class PhysicsPuppetBuilder
{
public:
    PhysicsPuppetBuilder(const PuppetPhysicsDefinition& definition, PhysicsPuppet& puppet,
                         const Vector3& velocity)
        : m_definition(definition), m_puppet(puppet), m_velocity(velocity), m_scale(puppet.m_scale),
          m_mirror(puppet.m_mirrored), m_position(puppet.m_pose)
    {
    }

    void Build(Verlet::Actuator* actuator1, Verlet::Actuator* actuator2);

private:
    int32_t Count() const { return static_cast<int32_t>(m_definition.GetElements().size()); }
    // Guards Element calls for indices read from the definition, where a negative or too large
    // index means "refers to nothing". The lookups BodyOf, ParticleOf and BoneOf go through maps
    // and need no such check.
    bool InRange(int32_t index) const { return index >= 0 && index < Count(); }
    TwoDElement* Element(int32_t index) const { return m_definition.GetElement(index); }
    b2Body* BodyOf(int32_t index) const { return m_puppet.GetBodyOfElement(index); }
    int32_t ParticleOf(int32_t index) const;
    int32_t BoneOf(int32_t index) const { return m_puppet.GetBoneOfElement(index); }
    // Takes a particle index, not an element index, so pass it the result of ParticleOf after
    // testing for -1. It also needs the particle system to exist, which holds from the fourth pass
    // on if the puppet has a particle at all.
    Vector2 ParticlePosition(int32_t particle) const
    {
        return m_puppet.m_particles->GetParticle(particle).GetPosition();
    }

    // A point of the puppet's frame (file units): scaled, mirrored and
    // carried into the world.
    Vector2 WorldPoint(const Vector2& point) const;
    Vector2 ScaledMirrored(const Vector2& point) const;
    // `pose` relative to `frame`, scaled and mirrored like a local pose.
    Pose2D ScaledOffset(const Pose2D& frame, const Pose2D& pose) const;

    void BuildRigidBody(PhysicsRigidBody& e, int32_t index);
    void BuildBone(TwoDElement& e, int32_t index);
    void BuildJoint(TwoDElement& e, int32_t index);
    void BuildDistanceJoint(const PhysicsDistanceJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildFrictionJoint(const PhysicsFrictionJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildPrismaticJoint(const PhysicsPrismaticJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildRevoluteJoint(const PhysicsRevoluteJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildWeldJoint(const PhysicsWeldJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildPulleyJoint(const PhysicsPulleyJoint& e, b2Body* a, b2Body* b, int32_t index);
    void BuildGearJoint(const PhysicsGearJoint& e, int32_t index);
    bool IsGearableJoint(int32_t jointElement) const;
    void AddJoint(const b2JointDef& def, int32_t index);
    void BuildVerletParticle(const VerletParticle& e, int32_t index);
    void BuildVerletConstraint(TwoDElement& e);
    void LinkRigidBody(PhysicsRigidBody& e, int32_t index);
    void LinkBone(BoneElement& e, int32_t index);
    void LinkBoneToParticles(const BoneTwoVerletLinkElement& e);
    void LinkPuppetNode(PuppetNodeLink& e);

    // Shared tail of the three source cases in LinkPuppetNode. The source type is a template
    // parameter because each pairing of source and look-at target is its own updating body class.
    template <class Source>
    void AddPuppetLink(PuppetNodeLink& e, Source source, const Pose2D& sourcePose,
                       const Pose2D& offset, const Pose2D& node);
    // The list takes ownership. Its order follows the passes: pushes first, then the drivers of
    // Verlet constraints, of rigid bodies, of bones, and last the puppet links. Within one pass it
    // follows element order.
    void Append(std::unique_ptr<UpdatingBody> updating)
    {
        m_puppet.m_updatingBodies.push_back(std::move(updating));
    }

    const PuppetPhysicsDefinition& m_definition;
    PhysicsPuppet& m_puppet;
    Vector3 m_velocity;
    float m_scale;
    bool m_mirror;
    Pose2D m_position;
};

// Gives -1 for an index without a particle, whether the element is of another type, was left out
// by the group mask or does not exist. Callers rely on that one answer to drop whatever refers to
// it.
int32_t PhysicsPuppetBuilder::ParticleOf(int32_t index) const
{
    const auto found = m_puppet.m_particlesByElement.find(index);
    return found != m_puppet.m_particlesByElement.end() ? found->second : -1;
}

// Goes through a pose with angle 0 so that points and element poses obey the same scale and mirror
// rule. A second rule for points could let anchors drift away from the bodies they sit on.
Vector2 PhysicsPuppetBuilder::ScaledMirrored(const Vector2& point) const
{
    return PhysicsPuppetBuilderPosition(
        ScaleAndMirror({point.x, point.y, 0.0f}, m_scale, m_mirror));
}

// Scaling and mirroring come first, the puppet's pose second. In the other order the puppet's own
// position would be scaled and mirrored as well, and the point would land away from the puppet.
Vector2 PhysicsPuppetBuilder::WorldPoint(const Vector2& point) const
{
    return m_position.LocalToWorld(ScaledMirrored(point));
}

// Takes two stored poses in file units: the relation is worked out unscaled, then scaled and
// mirrored as a whole. Do not pass poses that are already in the world, or the scale is applied
// twice.
Pose2D PhysicsPuppetBuilder::ScaledOffset(const Pose2D& frame, const Pose2D& pose) const
{
    return ScaleAndMirror(frame.Relative(pose), m_scale, m_mirror);
}

// Every pass walks the whole element list in file order, so elements may refer forwards as well as
// backwards. The only links between passes are the puppet's element maps: an element that built
// nothing has no entry, and later passes then find null or -1 and leave out their part.
void PhysicsPuppetBuilder::Build(Verlet::Actuator* actuator1, Verlet::Actuator* actuator2)
{
    const uint32_t mask = m_puppet.m_groupMask;
    // The mask is tested here for all passes alike. An element it leaves out is never visited, yet
    // its stored data can still be read through Element, so a reference counts as resolved only
    // when a map holds it.
    const auto each = [&](auto&& visit)
    {
        for (int32_t i = 0; i < Count(); ++i)
        {
            TwoDElement* element = Element(i);
            if (element->IsInGroupMask(mask))
            {
                visit(*element, i);
            }
        }
    };

    each(
        [&](TwoDElement& e, int32_t i)
        {
            switch (e.GetType())
            {
            case TwoDElementType::RigidBody:
                BuildRigidBody(static_cast<PhysicsRigidBody&>(e), i);
                break;
            case TwoDElementType::Bone:
                BuildBone(e, i);
                break;
            case TwoDElementType::Push:
                // Pushes name their targets themselves and are appended in the first pass, which
                // puts them ahead of every other updating body in the list.
                Append(std::make_unique<Push>(static_cast<PhysicsPush*>(&e), PushStrengthRng()));
                break;
            default:
                break;
            }
        });
    each([&](TwoDElement& e, int32_t i) { BuildJoint(e, i); });
    each(
        [&](TwoDElement& e, int32_t i)
        {
            // Gear joints wait for a pass of their own because they couple two finished joints,
            // and either of those may come later in the file than the gear.
            if (e.GetType() == TwoDElementType::GearJoint)
            {
                BuildGearJoint(static_cast<const PhysicsGearJoint&>(e), i);
            }
        });
    each(
        [&](TwoDElement& e, int32_t i)
        {
            if (e.GetType() != TwoDElementType::VerletParticle)
            {
                return;
            }
            // The system is made with the first particle, so a puppet without particles keeps a
            // null pointer and the actuators are not used. The actuators are added here once,
            // before any particle exists; either may be null.
            if (!m_puppet.m_particles)
            {
                m_puppet.m_particles = std::make_unique<Verlet::ParticleSystem>();
                for (Verlet::Actuator* actuator : {actuator1, actuator2})
                {
                    if (actuator != nullptr)
                    {
                        m_puppet.m_particles->AddExternalActuator(actuator);
                    }
                }
            }
            BuildVerletParticle(static_cast<const VerletParticle&>(e), i);
        });
    // Without a system there is nothing to constrain, and BuildVerletConstraint dereferences the
    // pointer without testing it.
    if (m_puppet.m_particles)
    {
        each([&](TwoDElement& e, int32_t) { BuildVerletConstraint(e); });
    }
    // Drivers come after all bodies, bones and particles, since a body may follow any of the
    // three.
    each(
        [&](TwoDElement& e, int32_t i)
        {
            if (e.GetType() == TwoDElementType::RigidBody)
            {
                LinkRigidBody(static_cast<PhysicsRigidBody&>(e), i);
            }
        });
    // Both kinds share a pass, so a bone's own driver and a two-particle link that moves the same
    // bone are appended in the order their elements have in the file.
    each(
        [&](TwoDElement& e, int32_t i)
        {
            if (e.GetType() == TwoDElementType::Bone)
            {
                LinkBone(static_cast<BoneElement&>(e), i);
            }
            else if (e.GetType() == TwoDElementType::BoneTwoVerletLink)
            {
                LinkBoneToParticles(static_cast<const BoneTwoVerletLinkElement&>(e));
            }
        });
    each(
        [&](TwoDElement& e, int32_t)
        {
            if (e.GetType() == TwoDElementType::PuppetNodeLink)
            {
                LinkPuppetNode(static_cast<PuppetNodeLink&>(e));
            }
        });
}

// Places the body from the element's pose and the puppet's, gives it its starting velocity, then
// adds one fixture for each usable shape. A refused body leaves no entry in the maps, so joints,
// pins and links that refer to it drop out quietly in later passes. A body whose shapes are all
// left out is still created and can still carry joints.
void PhysicsPuppetBuilder::BuildRigidBody(PhysicsRigidBody& e, int32_t index)
{
    const PhysicsMaterialList& materials = m_definition.GetMaterials();
    // A shape counts only with a valid material index and at least one filter bit. With category
    // and mask both 0 it could match no other category or mask, so it is left out; category 0 with
    // mask 4 is still kept.
    const auto hasFixture = [&materials](const PhysicsRigidBodyShape& shape)
    {
        const int32_t material = shape.GetMaterialIndex();
        return material >= 0 && material < static_cast<int32_t>(materials.size()) &&
               (shape.GetCategoryBits() != 0 || shape.GetMaskBits() != 0);
    };
    // Settled before the body is created because the Box2D type chosen below depends on it. Only
    // shapes that pass hasFixture count.
    bool hasSensor = false;
    for (const std::unique_ptr<PhysicsRigidBodyShape>& shape : e.GetShapes())
    {
        hasSensor = hasSensor || (hasFixture(*shape) && shape->IsSensor());
    }

    const Pose2D pose = TransformPoint(e.GetLocalPose(m_scale, m_mirror), m_position);
    // Three draws for every body, whatever its ranges, so that the sequence
    // does not depend on which bodies launch.
    Rng& rng = PhysicsLaunchRng();
    const float r1 = rng.NextFloat();
    const float r2 = rng.NextFloat();
    const float r3 = rng.NextFloat();
    // A draw of 0 gives the minimum and larger draws move towards the maximum. With a range of 2
    // to 6 and a draw of 0.25 the speed is 2 + 0.25 * 4 = 3. Equal bounds give a fixed value, and
    // the draw is still taken.
    const float speed =
        e.GetLaunchSpeedMin() + r1 * (e.GetLaunchSpeedMax() - e.GetLaunchSpeedMin());
    const float angle =
        (e.GetLaunchAngleMin() + r2 * (e.GetLaunchAngleMax() - e.GetLaunchAngleMin())) *
        kDegreesToRadians;
    const float spin = e.GetSpinMin() + r3 * (e.GetSpinMax() - e.GetSpinMin());
    Vector2 launch(m_scale * speed * std::cos(angle), m_scale * speed * std::sin(angle));
    // Only the x part turns round: a launch of speed 10 at 30 degrees and scale 1 is about (8.66,
    // 5) and becomes (-8.66, 5), so a mirrored puppet launches to the other side but just as high.
    if (m_mirror)
    {
        launch.x = -launch.x;
    }
    const Pose2D& stored = e.GetPose();
    const float w = m_velocity.z;
    const Vector2 initial(m_velocity.x - w * m_scale * stored.y,
                          m_velocity.y + w * m_scale * stored.x);

    b2BodyDef def;
    def.type = e.GetBox2DType(hasSensor);
    def.position.Set(pose.x, pose.y);
    def.angle = pose.angle;
    def.linearVelocity = ToB2(initial + launch);
    def.angularVelocity = w + spin;
    def.linearDamping = e.GetLinearDamping();
    def.angularDamping = e.GetAngularDamping();
    def.fixedRotation = e.HasFixedRotation();
    def.allowSleep = true;
    def.awake = true;
    def.enabled = true;
    def.bullet = false;
    // Box2D refuses (by assertion) what a damaged file can carry.
    if (!IsFinite(pose) || !def.linearVelocity.IsValid() || !IsFinite(def.angularVelocity) ||
        !(def.linearDamping >= 0.0f) || !IsFinite(def.linearDamping) ||
        !(def.angularDamping >= 0.0f) || !IsFinite(def.angularDamping))
    {
        Log(kLogAlways, kLogGame,
            "Puppet physics: rigid body element %d has invalid placement, velocity or damping; "
            "not built",
            index);
        // Leaves before anything is created, but after the three draws, so a refused body does not
        // shift the random sequence for the bodies behind it.
        return;
    }
    b2Body* body = m_puppet.m_world->CreateBody(&def);

    // Running mass of the shapes accepted so far. It has to be asked before CreateFixture, because
    // Box2D recomputes the body's mass as each fixture with density is added.
    RigidBodyMass massSum;
    for (const std::unique_ptr<PhysicsRigidBodyShape>& shape : e.GetShapes())
    {
        if (!hasFixture(*shape))
        {
            continue;
        }
        // Both shapes can live on the stack for one round of the loop, since Box2D clones the
        // shape a fixture definition points to.
        b2PolygonShape polygon;
        b2CircleShape circle;
        const b2Shape* made = nullptr;
        if (!shape->MakeShape(m_scale, m_mirror, polygon, circle, made) || made == nullptr)
        {
            continue;
        }
        const PhysicsMaterial& material =
            *materials[static_cast<size_t>(shape->GetMaterialIndex())];
        // Box2D takes only a density of 0 or more, and a dynamic body must
        // keep a mass it can turn.
        if (!(material.density >= 0.0f) || !std::isfinite(material.density))
        {
            Log(kLogAlways, kLogGame,
                "Puppet physics: rigid body element %d: a shape's density %g is not a "
                "density; shape left out",
                index, static_cast<double>(material.density));
            continue;
        }
        // A shape of density 0 adds no mass and skips the test, as do shapes on bodies that are
        // not dynamic. A refused shape ends only its own round; the shapes after it are still
        // tried against the sum. Fixed rotation is passed along because such a body needs no
        // rotational inertia.
        if (def.type == b2_dynamicBody && material.density > 0.0f)
        {
            if (!massSum.TryAdd(*made, material.density, def.fixedRotation))
            {
                Log(kLogAlways, kLogGame,
                    "Puppet physics: rigid body element %d: a shape would leave the body "
                    "without a mass it can turn; shape left out",
                    index);
                continue;
            }
        }
        b2FixtureDef fixture;
        fixture.shape = made;
        fixture.density = material.density;
        fixture.restitution = material.restitution;
        fixture.friction = material.friction;
        fixture.isSensor = shape->IsSensor();
        fixture.filter.categoryBits = shape->GetCategoryBits();
        fixture.filter.maskBits = shape->GetMaskBits();
        fixture.filter.groupIndex = shape->GetGroupIndex();
        body->CreateFixture(&fixture);
    }

    if (e.IsGrabbable())
    {
        m_puppet.m_grabbableBodies.push_back(body);
    }
    // The map serves lookups by element index during the later passes, the vector holds every body
    // for the puppet's own loops and destruction. Both must get the body, or it would be out of
    // reach for one of them.
    m_puppet.m_bodiesByElement[index] = body;
    m_puppet.m_bodies.push_back(body);
}

// Bones have no Box2D object, just a pose and a name. The pose set here is the one that puppet
// links measure their offset from later in the build, as no updating body has run by then.
void PhysicsPuppetBuilder::BuildBone(TwoDElement& e, int32_t index)
{
    PhysicsBone bone;
    bone.pose = TransformPoint(e.GetLocalPose(m_scale, m_mirror), m_position);
    bone.nameHash = e.GetNameHash();
    // The size before the push is the index the bone is about to get, so this line must stay ahead
    // of the push_back: with two bones present, the new one is entered as 2.
    m_puppet.m_bonesByElement[index] = static_cast<int32_t>(m_puppet.m_bones.size());
    m_puppet.m_bones.push_back(bone);
}

// Resolves the two bodies and hands over to the function for the type. Body references that do not
// resolve are passed over without a log line, since the group mask may have left a body out on
// purpose.
void PhysicsPuppetBuilder::BuildJoint(TwoDElement& e, int32_t index)
{
    const TwoDElementType type = e.GetType();
    // Tests the type by enum range, so the joint types in the switch below must stay between
    // DistanceJoint and PulleyJoint. The test also protects the cast to PhysicsJointElement that
    // follows.
    if (type < TwoDElementType::DistanceJoint || type > TwoDElementType::PulleyJoint)
    {
        return;
    }
    const auto& joint = static_cast<const PhysicsJointElement&>(e);
    if (!InRange(joint.GetBodyA()) || !InRange(joint.GetBodyB()))
    {
        return;
    }
    b2Body* a = BodyOf(joint.GetBodyA());
    b2Body* b = BodyOf(joint.GetBodyB());
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    // Box2D asserts that a joint's two bodies differ, so this has to be caught before any
    // definition reaches CreateJoint.
    if (a == b)
    {
        Log(kLogAlways, kLogGame, "Puppet physics: joint element %d joins a body to itself", index);
        return;
    }
    switch (type)
    {
    case TwoDElementType::DistanceJoint:
        BuildDistanceJoint(static_cast<const PhysicsDistanceJoint&>(e), a, b, index);
        break;
    case TwoDElementType::FrictionJoint:
        BuildFrictionJoint(static_cast<const PhysicsFrictionJoint&>(e), a, b, index);
        break;
    case TwoDElementType::PrismaticJoint:
        BuildPrismaticJoint(static_cast<const PhysicsPrismaticJoint&>(e), a, b, index);
        break;
    case TwoDElementType::RevoluteJoint:
        BuildRevoluteJoint(static_cast<const PhysicsRevoluteJoint&>(e), a, b, index);
        break;
    case TwoDElementType::WeldJoint:
        BuildWeldJoint(static_cast<const PhysicsWeldJoint&>(e), a, b, index);
        break;
    case TwoDElementType::PulleyJoint:
        BuildPulleyJoint(static_cast<const PhysicsPulleyJoint&>(e), a, b, index);
        break;
    default:
        break;
    }
}

// Every joint goes through here so that the map and the list stay in step. BuildPrismaticJoint
// counts on the new joint being the last in the list when it returns.
void PhysicsPuppetBuilder::AddJoint(const b2JointDef& def, int32_t index)
{
    b2Joint* joint = m_puppet.m_world->CreateJoint(&def);
    m_puppet.m_jointsByElement[index] = joint;
    m_puppet.m_joints.push_back(joint);
}

void PhysicsPuppetBuilder::BuildDistanceJoint(const PhysicsDistanceJoint& e, b2Body* a, b2Body* b,
                                              int32_t index)
{
    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = ToB2(ScaledMirrored(e.GetAnchorA()));
    def.localAnchorB = ToB2(ScaledMirrored(e.GetAnchorB()));
    def.collideConnected = e.GetCollideConnected();
    // The rest length is the distance between the anchors as the bodies stand now, just placed and
    // not yet stepped, so the joint starts without pull. Anchors placed 3 apart in the world give
    // a length of 3, whatever the puppet's scale.
    def.length = b2Distance(a->GetWorldPoint(def.localAnchorA), b->GetWorldPoint(def.localAnchorB));
    // The stiffness is worked out from the masses of both bodies, so their fixtures must already
    // be attached; the first pass sees to that. Without a frequency the minimum and maximum both
    // equal the length, which makes a rigid rod.
    if (e.GetFrequency() > 0.0f)
    {
        // A spring around the length, without hard stops.
        b2LinearStiffness(def.stiffness, def.damping, e.GetFrequency(), e.GetDampingRatio(), a, b);
        def.minLength = 0.0f;
        def.maxLength = FLT_MAX;
    }
    else
    {
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        def.minLength = def.length;
        def.maxLength = def.length;
    }
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildFrictionJoint(const PhysicsFrictionJoint& e, b2Body* a, b2Body* b,
                                              int32_t index)
{
    b2FrictionJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = ToB2(ScaledMirrored(e.GetAnchorA()));
    def.localAnchorB = ToB2(ScaledMirrored(e.GetAnchorB()));
    def.collideConnected = e.GetCollideConnected();
    // Box2D takes no negative limits.
    def.maxForce = std::fmax(e.GetMaxForce(), 0.0f);
    def.maxTorque = std::fmax(e.GetMaxTorque(), 0.0f);
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildRevoluteJoint(const PhysicsRevoluteJoint& e, b2Body* a, b2Body* b,
                                              int32_t index)
{
    // Written as a negated comparison so that a NaN limit fails too. The order is checked even
    // when the limit is switched off, and the joint is then left out altogether.
    if (!(e.GetLowerAngle() <= e.GetUpperAngle()))
    {
        Log(kLogAlways, kLogGame,
            "Puppet physics: revolute joint element %d has its lower limit above its upper one",
            index);
        return;
    }
    b2RevoluteJointDef def;
    // Initialize takes one world point for both bodies and stores their present angle difference
    // as the zero of the joint. Limits therefore count from the pose as built: -0.5 to 0.5 lets
    // the second body turn half a radian either way from there.
    def.Initialize(a, b, ToB2(WorldPoint(e.GetAnchor())));
    def.collideConnected = e.GetCollideConnected();
    def.enableLimit = e.IsLimitEnabled();
    def.lowerAngle = e.GetLowerAngle();
    def.upperAngle = e.GetUpperAngle();
    def.enableMotor = e.IsMotorEnabled();
    def.motorSpeed = e.GetMotorSpeed();
    def.maxMotorTorque = e.GetMaxMotorTorque();
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildWeldJoint(const PhysicsWeldJoint& e, b2Body* a, b2Body* b,
                                          int32_t index)
{
    b2WeldJointDef def;
    // Holds the two bodies at the relative angle they have at this moment, so they must already
    // stand in their built poses. Stiffness stays at its default of 0, which for Box2D means a
    // rigid weld.
    def.Initialize(a, b, ToB2(WorldPoint(e.GetAnchor())));
    def.collideConnected = e.GetCollideConnected();
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildPrismaticJoint(const PhysicsPrismaticJoint& e, b2Body* a, b2Body* b,
                                               int32_t index)
{
    const Vector2 storedAxis = e.GetAxis();
    // An axis is a direction: it is mirrored and turned with the puppet but not scaled or moved.
    // Its stored length does not matter, as it is divided out below: for a puppet with angle 0,
    // (3, 4) becomes (0.6, 0.8), or (-0.6, 0.8) when mirrored.
    const Vector2 turned =
        m_position.LocalToWorldDirection({m_mirror ? -storedAxis.x : storedAxis.x, storedAxis.y});
    const float length = std::sqrt(Dot2(turned, turned));
    // Catches a zero axis before the division by its length; the negated comparison also catches
    // NaN, and IsFinite an infinite length.
    if (!(length > FLT_EPSILON) || !IsFinite(length))
    {
        Log(kLogAlways, kLogGame, "Puppet physics: prismatic joint element %d has no axis", index);
        return;
    }
    if (!(e.GetLowerTranslation() <= e.GetUpperTranslation()))
    {
        Log(kLogAlways, kLogGame,
            "Puppet physics: prismatic joint element %d has its lower limit above its upper one",
            index);
        return;
    }
    const b2Vec2 axis = ToB2(turned / length);
    const b2Vec2 anchor = ToB2(WorldPoint(e.GetAnchor()));
    b2Body* first = a;
    b2Body* second = b;
    // Box2D fixes the axis in the first body and measures the second body's movement along it.
    // With the non-dynamic body first, the axis stays with that body, and limits and motor speed
    // count the dynamic body's travel: a positive speed moves it along the axis. If both bodies
    // are dynamic, or neither is, the file's order stands.
    if (a->GetType() == b2_dynamicBody && b->GetType() != b2_dynamicBody)
    {
        first = b;
        second = a;
    }
    if (e.IsLineJoint())
    {
        // Translation along the axis with the rotation free: a wheel joint
        // without its spring. Its motor turns the wheel, not the slide, so the
        // slide's motor is the puppet's force (LineJointMotor).
        b2WheelJointDef def;
        def.Initialize(first, second, anchor, axis);
        def.collideConnected = e.GetCollideConnected();
        def.enableLimit = e.IsLimitEnabled();
        def.lowerTranslation = e.GetLowerTranslation();
        def.upperTranslation = e.GetUpperTranslation();
        def.enableMotor = false;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        AddJoint(def, index);
        if (e.IsMotorEnabled())
        {
            LineJointMotor motor;
            // Relies on AddJoint having just appended this joint, so nothing may add another in
            // between. The cast holds because the definition above was a wheel joint's.
            motor.joint = static_cast<b2WheelJoint*>(m_puppet.m_joints.back());
            motor.maxForce = std::fmax(e.GetMaxMotorForce(), 0.0f);
            motor.speed = e.GetMotorSpeed();
            m_puppet.m_lineMotors.push_back(motor);
        }
        return;
    }
    b2PrismaticJointDef def;
    def.Initialize(first, second, anchor, axis);
    def.collideConnected = e.GetCollideConnected();
    def.enableLimit = e.IsLimitEnabled();
    def.lowerTranslation = e.GetLowerTranslation();
    def.upperTranslation = e.GetUpperTranslation();
    def.enableMotor = e.IsMotorEnabled();
    def.maxMotorForce = e.GetMaxMotorForce();
    def.motorSpeed = e.GetMotorSpeed();
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildPulleyJoint(const PhysicsPulleyJoint& e, b2Body* a, b2Body* b,
                                            int32_t index)
{
    // Box2D keeps lengthA + ratio * lengthB constant and asserts that the ratio is above zero.
    // With a ratio of 2, letting B's side out by 1 draws A's side in by 2.
    if (!(e.GetRatio() > FLT_EPSILON) || !IsFinite(e.GetRatio()))
    {
        Log(kLogAlways, kLogGame, "Puppet physics: pulley joint element %d has ratio %g", index,
            static_cast<double>(e.GetRatio()));
        return;
    }
    const Pose2D& poseA = Element(e.GetBodyA())->GetPose();
    const Pose2D& poseB = Element(e.GetBodyB())->GetPose();
    b2PulleyJointDef def;
    def.Initialize(
        a, b, ToB2(WorldPoint(e.GetGroundAnchorA())), ToB2(WorldPoint(e.GetGroundAnchorB())),
        ToB2(m_position.LocalToWorld(poseA.LocalToWorld(ScaledMirrored(e.GetAnchorA())))),
        ToB2(m_position.LocalToWorld(poseB.LocalToWorld(ScaledMirrored(e.GetAnchorB())))),
        e.GetRatio());
    def.collideConnected = e.GetCollideConnected();
    AddJoint(def, index);
}

// Box2D's gear joint takes just revolute and prismatic joints. A line joint shares the prismatic
// element type but is built as a wheel joint, so it must be turned away here. The caller must have
// checked that the index is in range.
bool PhysicsPuppetBuilder::IsGearableJoint(int32_t jointElement) const
{
    const TwoDElement* element = Element(jointElement);
    const TwoDElementType type = element->GetType();
    const bool revolute = type == TwoDElementType::RevoluteJoint;
    const bool prismatic = type == TwoDElementType::PrismaticJoint &&
                           !static_cast<const PhysicsPrismaticJoint*>(element)->IsLineJoint();
    if (!revolute && !prismatic)
    {
        return false;
    }
    const auto& joint = static_cast<const PhysicsJointElement&>(*element);
    const auto bodyType = [this](int32_t body)
    { return static_cast<const PhysicsRigidBody*>(Element(body))->GetBodyType(); };
    // The order of the tests matters: InRange comes before the lookups, and a body found by BodyOf
    // proves that the element is a PhysicsRigidBody, which the cast in bodyType depends on. The
    // static body must be A and the dynamic one B, because BuildGearJoint couples the B bodies.
    return InRange(joint.GetBodyA()) && BodyOf(joint.GetBodyA()) != nullptr &&
           bodyType(joint.GetBodyA()) == PhysicsBodyType::Static && InRange(joint.GetBodyB()) &&
           BodyOf(joint.GetBodyB()) != nullptr &&
           bodyType(joint.GetBodyB()) == PhysicsBodyType::Dynamic;
}

void PhysicsPuppetBuilder::BuildGearJoint(const PhysicsGearJoint& e, int32_t index)
{
    if (!InRange(e.GetJoint1()) || !InRange(e.GetJoint2()) || !IsGearableJoint(e.GetJoint1()) ||
        !IsGearableJoint(e.GetJoint2()))
    {
        return;
    }
    b2Joint* joint1 = m_puppet.GetJointOfElement(e.GetJoint1());
    b2Joint* joint2 = m_puppet.GetJointOfElement(e.GetJoint2());
    // A joint element can qualify and still have built nothing, for instance because its limits
    // were refused, so the joints themselves are checked as well.
    if (joint1 == nullptr || joint2 == nullptr)
    {
        return;
    }
    b2GearJointDef def;
    // The gear acts on the moving side of each joint, which is body B after IsGearableJoint has
    // passed both. The gear keeps pointers to the two joints, so they must stay alive until the
    // gear is destroyed.
    def.bodyA = joint1->GetBodyB();
    def.bodyB = joint2->GetBodyB();
    def.joint1 = joint1;
    def.joint2 = joint2;
    def.ratio = e.GetRatio();
    def.collideConnected = false;
    if (def.bodyA == def.bodyB || joint1 == joint2 || !IsFinite(def.ratio))
    {
        Log(kLogAlways, kLogGame,
            "Puppet physics: gear joint element %d couples one body to itself", index);
        return;
    }
    AddJoint(def, index);
}

void PhysicsPuppetBuilder::BuildVerletParticle(const VerletParticle& e, int32_t index)
{
    Verlet::ParticleSystem& particles = *m_puppet.m_particles;
    const Vector2 world = WorldPoint(PhysicsPuppetBuilderPosition(e.GetPose()));
    const int32_t particle =
        particles.AddParticle(world, e.GetFriction(), e.GetDamping(), e.GetMass());
    particles.SetParticleGravityScale(particle, e.GetGravityScale());
    particles.GetParticle(particle).SetSpareValue(e.GetSpareValue());
    const Pose2D& stored = e.GetPose();
    const float w = m_velocity.z;
    particles.SetParticleVelocity(particle,
                                  {m_velocity.x - w * stored.y, m_velocity.y + w * stored.x});

    auto info = std::make_unique<VerletParticleInfo>();
    info->restX = world.x;
    info->restY = world.y;
    info->grabRadius = e.GetGrabRadius();
    info->maxGrabDistance = e.GetMaxGrabDistance();
    info->grabbable = e.IsGrabbable();
    info->userValue = e.GetUserValue();
    // The particle system gets a bare pointer while m_particleInfos owns the record. Moving the
    // unique_ptr afterwards does not move the record, and neither does growth of the vector, so
    // the pointer stays good for as long as the owner keeps the entry.
    particles.SetParticleUserData(particle, info.get());
    m_puppet.m_particleInfos.push_back(std::move(info));
    m_puppet.m_particlesByElement[index] = particle;
}

// Called for every element in the mask; types that are not Verlet constraints fall through to
// default. A constraint that lacks one of its particles is dropped whole and without a log line.
void PhysicsPuppetBuilder::BuildVerletConstraint(TwoDElement& e)
{
    Verlet::ParticleSystem& particles = *m_puppet.m_particles;
    // A length of 0 stands for the distance as placed.
    const auto length = [&](float stored, int32_t a, int32_t b)
    {
        const float scaled = stored * m_scale;
        return scaled != 0.0f ? scaled
                              : Distance(ParticlePosition(a), ParticlePosition(b)) * m_scale;
    };
    switch (e.GetType())
    {
    case TwoDElementType::VerletStick:
    {
        const auto& stick = static_cast<const VerletStick&>(e);
        const int32_t a = ParticleOf(stick.GetParticleA());
        const int32_t b = ParticleOf(stick.GetParticleB());
        if (a != -1 && b != -1)
        {
            particles.AddStickConstraint(a, b, length(stick.GetLength(), a, b),
                                         stick.GetIterations(), stick.GetStiffness(),
                                         static_cast<Verlet::StickMode>(stick.GetMode()));
        }
        break;
    }
    case TwoDElementType::VerletSpring:
    {
        const auto& spring = static_cast<const VerletSpring&>(e);
        const int32_t a = ParticleOf(spring.GetParticleA());
        const int32_t b = ParticleOf(spring.GetParticleB());
        if (a != -1 && b != -1)
        {
            particles.AddSpring(a, b, length(spring.GetLength(), a, b), spring.GetStiffness());
        }
        break;
    }
    case TwoDElementType::VerletForce:
    {
        const auto& force = static_cast<const VerletForce&>(e);
        const int32_t p = ParticleOf(force.GetParticle());
        if (p != -1)
        {
            const float a = e.GetLocalPose(m_scale, m_mirror).angle;
            // The force points along the element's own y axis: angle 0 gives (0, 1), and a quarter
            // turn gives (-1, 0). A strength of 10 at scale 0.5 is applied as 5.
            particles.AddForce(p, Vector2(-std::sin(a), std::cos(a)) *
                                      (force.GetStrength() * m_scale));
        }
        break;
    }
    case TwoDElementType::VerletPositionConstraint:
    {
        const auto& pin = static_cast<const VerletPositionConstraint&>(e);
        const int32_t p = ParticleOf(pin.GetParticle());
        if (p == -1)
        {
            break;
        }
        const Vector2 at = ParticlePosition(p);
        // Pins the particle where it was placed. The pin is added whether or not the element is
        // animated; just an animated one also gets a driver, which finds its pin again by this
        // constraint index.
        const int32_t constraint = particles.AddPositionConstraint(p, at);
        if (e.IsAnimated())
        {
            // The frame is kept in the puppet's own space: the driver places
            // it by the puppet's pose every update, so a world frame would
            // count the puppet's position twice.
            const Pose2D frame = m_position.Relative({at.x, at.y, 0.0f});
            Append(std::make_unique<AnimatedVerletPositionConstraint>(&e, frame, constraint));
        }
        break;
    }
    case TwoDElementType::VerletBodyConstraint:
    {
        const auto& pin = static_cast<const VerletBodyConstraint&>(e);
        const int32_t p = ParticleOf(pin.GetParticle());
        const int32_t target = pin.GetBody();
        if (p == -1 || !InRange(target))
        {
            break;
        }
        // Both Element calls are covered: the target by InRange, the particle because ParticleOf
        // found an entry for it. The offset is where the particle sits in the target's frame, so
        // the pin can follow the target while keeping the built distance.
        const Pose2D offset =
            ScaledOffset(Element(target)->GetPose(), Element(pin.GetParticle())->GetPose());
        // The target may be a body or a bone. The constraint is added inside each branch rather
        // than ahead of them, so a target that was not built leaves the particle free instead of
        // pinned with nothing to move the pin.
        if (b2Body* body = BodyOf(target))
        {
            const int32_t constraint = particles.AddPositionConstraint(p, ParticlePosition(p));
            Append(std::make_unique<AnimatedVerletRigidBodyConstraint>(
                constraint, body, PhysicsPuppetBuilderPosition(offset)));
        }
        else if (const int32_t bone = BoneOf(target); bone != -1)
        {
            const int32_t constraint = particles.AddPositionConstraint(p, ParticlePosition(p));
            Append(std::make_unique<AnimatedVerletBoneConstraint>(constraint, bone, offset));
        }
        break;
    }
    default:
        break;
    }
}

// Gives an animated body the driver that fits what it is linked to; a body that is not animated
// gets none and is left to Box2D. An element index has an entry in at most one of the body,
// particle and bone maps, so the order of the tests does not change the result.
void PhysicsPuppetBuilder::LinkRigidBody(PhysicsRigidBody& e, int32_t index)
{
    b2Body* body = BodyOf(index);
    if (!e.IsAnimated() || body == nullptr)
    {
        return;
    }
    const int32_t target = e.GetLinkTarget();
    if (!InRange(target))
    {
        Append(std::make_unique<AnimatedRigidBody>(&e, body));
        return;
    }
    const Pose2D offset = Element(target)->GetPose().Relative(e.GetPose());
    if (b2Body* parent = BodyOf(target))
    {
        Append(
            std::make_unique<AnimatedRigidBodyRigidBodyLink>(&e, body, BodySource{parent}, offset));
    }
    else if (const int32_t particle = ParticleOf(target); particle != -1)
    {
        Append(std::make_unique<AnimatedRigidBodyVerletParticleLink>(
            &e, body, ParticleSource{particle}, offset));
    }
    else if (const int32_t bone = BoneOf(target); bone != -1)
    {
        Append(std::make_unique<AnimatedRigidBodyBoneLink>(&e, body, BoneSource{bone}, offset));
    }
    else
    {
        // A link whose target was left out falls back to the unlinked driver, so the body is still
        // animated.
        Append(std::make_unique<AnimatedRigidBody>(&e, body));
    }
}

void PhysicsPuppetBuilder::LinkBone(BoneElement& e, int32_t index)
{
    const int32_t bone = BoneOf(index);
    if (bone == -1)
    {
        return;
    }
    const int32_t target = e.GetLinkTarget();
    // Element may be called just for an index in range, so an unlinked bone gets an empty offset,
    // which goes unused because none of the link branches below is taken.
    const Pose2D offset =
        InRange(target) ? ScaledOffset(Element(target)->GetPose(), e.GetPose()) : Pose2D();
    if (b2Body* body = InRange(target) ? BodyOf(target) : nullptr)
    {
        Append(std::make_unique<BoneRigidBodyLink>(&e, bone, BodySource{body}, offset));
    }
    else if (const int32_t particle = ParticleOf(target); particle != -1)
    {
        Append(
            std::make_unique<BoneVerletParticleLink>(&e, bone, ParticleSource{particle}, offset));
    }
    else if (const int32_t source = BoneOf(target); source != -1)
    {
        Append(std::make_unique<BoneBoneLink>(&e, bone, BoneSource{source}, offset));
    }
    else if (e.IsAnimated())
    {
        Append(std::make_unique<AnimatedBone>(&e, bone));
    }
    // Applies whether or not the bone has a driver. If several bones are marked as root, the last
    // one in file order wins.
    if (e.IsRoot())
    {
        m_puppet.m_rootBone = bone;
    }
}

// Needs the bone and both particles; with any of them missing the link is left out and the bone
// keeps only what LinkBone gave it.
void PhysicsPuppetBuilder::LinkBoneToParticles(const BoneTwoVerletLinkElement& e)
{
    const int32_t bone = BoneOf(e.GetBone());
    const int32_t a = ParticleOf(e.GetParticleA());
    const int32_t b = ParticleOf(e.GetParticleB());
    if (bone == -1 || a == -1 || b == -1)
    {
        return;
    }
    Append(std::make_unique<BoneTwoVerletParticleLink>(Element(e.GetBone()), bone, a, b,
                                                       kBoneParticleBlend));
}

template <class Source>
void PhysicsPuppetBuilder::AddPuppetLink(PuppetNodeLink& e, Source source, const Pose2D& sourcePose,
                                         const Pose2D& offset, const Pose2D& node)
{
    const int32_t target = e.GetLookAtTarget();
    // The difference between the node's built angle and the direction from the node to its target,
    // so that direction plus offset gives back the built angle. A node at (0, 0) with angle 0 and
    // a target at (1, 1) gives about -0.785. The result is not wrapped, and if both points
    // coincide std::atan2 returns 0, which leaves the node's own angle.
    const auto angleOffset = [&node](const Vector2& at)
    { return node.angle - std::atan2(at.y - node.y, at.x - node.x); };
    // Only a body or a particle can be looked at. Any other target, a bone or none at all
    // included, makes a plain link that follows its source.
    if (b2Body* body = BodyOf(target))
    {
        const Vector2 at(body->GetPosition().x, body->GetPosition().y);
        Append(std::make_unique<PuppetLookAtLink<Source, BodySource>>(
            &e, source, offset, BodySource{body}, angleOffset(at), sourcePose, at));
    }
    else if (const int32_t particle = ParticleOf(target); particle != -1)
    {
        const Vector2 at = ParticlePosition(particle);
        Append(std::make_unique<PuppetLookAtLink<Source, ParticleSource>>(
            &e, source, offset, ParticleSource{particle}, angleOffset(at), sourcePose, at));
    }
    else
    {
        Append(std::make_unique<PuppetLink<Source>>(&e, source, offset,
                                                    PhysicsPuppetBuilderPosition(sourcePose)));
    }
}

// Ties a puppet element to the body, particle or bone that carries it. Without a puppet element,
// or with a source that was not built, no link is made.
void PhysicsPuppetBuilder::LinkPuppetNode(PuppetNodeLink& e)
{
    if (e.GetPuppetElement() < 0)
    {
        return;
    }
    const Pose2D node = TransformPoint(e.GetLocalPose(m_scale, m_mirror), m_position);
    const int32_t source = e.GetSource();
    if (b2Body* body = BodyOf(source))
    {
        // Box2D has not stepped since the first pass, so the body's transform is still the pose it
        // was built with.
        const Pose2D sourcePose(body->GetPosition().x, body->GetPosition().y, body->GetAngle());
        AddPuppetLink(e, BodySource{body}, sourcePose,
                      ScaledOffset(Element(source)->GetPose(), e.GetPose()), node);
    }
    else if (const int32_t particle = ParticleOf(source); particle != -1)
    {
        const Vector2 at = ParticlePosition(particle);
        // A particle has no angle, so its pose gets 0 and the offset is the plain difference along
        // the world axes, together with the node's full angle. A particle at (2, 1) and a node at
        // (5, 3) with angle 0.3 give the offset (3, 2, 0.3).
        AddPuppetLink(e, ParticleSource{particle}, Pose2D(at.x, at.y, 0.0f),
                      Pose2D(node.x - at.x, node.y - at.y, node.angle), node);
    }
    else if (const int32_t bone = BoneOf(source); bone != -1)
    {
        const Pose2D bonePose = m_puppet.GetBone(bone).pose;
        // Both poses are in the world and already scaled and mirrored, so a plain Relative is
        // enough here; ScaledOffset would apply the scale again.
        AddPuppetLink(e, BoneSource{bone}, bonePose, bonePose.Relative(node), node);
    }
}

std::unique_ptr<PhysicsPuppet> PuppetPhysicsDefinition::CreatePhysicsPuppet(
    b2World* world, b2Body* groundBody, const Pose2D& position, const Vector3& velocity,
    float depth, float scale, bool mirror, float timeStep, Verlet::Actuator* actuator1,
    Verlet::Actuator* actuator2, uint32_t groupMask) const
{
    auto puppet = std::make_unique<PhysicsPuppet>(this, world, groundBody, position, depth, scale,
                                                  mirror, timeStep, groupMask);
    // The puppet must hold its pose, scale, mirroring, mask and world before this call, as the
    // builder reads them all from it. The builder is a temporary and is gone after this statement;
    // the puppet keeps nothing of it.
    PhysicsPuppetBuilder(*this, *puppet, velocity).Build(actuator1, actuator2);
    // Hashed once, on the first call. The animation is chosen after the build and is merely a
    // starting choice, since a later PlayAnimation by the owner replaces it.
    static const uint32_t idle = HashName("Idle");
    puppet->PlayAnimation(idle);
    return puppet;
}
