/*
 * Forwards effect, collision object and sky box commands to the scene their handle names. The
 * lookup happens when the command runs, not when it is made, so a scene that is gone by then
 * simply drops the command.
 */
#include "render/commands/VisFXCommands.h"

namespace
{
// Shared by both spawn calls, so effects with a handle and one-off effects start with the same
// flags.
constexpr uint32_t kInitialLayerFlags = 1;
}

void SpawnVisFXCollisionObjectMessage::Execute(EngineModules& modules)
{
    if (RenderScene* found = FindCommandScene(modules, m_scene))
    {
        // A shape can be handed over once: after the scene has taken it, or when the command was
        // built with null, nothing is spawned.
        if (m_shape)
        {
            found->SpawnVisFXCollisionObject(m_object, std::move(m_shape), m_world, m_velocity,
                                             m_extra);
        }
    }
}

void ExecuteSpawnVisFX(EngineModules& modules, const ObjectId& scene, const uint32_t& effectId,
                       const ObjectId& effect, const Matrix& source, const Vector3& sourceVelocity,
                       const Matrix& target, const Vector3& targetVelocity, const float& parameter)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        // The scene takes the effect's handle before the file id, the reverse of the order in the
        // command.
        found->SpawnVisFX(effect, effectId, source, sourceVelocity, target, targetVelocity,
                          parameter, kInitialLayerFlags);
    }
}

void ExecuteSpawnOneOffVisFX(EngineModules& modules, const ObjectId& scene,
                             const uint32_t& effectId, const Matrix& source,
                             const Vector3& sourceVelocity, const Matrix& target,
                             const Vector3& targetVelocity, const float& parameter)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SpawnOneOffVisFX(effectId, source, sourceVelocity, target, targetVelocity, parameter,
                                kInitialLayerFlags);
    }
}

void ExecuteUpdateVisFXCollisionObject(EngineModules& modules, const ObjectId& scene,
                                       const ObjectId& object, const Matrix& world,
                                       const Vector3& velocity, const Vector3& extra)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        // Goes straight to the registry inside the scene's effect list.
        found->GetEffectList().GetCollisionRegistry().Move(object, world, velocity, extra);
    }
}

void ExecuteSpawnSkyBox(EngineModules& modules, const ObjectId& scene, const uint32_t& textureId,
                        const bool& flag)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SpawnSkyBox(textureId, flag ? 1 : 0);
    }
}
