/*
 * Gives the puppet and sprite resource classes the functions that create their contents.
 */
#include "animation/AnimationResources.h"

#include "animation/PuppetData.h"
#include "animation/SpriteData.h"
#include "resources/PuppetResource.h"
#include "resources/SpriteResource.h"

void RegisterAnimationResources()
{
    PuppetResource::SetContentFactory(&CreatePuppetData);
    SpriteResource::SetContentFactory(&CreateSpriteData);
}
