/*
 * Runs one puppet in a Box2D world and passes its state to the renderer as messages in a
 * RenderBuffer. Spawn creates render puppets for the drawable elements and records them as render
 * nodes; Update then steps the particles, checks that the numbers are still usable, advances the
 * animation, drives the line joint motors and runs the updating bodies. Setters for colour,
 * animation, speed and time only store the value and raise a changed flag, which a later Spawn or
 * Update turns into messages. A grab holds either a body through a mouse joint or a particle,
 * under one grabber id.
 */
#include "animation/physics/PhysicsPuppet.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/UpdatingBody.h"
#include "animation/physics/VerletElements.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/Census.h"
#include "render/commands/RenderBuffer.h"

// Only stores its arguments and creates nothing in the world. The definition, world and ground
// body are used later through these pointers and not deleted here, so they must outlive the
// puppet.
PhysicsPuppet::PhysicsPuppet(const PuppetPhysicsDefinition* definition, b2World* world,
                             b2Body* groundBody, const Pose2D& pose, float depth, float scale,
                             bool mirrored, float timeStep, uint32_t groupMask)
    : m_definition(definition), m_timeStep(timeStep), m_groupMask(groupMask), m_world(world),
      m_groundBody(groundBody), m_pose(pose), m_depth(depth), m_scale(scale), m_mirrored(mirrored)
{
}

PhysicsPuppet::~PhysicsPuppet()
{
    // BeginGrab does not add the mouse joint to m_joints, so DestroyJoints would miss it. It goes
    // before the bodies because Box2D deletes a body's joints with the body, which would leave
    // this pointer dangling.
    if (m_grabJoint != nullptr)
    {
        m_world->DestroyJoint(m_grabJoint);
        m_grabJoint = nullptr;
    }
    if (m_particles)
    {
        // BeginGrab reads the user data as VerletParticleInfo pointers, so it is cleared before
        // the infos go and no particle is left holding a dead pointer.
        for (int32_t i = 0; i < m_particles->GetParticleCount(); ++i)
        {
            m_particles->SetParticleUserData(i, nullptr);
        }
        m_particleInfos.clear();
        m_particles.reset();
    }
    // Joints go before bodies: DestroyBody also deletes the attached joints, and destroying them
    // again from m_joints would touch freed memory.
    DestroyJoints();
    for (b2Body* body : m_bodies)
    {
        m_world->DestroyBody(body);
    }
    m_bodies.clear();
    m_bodiesByElement.clear();
    m_grabbableBodies.clear();
    m_bones.clear();
    m_bonesByElement.clear();
    m_renderNodes.clear();
    m_updatingBodies.clear();
}

void PhysicsPuppet::DestroyJoints()
{
    // A gear joint keeps pointers to the two joints it couples and Box2D
    // does not look after them: it must go first.
    std::vector<b2Joint*> others;
    for (b2Joint* joint : m_joints)
    {
        if (joint->GetType() == e_gearJoint)
        {
            m_world->DestroyJoint(joint);
        }
        else
        {
            others.push_back(joint);
        }
    }
    for (b2Joint* joint : others)
    {
        m_world->DestroyJoint(joint);
    }
    // These lists hold pointers to the joints just destroyed. m_lineMotors must be emptied too, as
    // DriveLineJointMotors follows its joint pointers.
    m_joints.clear();
    m_jointsByElement.clear();
    m_lineMotors.clear();
}

void PhysicsPuppet::SetOwner(void* owner)
{
    // Bodies and fixtures are both tagged, so a contact or query callback can find the owner from
    // either. Only fixtures that exist at the time of the call are reached.
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(owner);
    for (b2Body* body : m_bodies)
    {
        body->GetUserData().pointer = pointer;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            fixture->GetUserData().pointer = pointer;
        }
    }
}

// Selects by hash and restarts at time 0 and speed 1, even if that animation is already playing.
// An unknown hash leaves index -1, meaning no animation, and raises no flag. With duplicate hashes
// the last entry wins, because the loop runs on.
void PhysicsPuppet::PlayAnimation(uint32_t nameHash)
{
    m_animationIndex = -1;
    const std::vector<PhysicsAnimation>& animations = m_definition->GetAnimations();
    for (size_t i = 0; i < animations.size(); ++i)
    {
        if (animations[i].nameHash == nameHash)
        {
            m_animationIndex = static_cast<int32_t>(i);
            m_animationTime = 0.0f;
            m_animationSpeed = 1.0f;
            m_animationChanged = true;
        }
    }
}

