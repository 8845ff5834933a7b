/*
 * Carries out the two spawn commands that cannot simply forward their payload, because one gives
 * up ownership and the other reorders its values.
 */
#include "render/commands/DrawBufferCommands.h"

void SpawnDrawBufferMessage::Execute(EngineModules& modules)
{
    if (RenderScene* found = FindCommandScene(modules, m_scene))
    {
        // The buffer is moved only after a scene is found; until then the command still owns it.
        found->SpawnDrawBuffer(m_object, std::move(m_buffer), m_world, m_drawFlags);
    }
}

void ExecuteSpawnIndicator3D(EngineModules& modules, const ObjectId& scene, const ObjectId& marker,
                             const uint32_t& firstTexture, const uint32_t& secondTexture,
                             const Vector3& position, const float& size, const float& edgeFraction,
                             const Color& color)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SpawnIndicator3D(marker, firstTexture, secondTexture, size, edgeFraction, position,
                                color);
    }
}
