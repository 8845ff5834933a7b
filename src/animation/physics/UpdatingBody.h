#pragma once
// The small drivers of a physics puppet: once per update each carries a pose
// from one moving part into another (a body, a Verlet particle, a physics
// bone, a render puppet's node) or from the puppet's physics animation into
// one of them. A Push applies animated radial impulses to the bodies.
//
// The builder creates them and the puppet owns them and runs them in
// creation order: pushes, Verlet anchors, bodies, bones, then the puppet
// links, so every body and bone has its pose for the update before a link
// reads it. Each keeps a pointer to its element (owned by the definition) and
// the indices or bodies it links (owned by the puppet), none of them owned.
// Indices are valid by construction. The animated kinds do nothing while no
// physics animation plays.
//
// "A in B" below places pose A in the frame of pose B (TransformPoint).
//
// Main thread only, inside PhysicsPuppet::Update.
#include <cstdint>

#include "core/Pose2D.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class b2Body;
class BoneElement;
class PhysicsPuppet;
class PhysicsPush;
class PuppetNodeLink;
class RenderBuffer;
class Rng;
class TwoDElement;

class UpdatingBody
{
public:
    virtual ~UpdatingBody() = default;
    virtual void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) = 0;
};

// Where a driver reads a pose: a body (its position and angle), a particle
// (its position, angle 0) or a physics bone. The kinds below are named after
// the source they read.
struct BodySource
{
    b2Body* body = nullptr;
    Pose2D Get(const PhysicsPuppet& puppet) const;
};
struct ParticleSource
{
    int32_t particle = -1;
    Pose2D Get(const PhysicsPuppet& puppet) const;
};
struct BoneSource
{
    int32_t bone = -1;
    Pose2D Get(const PhysicsPuppet& puppet) const;
};

// The element's animated pose over `frame` for the current animation.
Pose2D AnimatedPose(TwoDElement& element, const PhysicsPuppet& puppet, const Pose2D& frame);

// Animated bodies and bones: the element's animated pose over its own pose,
// placed in the puppet's pose; without a track for the animation, the
// puppet's pose itself.
class AnimatedRigidBody : public UpdatingBody
{
public:
    AnimatedRigidBody(TwoDElement* element, b2Body* body) : m_element(element), m_body(body) {}
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    b2Body* m_body;
};

class AnimatedBone : public UpdatingBody
{
public:
    AnimatedBone(TwoDElement* element, int32_t bone) : m_element(element), m_bone(bone) {}
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    int32_t m_bone;
};

// An animated body carried by a parent: every update it takes the animated
// pose (over the origin; the origin itself without an animation) in
// (offset in the parent's pose).
template <class Parent> class AnimatedRigidBodyLink : public UpdatingBody
{
public:
    AnimatedRigidBodyLink(TwoDElement* element, b2Body* body, Parent parent, const Pose2D& offset)
        : m_element(element), m_body(body), m_parent(parent), m_offset(offset)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    b2Body* m_body;
    Parent m_parent;
    Pose2D m_offset;
};
using AnimatedRigidBodyRigidBodyLink = AnimatedRigidBodyLink<BodySource>;
using AnimatedRigidBodyBoneLink = AnimatedRigidBodyLink<BoneSource>;
using AnimatedRigidBodyVerletParticleLink = AnimatedRigidBodyLink<ParticleSource>;

// A bone that follows a source: offset in the source's pose, then, for an
// animated bone element while an animation plays, the animated pose over
// that.
template <class Source> class BoneLink : public UpdatingBody
{
public:
    BoneLink(TwoDElement* element, int32_t bone, Source source, const Pose2D& offset)
        : m_element(element), m_bone(bone), m_source(source), m_offset(offset)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    int32_t m_bone;
    Source m_source;
    Pose2D m_offset;
};
using BoneRigidBodyLink = BoneLink<BodySource>;
using BoneVerletParticleLink = BoneLink<ParticleSource>;
using BoneBoneLink = BoneLink<BoneSource>;

// A bone between two particles: at a + (b - a) t (t clamped to 0..1), turned
// along a to b, then animated as the other bone links.
class BoneTwoVerletParticleLink : public UpdatingBody
{
public:
    BoneTwoVerletParticleLink(TwoDElement* element, int32_t bone, int32_t particleA,
                              int32_t particleB, float t)
        : m_element(element), m_bone(bone), m_particleA(particleA), m_particleB(particleB), m_t(t)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    int32_t m_bone;
    int32_t m_particleA;
    int32_t m_particleB;
    float m_t;
};

// Moves a Verlet position constraint's anchor along the element's animation,
// over a frame in the puppet's own space, placed by the puppet's pose.
class AnimatedVerletPositionConstraint : public UpdatingBody
{
public:
    AnimatedVerletPositionConstraint(TwoDElement* element, const Pose2D& frame, int32_t constraint)
        : m_element(element), m_frame(frame), m_constraint(constraint)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    TwoDElement* m_element;
    Pose2D m_frame;
    int32_t m_constraint;
};

