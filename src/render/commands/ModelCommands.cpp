/*
 * Looks up a spawn command's scene and spawns the model there, passing the model id before the
 * filename id.
 */
#include "render/commands/ModelCommands.h"

void ExecuteSpawnModel(EngineModules& modules, const ObjectId& scene, const uint32_t& filenameId,
                       const ObjectId& model, const Matrix& world, const uint32_t& drawFlags)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SpawnModel(model, filenameId, world, drawFlags);
    }
}
