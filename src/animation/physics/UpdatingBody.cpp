/*
 * Moves the parts of a physics puppet by carrying poses between Box2D bodies, Verlet particles,
 * bones and render nodes. A driver typically reads a pose from a source or from its element's
 * animation, places it with a stored offset and writes it to a body, a bone, a constraint anchor
 * or a render message; Push instead turns an animated strength into impulses. Sources are read
 * live, so the order in which the drivers run decides whether one sees this update's pose or the
 * last one's. Links that drive render puppets also remember their node index and, when turned by
 * travel, the previous source position.
 */
#include "animation/physics/UpdatingBody.h"

#include <cmath>

#include <box2d/box2d.h>

#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/Census.h"
#include "core/Hash.h"
#include "core/Rng.h"
#include "render/commands/RenderBuffer.h"

namespace
{

Pose2D BodyPose(const b2Body* body)
{
    const b2Vec2& p = body->GetPosition();
    return {p.x, p.y, body->GetAngle()};
}

// SetTransform teleports the body and leaves its velocity alone. Box2D does not allow it while the
// world is stepping, so the drivers that use it must run outside the step.
void SetBodyPose(b2Body* body, const Pose2D& pose)
{
    body->SetTransform(b2Vec2(pose.x, pose.y), pose.angle);
}

Vector2 Position(const Pose2D& pose)
{
    return {pose.x, pose.y};
}

uint32_t RootNodeHash()
{
    // Hashed once on first use, since every resolved puppet link compares against it on every
    // update.
    static const uint32_t hash = HashName("ROOT");
    return hash;
}

} // namespace

Pose2D BodySource::Get(const PhysicsPuppet&) const
{
    return BodyPose(body);
}

// A particle has no orientation, so the angle is 0 and an offset placed on it never turns with it.
Pose2D ParticleSource::Get(const PhysicsPuppet& puppet) const
{
    const Vector2& p = puppet.GetParticleSystem()->GetParticle(particle).GetPosition();
    return {p.x, p.y, 0.0f};
}

Pose2D BoneSource::Get(const PhysicsPuppet& puppet) const
{
    return puppet.GetBone(bone).pose;
}

Pose2D AnimatedPose(TwoDElement& element, const PhysicsPuppet& puppet, const Pose2D& frame)
{
    return element.GetAnimatedPose(frame, puppet.GetAnimationHashOrZero(),
                                   puppet.GetAnimationTime());
}

void AnimatedRigidBody::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    if (!puppet.IsAnimationPlaying())
    {
        return;
    }
    // Two frames are applied in turn. With an element pose of (1, 0, 0), a track position of (0,
    // 2) and an unturned puppet at (10, 0), the body lands at (11, 2).
    SetBodyPose(m_body, TransformPoint(AnimatedPose(*m_element, puppet, m_element->GetPose()),
                                       puppet.GetPose()));
}

void AnimatedBone::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    if (!puppet.IsAnimationPlaying())
    {
        return;
    }
    puppet.SetBonePose(
        m_bone,
        TransformPoint(AnimatedPose(*m_element, puppet, m_element->GetPose()), puppet.GetPose()));
}

template <class Parent>
void AnimatedRigidBodyLink<Parent>::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    // There is no early return here, unlike in AnimatedRigidBody: the body has to follow its
    // parent even while nothing plays, so the animation's share falls back to the origin.
    const Pose2D animated =
        puppet.IsAnimationPlaying() ? AnimatedPose(*m_element, puppet, Pose2D()) : Pose2D();
    const Pose2D carrier = TransformPoint(m_offset, m_parent.Get(puppet));
    SetBodyPose(m_body, TransformPoint(animated, carrier));
}

// The template's body is visible only in this file, so a new kind of parent needs its own line
// here or its Update will not link.
template class AnimatedRigidBodyLink<BodySource>;
template class AnimatedRigidBodyLink<BoneSource>;
template class AnimatedRigidBodyLink<ParticleSource>;

namespace
{

// The last step of every bone link: the animated pose over the followed one
// for an animated bone element.
void SetFollowingBonePose(PhysicsPuppet& puppet, TwoDElement& element, int32_t bone,
                          const Pose2D& pose)
{
    if (element.IsAnimated() && puppet.IsAnimationPlaying())
    {
        puppet.SetBonePose(bone, AnimatedPose(element, puppet, pose));
        return;
    }
    puppet.SetBonePose(bone, pose);
}

} // namespace

