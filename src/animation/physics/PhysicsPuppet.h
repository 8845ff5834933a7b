#pragma once
// A ragdoll or swaying prop on screen: the running instance of a puppet
// physics definition. It holds Box2D bodies and joints in the simulation's
// world, a Verlet particle system, physics bones, the updating bodies that
// carry poses between them, and one render puppet per puppet element, which
// it spawns and moves through puppet render commands.
//
// Built only by PuppetPhysicsDefinition::CreatePhysicsPuppet; owned by its
// caller, which deletes it. The definition must outlive it (the updating
// bodies point into the definition's elements), and so must the Box2D world
// and the ground body. The puppet never steps Box2D: the simulation steps the
// world before its entities update, then the owner calls Update once per 1/60
// s step, which steps the particles, advances the physics animation and runs
// the updating bodies.
//
// The owner's order: PlayAnimation, then Spawn (or UpdateBodies), then SetSkin
// (or CollectRenderNodes) per skin, SetCollisionFilter; every step
// SetColor0/1 and Update; when leaving the scene RemoveFromScene, then delete.
//
// Main thread only, inside the simulation update.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Pose2D.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2MouseJoint;
class b2WheelJoint;
class b2World;
class PuppetPhysicsDefinition;
class RenderBuffer;
class UpdatingBody;
struct PhysicsAnimation;

namespace Verlet
{
class ParticleSystem;
}

// A bone marker's pose in the world and the name hash of its element.
struct PhysicsBone
{
    Pose2D pose;
    uint32_t nameHash = 0;
};

// What the puppet keeps with every particle it creates (the particle's user
// data; the puppet owns it): where the particle was built, and how a pointer
// may grab it.
struct VerletParticleInfo
{
    float restX = 0.0f;
    float restY = 0.0f;
    float grabRadius = 0.0f;
    float maxGrabDistance = 0.0f;
    bool grabbable = false;
    uint32_t userValue = 0;
};

// One spawned render puppet: the puppet element it shows, its render object,
// the world pose of its root and the element's depth offset.
struct PhysicsRenderNode
{
    int32_t elementIndex = -1;
    ObjectId id;
    Pose2D pose;
    float depth = 0.0f;
};

// A line joint stands on a Box2D wheel joint without a spring; its linear
// motor has no Box2D counterpart and is driven by the puppet as a force
// along the axis, applied once per update for the next world step.
struct LineJointMotor
{
    b2WheelJoint* joint = nullptr;
    float maxForce = 0.0f;
    float speed = 0.0f;
};

class PhysicsPuppet
{
public:
    // The spawn command's render-side draw flags: always 6.
    static constexpr uint32_t kSpawnDrawFlags = 6;
    static constexpr float kAnimationBlend = 0.05f;
    // The grab joint's pull.
    static constexpr float kGrabMaxForce = 1000000.0f;
    static constexpr float kGrabFrequency = 10.0f;
    static constexpr float kGrabDampingRatio = 0.05f;
    // Further than this from the origin a body or particle has left any
    // level: the puppet is no longer sound.
    static constexpr float kMaxCoordinate = 1000000.0f;

    PhysicsPuppet(const PuppetPhysicsDefinition* definition, b2World* world, b2Body* groundBody,
                  const Pose2D& pose, float depth, float scale, bool mirrored, float timeStep,
                  uint32_t groupMask);
    // Destroys the grab joint, the particles' records and system, then every
    // joint (gear joints before the joints they couple) and every body.
    ~PhysicsPuppet();
    PhysicsPuppet(const PhysicsPuppet&) = delete;
    PhysicsPuppet& operator=(const PhysicsPuppet&) = delete;

