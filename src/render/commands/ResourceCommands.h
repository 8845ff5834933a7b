#pragma once
// Resource commands: preload files in batches named by a render object id
// (the manager posts the batch's progress, 100 when it is complete), unload
// one file, and open and close resource stack levels. The send operations
// send nothing for filename id 0.
#include <cstdint>

#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "resources/GameResourceManager.h"

// The payload names the file before its type.
void ExecutePreloadResource(EngineModules& modules, const ObjectId& batch,
                            const uint32_t& filenameId, const uint32_t& resourceType);

inline GameResourceManager* ResourcesOf(EngineModules& modules)
{
    return modules.gameResourceManager;
}
template <auto Method> using OnResources = OnModule<&ResourcesOf, Method>;

// clang-format off
#define FJ_RESOURCE_COMMANDS(X) \
    X(PreloadResourceMessage, Own, CallFunction<&ExecutePreloadResource>, ObjectId, uint32_t, uint32_t) \
    X(EndPreloadBatchMessage, Send, OnResources<&GameResourceManager::EndPreloadBatch>, ObjectId) \
    X(PushResourceStackMessage, Send, OnResources<&GameResourceManager::PushResourceStack>) \
    X(PopResourceStackMessage, Send, OnResources<&GameResourceManager::PopResourceStack>) \
    X(UnloadResourceMessage, Own, OnResources<&GameResourceManager::UnloadResource>, uint32_t)
// clang-format on

FJ_RESOURCE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
