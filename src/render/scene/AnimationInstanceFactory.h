#pragma once
// The scene's sprite and puppet instances made from the animation library's
// SpriteInstance and PuppetInstance, over the sprite and puppet resources of
// the resource manager. This is the factory every scene uses unless a test
// puts its own in the render modules.
//
// Main thread only.
#include "render/scene/AnimatedInstances.h"

struct AnimationModules;

class AnimationInstanceFactory : public SceneInstanceFactory
{
public:
    // `modules` must outlive every instance made.
    explicit AnimationInstanceFactory(const AnimationModules* modules) : m_modules(modules) {}

    // Null unless `resource` is a sprite (or puppet) resource.
    std::unique_ptr<SceneSpriteInstance>
    CreateSprite(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) override;
    std::unique_ptr<ScenePuppetInstance>
    CreatePuppet(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) override;

private:
    const AnimationModules* m_modules;
};
