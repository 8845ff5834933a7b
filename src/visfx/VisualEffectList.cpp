/*
 * Owns the running effects and takes them from spawning through update and drawing to deletion.
 * Effects live in one vector, while a map of handles borrows pointers to those that callers can
 * still move, flag or stop. Removing a handle only stops its effect; RemoveFinished deletes it
 * once nothing in it is alive. Draw sorts the effects and refreshes the visible collision objects,
 * so it comes before the DrawLayer calls that rely on that order, and later updates collide
 * against the objects it found.
 */
#include "visfx/VisualEffectList.h"

#include <algorithm>

#include "render/Camera.h"
#include "resources/VisualEffectResource.h"
#include "visfx/VisEffect.h"

VisualEffectList::VisualEffectList() = default;

VisualEffectList::~VisualEffectList()
{
    Clear();
}

VisEffect* VisualEffectList::Create(VisualEffectResource* resource, const Matrix& sourceMatrix,
                                    const Vector3& sourceVelocity, const Matrix& targetMatrix,
                                    const Vector3& targetVelocity, float parameter,
                                    uint32_t layerFlags)
{
    // Dereferences the resource unchecked; both spawning methods test it for null and readiness
    // first.
    return CreateVisEffect(*resource, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                           parameter, m_contentLevel, layerFlags);
}

VisEffect* VisualEffectList::Spawn(ObjectId handle, VisualEffectResource* resource,
                                   const Matrix& sourceMatrix, const Vector3& sourceVelocity,
                                   const Matrix& targetMatrix, const Vector3& targetVelocity,
                                   float parameter, uint32_t layerFlags)
{
    if (resource == nullptr || !resource->IsReady())
    {
        return nullptr;
    }
    VisEffect* effect = Create(resource, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                               parameter, layerFlags);
    if (effect == nullptr)
    {
        return nullptr;
    }
    effect->SetHandle(handle);
    m_effects.push_back(effect);
    // Spawning under a handle in use redirects the handle to the new effect. The older one stays
    // in the vector and plays on, out of reach of handle calls, until it is finished.
    m_handles[handle.GetValue()] = effect;
    return effect;
}

VisEffect* VisualEffectList::SpawnOneOff(VisualEffectResource* resource, const Matrix& sourceMatrix,
                                         const Vector3& sourceVelocity, const Matrix& targetMatrix,
                                         const Vector3& targetVelocity, float parameter,
                                         uint32_t layerFlags)
{
    // A one-off gets no entry in the handle map, so Remove could never stop a looping one; such
    // resources are refused.
    if (resource == nullptr || !resource->IsReady() || resource->IsLooping())
    {
        return nullptr;
    }
    VisEffect* effect = Create(resource, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                               parameter, layerFlags);
    if (effect == nullptr)
    {
        return nullptr;
    }
    effect->SetHandle(ObjectId());
    m_effects.push_back(effect);
    return effect;
}

VisEffect* VisualEffectList::Find(ObjectId handle) const
{
    auto it = m_handles.find(handle.GetValue());
    return it != m_handles.end() ? it->second : nullptr;
}

void VisualEffectList::UpdateInstance(ObjectId handle, const Matrix& sourceMatrix,
                                      const Vector3& sourceVelocity, const Matrix& targetMatrix,
                                      const Vector3& targetVelocity, float parameter)
{
    VisEffect* effect = Find(handle);
    if (effect == nullptr)
    {
        return;
    }
    // Placement and parameter are only stored on the effect here; its trees see the parameter at
    // the next Update.
    effect->SetPlacement(sourceMatrix, sourceVelocity, targetMatrix, targetVelocity);
    effect->SetParameter(parameter);
}

void VisualEffectList::Remove(ObjectId handle)
{
    auto it = m_handles.find(handle.GetValue());
    if (it == m_handles.end())
    {
        return;
    }
    // The effect stays in the vector so that its particles can run out, but the handle is free for
    // a new spawn at once.
    it->second->Stop();
    m_handles.erase(it);
}

void VisualEffectList::SetFlags(ObjectId handle, uint32_t layerFlags)
{
    VisEffect* effect = Find(handle);
    if (effect != nullptr)
    {
        effect->SetLayerFlags(layerFlags);
    }
}

void VisualEffectList::Update(float dt)
{
    // The negated test turns away zero, negative steps and a step that is not a number.
    if (!(dt > 0.0f))
    {
        return;
    }
    for (VisEffect* effect : m_effects)
    {
        effect->Update(dt, &m_collisionRegistry);
    }
}

void VisualEffectList::RemoveFinished()
{
    size_t i = 0;
    while (i < m_effects.size())
    {
        VisEffect* effect = m_effects[i];
        // Pruning comes first so that IsAlive judges the trees as they stand after it.
        effect->Prune();
        if (effect->IsAlive())
        {
            ++i;
            continue;
        }
        // The handle may already name a newer effect spawned under it: only
        // an entry that still points at this one is erased.
        if (effect->GetHandle().IsValid())
        {
            auto it = m_handles.find(effect->GetHandle().GetValue());
            if (it != m_handles.end() && it->second == effect)
            {
                m_handles.erase(it);
            }
        }
        delete effect;
        // The last effect fills the gap and the index stays put, so that it is checked too: with A
        // finished in A, B, C the vector becomes C, B and C is next. This breaks the distance
        // order, which the next Draw sorts again.
        m_effects[i] = m_effects.back();
        m_effects.pop_back();
    }
}

void VisualEffectList::Draw(const Camera& camera)
{
    if (m_effects.empty())
    {
        return;
    }
    m_cameraPosition = camera.GetPosition();
    for (VisEffect* effect : m_effects)
    {
        // All distances are stored before the sort, so the comparison reads fixed values. The
        // nearest effect comes first.
        effect->UpdateCameraDistance(m_cameraPosition);
    }
    std::sort(m_effects.begin(), m_effects.end(),
              [](const VisEffect* a, const VisEffect* b)
              { return a->GetCameraDistanceSq() < b->GetCameraDistanceSq(); });
    m_collisionRegistry.UpdateVisible(camera);
}

void VisualEffectList::DrawLayer(const Camera& camera, QuadBatch& batch, uint32_t layerMask)
{
    const Matrix frame = BuildCameraFrame(camera);
    for (VisEffect* effect : m_effects)
    {
        // One shared bit is enough: flags 6 match mask 2, while flags 0 match no mask and are
        // never drawn.
        if ((effect->GetLayerFlags() & layerMask) != 0)
        {
            effect->Draw(batch, frame);
        }
    }
}

void VisualEffectList::Clear()
{
    for (VisEffect* effect : m_effects)
    {
        // The vector holds one-offs and effects whose handle was removed as well, so walking it
        // rather than the map reaches them too. The map's pointers are dead after this and are
        // cleared with it.
        delete effect;
    }
    m_effects.clear();
    m_handles.clear();
}

Matrix BuildCameraFrame(const Camera& camera)
{
    // The axis getters bring a dirty camera up to date first.
    const Vector3& right = camera.GetRight();
    const Vector3& forward = camera.GetForward();
    const Vector3& up = camera.GetUpAxis();
    const Vector3& eye = camera.GetPosition();
    // The second row is forward and the third is up, so in this frame y runs into the view and z
    // runs up it; the last row puts the origin at the eye.
    return Matrix(right.x, right.y, right.z, 0.0f, forward.x, forward.y, forward.z, 0.0f, up.x,
                  up.y, up.z, 0.0f, eye.x, eye.y, eye.z, 1.0f);
}
