#pragma once
// The scene's sprite and puppet instances made from the animation library's
// SpriteInstance and PuppetInstance, over the sprite and puppet resources of
// the resource manager. This is the factory every scene uses unless a test
// puts its own in the render modules.
//
// Main thread only.
#include "render/scene/AnimatedInstances.h"

class EffectScene;
struct AnimationModules;

// The adapters themselves, for the UI as well: null unless `resource` is a
// sprite (or puppet) resource and `modules` is set. `scene` takes what the
// nodes spawn (shakes, lights, overrides) and may be null, as for UI content,
// which lives in no scene; `modules` must outlive the instance.
std::unique_ptr<SceneSpriteInstance> MakeAnimationSprite(ResourceObject& resource,
                                                         const AnimationModules* modules,
                                                         VisualEffectList& effects,
                                                         EffectScene* scene);
std::unique_ptr<ScenePuppetInstance> MakeAnimationPuppet(ResourceObject& resource,
                                                         const AnimationModules* modules,
                                                         VisualEffectList& effects,
                                                         EffectScene* scene);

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