template <class Source>
void BoneLink<Source>::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    // When the source is another bone, that bone's driver has to run first, or this one follows
    // the pose of the previous update.
    SetFollowingBonePose(puppet, *m_element, m_bone,
                         TransformPoint(m_offset, m_source.Get(puppet)));
}

template class BoneLink<BodySource>;
template class BoneLink<ParticleSource>;
template class BoneLink<BoneSource>;

void BoneTwoVerletParticleLink::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    const Verlet::ParticleSystem& particles = *puppet.GetParticleSystem();
    const Vector2& a = particles.GetParticle(m_particleA).GetPosition();
    const Vector2& b = particles.GetParticle(m_particleB).GetPosition();
    // With this nesting a t that is not a number becomes 0, because fmax returns its other
    // operand; std::clamp would let it through.
    const float t = std::fmin(std::fmax(m_t, 0.0f), 1.0f);
    const Vector2 position = a + (b - a) * t;
    // With a at (0, 0), b at (4, 4) and t 0.25 the bone sits at (1, 1), turned by a quarter of pi.
    // Particles at the same spot give angle 0.
    const Pose2D pose(position.x, position.y, std::atan2(b.y - a.y, b.x - a.x));
    SetFollowingBonePose(puppet, *m_element, m_bone, pose);
}

void AnimatedVerletPositionConstraint::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    if (!puppet.IsAnimationPlaying())
    {
        return;
    }
    // An anchor is a point, so the angle of the placed pose is dropped.
    puppet.GetParticleSystem()->SetConstraintAnchor(
        m_constraint,
        Position(TransformPoint(AnimatedPose(*m_element, puppet, m_frame), puppet.GetPose())));
}

void AnimatedVerletRigidBodyConstraint::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    // Runs whether or not an animation plays, because the simulation can move the body at any
    // time.
    puppet.GetParticleSystem()->SetConstraintAnchor(m_constraint,
                                                    m_body.Get(puppet).LocalToWorld(m_offset));
}

void AnimatedVerletBoneConstraint::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    puppet.GetParticleSystem()->SetConstraintAnchor(
        m_constraint, Position(TransformPoint(m_offset, m_bone.Get(puppet))));
}

int32_t FindLinkRenderNode(const PuppetNodeLink& link, const PhysicsPuppet& puppet, int32_t& cached)
{
    // A failed lookup leaves -1 and is repeated on the next update. Once found, the index is
    // reused without a check, so the puppet's render nodes must keep their places.
    if (cached == -1)
    {
        cached = puppet.FindRenderNode(link.GetPuppetElement());
    }
    return cached;
}

void ResolvePuppetLinkTransform(const PuppetNodeLink& link, PhysicsPuppet& puppet, int32_t node,
                                const Vector2& position, float angle, const Vector2& scale,
                                ObjectId scene, RenderBuffer& buffer)
{
    const PhysicsRenderNode& renderNode = puppet.GetRenderNode(node);
    if (link.GetNodeHash() != RootNodeHash())
    {
        // The linked puppet was spawned scaled and mirrored: its nodes take
        // transforms in its own unscaled, unmirrored space.
        const Pose2D& frame = renderNode.pose;
        const Pose2D unturned = frame.Relative({position.x, position.y, angle});
        // With the frame at (10, 0, 0), a target of (14, 2, 0) and scale 2, the node gets (2, 1),
        // or (-2, 1) in a mirrored puppet.
        float x = unturned.x / puppet.GetScale();
        const float y = unturned.y / puppet.GetScale();
        float localAngle = unturned.angle;
        if (puppet.IsMirrored())
        {
            x = -x;
            localAngle = -localAngle;
        }
        // A puppet of no size (or a link offset that is not a number) gives
        // its nodes no place: they stay where they were.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(localAngle) ||
            !std::isfinite(scale.x) || !std::isfinite(scale.y))
        {
            return;
        }
        buffer.PushSetPuppetNodeLocalTransformMessage(
            scene, renderNode.id, link.GetNodeHash(),
            PuppetTransform2D(x, y, localAngle, scale.x, scale.y));
        return;
    }
    const Pose2D pose(position.x, position.y, angle);
    Matrix m = pose.ToMatrix();
    // Only the sign of scale.x counts for the root; its size and scale.y are not used. A look-at
    // stretch therefore shows on named nodes alone.
    if (scale.x < 0.0f)
    {
        m.m[0] = -m.m[0];
        m.m[1] = -m.m[1];
        m.m[2] = -m.m[2];
    }
    // The depth goes in before the multiplication, so the puppet's world matrix transforms it
    // along with the position.
    m.m[14] = renderNode.depth + puppet.GetDepth();
    m = Matrix44Multiply(m, puppet.GetWorldMatrix());
    if (!IsFiniteMatrix(m))
    {
        // A link offset that is not a number: the puppet stays where it was.
        return;
    }
    // Stored only after the finite check, and without the world matrix: links to named nodes of
    // this render puppet use this pose as their frame.
    puppet.SetRenderNodePose(node, pose);
    buffer.PushUpdatePuppetMessage(scene, renderNode.id, m, puppet.GetColor0(), puppet.GetColor1(),
                                   puppet.GetDrawValue());
}