// Keeps a Verlet position constraint's anchor at an offset on a body or bone.
class AnimatedVerletRigidBodyConstraint : public UpdatingBody
{
public:
    AnimatedVerletRigidBodyConstraint(int32_t constraint, b2Body* body, const Vector2& offset)
        : m_constraint(constraint), m_body{body}, m_offset(offset)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    int32_t m_constraint;
    BodySource m_body;
    Vector2 m_offset;
};

class AnimatedVerletBoneConstraint : public UpdatingBody
{
public:
    AnimatedVerletBoneConstraint(int32_t constraint, int32_t bone, const Pose2D& offset)
        : m_constraint(constraint), m_bone{bone}, m_offset(offset)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    int32_t m_constraint;
    BoneSource m_bone;
    Pose2D m_offset;
};

// The last step of every puppet link: a pose for the link's render puppet.
// For a named node it goes as the node's local transform (undoing the scale
// and mirror the puppet was spawned with); for "ROOT" it places the whole
// render puppet (scale.x < 0 mirrors it).
void ResolvePuppetLinkTransform(const PuppetNodeLink& link, PhysicsPuppet& puppet, int32_t node,
                                const Vector2& position, float angle, const Vector2& scale,
                                ObjectId scene, RenderBuffer& buffer);

// The render node a link drives, looked up once it exists; -1 until then.
int32_t FindLinkRenderNode(const PuppetNodeLink& link, const PhysicsPuppet& puppet,
                           int32_t& cached);

// Moves a render puppet (or one of its nodes) with a source at an offset,
// turned as the link's rotation mode says.
template <class Source> class PuppetLink : public UpdatingBody
{
public:
    PuppetLink(PuppetNodeLink* element, Source source, const Pose2D& offset,
               const Vector2& sourcePosition)
        : m_element(element), m_source(source), m_offset(offset), m_previous(sourcePosition)
    {
    }
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;

private:
    PuppetNodeLink* m_element;
    Source m_source;
    Pose2D m_offset;
    int32_t m_renderNode = -1;
    Vector2 m_previous;
};
using PuppetBoneLink = PuppetLink<BoneSource>;
using PuppetRigidBodyLink = PuppetLink<BodySource>;
using PuppetVerletParticleLink = PuppetLink<ParticleSource>;

// Moves a render puppet (or node) with a source and turns it to a target,
// stretched by the distance over the rest distance it was built at.
template <class Source, class Target> class PuppetLookAtLink : public UpdatingBody
{
public:
    // The rest distance: 1 without stretching, else the build-time distance
    // from (offset in the source pose) to the target, at least 0.01.
    PuppetLookAtLink(PuppetNodeLink* element, Source source, const Pose2D& offset, Target target,
                     float angleOffset, const Pose2D& sourcePose, const Vector2& targetPosition);
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;
    float GetRestDistance() const { return m_restDistance; }

private:
    PuppetNodeLink* m_element;
    Source m_source;
    Pose2D m_offset;
    Target m_target;
    float m_angleOffset;
    float m_restDistance;
    int32_t m_renderNode = -1;
};
using PuppetBoneLookAtRigidBodyLink = PuppetLookAtLink<BoneSource, BodySource>;
using PuppetBoneLookAtVerletParticleLink = PuppetLookAtLink<BoneSource, ParticleSource>;
using PuppetRigidBodyLookAtRigidBodyLink = PuppetLookAtLink<BodySource, BodySource>;
using PuppetRigidBodyLookAtVerletParticleLink = PuppetLookAtLink<BodySource, ParticleSource>;
using PuppetVerletParticleLookAtRigidBodyLink = PuppetLookAtLink<ParticleSource, BodySource>;
using PuppetVerletParticleLookAtVerletParticleLink =
    PuppetLookAtLink<ParticleSource, ParticleSource>;

// An animated radial push: while its strength curve for the current
// animation is above 0, every dynamic body inside the radius gets an impulse
// away from the centre, stronger nearer it, and a little spin.
class Push : public UpdatingBody
{
public:
    // The strength factor is drawn from `rng`: 1 + 0.1 x NextFloat.
    Push(PhysicsPush* element, Rng& rng);
    void Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer) override;
    float GetStrengthFactor() const { return m_strengthFactor; }

private:
    PhysicsPush* m_element;
    float m_strengthFactor;
};

// The physics puppets' two generators, each seeded from the clock on first
// use (tests seed them): the push strength factors, and the random launches
// of the bodies as they are built.
Rng& PushStrengthRng();
Rng& PhysicsLaunchRng();
