#include "resources/ResourceFactory.h"

// Each kind joins the switch together with its class; a type without one
// yields null, which GetResource passes on.
ResourceObject* CreateResourceObject(ResourceType type, EngineModules* engineModules,
                                     uint32_t filenameId, int32_t stackLevel)
{
    (void)engineModules;
    (void)filenameId;
    (void)stackLevel;
    switch (type)
    {
    case ResourceType::Model:
        return nullptr;

    case ResourceType::Texture:
        return nullptr;

    case ResourceType::VisualEffect:
        return nullptr;

    case ResourceType::Font:
        return nullptr;

    case ResourceType::Shader:
        return nullptr;

    case ResourceType::Sprite:
        return nullptr;

    case ResourceType::Puppet:
        return nullptr;

    case ResourceType::ColorGradingLUT:
        return nullptr;
    }
    return nullptr;
}
