#pragma once
// One sprite playing on the render side: the sprite resource, the node set
// (animation) that plays and its clock, the per-node arrays a node set fills
// each frame, hidden node groups, per-node transform overrides, placement and
// tint, and the registry through which its trigger nodes keep effects,
// sounds and camera shakes alive.
//
// The owner (a scene's sprite record, a UI sprite) advances the clock once
// per frame (Advance) and evaluates and draws once per drawn frame (Update);
// commands call the setters between.
//
// Clock, by the node set's play mode (d = speed x dt):
//   0 loop         time += d; at or past the length it wraps (back into
//                  [0, length)), and Advance reports the end
//   1 play once    time += d; held at the length, reporting the end on every
//                  call from then on
//   other          the clock stands
// A node set of length 0 or less never advances. The clock only wraps or
// stops at the upper end: a negative speed runs it below 0 without limit.
//
// Until the resource is Ready nothing is drawn and the animation is 0; the
// first Update (or construction) once it is ready sizes the per-node arrays
// to the largest node set and starts "Idle".
//
// Reloads: a release and reload of the resource (a stack pop, an unload
// command, the switch to the background) deletes the node sets and reads
// them again. Node sets are looked up by name every frame, so nothing here
// points into them; but the registry keys trigger nodes by their address,
// which the new nodes may take over. When the instance finds the resource
// Ready under a new content generation it removes everything its old nodes
// spawned and sizes its per-node arrays again (keeping the animation and its
// clock when the arrays keep their size).
//
// Main thread only, inside the render step.
#include <cstdint>
#include <set>
#include <vector>

#include "animation/SpawnedEffectRegistry.h"
#include "core/BitArray.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"

class EffectScene;
class QuadBatch;
class SpriteData;
class SpriteResource;
class VisualEffectList;
struct AnimationModules;

class SpriteInstance
{
public:
    // UI sprites pass no scene.
    SpriteInstance(SpriteResource* resource, const AnimationModules& modules,
                   VisualEffectList* effectList, EffectScene* scene);
    SpriteInstance(const SpriteInstance&) = delete;
    SpriteInstance& operator=(const SpriteInstance&) = delete;

    // Sizes the per-node arrays once, when the resource is Ready, and starts
    // "Idle".
    void AllocateNodeArrays();
    // Starts (or restarts) the named node set at `startTime`, speed 1, with
    // every override cleared; an unknown name changes nothing; a resource not
    // Ready sets the animation to 0.
    void SetAnimation(uint32_t nameHash, float startTime);
    void SetSpeedMultiplier(float speed) { m_speed = speed; }
    // Advances the clock; true when it reached the end of the animation in
    // this call. A missing animation falls back to "Idle" (true when the
    // resource has none either).
    bool Advance(float dt);
    // Evaluates the node set at the current time and draws it; sweeps what
    // the trigger nodes did not emit.
    void Update(QuadBatch& batch);
    void SetGroupVisible(uint32_t group, bool visible);
    // Overrides the named node's sprite-space transform until the next
    // SetAnimation.
    void SetNodeTransform(uint32_t nodeNameHash, const Transform2D& transform);
    // Overrides nodes 0 .. n-1 by index.
    void SetNodeTransforms(const std::vector<Transform2D>& transforms);

    // Plain members the owners write.
    Matrix worldMatrix;
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    float time = 0.0f;

    // Inspection.
    uint32_t GetAnimation() const { return m_animation; }
    float GetSpeed() const { return m_speed; }
    const std::vector<Transform2D>& GetTransforms() const { return m_transforms; }
    const std::vector<Color>& GetColors() const { return m_colors; }
    const BitArray& GetOverrideBits() const { return m_overrideBits; }
    const BitArray& GetVisibleBits() const { return m_visibleBits; }
    const std::set<uint32_t>& GetHiddenGroups() const { return m_hiddenGroups; }
    const SpawnedEffectRegistry& GetRegistry() const { return m_registry; }

private:
    // The node sets, when the resource is Ready.
    SpriteData* ReadySprite() const;
    // The same, after letting go of what the previous content left (see
    // Reloads above).
    SpriteData* Sync();

    SpriteResource* m_resource;
    // The resource's content generation the registry's keys belong to.
    uint32_t m_contentGeneration = 0;
    uint32_t m_animation = 0;
    std::vector<Transform2D> m_transforms;
    std::vector<Color> m_colors;
    std::vector<Transform2D> m_overrideTransforms;
    BitArray m_overrideBits{0, false};
    std::set<uint32_t> m_hiddenGroups;
    BitArray m_visibleBits{0, false};
    bool m_groupsDirty = true;
    Color m_secondColor;
    float m_vertexValue = 1.0f;
    float m_speed = 1.0f;
    SpawnedEffectRegistry m_registry;
};