// The result points into the definition's own list and is null when nothing plays.
const PhysicsAnimation* PhysicsPuppet::CurrentAnimation() const
{
    if (m_animationIndex < 0)
    {
        return nullptr;
    }
    return &m_definition->GetAnimations()[static_cast<size_t>(m_animationIndex)];
}

namespace
{

// The puppet animation and play mode a render puppet plays for the physics
// animation.
void MappedAnimation(const PuppetPhysicsDefinition& definition, const PhysicsRenderNode& node,
                     uint32_t physicsAnimation, uint32_t& animation, PuppetPlayMode& mode)
{
    const auto* element =
        static_cast<const PuppetElement*>(definition.GetElement(node.elementIndex));
    element->LookupPhysicsAnimation(physicsAnimation, animation, mode);
}

} // namespace

void PhysicsPuppet::Spawn(ObjectId scene, RenderBuffer& buffer, int32_t sortPriority)
{
    const TwoDElementList& elements = m_definition->GetElements();
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const TwoDElement& element = *elements[i];
        // Elements outside the group mask, of another type or without a puppet file get no render
        // node. Render node indices therefore differ from element indices, and elementIndex keeps
        // the link.
        if (!element.IsInGroupMask(m_groupMask) ||
            element.GetType() != TwoDElementType::PuppetElement)
        {
            continue;
        }
        const auto& puppetElement = static_cast<const PuppetElement&>(element);
        if (puppetElement.GetPuppetFileId() == 0)
        {
            continue;
        }
        const Pose2D world = TransformPoint(element.GetLocalPose(m_scale, m_mirrored), m_pose);
        Matrix local = world.ToMatrix();
        // Entry 14 is the z translation: an offset of 0.5 on a puppet depth of 10 gives 10.5. The
        // render node stores only the offset.
        local.m[14] = puppetElement.GetDepthOffset() + m_depth;
        Matrix m = Matrix44Multiply(local, m_worldMatrix);
        // Mirroring flips x alone: scale 2 gives the factors (-2, 2, 1) when mirrored and (2, 2,
        // 1) otherwise.
        m = Matrix44Multiply(MatrixScaling(m_mirrored ? -m_scale : m_scale, m_scale, 1.0f), m);
        if (!IsFiniteMatrix(m))
        {
            // A pose or depth in the record that is not a number: the
            // element has nowhere to be drawn, and is left out.
            continue;
        }
        const ObjectId id =
            buffer.PushSpawnPuppetMessage(scene, puppetElement.GetPuppetFileId(), m, m_color0,
                                          m_color1, m_drawValue, kSpawnDrawFlags);
        buffer.PushSetPuppetSortPriorityMessage(scene, id, sortPriority);
        PhysicsRenderNode node;
        node.elementIndex = static_cast<int32_t>(i);
        node.id = id;
        node.pose = world;
        node.depth = puppetElement.GetDepthOffset();
        m_renderNodes.push_back(node);
        if (const PhysicsAnimation* animation = CurrentAnimation())
        {
            uint32_t mapped = 0;
            PuppetPlayMode mode = kPuppetPlayLoop;
            puppetElement.LookupPhysicsAnimation(animation->nameHash, mapped, mode);
            buffer.PushSetPuppetAnimationMessage(scene, id, mapped, static_cast<uint32_t>(mode),
                                                 kAnimationBlend, 0);
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, id, m_animationSpeed, 0);
        }
    }

    // What a spawn leaves to the first update: the links' first transforms,
    // and the animation state set before the render puppets existed.
    RunUpdatingBodies(scene, buffer);
    // The loop above sends animation and speed but no time, so a pending change is sent again in
    // full. The null test is needed because SendAnimationState uses the animation unchecked.
    if ((m_animationChanged || m_speedChanged || m_timeChanged) && CurrentAnimation() != nullptr)
    {
        SendAnimationState(scene, buffer);
    }
    // The spawn messages already carried both colours, so a pending colour change has nothing left
    // to send.
    m_colorChanged = false;
}

