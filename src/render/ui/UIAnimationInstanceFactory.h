#pragma once
// The instances of UI sprites and puppets made from the animation library's
// SpriteInstance and PuppetInstance over the resource manager's sprite and
// puppet resources. UI content lives in no scene: the shakes, lights and
// overrides its nodes would spawn have nowhere to go and are dropped, while
// its visual effects run in the UI effect list.
//
// Main thread only.
#include "render/ui/RenderUIAnimated.h"

struct AnimationModules;

class UIAnimationInstanceFactory : public UIInstanceFactory
{
public:
    // `animation` must outlive every instance made.
    explicit UIAnimationInstanceFactory(const AnimationModules* animation) : m_animation(animation)
    {
    }

    // Null unless `resource` is a sprite (or puppet) resource.
    std::unique_ptr<SceneSpriteInstance> CreateSprite(ResourceObject& resource,
                                                      RenderModules& modules,
                                                      VisualEffectList& effects) override;
    std::unique_ptr<ScenePuppetInstance> CreatePuppet(ResourceObject& resource,
                                                      RenderModules& modules,
                                                      VisualEffectList& effects) override;

private:
    const AnimationModules* m_animation;
};
