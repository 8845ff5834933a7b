/*
 * Plays the node sets of one sprite resource, keeping a clock, the current animation and arrays
 * with one element per node. Advance moves the clock, and Update evaluates the nodes at that time,
 * fills the quad batch and lets nodes emit through the effect registry. Sync compares content
 * generations to notice a reloaded resource, and drops the effects and arrays that belonged to the
 * old nodes.
 */
#include "animation/SpriteInstance.h"

#include <algorithm>
#include <cmath>

#include "animation/AnimationModules.h"
#include "animation/SpriteData.h"
#include "core/Hash.h"

namespace
{

uint32_t IdleHash()
{
    static const uint32_t hash = HashName("Idle");
    return hash;
}

} // namespace

SpriteInstance::SpriteInstance(SpriteResource* resource, const AnimationModules& modules,
                               VisualEffectList* effectList, EffectScene* scene)
    : m_resource(resource),
      m_contentGeneration(resource != nullptr ? resource->GetContentGeneration() : 0),
      m_registry(modules.soundManager, effectList, scene)
{
    // With a resource that is not ready yet the arrays stay empty, and Update tries again on each
    // call.
    AllocateNodeArrays();
}

SpriteData* SpriteInstance::ReadySprite() const
{
    return m_resource != nullptr && m_resource->IsReady() ? GetSpriteData(m_resource) : nullptr;
}

SpriteData* SpriteInstance::Sync()
{
    SpriteData* sprite = ReadySprite();
    if (sprite == nullptr || m_resource->GetContentGeneration() == m_contentGeneration)
    {
        return sprite;
    }
    // Stored before AllocateNodeArrays is called below, because that calls Sync again; the inner
    // call finds equal generations and returns, which ends the recursion.
    m_contentGeneration = m_resource->GetContentGeneration();
    // The old nodes' addresses are free for the new ones to take: an entry
    // kept under one would be updated as another node's effect.
    m_registry.RemoveAll();
    m_groupsDirty = true;
    if (!m_transforms.empty() && static_cast<int>(m_transforms.size()) != sprite->GetMaxNodeCount())
    {
        // AllocateNodeArrays resets the animation to idle, so the current one is carried across.
        const uint32_t animation = m_animation;
        m_transforms.clear();
        AllocateNodeArrays();
        m_animation = animation;
    }
    return sprite;
}

void SpriteInstance::AllocateNodeArrays()
{
    const SpriteData* sprite = m_transforms.empty() ? Sync() : nullptr;
    if (sprite == nullptr)
    {
        return;
    }
    const int n = sprite->GetMaxNodeCount();
    // Sized for the largest set, so that SetAnimation needs no resize: sets of 4 and 9 nodes give
    // 9 elements.
    m_transforms.assign(static_cast<size_t>(n), Transform2D());
    m_colors.assign(static_cast<size_t>(n), Color());
    m_overrideTransforms.assign(static_cast<size_t>(n), Transform2D());
    m_overrideBits = BitArray(n, false);
    m_visibleBits = BitArray(n, true);
    m_animation = IdleHash();
}

void SpriteInstance::SetAnimation(uint32_t nameHash, float startTime)
{
    const SpriteData* sprite = ReadySprite();
    if (sprite == nullptr)
    {
        // No set is found for 0, so Advance falls back to idle once the sprite is ready.
        m_animation = 0;
        return;
    }
    if (sprite->FindNodeSet(nameHash) == nullptr)
    {
        // An unknown name leaves the running animation and its clock untouched.
        return;
    }
    m_animation = nameHash;
    time = startTime;
    m_speed = 1.0f;
    m_groupsDirty = true;
    // Overrides are kept by node index, and the same index in another set is another node.
    m_overrideBits.ClearAll();
}

bool SpriteInstance::Advance(float dt)
{
    const SpriteData* sprite = ReadySprite();
    if (sprite == nullptr)
    {
        m_animation = 0;
        return false;
    }
    const SpriteNodeSet* set = sprite->FindNodeSet(m_animation);
    if (set == nullptr)
    {
        m_animation = IdleHash();
        // This step only switches to idle and leaves the clock alone; true means that there is no
        // idle set either.
        return sprite->FindNodeSet(m_animation) == nullptr;
    }
    const float length = set->GetLength();
    // A clock of no length has nowhere to go.
    if (m_speed == 0.0f || !(length > 0.0f))
    {
        return false;
    }
    const float d = m_speed * dt;
    switch (set->GetPlayMode())
    {
    case kSpritePlayLoop:
        time += d;
        // With length 2, time 1.5 and a step of 1, the clock reaches 2.5 and wraps to 0.5.
        if (time >= length)
        {
            // The remainder, as repeated subtraction of the length would
            // leave it, without one step per wrap.
            time = std::fmod(time, length);
            return true;
        }
        return false;
    case kSpritePlayOnceHold:
        time += d;
        if (time >= length)
        {
            // The clock stays on the end, so later forward steps return true again.
            time = length;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void SpriteInstance::Update(QuadBatch& batch)
{
    AllocateNodeArrays();
    const SpriteData* sprite = Sync();
    if (m_transforms.empty() || sprite == nullptr)
    {
        // Leaves before BeginFrame, so effects already spawned stay until an Update gets past this
        // point.
        return;
    }
    m_registry.BeginFrame();
    if (const SpriteNodeSet* set = sprite->FindNodeSet(m_animation))
    {
        set->EvaluateLocal(time, m_transforms, m_colors);
        set->EvaluateTransforms(Transform2D(0.0f, 0.0f, 0.0f, 1.0f, 1.0f), m_transforms, m_colors,
                                m_overrideBits, m_overrideTransforms);
        // Visibility is worked out again only after a change of animation, content or hidden
        // groups.
        if (m_groupsDirty)
        {
            set->ComputeGroupVisibility(m_hiddenGroups, m_visibleBits);
            m_groupsDirty = false;
        }
        set->BuildMatrices(batch, m_registry, worldMatrix, m_transforms, m_colors, m_visibleBits,
                           tint, m_secondColor, m_vertexValue, time);
    }
    // Runs even when the animation has no set; nothing was marked then, so all earlier effects are
    // removed.
    m_registry.Sweep();
}

void SpriteInstance::SetGroupVisible(uint32_t group, bool visible)
{
    if (visible)
    {
        m_hiddenGroups.erase(group);
    }
    else
    {
        m_hiddenGroups.insert(group);
    }
    m_groupsDirty = true;
}

void SpriteInstance::SetNodeTransform(uint32_t nodeNameHash, const Transform2D& transform)
{
    const SpriteData* sprite = ReadySprite();
    if (sprite == nullptr || m_animation == 0 || m_overrideTransforms.empty())
    {
        return;
    }
    const SpriteNodeSet* set = sprite->FindNodeSet(m_animation);
    if (set == nullptr)
    {
        return;
    }
    const int index = set->FindNodeIndex(nodeNameHash);
    // The arrays follow a reload only at the next Update, so a new set can have more nodes than
    // they hold.
    if (index >= 0 && index < m_overrideBits.Count())
    {
        m_overrideTransforms[static_cast<size_t>(index)] = transform;
        m_overrideBits.Set(index);
    }
}

void SpriteInstance::SetNodeTransforms(const std::vector<Transform2D>& transforms)
{
    // Matched by index, not by name; surplus transforms are ignored, and before allocation the
    // count is 0.
    const size_t count = std::min(transforms.size(), m_overrideTransforms.size());
    for (size_t j = 0; j < count; ++j)
    {
        m_overrideTransforms[j] = transforms[j];
        m_overrideBits.Set(static_cast<int>(j));
    }
}