// Sends animation, time and speed to each render node, then clears all three flags so that Update
// does not repeat speed and time in the same pass. The caller must make sure an animation is
// current.
void PhysicsPuppet::SendAnimationState(ObjectId scene, RenderBuffer& buffer)
{
    const PhysicsAnimation* animation = CurrentAnimation();
    for (const PhysicsRenderNode& node : m_renderNodes)
    {
        uint32_t mapped = 0;
        PuppetPlayMode mode = kPuppetPlayLoop;
        MappedAnimation(*m_definition, node, animation->nameHash, mapped, mode);
        buffer.PushSetPuppetAnimationMessage(scene, node.id, mapped, static_cast<uint32_t>(mode),
                                             kAnimationBlend, 0);
        buffer.PushSetPuppetTimeMessage(scene, node.id, m_animationTime, 0);
        buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, node.id, m_animationSpeed, 0);
    }
    m_animationChanged = false;
    m_speedChanged = false;
    m_timeChanged = false;
}

void PhysicsPuppet::SetSkin(ObjectId scene, RenderBuffer& buffer, uint32_t selector, uint32_t skin)
{
    for (const PhysicsRenderNode& node : m_renderNodes)
    {
        buffer.PushSetPuppetSkinMessage(scene, node.id, selector, skin);
    }
}

void PhysicsPuppet::SetCollisionFilter(uint16_t category, uint16_t mask)
{
    for (b2Body* body : m_bodies)
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            // Starting from the current filter keeps the group index. SetFilterData makes Box2D
            // check existing contacts against the new bits.
            b2Filter filter = fixture->GetFilterData();
            filter.categoryBits = category;
            filter.maskBits = mask;
            fixture->SetFilterData(filter);
        }
    }
}

// Answers with the first fixture found, which stands for the others once SetCollisionFilter has
// given them the same bits. A puppet without fixtures gives {0, 0}.
std::pair<uint16_t, uint16_t> PhysicsPuppet::GetCollisionFilter() const
{
    for (const b2Body* body : m_bodies)
    {
        if (const b2Fixture* fixture = body->GetFixtureList())
        {
            const b2Filter& filter = fixture->GetFilterData();
            return {filter.categoryBits, filter.maskBits};
        }
    }
    return {0, 0};
}

