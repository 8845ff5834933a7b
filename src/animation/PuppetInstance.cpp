/*
 * Plays animations on one instance of a shared puppet and turns them into a pose, emitted effects
 * and drawn quads. Each layer keeps its plays oldest first; Update advances them, applies them to
 * freshly reset node states and puts the local overrides on top. A reload of the resource frees
 * the nodes and animations that the pose and the plays point at, so Sync comes before any use of
 * them and finds the animations again by name hash. Draw shows what the last Update left.
 */
#include "animation/PuppetInstance.h"

#include <algorithm>

#include "animation/AnimationModules.h"
#include "animation/PuppetAnimation.h"
#include "animation/PuppetData.h"
#include "core/Hash.h"

namespace
{

uint32_t PuppetInstanceIdleHash()
{
    static const uint32_t hash = HashName("Idle");
    return hash;
}

} // namespace

// Steps the weight first and then the time. False tells the layer to erase the play; `reachedEnd`
// matters only for a play that stays.
bool PuppetAnimationPlay::Advance(float dt, float step, bool& reachedEnd)
{
    reachedEnd = false;
    switch (blendState)
    {
    case kPuppetBlendFadingIn:
        weight += step;
        // The test is strict, so a play that lands exactly on 1 turns full one update later: from
        // weight 0 with steps of 0.25, the fourth update gives 1 and the fifth changes the state.
        if (weight > 1.0f)
        {
            weight = 1.0f;
            blendState = kPuppetBlendFull;
        }
        break;
    case kPuppetBlendFadingOut:
        weight -= step;
        if (weight < 0.0f)
        {
            return false;
        }
        break;
    case kPuppetBlendRemoved:
        return false;
    default:
        break;
    }

    const float a = speed * dt;
    const float length = animation->GetLength();
    switch (mode)
    {
    // Running forwards wraps to the loop start, running backwards to the end. With length 2 and
    // loop start 0.5, time 1.9 plus 0.3 becomes 0.7, while time 0.1 minus 0.3 becomes 1.8. The min
    // and max keep a step longer than the animation inside its range.
    case kPuppetPlayLoop:
        time += a;
        if (time < 0.0f)
        {
            time = std::max(length + time, 0.0f);
            reachedEnd = true;
        }
        else if (time >= length)
        {
            time = std::min(time - length + animation->GetLoopStart(), length);
            reachedEnd = true;
        }
        break;
    // The time stays at the length, so with a speed of zero or more the end is reported again on
    // every later update.
    case kPuppetPlayOnceHold:
        time = std::max(time + a, 0.0f);
        if (time >= length)
        {
            time = length;
            reachedEnd = true;
        }
        break;
    case kPuppetPlayOnceRemove:
        time = std::max(time + a, 0.0f);
        if (time >= length)
        {
            return false;
        }
        break;
    // The side of the target decides the direction, so a positive speed closes in from either
    // side, and the clamp stops an overshoot: time 0.8 plus 0.3 towards a target of 1 stops at 1.
    case kPuppetPlayToTarget:
        if (time < targetTime)
        {
            time += a;
            if (time > targetTime)
            {
                time = targetTime;
                reachedEnd = true;
            }
        }
        else if (time > targetTime)
        {
            time -= a;
            if (time < targetTime)
            {
                time = targetTime;
                reachedEnd = true;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

// All plays of a layer share one blend time, so a new call also changes the pace of fades already
// under way. The new play goes last, which applies it after the older ones and makes it the one
// NewestPlay finds.
void PuppetAnimationLayer::Play(PuppetAnimation* animation, uint32_t nameHash, int32_t mode,
                                float blendTime_)
{
    blendTime = blendTime_;
    for (PuppetAnimationPlay& play : plays)
    {
        play.blendState = kPuppetBlendFadingOut;
    }
    PuppetAnimationPlay play;
    play.animation = animation;
    play.nameHash = nameHash;
    play.mode = mode;
    plays.push_back(play);
}

bool PuppetAnimationLayer::Update(float dt)
{
    // The share of the fade covered by this update: dt 0.1 with a blend time of 0.5 gives 0.2. A
    // blend time of zero or less would not divide sensibly and gives a full step.
    const float step = blendTime > 0.0f ? Clamp(dt / blendTime, 0.0f, 1.0f) : 1.0f;
    // Any surviving play short of its end clears this, so a layer without plays counts as
    // finished.
    bool finished = true;
    for (size_t i = 0; i < plays.size();)
    {
        bool reachedEnd = false;
        if (!plays[i].Advance(dt, step, reachedEnd))
        {
            // The next play moves into this index, so `i` must not advance after an erase.
            plays.erase(plays.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!reachedEnd)
        {
            finished = false;
        }
        ++i;
    }
    return finished;
}

PuppetInstance::PuppetInstance(PuppetResource* resource, const AnimationModules& modules,
                               VisualEffectList* effectList, EffectScene* scene)
    : m_modules(&modules), m_resource(resource),
      m_contentGeneration(resource != nullptr ? resource->GetContentGeneration() : 0),
      m_registry(modules.soundManager, effectList, scene)
{
    // A puppet still loading has no table yet, so no default skins.
    if (const PuppetData* puppet = GetPuppetData(m_resource))
    {
        for (const auto& [selector, skin] : puppet->GetDefaultSkins().GetEntries())
        {
            m_chosenSkins.Set(selector, skin);
        }
    }
    // Makes layer 0 exist even when the call below returns early because the resource is not
    // ready.
    m_layers.resize(1);
    SetAnimation(PuppetInstanceIdleHash(), kPuppetPlayLoop, 0.0f, 0);
}

PuppetData* PuppetInstance::ReadyPuppet() const
{
    return m_resource != nullptr && m_resource->IsReady() ? GetPuppetData(m_resource) : nullptr;
}

// Null until the resource is ready. A changed content generation means the tree was replaced since
// the last call.
PuppetData* PuppetInstance::Sync()
{
    PuppetData* puppet = ReadyPuppet();
    if (puppet == nullptr || m_resource->GetContentGeneration() == m_contentGeneration)
    {
        return puppet;
    }
    m_contentGeneration = m_resource->GetContentGeneration();
    // The states point at nodes of the freed tree: build them again.
    m_pose.Clear();
    m_poseDirty = true;
    for (PuppetAnimationLayer& layer : m_layers)
    {
        std::vector<PuppetAnimationPlay>& plays = layer.plays;
        for (PuppetAnimationPlay& play : plays)
        {
            // Only the pointer changes, so a play carries on at its time and weight. Plays whose
            // name is gone are erased below, because Advance and Update use the pointer without a
            // test.
            play.animation = puppet->FindAnimation(play.nameHash);
        }
        std::erase_if(plays,
                      [](const PuppetAnimationPlay& play) { return play.animation == nullptr; });
    }
    return puppet;
}

void PuppetInstance::SetAnimation(uint32_t nameHash, int32_t mode, float blendTime, int32_t layer)
{
    PuppetData* puppet = Sync();
    if (puppet == nullptr || layer < 0)
    {
        return;
    }
    if (static_cast<size_t>(layer) >= m_layers.size())
    {
        // Layers grow before the name is looked up, so an unknown name can leave empty layers
        // behind; they count as finished.
        m_layers.resize(static_cast<size_t>(layer) + 1);
    }
    PuppetAnimation* animation = puppet->FindAnimation(nameHash);
    if (animation == nullptr)
    {
        return;
    }
    m_layers[static_cast<size_t>(layer)].Play(animation, nameHash, mode, blendTime);
    // Overrides last until the base layer gets a new animation; plays on higher layers leave them
    // in place.
    if (layer == 0)
    {
        m_overrides.clear();
    }
}

// The pointer goes into the layer's vector, which Play and Update can reallocate or shift, so use
// it at once and do not keep it.
PuppetAnimationPlay* PuppetInstance::NewestPlay(int32_t layer)
{
    if (Sync() == nullptr || layer < 0 || static_cast<size_t>(layer) >= m_layers.size())
    {
        return nullptr;
    }
    std::vector<PuppetAnimationPlay>& plays = m_layers[static_cast<size_t>(layer)].plays;
    return plays.empty() ? nullptr : &plays.back();
}

void PuppetInstance::SetAnimationSpeedMultiplier(float speed, int32_t layer)
{
    if (PuppetAnimationPlay* play = NewestPlay(layer))
    {
        play->speed = speed;
    }
}

void PuppetInstance::SetTargetTime(float time, int32_t layer)
{
    if (PuppetAnimationPlay* play = NewestPlay(layer))
    {
        // Kept within the animation so the time can arrive there; Advance reads it only in
        // play-to-target mode.
        play->targetTime = Clamp(time, 0.0f, play->animation->GetLength());
    }
}

void PuppetInstance::SetTime(float time, int32_t layer)
{
    if (PuppetAnimationPlay* play = NewestPlay(layer))
    {
        play->time = time;
    }
}

// Skins are chosen when the pose is built, so a change takes effect at the next Update; setting
// the same skin again costs no rebuild.
bool PuppetInstance::SetSkin(uint32_t selectorHash, uint32_t skinHash)
{
    const bool changed = m_chosenSkins.Set(selectorHash, skinHash);
    if (changed)
    {
        m_poseDirty = true;
    }
    return changed;
}

// The first request creates an entry, and Update applies it from then on, even if the caller never
// writes to it. Starting an animation on layer 0 clears the entries, so do not hold the reference
// across that.
PuppetTransform2D& PuppetInstance::GetLocalTransformOverride(uint32_t nodeNameHash)
{
    return m_overrides[nodeNameHash];
}

bool PuppetInstance::Update(float dt, bool stopEmittingWhenFinished)
{
    PuppetData* puppet = Sync();
    if (puppet == nullptr)
    {
        return true;
    }
    if (!m_pose.HasStates() || m_poseDirty)
    {
        m_pose.Build(*puppet, &m_chosenSkins, m_modules->contentFilterLevel);
        m_poseDirty = false;
    }
    // Tracks add to and multiply what the states hold, so without the reset each frame would pile
    // onto the last.
    m_pose.ResetStates();

    bool finished = true;
    for (PuppetAnimationLayer& layer : m_layers)
    {
        const bool layerFinished = layer.Update(dt);
        for (const PuppetAnimationPlay& play : layer.plays)
        {
            // Layers are applied in index order, so a higher layer has the last word on visibility
            // and flags.
            m_pose.ApplyAnimation(*play.animation, play.time, play.weight);
        }
        if (!layerFinished)
        {
            finished = false;
        }
    }
    // Set after all plays, so no track can alter an overridden transform.
    for (const auto& [nameHash, transform] : m_overrides)
    {
        m_pose.SetNodeLocalTransform(nameHash, transform);
    }
    m_pose.Update(dt);

    // BeginFrame and Sweep run even when Emit is skipped, so the registry still sees a frame in
    // which nothing was emitted.
    m_registry.BeginFrame();
    if (!stopEmittingWhenFinished || !finished)
    {
        m_pose.Emit(m_registry, worldMatrix);
    }
    m_registry.Sweep();
    return finished;
}

void PuppetInstance::Draw(QuadBatch& batch)
{
    // After a reload Sync has cleared the states, so nothing is drawn until the next Update builds
    // them.
    if (Sync() != nullptr && m_pose.HasStates())
    {
        m_pose.Draw(batch, worldMatrix, color, overlayColor, vertexValue);
    }
}

Matrix PuppetInstance::GetNodeWorldMatrix(const PuppetNode* node) const
{
    // Callers place things with this matrix times the world matrix, so a node
    // without a state answers the puppet's own origin: the world matrix here
    // would be applied twice.
    Matrix matrix;
    if (m_pose.GetNodeMatrix(node, matrix))
    {
        return matrix;
    }
    return Matrix::Identity;
}

BoundingBox PuppetInstance::GetWorldBounds() const
{
    const PuppetData* puppet = ReadyPuppet();
    if (puppet == nullptr)
    {
        return BoundingBox();
    }
    // Uses the box stored in the file, not the current pose, so animation does not change its
    // size.
    return BoundingBox::Transform(puppet->GetBounds(), worldMatrix);
}

// The node belongs to the shared tree, so the pointer does not outlive a reload.
PuppetNode* PuppetInstance::FindNodeByNameHash(uint32_t nameHash) const
{
    const PuppetData* puppet = ReadyPuppet();
    return puppet != nullptr ? puppet->FindNodeByNameHash(nameHash) : nullptr;
}
