/*
 * Hands each request for a UI sprite or puppet to the animation helpers, together with the UI
 * effect list. The last argument is null because UI content belongs to no scene.
 */
#include "render/ui/UIAnimationInstanceFactory.h"

#include "render/scene/AnimationInstanceFactory.h"

std::unique_ptr<SceneSpriteInstance>
UIAnimationInstanceFactory::CreateSprite(ResourceObject& resource, RenderModules& /*modules*/,
                                         VisualEffectList& effects)
{
    return MakeAnimationSprite(resource, m_animation, effects, nullptr);
}

std::unique_ptr<ScenePuppetInstance>
UIAnimationInstanceFactory::CreatePuppet(ResourceObject& resource, RenderModules& /*modules*/,
                                         VisualEffectList& effects)
{
    return MakeAnimationPuppet(resource, m_animation, effects, nullptr);
}
