#pragma once
// The physics make-up of an entity's puppet: the rigid bodies, joints,
// pushes, Verlet particles and constraints, bones and puppet links of its
// ragdoll (the element kinds), the materials its shapes use and the physics
// animations with their lengths. It is a record inside the visuals extension
// template, read with Read right after the template's physics-mode value,
// and lives as long as the template; puppets built from it keep pointers to
// its elements, so it must outlive them.
//
// Record: uint8 version (0..1; a higher one is all that is read), int32
// element count N, N int32 type ids (unknown ids make no element, so later
// indices shift down), int32 material count M and M materials {uint8 version
// (0..1), name, density, restitution, friction}, one element record per
// created element, int32 animation count A and A animations {uint8 version
// (0..1), name (hash), float length, int32 mode}. A material or animation of
// a later version consumes only its version byte and keeps its defaults.
//
// An element record that fails (a version past its kind's maximum, an
// unknown shape kind) ends the element records there: the elements after it
// keep their defaults, and reading goes on with the animation count.
//
// Beyond that, a count that the bytes left cannot hold, or a read past the
// end, refuses the whole record: it is logged, the reader is left failed for
// the template loader to see, and the definition is left empty.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/physics/TwoDElement.h"
#include "core/Vector.h"

class BinaryReader;
class PhysicsPuppet;
class b2Body;
class b2World;

namespace Verlet
{
class Actuator;
}

struct PhysicsMaterial
{
    static constexpr int32_t kMaxVersion = 1;
    float density = 4000.0f;
    float restitution = 0.5f;
    float friction = 0.5f;
};

// How the physics puppet runs an animation's time.
enum class PhysicsAnimationMode : int32_t
{
    Loop = 0,
    OnceHold = 1,
};

struct PhysicsAnimation
{
    static constexpr int32_t kMaxVersion = 1;
    uint32_t nameHash = 0;
    float length = 0.0f;
    PhysicsAnimationMode mode = PhysicsAnimationMode::Loop;
};

using TwoDElementList = std::vector<std::unique_ptr<TwoDElement>>;
using PhysicsMaterialList = std::vector<std::unique_ptr<PhysicsMaterial>>;

class PuppetPhysicsDefinition
{
public:
    static constexpr int32_t kMaxVersion = 1;

    PuppetPhysicsDefinition() = default;
    ~PuppetPhysicsDefinition() { Clear(); }
    PuppetPhysicsDefinition(const PuppetPhysicsDefinition&) = delete;
    PuppetPhysicsDefinition& operator=(const PuppetPhysicsDefinition&) = delete;

    // Deletes the elements and materials; the animations stay.
    void Clear();
    // Reads the record at the reader's position (see above). False when the
    // record was refused and the definition emptied; a definition version
    // above the maximum is not a refusal (true, nothing changed).
    bool Read(BinaryReader& reader);

    // The length of the first animation with that name hash, or -1.
    float GetAnimationLength(uint32_t nameHash) const;

    // Builds a physics puppet of this definition in `world`, placed at
    // `position`, scaled and optionally mirrored left to right; velocity is
    // (vx, vy, angular). Only the elements whose group bit is set in
    // `groupMask` are built. The actuators (either may be null) are the
    // world's and are not owned. The definition must outlive the puppet.
    std::unique_ptr<PhysicsPuppet>
    CreatePhysicsPuppet(b2World* world, b2Body* groundBody, const Pose2D& position,
                        const Vector3& velocity, float depth, float scale, bool mirror,
                        float timeStep, Verlet::Actuator* actuator1, Verlet::Actuator* actuator2,
                        uint32_t groupMask) const;

    const TwoDElementList& GetElements() const { return m_elements; }
    // Mutable for the builder and the updating bodies, whose animated poses
    // keep a per-element lookup cache.
    TwoDElement* GetElement(int32_t index) const;
    const PhysicsMaterialList& GetMaterials() const { return m_materials; }
    const std::vector<PhysicsAnimation>& GetAnimations() const { return m_animations; }

private:
    TwoDElementList m_elements;
    PhysicsMaterialList m_materials;
    std::vector<PhysicsAnimation> m_animations;
};

// Items 2 to 6 of the record: the type ids, the materials and the element
// records. False when an element record failed (the rest keep defaults) or
// the reader failed.
bool ReadTwoDElements(BinaryReader& reader, TwoDElementList& elements,
                      PhysicsMaterialList& materials);

// A new element of that kind with its defaults, or null for an unknown id.
std::unique_ptr<TwoDElement> CreateTwoDElement(int32_t typeId);
