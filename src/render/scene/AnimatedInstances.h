#pragma once
// What the scene's sprite and puppet records drive of the animated instances
// they own, and how a scene makes one from a sprite or puppet resource. The
// animation library's instances are wrapped to this shape; tests and the
// benchmark use small fakes. A scene without a factory stores no sprite and
// no puppet.
//
// Main thread only, inside the render step.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "render/BoundingBox.h"

class QuadBatch;
class ResourceObject;
class VisualEffectList;
class RenderScene;

class SceneSpriteInstance
{
public:
    virtual ~SceneSpriteInstance() = default;

    // Advances the clock; true when a non-looping animation has finished.
    virtual bool Advance(float dt) = 0;
    // Evaluates the nodes and appends their quads.
    virtual void Update(QuadBatch& batch) = 0;
    virtual void SetAnimation(uint32_t nameHash, float startTime) = 0;
    virtual void SetTime(float time) = 0;
    virtual void SetSpeedMultiplier(float speed) = 0;
    virtual void SetWorldMatrix(const Matrix& world) = 0;
    virtual void SetColor(const Color& color) = 0;
    virtual void SetGroupVisible(uint32_t group, bool visible) = 0;
    // Overrides the named node's transform (nothing for an unknown name or
    // while the resource is not ready).
    virtual void SetNodeTransform(uint32_t nodeNameHash, const Transform2D& transform) = 0;
    // Overrides nodes 0 .. n-1, n being at most the instance's node count.
    virtual void SetNodeTransforms(const std::vector<Transform2D>& transforms) = 0;
    virtual const Matrix& GetWorldMatrix() const = 0;
};

class ScenePuppetInstance
{
public:
    // A node of the puppet, opaque to the scene; valid while the instance
    // lives.
    using Node = const void*;

    virtual ~ScenePuppetInstance() = default;

    // Poses and emits; true when every animation reached its end.
    virtual bool Update(float dt, bool removeWhenFinished) = 0;
    // Appends the pose's quads.
    virtual void UpdatePose(QuadBatch& batch) = 0;
    virtual BoundingBox GetWorldBounds() const = 0;
    // Null when the puppet has no node of that name (or is not loaded).
    virtual Node FindNodeByNameHash(uint32_t nameHash) const = 0;
    virtual Matrix GetNodeWorldMatrix(Node node) const = 0;

    virtual void SetAnimation(uint32_t nameHash, int32_t mode, float blendTime, int32_t layer) = 0;
    virtual void SetAnimationSpeedMultiplier(float speed, int32_t layer) = 0;
    virtual void SetTargetTime(float time, int32_t layer) = 0;
    virtual void SetTime(float time, int32_t layer) = 0;
    virtual void SetSkin(uint32_t selectorHash, uint32_t skinHash) = 0;
    virtual void SetNodeLocalTransform(uint32_t nodeNameHash,
                                       const PuppetTransform2D& transform) = 0;
    virtual void SetPassMask(uint32_t mask) = 0;

    // Placement and colours, written by the record.
    virtual void SetWorldMatrix(const Matrix& world) = 0;
    virtual const Matrix& GetWorldMatrix() const = 0;
    virtual void SetColors(const Color& color, const Color& overlayColor, float value) = 0;
    virtual const Color& GetColor() const = 0;
    virtual const Color& GetOverlayColor() const = 0;
    virtual float GetValue() const = 0;
};

// Makes instances for a scene. `resource` is the resource manager's sprite
// (or puppet) resource of the spawn; the instance may keep it.
class SceneInstanceFactory
{
public:
    virtual ~SceneInstanceFactory() = default;
    virtual std::unique_ptr<SceneSpriteInstance>
    CreateSprite(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) = 0;
    virtual std::unique_ptr<ScenePuppetInstance>
    CreatePuppet(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) = 0;
};