namespace
{

bool SameColor(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

void PhysicsPuppet::SetColor0(const Color& color)
{
    if (!SameColor(color, m_color0))
    {
        m_color0 = color;
        m_colorChanged = true;
    }
}

void PhysicsPuppet::SetColor1(const Color& color)
{
    if (!SameColor(color, m_color1))
    {
        m_color1 = color;
        m_colorChanged = true;
    }
}

namespace
{

bool Placeable(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= PhysicsPuppet::kMaxCoordinate &&
           std::fabs(y) <= PhysicsPuppet::kMaxCoordinate;
}

} // namespace

// Bodies need a position within the limit and a finite angle and velocities; particles are checked
// by position alone. A huge but finite velocity passes here and shows only once it has carried the
// body too far.
bool PhysicsPuppet::IsSound() const
{
    for (const b2Body* body : m_bodies)
    {
        const b2Vec2& position = body->GetPosition();
        const b2Vec2& velocity = body->GetLinearVelocity();
        if (!Placeable(position.x, position.y) || !std::isfinite(body->GetAngle()) ||
            !std::isfinite(velocity.x) || !std::isfinite(velocity.y) ||
            !std::isfinite(body->GetAngularVelocity()))
        {
            return false;
        }
    }
    if (m_particles)
    {
        for (int32_t i = 0; i < m_particles->GetParticleCount(); ++i)
        {
            const Vector2& position = m_particles->GetParticle(i).GetPosition();
            if (!Placeable(position.x, position.y))
            {
                return false;
            }
        }
    }
    return true;
}

bool PhysicsPuppet::Update(ObjectId scene, RenderBuffer& buffer)
{
    if (m_particles)
    {
        m_particles->Step();
    }
    // Checked after the particle step and before this update pushes a message, so positions that
    // are not usable are not sent on. On false the animation, motors and puppet pose stay as they
    // were.
    if (!IsSound())
    {
        return false;
    }
    if (const PhysicsAnimation* animation = CurrentAnimation())
    {
        // Speed scales the step: time 1.9, speed 2 and step 0.1 give 2.1. With length 2, Loop
        // wraps this to 0.1 and OnceHold stays at 2; other modes leave the time alone.
        const float advanced = m_animationTime + m_animationSpeed * m_timeStep;
        switch (animation->mode)
        {
        case PhysicsAnimationMode::Loop:
            // An animation without length has nowhere to loop to: it holds
            // at its start rather than turning the time into NaN.
            m_animationTime =
                animation->length > 0.0f ? std::fmod(advanced, animation->length) : 0.0f;
            break;
        case PhysicsAnimationMode::OnceHold:
            m_animationTime =
                animation->length > 0.0f ? std::min(advanced, animation->length) : 0.0f;
            break;
        default:
            break;
        }
        if (m_animationChanged)
        {
            SendAnimationState(scene, buffer);
        }
        if (m_speedChanged)
        {
            for (const PhysicsRenderNode& node : m_renderNodes)
            {
                buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, node.id,
                                                                    m_animationSpeed, 0);
            }
            m_speedChanged = false;
        }
        if (m_timeChanged)
        {
            for (const PhysicsRenderNode& node : m_renderNodes)
            {
                buffer.PushSetPuppetTimeMessage(scene, node.id, m_animationTime, 0);
            }
            m_timeChanged = false;
        }
    }
    DriveLineJointMotors();
    RunUpdatingBodies(scene, buffer);
    if (CensusActive())
    {
        CountElementsAtWork();
    }
    // Comes after the updating bodies, which are handed the puppet and can move its bones. Without
    // a valid root bone the puppet keeps its own m_pose.
    if (m_rootBone >= 0 && m_rootBone < GetBoneCount())
    {
        m_pose = m_bones[static_cast<size_t>(m_rootBone)].pose;
    }
    if (m_colorChanged)
    {
        m_colorChanged = false;
        for (const PhysicsRenderNode& node : m_renderNodes)
        {
            buffer.PushSetPuppetColorMessage(scene, node.id, m_color0, m_color1, m_drawValue);
        }
    }
    return true;
}

void PhysicsPuppet::RunUpdatingBodies(ObjectId scene, RenderBuffer& buffer)
{
    for (const std::unique_ptr<UpdatingBody>& updating : m_updatingBodies)
    {
        // Each update gets the whole puppet, but must not change m_updatingBodies itself, for
        // example through RemoveFromScene, as that would break this loop.
        updating->Update(*this, scene, buffer);
    }
}

void PhysicsPuppet::DriveLineJointMotors()
{
    // The force that would bring the axis speed to the motor speed within one
    // step, no more than the motor's maximum; it acts in the next world step.
    for (const LineJointMotor& motor : m_lineMotors)
    {
        b2Body* a = motor.joint->GetBodyA();
        b2Body* b = motor.joint->GetBodyB();
        // A body that is not dynamic counts as infinitely heavy, inverse mass 0, so the other body
        // takes all of the speed change. If both are such, the motor is skipped, which also avoids
        // dividing by zero.
        const auto inverse = [](const b2Body* body)
        {
            return body->GetType() == b2_dynamicBody && body->GetMass() > 0.0f
                       ? 1.0f / body->GetMass()
                       : 0.0f;
        };
        const float inverseMass = inverse(a) + inverse(b);
        if (inverseMass <= 0.0f || m_timeStep <= 0.0f)
        {
            continue;
        }
        const float speedError = motor.speed - motor.joint->GetJointLinearSpeed();
        // Force times inverse mass times step is the speed gained. Masses 2 and 2 give an inverse
        // mass of 1, so an error of 3 with step 0.1 asks for 30, and a maximum of 10 cuts that to
        // 10. The clamp needs maxForce to be zero or more.
        const float wanted = speedError / (inverseMass * m_timeStep);
        const float force = std::clamp(wanted, -motor.maxForce, motor.maxForce);
        // The axis is fixed in body A and a positive speed moves B along it relative to A, hence
        // the opposite signs below. Passing true wakes sleeping bodies, which would otherwise
        // ignore the force.
        const b2Vec2 axis = a->GetWorldVector(motor.joint->GetLocalAxisA());
        const b2Vec2 push = force * axis;
        b->ApplyForceToCenter(push, true);
        a->ApplyForceToCenter(-push, true);
    }
}

// Only the render side goes; bodies, joints and bones stay. The updating bodies are dropped as
// well, so later updates run none of them.
void PhysicsPuppet::RemoveFromScene(ObjectId scene, RenderBuffer& buffer)
{
    for (const PhysicsRenderNode& node : m_renderNodes)
    {
        buffer.PushRemovePuppetMessage(scene, node.id);
    }
    m_renderNodes.clear();
    m_updatingBodies.clear();
}

void PhysicsPuppet::SetAnimationSpeed(float speed)
{
    if (speed != m_animationSpeed)
    {
        m_animationSpeed = speed;
        m_speedChanged = true;
    }
}

void PhysicsPuppet::SetAnimationTime(float time)
{
    if (time != m_animationTime)
    {
        // In the looping and holding modes Update advances this time by one step before sending
        // it.
        m_animationTime = time;
        m_timeChanged = true;
    }
}

void PhysicsPuppet::SetVelocity(float vx, float vy, float angular)
{
    for (b2Body* body : m_bodies)
    {
        if (body->GetType() != b2_staticBody)
        {
            body->SetLinearVelocity(b2Vec2(vx, vy));
            body->SetAngularVelocity(angular);
        }
    }
    if (m_particles)
    {
        for (int32_t i = 0; i < m_particles->GetParticleCount(); ++i)
        {
            m_particles->SetParticleVelocity(i, {vx, vy});
        }
    }
}

void PhysicsPuppet::SetBodiesActive(bool active)
{
    for (b2Body* body : m_bodies)
    {
        // Box2D takes a disabled body out of simulation and collision but keeps it in the world.
        // Particles are not touched here, and Update goes on stepping them.
        body->SetEnabled(active);
    }
}

void PhysicsPuppet::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    // Walks the whole definition without the group mask test Spawn makes, so puppets of groups
    // this one does not show are collected too.
    for (const std::unique_ptr<TwoDElement>& element : m_definition->GetElements())
    {
        if (element->GetType() == TwoDElementType::PuppetElement)
        {
            element->CollectPreloads(batch, buffer);
        }
    }
}