    // Every body's and fixture's user data becomes `owner` (not owned).
    void SetOwner(void* owner);
    // Selects the definition's animation of that name (the last entry of the
    // name wins) from time 0 at speed 1; an unknown name leaves none playing.
    void PlayAnimation(uint32_t nameHash);
    // Spawns one render puppet per puppet element that names a puppet file,
    // then runs the updating bodies once and sends the animation state.
    void Spawn(ObjectId scene, RenderBuffer& buffer, int32_t sortPriority);
    // Spawn with sort priority 0: what the characters' visuals call.
    void UpdateBodies(ObjectId scene, RenderBuffer& buffer) { Spawn(scene, buffer, 0); }
    void SetSkin(ObjectId scene, RenderBuffer& buffer, uint32_t selector, uint32_t skin);
    // SetSkin under the name the characters' visuals call.
    void CollectRenderNodes(ObjectId scene, RenderBuffer& buffer, uint32_t selector, uint32_t skin)
    {
        SetSkin(scene, buffer, selector, skin);
    }
    // Replaces category and mask of every fixture, keeping its group.
    void SetCollisionFilter(uint16_t category, uint16_t mask);
    // (category, mask) of the first fixture; (0, 0) without one.
    std::pair<uint16_t, uint16_t> GetCollisionFilter() const;

    void SetColor0(const Color& color);
    void SetColor1(const Color& color);
    // Steps the particles, advances the animation and runs the updating
    // bodies. A puppet that is no longer sound after its particles stepped
    // (see IsSound) sends nothing more, and the answer is false.
    bool Update(ObjectId scene, RenderBuffer& buffer);
    // Every body's place, angle and velocities and every particle's place
    // are finite and within kMaxCoordinate of the origin. A record with
    // absurd values (a near-zero mass, a boundless launch) can blow a
    // puppet up in a few steps; its owner should then take it away.
    bool IsSound() const;
    // Removes the render puppets and drops the updating bodies; the bodies
    // stay in the world until the puppet is deleted.
    void RemoveFromScene(ObjectId scene, RenderBuffer& buffer);

    void SetAnimationSpeed(float speed);
    void SetAnimationTime(float time);
    // Every non-static body and every particle gets this velocity.
    void SetVelocity(float vx, float vy, float angular);
    void SetBodiesActive(bool active);
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const;

    // A pointer ray (origin, direction) picks a grabbable body, else a
    // grabbable particle, where it meets the puppet's plane z = depth. One
    // grabber at a time; a ray parallel to the plane grabs nothing.
    bool BeginGrab(const Vector3& origin, const Vector3& direction, int32_t grabberId);
    void MoveGrab(const Vector3& origin, const Vector3& direction, int32_t grabberId);
    void EndGrab(int32_t grabberId);
    bool IsGrabbed() const { return m_grabberId != -1; }
    b2MouseJoint* GetGrabJoint() const { return m_grabJoint; }

    // Whether a foreign fixture touching the puppet shares a category bit.
    bool IsTouchingCategory(uint16_t category) const;
    // The foreign fixtures touching the puppet that share a category bit,
    // each once (the list is emptied first).
    void CollectTouchingFixtures(std::vector<b2Fixture*>& list, uint16_t category) const;

