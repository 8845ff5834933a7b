#include "resources/ResourceFactory.h"

#include "resources/ColorGradingLUTResource.h"
#include "resources/FontResource.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"
#include "resources/TextureResource.h"

// Each kind joins the switch together with its class; a type without one
// yields null, which GetResource passes on.
ResourceObject* CreateResourceObject(ResourceType type, EngineModules* engineModules,
                                     uint32_t filenameId, int32_t stackLevel)
{
    switch (type)
    {
    case ResourceType::Model:
        return new ModelResource(engineModules, filenameId, stackLevel);

    case ResourceType::Texture:
        return new TextureResource(engineModules, filenameId, stackLevel);

    case ResourceType::VisualEffect:
        return nullptr;

    case ResourceType::Font:
        return new FontResource(engineModules, filenameId, stackLevel);

    case ResourceType::Shader:
        return new ShaderResource(engineModules, filenameId, stackLevel);

    case ResourceType::Sprite:
        return nullptr;

    case ResourceType::Puppet:
        return nullptr;

    case ResourceType::ColorGradingLUT:
        return new ColorGradingLUTResource(engineModules, filenameId, stackLevel);
    }
    return nullptr;
}
