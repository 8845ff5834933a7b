#pragma once
// The ragdoll that takes over an entity's visuals when it dies: a physics
// puppet built from the puppet physics record inside the visuals template.
//
// The visuals reach the puppet physics only through these two small
// interfaces; the physics puppet adapter (PhysicsPuppetRagdoll.h) is
// registered as the definition maker at start-up (SetRagdollDefinitionMaker,
// by RegisterCharacterExtensions). Without one, the stand-in definition reads
// only an empty physics record and makes no ragdoll. Main thread only.
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class BinaryReader;
class RenderBuffer;
struct SimulationContext;

// A live ragdoll, owned by whoever created it (the visuals extension).
class Ragdoll
{
public:
    virtual ~Ragdoll() = default;
    // `owner` is borrowed for the ragdoll's life (the visuals extension).
    virtual void SetOwner(const void* owner) = 0;
    virtual void PlayAnimation(uint32_t animation) = 0;
    virtual void UpdateBodies(ObjectId scene, RenderBuffer& buffer) = 0;
    virtual void CollectRenderNodes(ObjectId scene, RenderBuffer& buffer, uint32_t selector,
                                    uint32_t skin) = 0;
    virtual void SetCollisionFilter(uint16_t category, uint16_t mask) = 0;
    virtual void SetColor0(const Color& color) = 0;
    virtual void SetColor1(const Color& color) = 0;
    virtual void Update(ObjectId scene, RenderBuffer& buffer) = 0;
    virtual void RemoveFromScene(ObjectId scene, RenderBuffer& buffer) = 0;
    // Where the ragdoll's x-z plane is drawn in the world.
    virtual void SetTransform(const Matrix& transform) = 0;
    virtual void SetDrawValue(float value) = 0;
};

// How a ragdoll starts: what the physics puppet needs of the entity.
struct RagdollStart
{
    // The simulation's physics world and gravity live behind it.
    SimulationContext* context = nullptr;
    // (x, height, 0) and (vx, vz, angular) in the ragdoll's plane.
    Vector3 startPoint;
    Vector3 startVelocity;
    // Passed through unchanged to the physics puppet.
    float depth = 0.05f;
    float scale = 1.0f;
    bool mirrored = false;
    float step = 1.0f / 60.0f;
    int32_t groupMask = -1;
};

// The puppet physics record of a visuals template.
class RagdollDefinition
{
public:
    virtual ~RagdollDefinition() = default;
    // Reads the record at the reader's position; a version it does not know
    // consumes only the version byte.
    virtual void Read(BinaryReader& reader) = 0;
    // A new ragdoll, or null when the definition cannot make one.
    virtual std::unique_ptr<Ragdoll> CreatePhysicsPuppet(const RagdollStart& start) const = 0;
    // The length of the first physics animation of that name, or -1 when
    // there is none.
    virtual float GetAnimationLength(uint32_t nameHash) const = 0;
};

using RagdollDefinitionMaker = std::unique_ptr<RagdollDefinition> (*)();

// Process-wide, set at start-up before templates load; null restores the
// stand-in.
void SetRagdollDefinitionMaker(RagdollDefinitionMaker maker);
RagdollDefinitionMaker GetRagdollDefinitionMaker();
// A new definition from the registered maker, or the stand-in.
std::unique_ptr<RagdollDefinition> CreateRagdollDefinition();

// The stand-in: reads a physics record that holds nothing (version byte 0
// or 1 and three zero counts; any other version only its byte). A record
// with elements, materials or animations cannot be skipped without the
// puppet physics code, so it fails the reader. Makes no ragdoll.
class EmptyRagdollDefinition : public RagdollDefinition
{
public:
    static constexpr int32_t kMaxVersion = 1;

    void Read(BinaryReader& reader) override;
    std::unique_ptr<Ragdoll> CreatePhysicsPuppet(const RagdollStart& start) const override;
    float GetAnimationLength(uint32_t /*nameHash*/) const override { return -1.0f; }
};
