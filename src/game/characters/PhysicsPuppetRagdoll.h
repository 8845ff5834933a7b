#pragma once
// The ragdoll of the characters' visuals made of a real physics puppet: the
// puppet physics definition read from the visuals template, and the
// physics puppet it builds in the simulation's Box2D world when the entity
// dies. RegisterCharacterExtensions makes this the ragdoll definition maker.
//
// A ragdoll needs the simulation's world, ground body and particle gravity
// (SimulationContext); without a world none is made and the entity keeps its
// puppet. The simulation deletes its entities, and with them their ragdolls,
// before its world. Main thread only.
#include <cstdint>
#include <memory>

#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "game/characters/Ragdoll.h"

// Forwards to the physics puppet. The calls of the hand-over (owner,
// animation, bodies, render nodes, filter, transform, draw value) come right
// after it is built; the colours, Update and RemoveFromScene then go on
// every step and do nothing once the puppet has been taken away.
class PhysicsPuppetRagdoll : public Ragdoll
{
public:
    explicit PhysicsPuppetRagdoll(std::unique_ptr<PhysicsPuppet> puppet);

    void SetOwner(const void* owner) override;
    void PlayAnimation(uint32_t animation) override;
    void UpdateBodies(ObjectId scene, RenderBuffer& buffer) override;
    void CollectRenderNodes(ObjectId scene, RenderBuffer& buffer, uint32_t selector,
                            uint32_t skin) override;
    void SetCollisionFilter(uint16_t category, uint16_t mask) override;
    void SetColor0(const Color& color) override;
    void SetColor1(const Color& color) override;
    void Update(ObjectId scene, RenderBuffer& buffer) override;
    void RemoveFromScene(ObjectId scene, RenderBuffer& buffer) override;
    void SetTransform(const Matrix& transform) override;
    void SetDrawValue(float value) override;

    // Null once the puppet blew up (it stops being sound): it is taken out
    // of the scene and the world then, and the ragdoll shows nothing more.
    PhysicsPuppet* GetPuppet() const { return m_puppet.get(); }

private:
    std::unique_ptr<PhysicsPuppet> m_puppet;
};

class PhysicsPuppetRagdollDefinition : public RagdollDefinition
{
public:
    // The puppet physics record; a record it refuses fails the reader (the
    // template then fails to load).
    void Read(BinaryReader& reader) override;
    // Null without a context or without its physics world and ground body.
    std::unique_ptr<Ragdoll> CreatePhysicsPuppet(const RagdollStart& start) const override;
    float GetAnimationLength(uint32_t nameHash) const override;

    const PuppetPhysicsDefinition& GetDefinition() const { return m_definition; }

private:
    PuppetPhysicsDefinition m_definition;
};

// The maker that SetRagdollDefinitionMaker takes.
std::unique_ptr<RagdollDefinition> CreatePhysicsPuppetRagdollDefinition();
