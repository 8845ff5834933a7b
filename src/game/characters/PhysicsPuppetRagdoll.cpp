/*
 * Wraps one physics puppet as a ragdoll. The definition reads the puppet's record, builds a puppet
 * from a start description and the simulation's world, and hands it to the wrapper, which owns it
 * and forwards calls to it. Update watches the puppet's health and drops it for good once it
 * reports failure. After that m_puppet is null, so the methods without a null check may be called
 * only before it.
 */
#include "game/characters/PhysicsPuppetRagdoll.h"

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "core/Pose2D.h"
#include "game/objects/SimulationContext.h"

PhysicsPuppetRagdoll::PhysicsPuppetRagdoll(std::unique_ptr<PhysicsPuppet> puppet)
    : m_puppet(std::move(puppet))
{
}

void PhysicsPuppetRagdoll::SetOwner(const void* owner)
{
    // Only the address is kept, as the bodies' and fixtures' user data.
    m_puppet->SetOwner(const_cast<void*>(owner));
}

void PhysicsPuppetRagdoll::PlayAnimation(uint32_t animation)
{
    m_puppet->PlayAnimation(animation);
}

void PhysicsPuppetRagdoll::UpdateBodies(ObjectId scene, RenderBuffer& buffer)
{
    m_puppet->UpdateBodies(scene, buffer);
}

void PhysicsPuppetRagdoll::CollectRenderNodes(ObjectId scene, RenderBuffer& buffer,
                                              uint32_t selector, uint32_t skin)
{
    m_puppet->CollectRenderNodes(scene, buffer, selector, skin);
}

void PhysicsPuppetRagdoll::SetCollisionFilter(uint16_t category, uint16_t mask)
{
    m_puppet->SetCollisionFilter(category, mask);
}

void PhysicsPuppetRagdoll::SetColor0(const Color& color)
{
    if (m_puppet)
    {
        m_puppet->SetColor0(color);
    }
}

void PhysicsPuppetRagdoll::SetColor1(const Color& color)
{
    if (m_puppet)
    {
        m_puppet->SetColor1(color);
    }
}

void PhysicsPuppetRagdoll::Update(ObjectId scene, RenderBuffer& buffer)
{
    if (!m_puppet)
    {
        return;
    }
    // A false result is final: the puppet is dropped here and no method of the wrapper builds
    // another.
    if (!m_puppet->Update(scene, buffer))
    {
        // Its bodies would drag NaN through the world's contacts.
        Log(kLogAlways, kLogGame,
            "Ragdoll: its bodies or particles left any level (the record's values are out of "
            "range); it is taken away");
        // Removal comes before the reset because it needs the living puppet. The reset then turns
        // the later per-step calls into no-ops and makes GetPuppet return null.
        m_puppet->RemoveFromScene(scene, buffer);
        m_puppet.reset();
    }
}

void PhysicsPuppetRagdoll::RemoveFromScene(ObjectId scene, RenderBuffer& buffer)
{
    if (m_puppet)
    {
        m_puppet->RemoveFromScene(scene, buffer);
    }
}

void PhysicsPuppetRagdoll::SetTransform(const Matrix& transform)
{
    m_puppet->SetWorldMatrix(transform);
}

void PhysicsPuppetRagdoll::SetDrawValue(float value)
{
    m_puppet->SetDrawValue(value);
}

void PhysicsPuppetRagdollDefinition::Read(BinaryReader& reader)
{
    // A refused record has already been logged and the reader failed.
    m_definition.Read(reader);
}

std::unique_ptr<Ragdoll>
PhysicsPuppetRagdollDefinition::CreatePhysicsPuppet(const RagdollStart& start) const
{
    const SimulationContext* context = start.context;
    if (context == nullptr || context->physicsWorld == nullptr || context->groundBody == nullptr)
    {
        Log(kLogVerbose, kLogGame, "Ragdoll: no physics world to build it in");
        return nullptr;
    }
    // The start pose takes only x and y, with zero as its third component; the depth goes to the
    // definition as an argument of its own.
    const Pose2D position(start.startPoint.x, start.startPoint.y, 0.0f);
    std::unique_ptr<PhysicsPuppet> puppet = m_definition.CreatePhysicsPuppet(
        context->physicsWorld, context->groundBody, position, start.startVelocity, start.depth,
        start.scale, start.mirrored, start.step, context->particleGravity,
        context->particleActuator2, static_cast<uint32_t>(start.groupMask));
    // Passing the failure on as null keeps an empty puppet out of the wrapper, whose unguarded
    // hand-over calls rely on having one.
    if (!puppet)
    {
        return nullptr;
    }
    return std::make_unique<PhysicsPuppetRagdoll>(std::move(puppet));
}

float PhysicsPuppetRagdollDefinition::GetAnimationLength(uint32_t nameHash) const
{
    return m_definition.GetAnimationLength(nameHash);
}

std::unique_ptr<RagdollDefinition> CreatePhysicsPuppetRagdollDefinition()
{
    return std::make_unique<PhysicsPuppetRagdollDefinition>();
}
