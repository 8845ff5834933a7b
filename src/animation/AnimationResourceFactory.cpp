#include "animation/AnimationResourceFactory.h"

#include "animation/PuppetResource.h"
#include "animation/SpriteResource.h"
#include "resources/ResourceFactory.h"

ResourceObject* CreateAnimationResourceObject(ResourceType type, EngineModules* engineModules,
                                              uint32_t filenameId, int32_t stackLevel)
{
    switch (type)
    {
    case ResourceType::Puppet:
        return new PuppetResource(engineModules, filenameId, stackLevel);
    case ResourceType::Sprite:
        return new SpriteResource(engineModules, filenameId, stackLevel);
    default:
        return CreateResourceObject(type, engineModules, filenameId, stackLevel);
    }
}