template <class Source>
void PuppetLink<Source>::Update(PhysicsPuppet& puppet, ObjectId scene, RenderBuffer& buffer)
{
    const int32_t node = FindLinkRenderNode(*m_element, puppet, m_renderNode);
    if (node == -1)
    {
        return;
    }
    const Pose2D source = m_source.Get(puppet);
    const Pose2D p = TransformPoint(m_offset, source);
    float angle = p.angle;
    switch (m_element->GetRotationMode())
    {
    case PuppetLinkRotationMode::Fixed:
        // Only the turn is fixed; the position still follows the source and its offset.
        angle = m_element->GetPose().angle;
        break;
    case PuppetLinkRotationMode::DirectionOfTravel:
    {
        const Vector2 current = Position(source);
        // Travel is measured on the source itself, so an offset swinging around a turning source
        // does not count as movement. Going from (1, 1) to (1, 3) gives atan2(2, 0), half of pi.
        // Without movement the angle of the placed offset stands. Updates that returned early for
        // want of a node did not advance m_previous, so the first one that gets here covers all
        // movement since the link was built.
        const Vector2 moved = current - m_previous;
        if (Dot2(moved, moved) > 0.0f)
        {
            angle = std::atan2(moved.y, moved.x);
        }
        m_previous = current;
        break;
    }
    default:
        break;
    }
    ResolvePuppetLinkTransform(*m_element, puppet, node, Position(p), angle, {1.0f, 1.0f}, scene,
                               buffer);
}

template class PuppetLink<BoneSource>;
template class PuppetLink<BodySource>;
template class PuppetLink<ParticleSource>;

namespace
{

constexpr float kMinRestDistance = 0.01f;

} // namespace

template <class Source, class Target>
PuppetLookAtLink<Source, Target>::PuppetLookAtLink(PuppetNodeLink* element, Source source,
                                                   const Pose2D& offset, Target target,
                                                   float angleOffset, const Pose2D& sourcePose,
                                                   const Vector2& targetPosition)
    : m_element(element), m_source(source), m_offset(offset), m_target(target),
      m_angleOffset(angleOffset), m_restDistance(1.0f)
{
    if (element->GetScaleMode() != PuppetLinkScaleMode::None)
    {
        const Vector2 d = targetPosition - Position(TransformPoint(offset, sourcePose));
        const float distance = std::sqrt(Dot2(d, d));
        // A source at (0, 0) and a target at (3, 4) give 5, while parts built on top of each other
        // get the 0.01 floor, which keeps later stretch ratios from dividing by zero. A distance
        // that is not a number fails the comparison and takes the floor as well.
        m_restDistance = distance > kMinRestDistance ? distance : kMinRestDistance;
    }
}

