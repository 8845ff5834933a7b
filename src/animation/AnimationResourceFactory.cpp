/*
 * Connects puppet and sprite resources to the functions that create their contents, and builds
 * resource objects by type. Types other than these two go to CreateResourceObject with their
 * arguments unchanged.
 */
#include "animation/AnimationResourceFactory.h"

#include "animation/PuppetData.h"
#include "animation/SpriteData.h"
#include "resources/PuppetResource.h"
#include "resources/ResourceFactory.h"
#include "resources/SpriteResource.h"

void RegisterAnimationResources()
{
    PuppetResource::SetContentFactory(&CreatePuppetData);
    SpriteResource::SetContentFactory(&CreateSpriteData);
}

std::unique_ptr<ResourceObject> CreateAnimationResourceObject(ResourceType type,
                                                              EngineModules* engineModules,
                                                              uint32_t filenameId,
                                                              int32_t stackLevel)
{
    switch (type)
    {
    case ResourceType::Puppet:
        // Registering before construction means the content factory is set before the new resource
        // can load. Repeating it for each resource just passes the same two functions again.
        RegisterAnimationResources();
        return std::make_unique<PuppetResource>(engineModules, filenameId, stackLevel);
    case ResourceType::Sprite:
        RegisterAnimationResources();
        return std::make_unique<SpriteResource>(engineModules, filenameId, stackLevel);
    default:
        return CreateResourceObject(type, engineModules, filenameId, stackLevel);
    }
}