bool PhysicsPuppet::RayPoint(const Vector3& origin, const Vector3& direction, Vector2& point) const
{
    // A ray along the plane never meets it (or lies in it everywhere): there
    // is no point to grab at.
    if (!(std::fabs(direction.z) > 1e-6f))
    {
        return false;
    }
    // Solves for z equal to the depth. With origin z 10, depth 0 and direction z -1, t is -10 and
    // x becomes origin.x + 10 * direction.x. The direction need not have length 1.
    const float t = (origin.z - m_depth) / direction.z;
    point = {origin.x - direction.x * t, origin.y - direction.y * t};
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool PhysicsPuppet::BeginGrab(const Vector3& origin, const Vector3& direction, int32_t grabberId)
{
    // One grab at a time. The id -1 marks no grab, so callers must use another value for
    // themselves.
    if (m_grabberId != -1)
    {
        return false;
    }
    Vector2 p;
    if (!RayPoint(origin, direction, p))
    {
        return false;
    }
    const b2Vec2 point(p.x, p.y);
    // Bodies are tried before particles, and the first fixture hit in list order wins, not the
    // nearest.
    for (b2Body* body : m_grabbableBodies)
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            if (!fixture->TestPoint(point))
            {
                continue;
            }
            b2MouseJointDef def;
            // The mouse joint pulls body B towards the target, and the ground body only serves as
            // the other end. Starting the target at the hit point keeps the body from jerking when
            // the grab begins.
            def.bodyA = m_groundBody;
            def.bodyB = body;
            def.collideConnected = false;
            def.target = point;
            def.maxForce = kGrabMaxForce;
            // Derives stiffness and damping from the body's mass, so light and heavy bodies
            // respond alike until the maximum force caps the pull.
            b2LinearStiffness(def.stiffness, def.damping, kGrabFrequency, kGrabDampingRatio,
                              m_groundBody, body);
            m_grabJoint = static_cast<b2MouseJoint*>(m_world->CreateJoint(&def));
            m_grabberId = grabberId;
            return true;
        }
    }
    if (m_particles)
    {
        for (int32_t i = 0; i < m_particles->GetParticleCount(); ++i)
        {
            const auto* info =
                static_cast<const VerletParticleInfo*>(m_particles->GetParticleUserData(i));
            if (info == nullptr || !info->grabbable)
            {
                continue;
            }
            const Vector2 d = m_particles->GetParticle(i).GetPosition() - p;
            // The distance must be strictly less: radius 5 with an offset of (3, 4), distance 5,
            // is no hit. The particle system holds this grab and m_grabJoint stays null, which is
            // how MoveGrab and EndGrab tell the two kinds apart.
            if (info->grabRadius > std::sqrt(Dot2(d, d)))
            {
                m_grabberId = grabberId;
                m_particles->BeginGrab(p, i, {info->restX, info->restY}, info->maxGrabDistance);
                break;
            }
        }
    }
    return m_grabberId != -1;
}