template <class Source, class Target>
void PuppetLookAtLink<Source, Target>::Update(PhysicsPuppet& puppet, ObjectId scene,
                                              RenderBuffer& buffer)
{
    const int32_t node = FindLinkRenderNode(*m_element, puppet, m_renderNode);
    if (node == -1)
    {
        return;
    }
    Vector2 position;
    float angle = 0.0f;
    Vector2 scale;
    // Only the target's position is used, so a target body spinning in place does not turn the
    // link.
    ComputeLookAtTransform(m_source.Get(puppet), m_offset, Position(m_target.Get(puppet)),
                           m_angleOffset, m_restDistance, *m_element, position, angle, scale);
    ResolvePuppetLinkTransform(*m_element, puppet, node, position, angle, scale, scene, buffer);
}

template class PuppetLookAtLink<BoneSource, BodySource>;
template class PuppetLookAtLink<BoneSource, ParticleSource>;
template class PuppetLookAtLink<BodySource, BodySource>;
template class PuppetLookAtLink<BodySource, ParticleSource>;
template class PuppetLookAtLink<ParticleSource, BodySource>;
template class PuppetLookAtLink<ParticleSource, ParticleSource>;

namespace
{

Rng SeededFromTime()
{
    Rng rng(0);
    rng.SeedFromTime();
    return rng;
}

} // namespace

// Returns a reference to one shared generator, so each draw advances it for the next caller.
// Keeping it apart from PhysicsLaunchRng means that draws or seeding in one do not shift the
// sequence of the other.
Rng& PushStrengthRng()
{
    static Rng rng = SeededFromTime();
    return rng;
}

Rng& PhysicsLaunchRng()
{
    static Rng rng = SeededFromTime();
    return rng;
}

// One draw is made per push and kept for its lifetime, so a push does not flicker between updates.
// A draw of 0.5 gives a factor of 1.05.
Push::Push(PhysicsPush* element, Rng& rng)
    : m_element(element), m_strengthFactor(1.0f + 0.1f * rng.NextFloat())
{
}

void Push::Update(PhysicsPuppet& puppet, ObjectId, RenderBuffer&)
{
    const float scale = puppet.GetScale();
    const Pose2D centre =
        TransformPoint(m_element->GetLocalPose(scale, puppet.IsMirrored()), puppet.GetPose());
    if (!puppet.IsAnimationPlaying())
    {
        return;
    }
    // Strength grows with the square of the scale: a curve value of 10 with factor 1.05 at scale 2
    // gives 42.
    const float strength =
        m_element->Evaluate(puppet.GetAnimationHashOrZero(), puppet.GetAnimationTime()) *
        m_strengthFactor * scale * scale;
    // A push of no reach would divide by zero below and hand Box2D NaNs.
    const float reach = m_element->GetRadius() * scale;
    // The reach test is written as a negation so that a reach that is not a number is turned away
    // too.
    if (strength <= 0.0f || !(reach > 0.0f))
    {
        return;
    }
    for (b2Body* body : puppet.GetBodies())
    {
        const Vector2 d = Position(BodyPose(body)) - Position(centre);
        const float distance = std::sqrt(Dot2(d, d));
        // Falls off in a straight line from 1 at the centre to 0 at the reach. With a reach of 4
        // and a body 1 away it is 0.75, so a strength of 42 becomes an impulse of 31.5.
        const float a = 1.0f - distance / reach;
        // Outside the reach, or exactly at the centre, where no direction
        // exists.
        if (a < 0.0f || a >= 1.0f)
        {
            continue;
        }
        const Vector2 impulse = d / distance * (a * strength);
        // The spin takes its sign from the side the body is on: positive to the right of the
        // centre, negative to the left, none straight above or below. In the example above, at
        // scale 2, its size is 42 x 0.75 x 0.1 x 2 = 6.3.
        const float sign = impulse.x > 0.0f ? 1.0f : (impulse.x < 0.0f ? -1.0f : 0.0f);
        const float spin = sign * strength * a * 0.1f * scale;
        if (body->GetType() == b2_dynamicBody)
        {
            CensusRun(CensusCategory::PhysicsElement, static_cast<int32_t>(TwoDElementType::Push));
            // The impulse acts at the body's origin, so a body whose centre of mass lies elsewhere
            // can pick up extra rotation from it. The last argument wakes a sleeping body, which
            // would otherwise ignore the push.
            body->ApplyLinearImpulse(b2Vec2(impulse.x, impulse.y), body->GetPosition(), true);
            body->ApplyAngularImpulse(spin, true);
        }
    }
}
