#include "render/commands/ResourceCommands.h"

void ExecutePreloadResource(EngineModules& modules, const ObjectId& batch,
                            const uint32_t& filenameId, const uint32_t& resourceType)
{
    if (modules.gameResourceManager != nullptr)
    {
        // The manager refuses a type it has no class for.
        modules.gameResourceManager->PreloadResource(
            batch, static_cast<ResourceType>(static_cast<int32_t>(resourceType)), filenameId);
    }
}