    // For the updating bodies.
    // A negative index gives a bone at (0, 0, 0); SetBonePose ignores it.
    PhysicsBone GetBone(int32_t index) const;
    void SetBonePose(int32_t index, const Pose2D& pose);
    int32_t FindBoneByName(uint32_t nameHash) const;
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_bones.size()); }
    int32_t FindRenderNode(int32_t elementIndex) const;
    bool IsRenderNodeIndexValid(int32_t index) const;
    const PhysicsRenderNode& GetRenderNode(int32_t index) const { return m_renderNodes[index]; }
    void SetRenderNodePose(int32_t index, const Pose2D& pose);
    int32_t GetRenderNodeCount() const { return static_cast<int32_t>(m_renderNodes.size()); }
    // The root bone's pose when there is a root bone, else the puppet's.
    void SetRootPose(const Pose2D& pose);

    // The current animation's name hash, or -1 when none plays; the second
    // form gives 0 then.
    int64_t GetAnimationHash() const;
    uint32_t GetAnimationHashOrZero() const;
    bool IsAnimationPlaying() const { return m_animationIndex != -1; }
    // The current animation's length, or 1 when none plays.
    float GetAnimationLength() const;
    float GetAnimationTime() const { return m_animationTime; }
    float GetAnimationSpeed() const { return m_animationSpeed; }
    bool HasAnimation(uint32_t nameHash) const;

    const PuppetPhysicsDefinition* GetDefinition() const { return m_definition; }
    b2World* GetWorld() const { return m_world; }
    const Pose2D& GetPose() const { return m_pose; }
    float GetDepth() const { return m_depth; }
    float GetScale() const { return m_scale; }
    bool IsMirrored() const { return m_mirrored; }
    float GetTimeStep() const { return m_timeStep; }
    uint32_t GetGroupMask() const { return m_groupMask; }
    const Color& GetColor0() const { return m_color0; }
    const Color& GetColor1() const { return m_color1; }
    Verlet::ParticleSystem* GetParticleSystem() const { return m_particles.get(); }
    const std::vector<b2Body*>& GetBodies() const { return m_bodies; }
    const std::vector<b2Body*>& GetGrabbableBodies() const { return m_grabbableBodies; }
    const std::vector<b2Joint*>& GetJoints() const { return m_joints; }
    // Null when the element built no body or joint.
    b2Body* GetBodyOfElement(int32_t elementIndex) const;
    b2Joint* GetJointOfElement(int32_t elementIndex) const;
    int32_t GetBoneOfElement(int32_t elementIndex) const;
    int32_t GetRootBoneIndex() const { return m_rootBone; }
    size_t GetUpdatingBodyCount() const { return m_updatingBodies.size(); }

    // Set by the owner: the visual transform the render puppets are placed
    // in, and the draw value sent with both colours. Both take effect with
    // the next command that places or colours a render puppet.
    void SetWorldMatrix(const Matrix& matrix) { m_worldMatrix = matrix; }
    const Matrix& GetWorldMatrix() const { return m_worldMatrix; }
    void SetDrawValue(float value) { m_drawValue = value; }
    float GetDrawValue() const { return m_drawValue; }

private:
    friend class PhysicsPuppetBuilder;

    const PhysicsAnimation* CurrentAnimation() const;
    void SendAnimationState(ObjectId scene, RenderBuffer& buffer);
    void RunUpdatingBodies(ObjectId scene, RenderBuffer& buffer);
    void DriveLineJointMotors();
    // Reports to the census (core/Census.h) each element kind at work in
    // this update: a body or particle moved, a joint pushed on its bodies, a
    // Verlet part's particles moved, a link, bone or shown puppet placed.
    // Pushes report themselves as they push. Only while a census listens.
    void CountElementsAtWork() const;
    // Where the ray meets the puppet's plane; false when it runs parallel.
    bool RayPoint(const Vector3& origin, const Vector3& direction, Vector2& point) const;
    bool IsOwnBody(const b2Body* body) const;
    void DestroyJoints();

    const PuppetPhysicsDefinition* m_definition;
    float m_timeStep;
    uint32_t m_groupMask;
    float m_animationTime = 0.0f;
    float m_animationSpeed = 1.0f;
    int32_t m_animationIndex = -1;
    bool m_animationChanged = false;
    bool m_speedChanged = false;
    bool m_timeChanged = false;
    b2World* m_world;
    b2Body* m_groundBody;
    Pose2D m_pose;
    float m_depth;
    float m_scale;
    bool m_mirrored;
    std::vector<b2Body*> m_bodies;
    std::map<int32_t, b2Body*> m_bodiesByElement;
    std::vector<b2Joint*> m_joints;
    std::map<int32_t, b2Joint*> m_jointsByElement;
    std::vector<LineJointMotor> m_lineMotors;
    std::vector<b2Body*> m_grabbableBodies;
    std::vector<std::unique_ptr<UpdatingBody>> m_updatingBodies;
    std::unique_ptr<Verlet::ParticleSystem> m_particles;
    std::vector<std::unique_ptr<VerletParticleInfo>> m_particleInfos;
    std::vector<PhysicsRenderNode> m_renderNodes;
    std::vector<PhysicsBone> m_bones;
    std::map<int32_t, int32_t> m_bonesByElement;
    std::map<int32_t, int32_t> m_particlesByElement;
    int32_t m_rootBone = -1;
    int32_t m_grabberId = -1;
    b2MouseJoint* m_grabJoint = nullptr;
    Color m_color0{1.0f, 1.0f, 1.0f, 1.0f};
    Color m_color1;
    bool m_colorChanged = false;
    Matrix m_worldMatrix;
    float m_drawValue = 0.0f;
};
