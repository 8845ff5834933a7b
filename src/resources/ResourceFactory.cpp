/*
 * Turns a resource type into a new object of the matching class, passes the other three arguments
 * on unchanged and leaves ownership with the caller. No file is read here; loading starts later,
 * through ReadFile.
 */
#include "resources/ResourceFactory.h"

#include "resources/ColorGradingLUTResource.h"
#include "resources/FontResource.h"
#include "resources/ModelResource.h"
#include "resources/PuppetResource.h"
#include "resources/ShaderResource.h"
#include "resources/SpriteResource.h"
#include "resources/TextureResource.h"
#include "resources/VisualEffectResource.h"

// Each kind joins the switch together with its class; a type without one
// yields null, which GetResource passes on.
std::unique_ptr<ResourceObject> CreateResourceObject(ResourceType type,
                                                     EngineModules* engineModules,
                                                     uint32_t filenameId, int32_t stackLevel)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a type added to the enum but not here.
    switch (type)
    {
    case ResourceType::Model:
        return std::make_unique<ModelResource>(engineModules, filenameId, stackLevel);

    case ResourceType::Texture:
        return std::make_unique<TextureResource>(engineModules, filenameId, stackLevel);

    case ResourceType::VisualEffect:
        return std::make_unique<VisualEffectResource>(engineModules, filenameId, stackLevel);

    case ResourceType::Font:
        return std::make_unique<FontResource>(engineModules, filenameId, stackLevel);

    case ResourceType::Shader:
        return std::make_unique<ShaderResource>(engineModules, filenameId, stackLevel);

    case ResourceType::Sprite:
        return std::make_unique<SpriteResource>(engineModules, filenameId, stackLevel);

    case ResourceType::Puppet:
        return std::make_unique<PuppetResource>(engineModules, filenameId, stackLevel);

    case ResourceType::ColorGradingLUT:
        return std::make_unique<ColorGradingLUTResource>(engineModules, filenameId, stackLevel);
    }
    // Reached when the value matches no case, which a plain integer cast to ResourceType can
    // cause: 6 gives a PuppetResource, while 8 or -1 ends up here.
    return nullptr;
}
