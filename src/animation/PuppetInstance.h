#pragma once
// One puppet on screen: its shared resource, and everything per instance:
// the pose, the animations it plays in layers with blending, the chosen
// skins, node transform overrides, placement and colours, and the registry
// of what its emitter nodes spawn.
//
// The renderer owns instances (a scene's puppet record, a UI puppet) and
// drives them in the render step: commands call the setters, every frame
// Update poses and emits, and the draw pass calls Draw.
//
// Layers: layer 0 is the base; each layer holds plays, oldest first. Playing
// an animation on a layer fades every play already there out and the new one
// in over the layer's blend time (0: at once). Plays are applied in layer
// order, oldest first, so later layers add their offsets on top.
//
// Play modes (a = speed x dt):
//   0 Loop            time += a; wraps past the length to the loop start
//                     (and below 0 to the end); reaches its end when it wraps
//   1 PlayOnceHold    time += a, not below 0, held at the length; at its end
//                     every frame from then on
//   3 PlayOnceRemove  as 1, but the play is removed at the length
//   4 PlayToTarget    moves towards the target time; at its end only in the
//                     frame that overshoots onto the target
//   2 and any other   time stands; never at its end
//
// While the resource is not Ready, commands are dropped (not queued), Draw
// draws nothing and Update returns true at once. Negative layer indices are
// ignored. Main thread only, inside the render step.
//
// Reloads: the resource may be released (a stack pop, an unload command,
// the switch to the background) and read again while the instance lives,
// which frees and rebuilds the nodes and animations the pose and the plays
// point at. The instance notes the resource's content generation; when it
// finds the resource Ready under another one, it drops its pose (built again
// at the next Update) and points every play at the animation of the same name
// in the new content, keeping its time, weight and mode; a play whose
// animation is gone is dropped.
#include <cstdint>
#include <map>
#include <vector>

#include "animation/PuppetPose.h"
#include "animation/SkinMap.h"
#include "animation/SpawnedEffectRegistry.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "render/BoundingBox.h"

class EffectScene;
class PuppetAnimation;
class PuppetNode;
class PuppetData;
class PuppetResource;
class QuadBatch;
class VisualEffectList;
struct AnimationModules;

enum PuppetPlayMode : int32_t
{
    kPuppetPlayLoop = 0,
    kPuppetPlayOnceHold = 1,
    kPuppetPlayOnceRemove = 3,
    kPuppetPlayToTarget = 4,
};

enum PuppetBlendState : int32_t
{
    kPuppetBlendFadingIn = 0,
    kPuppetBlendFull = 1,
    kPuppetBlendFadingOut = 2,
    kPuppetBlendRemoved = 3,
};

struct PuppetAnimationPlay
{
    // Moves the weight by `step` and the time by the mode's rule. False when
    // the play is to be removed; `reachedEnd` as the mode says.
    bool Advance(float dt, float step, bool& reachedEnd);

    PuppetAnimation* animation = nullptr;
    // The name the animation was found under, to find it again after a
    // reload.
    uint32_t nameHash = 0;
    int32_t mode = kPuppetPlayLoop;
    float time = 0.0f;
    float targetTime = 0.0f;
    float speed = 1.0f;
    int32_t blendState = kPuppetBlendFadingIn;
    float weight = 0.0f;
};

struct PuppetAnimationLayer
{
    // Fades every play out and appends a new one fading in.
    void Play(PuppetAnimation* animation, uint32_t nameHash, int32_t mode, float blendTime);
    // Advances every play, removing those that are done. True when every
    // remaining play reached its end in this call, or none remains.
    bool Update(float dt);

    std::vector<PuppetAnimationPlay> plays;
    float blendTime = 0.0f;
};

class PuppetInstance
{
public:
    // `effectList` and `scene` go to the registry; a UI puppet has no scene.
    // The modules must outlive the instance.
    PuppetInstance(PuppetResource* resource, const AnimationModules& modules,
                   VisualEffectList* effectList, EffectScene* scene);
    PuppetInstance(const PuppetInstance&) = delete;
    PuppetInstance& operator=(const PuppetInstance&) = delete;

    // Starts the animation on the layer (layers up to the index are created;
    // an unknown name changes nothing more). On layer 0 every local
    // transform override is dropped.
    void SetAnimation(uint32_t nameHash, int32_t mode, float blendTime, int32_t layer);
    // The newest play of an existing layer: its speed; its target time
    // (clamped to the animation's length); its time (not clamped).
    void SetAnimationSpeedMultiplier(float speed, int32_t layer);
    void SetTargetTime(float time, int32_t layer);
    void SetTime(float time, int32_t layer);
    // True when the selector's skin changed; the pose is then rebuilt.
    bool SetSkin(uint32_t selectorHash, uint32_t skinHash);
    // The override of the named node, made (all zero) when absent, for the
    // caller to fill in. It places the node in puppet space.
    PuppetTransform2D& GetLocalTransformOverride(uint32_t nodeNameHash);

    // Poses, emits and sweeps. True when every play reached its end (or none
    // remains); then, when `stopEmittingWhenFinished`, nothing is emitted and
    // the sweep removes everything spawned.
    bool Update(float dt, bool stopEmittingWhenFinished);
    void Draw(QuadBatch& batch);

    // The node's puppet-space matrix when it is posed; the identity (the
    // puppet's origin) for a null node or one without a state (a folder, a
    // skin selector, a hidden subtree). The caller multiplies the result by
    // the world matrix.
    Matrix GetNodeWorldMatrix(const PuppetNode* node) const;
    // The resource's bounds moved by the world matrix; empty while not Ready.
    BoundingBox GetWorldBounds() const;
    PuppetNode* FindNodeByNameHash(uint32_t nameHash) const;

    // Plain members the owner writes.
    Matrix worldMatrix;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Color overlayColor;
    float vertexValue = 1.0f;

    // Inspection.
    PuppetResource* GetResource() const { return m_resource; }
    const PuppetPose& GetPose() const { return m_pose; }
    const SkinMap& GetChosenSkins() const { return m_chosenSkins; }
    const std::vector<PuppetAnimationLayer>& GetLayers() const { return m_layers; }
    const std::map<uint32_t, PuppetTransform2D>& GetLocalTransformOverrides() const
    {
        return m_overrides;
    }
    const SpawnedEffectRegistry& GetRegistry() const { return m_registry; }

private:
    // The puppet, when the resource is Ready. Reads only what the resource
    // holds now: use Sync before touching the pose or the plays.
    PuppetData* ReadyPuppet() const;
    // The puppet, when the resource is Ready, with the pose and plays made
    // to fit its current content (see Reloads above).
    PuppetData* Sync();
    PuppetAnimationPlay* NewestPlay(int32_t layer);

    const AnimationModules* m_modules;
    PuppetResource* m_resource;
    PuppetPose m_pose;
    bool m_poseDirty = true;
    // The resource's content generation the pose and plays point into.
    uint32_t m_contentGeneration = 0;
    SpawnedEffectRegistry m_registry;
    SkinMap m_chosenSkins;
    std::vector<PuppetAnimationLayer> m_layers;
    std::map<uint32_t, PuppetTransform2D> m_overrides;
};
