#pragma once
// What the render side's objects reach through their owner: the resources'
// engine modules (the resource manager as the resources see it, the render
// interface), the renderer context, the shader source that quad batches take
// their shaders from, and the settings the render commands write (anti-alias
// level, content-filter level, camera-shake global strength).
//
// The application's module holder owns one for the whole run and hands its
// address to the renderer context, which passes it to every scene and render
// UI element it makes; none of them owns what it points to. Any pointer may
// be null in tests: whatever needs the missing part then does nothing.
//
// Main thread only.
#include <cstdint>

#include "animation/AnimationModules.h"
#include "render/scene/AnimationInstanceFactory.h"
#include "render/scene/RequesterShaderSource.h"
#include "resources/EngineModules.h"
#include "resources/ResourceObject.h"

class RenderThread;

struct RenderModules
{
    static constexpr int32_t kDefaultAntiAliasLevel = 2;

    // `engine` must outlive the holder.
    explicit RenderModules(EngineModules* engine)
        : engine(engine), shaders(engine != nullptr ? engine->resourceManager : nullptr)
    {
    }
    RenderModules(const RenderModules&) = delete;
    RenderModules& operator=(const RenderModules&) = delete;

    ResourceRequester* Resources() const
    {
        return engine != nullptr ? engine->resourceManager : nullptr;
    }
    RenderInterface* Device() const
    {
        return engine != nullptr ? engine->renderInterface : nullptr;
    }

    EngineModules* engine;
    RequesterShaderSource shaders;
    RenderThread* renderThread = nullptr;
    // What puppet and sprite instances read (the sound manager, the
    // content-filter level), and the factory that makes them for the
    // scenes; tests may point `instances` elsewhere. Without a factory a
    // scene stores no sprite and no puppet.
    AnimationModules animation;
    AnimationInstanceFactory animationInstances{&animation};
    SceneInstanceFactory* instances = &animationInstances;
    // Written by the anti-alias command; 1 << clamp(level, 0, 3) samples.
    int32_t antiAliasLevel = kDefaultAntiAliasLevel;
    // Which content-filter subtrees of puppets and effects show; 1 until a
    // command (or a new scene) sets it.
    int32_t contentFilterLevel = 1;
    // 0..1, scales every scene's camera shake; the command clamps it.
    float cameraShakeGlobalStrength = 1.0f;
};

// The resource of a file id as its class, from the holder's manager; null
// for id 0, without a manager, or when the id is cached under another type.
template <class Resource>
Resource* RequestResourceOf(const RenderModules& modules, ResourceType type, uint32_t filenameId)
{
    ResourceRequester* requester = modules.Resources();
    if (requester == nullptr || filenameId == 0)
    {
        return nullptr;
    }
    ResourceObject* resource = requester->GetResource(type, filenameId);
    if (resource == nullptr || resource->GetType() != type)
    {
        return nullptr;
    }
    return static_cast<Resource*>(resource);
}