void PhysicsPuppet::MoveGrab(const Vector3& origin, const Vector3& direction, int32_t grabberId)
{
    Vector2 p;
    // Only the holder may move the grab. The separate -1 test refuses a caller who passes -1 while
    // nothing is held, since the ids would match. If the ray misses the plane, the old target
    // stays.
    if (grabberId != m_grabberId || m_grabberId == -1 || !RayPoint(origin, direction, p))
    {
        return;
    }
    if (m_grabJoint != nullptr)
    {
        m_grabJoint->SetTarget(b2Vec2(p.x, p.y));
    }
    else if (m_particles)
    {
        m_particles->MoveGrab(p);
    }
}

void PhysicsPuppet::EndGrab(int32_t grabberId)
{
    if (grabberId != m_grabberId || m_grabberId == -1)
    {
        return;
    }
    if (m_grabJoint != nullptr)
    {
        m_world->DestroyJoint(m_grabJoint);
        // Without this reset the next particle grab would be taken for a body grab, and the
        // destructor would destroy the joint twice.
        m_grabJoint = nullptr;
    }
    else if (m_particles)
    {
        m_particles->EndGrab();
    }
    m_grabberId = -1;
}

bool PhysicsPuppet::IsOwnBody(const b2Body* body) const
{
    return std::find(m_bodies.begin(), m_bodies.end(), body) != m_bodies.end();
}

bool PhysicsPuppet::IsTouchingCategory(uint16_t category) const
{
    for (b2Body* body : m_bodies)
    {
        for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        {
            b2Contact* contact = edge->contact;
            // Box2D lists a contact as soon as the bounding boxes overlap; IsTouching keeps those
            // whose shapes really meet.
            if (!contact->IsTouching())
            {
                continue;
            }
            // Picks the fixture on the far side. If both belong to this puppet, B is tested, so
            // contact between its own bodies can count.
            const b2Fixture* tested = IsOwnBody(contact->GetFixtureA()->GetBody())
                                          ? contact->GetFixtureB()
                                          : contact->GetFixtureA();
            if ((tested->GetFilterData().categoryBits & category) != 0)
            {
                return true;
            }
        }
    }
    return false;
}

void PhysicsPuppet::CollectTouchingFixtures(std::vector<b2Fixture*>& list, uint16_t category) const
{
    // Results of an earlier call are dropped, and a fixture met through several contacts is listed
    // once.
    list.clear();
    const auto listed = [&list](const b2Fixture* fixture)
    { return std::find(list.begin(), list.end(), fixture) != list.end(); };
    for (b2Body* body : m_bodies)
    {
        for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        {
            b2Contact* contact = edge->contact;
            if (!contact->IsTouching())
            {
                continue;
            }
            b2Fixture* a = contact->GetFixtureA();
            b2Fixture* candidate =
                (!IsOwnBody(a->GetBody()) && !listed(a)) ? a : contact->GetFixtureB();
            if (!listed(candidate) && (candidate->GetFilterData().categoryBits & category) != 0)
            {
                list.push_back(candidate);
            }
        }
    }
}

// A negative index, such as a failed FindBoneByName, gives a default bone. The upper end is not
// checked, so callers must stay below GetBoneCount. The result is a copy; changes go through
// SetBonePose.
PhysicsBone PhysicsPuppet::GetBone(int32_t index) const
{
    if (index < 0)
    {
        return {};
    }
    return m_bones[static_cast<size_t>(index)];
}

void PhysicsPuppet::SetBonePose(int32_t index, const Pose2D& pose)
{
    if (index >= 0)
    {
        m_bones[static_cast<size_t>(index)].pose = pose;
    }
}

int32_t PhysicsPuppet::FindBoneByName(uint32_t nameHash) const
{
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        if (m_bones[i].nameHash == nameHash)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Returns -1 when Spawn left the element out or has not run, or when RemoveFromScene has cleared
// the nodes.
int32_t PhysicsPuppet::FindRenderNode(int32_t elementIndex) const
{
    for (size_t i = 0; i < m_renderNodes.size(); ++i)
    {
        if (m_renderNodes[i].elementIndex == elementIndex)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool PhysicsPuppet::IsRenderNodeIndexValid(int32_t index) const
{
    return index >= 0 && index < GetRenderNodeCount();
}

// The index is not checked here, so test it with IsRenderNodeIndexValid first. Only the stored
// pose changes; no message goes out.
void PhysicsPuppet::SetRenderNodePose(int32_t index, const Pose2D& pose)
{
    m_renderNodes[static_cast<size_t>(index)].pose = pose;
}

void PhysicsPuppet::SetRootPose(const Pose2D& pose)
{
    // Update copies the root bone's pose over m_pose, so a pose written only to m_pose would be
    // lost. With a root bone, m_pose itself follows at the next successful update.
    if (m_rootBone >= 0 && m_rootBone < GetBoneCount())
    {
        m_bones[static_cast<size_t>(m_rootBone)].pose = pose;
        return;
    }
    m_pose = pose;
}

// A 64-bit result holds any 32-bit hash and leaves -1 free for no animation; in 32 bits, -1 would
// equal the hash 0xFFFFFFFF.
int64_t PhysicsPuppet::GetAnimationHash() const
{
    const PhysicsAnimation* animation = CurrentAnimation();
    return animation != nullptr ? static_cast<int64_t>(animation->nameHash) : -1;
}

uint32_t PhysicsPuppet::GetAnimationHashOrZero() const
{
    const PhysicsAnimation* animation = CurrentAnimation();
    return animation != nullptr ? animation->nameHash : 0;
}

float PhysicsPuppet::GetAnimationLength() const
{
    const PhysicsAnimation* animation = CurrentAnimation();
    return animation != nullptr ? animation->length : 1.0f;
}

bool PhysicsPuppet::HasAnimation(uint32_t nameHash) const
{
    for (const PhysicsAnimation& animation : m_definition->GetAnimations())
    {
        if (animation.nameHash == nameHash)
        {
            return true;
        }
    }
    return false;
}

b2Body* PhysicsPuppet::GetBodyOfElement(int32_t elementIndex) const
{
    const auto found = m_bodiesByElement.find(elementIndex);
    return found != m_bodiesByElement.end() ? found->second : nullptr;
}

b2Joint* PhysicsPuppet::GetJointOfElement(int32_t elementIndex) const
{
    const auto found = m_jointsByElement.find(elementIndex);
    return found != m_jointsByElement.end() ? found->second : nullptr;
}

int32_t PhysicsPuppet::GetBoneOfElement(int32_t elementIndex) const
{
    const auto found = m_bonesByElement.find(elementIndex);
    return found != m_bonesByElement.end() ? found->second : -1;
}

void PhysicsPuppet::CountElementsAtWork() const
{
    // Less than this is rest: what a sleeping body or a settled joint shows.
    constexpr float kAtRest = 1e-4f;
    // Box2D's reaction calls take the inverse step: 0.1 gives 10. With a step of 0 the factor is
    // 0, so reactions read as zero and joints count as resting.
    const float perSecond = m_timeStep > 0.0f ? 1.0f / m_timeStep : 0.0f;
    const auto particleMoved = [this](int32_t element)
    {
        const auto found = m_particlesByElement.find(element);
        if (found == m_particlesByElement.end() || !m_particles)
        {
            return false;
        }
        const Verlet::Particle& particle = m_particles->GetParticle(found->second);
        // This is the distance covered between two positions, not a speed per second. Elements
        // that have no particle were answered with false above.
        const Vector2 moved = particle.GetPosition() - particle.GetPreviousPosition();
        return std::fabs(moved.x) > kAtRest || std::fabs(moved.y) > kAtRest;
    };
    const TwoDElementList& elements = m_definition->GetElements();
    for (int32_t i = 0; i < static_cast<int32_t>(elements.size()); ++i)
    {
        const TwoDElement& element = *elements[static_cast<size_t>(i)];
        if (!element.IsInGroupMask(m_groupMask))
        {
            continue;
        }
        bool atWork = false;
        switch (element.GetType())
        {
        case TwoDElementType::RigidBody:
            if (const b2Body* body = GetBodyOfElement(i))
            {
                // The linear speed is compared squared, so 1e-4 means a speed of 0.01, while the
                // angular speed is compared directly.
                atWork = body->IsAwake() && (body->GetLinearVelocity().LengthSquared() > kAtRest ||
                                             std::fabs(body->GetAngularVelocity()) > kAtRest);
            }
            break;
        case TwoDElementType::DistanceJoint:
        case TwoDElementType::FrictionJoint:
        case TwoDElementType::PrismaticJoint:
        case TwoDElementType::RevoluteJoint:
        case TwoDElementType::WeldJoint:
        case TwoDElementType::PulleyJoint:
        case TwoDElementType::GearJoint:
            // The joint's hold on its bodies in the last world step.
            if (const b2Joint* joint = GetJointOfElement(i))
            {
                atWork = joint->GetReactionForce(perSecond).LengthSquared() > kAtRest ||
                         std::fabs(joint->GetReactionTorque(perSecond)) > kAtRest;
            }
            break;
        case TwoDElementType::VerletParticle:
            atWork = particleMoved(i);
            break;
        case TwoDElementType::VerletStick:
        {
            // Sticks, springs, forces and constraints are judged by the particles they act on; for
            // those with two ends, one moving end is enough.
            const auto& stick = static_cast<const VerletStick&>(element);
            atWork = particleMoved(stick.GetParticleA()) || particleMoved(stick.GetParticleB());
            break;
        }
        case TwoDElementType::VerletSpring:
        {
            const auto& spring = static_cast<const VerletSpring&>(element);
            atWork = particleMoved(spring.GetParticleA()) || particleMoved(spring.GetParticleB());
            break;
        }
        case TwoDElementType::VerletForce:
            atWork = particleMoved(static_cast<const VerletForce&>(element).GetParticle());
            break;
        case TwoDElementType::VerletPositionConstraint:
            atWork =
                particleMoved(static_cast<const VerletPositionConstraint&>(element).GetParticle());
            break;
        case TwoDElementType::VerletBodyConstraint:
            atWork = particleMoved(static_cast<const VerletBodyConstraint&>(element).GetParticle());
            break;
        case TwoDElementType::PuppetElement:
            // Having a render puppet is enough here, whether or not it moves; bones likewise count
            // once they are built.
            atWork = FindRenderNode(i) >= 0;
            break;
        case TwoDElementType::PuppetNodeLink:
            atWork =
                FindRenderNode(static_cast<const PuppetNodeLink&>(element).GetPuppetElement()) >= 0;
            break;
        case TwoDElementType::Bone:
            atWork = GetBoneOfElement(i) >= 0;
            break;
        case TwoDElementType::BoneTwoVerletLink:
        {
            const auto& link = static_cast<const BoneTwoVerletLinkElement&>(element);
            atWork = GetBoneOfElement(link.GetBone()) >= 0 &&
                     (particleMoved(link.GetParticleA()) || particleMoved(link.GetParticleB()));
            break;
        }
        default:
            break;
        }
        if (atWork)
        {
            CensusRun(CensusCategory::PhysicsElement, static_cast<int32_t>(element.GetType()));
        }
    }
}
