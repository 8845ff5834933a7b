/*
 * Keeps the things emitter nodes ask for alive between frames by matching each emit against the
 * entry its key made earlier. An emit goes through Mark, which finds or makes the entry and hands
 * back its handle, and the answer picks between a spawn and an update in the effect list, the
 * sound manager or the scene. BeginFrame has to clear the marks before the emits and Sweep has to
 * follow them, since an entry still unmarked by then counts as ended. The handle counter is shared
 * by all registries, while entries and their spawn order belong to one.
 */
#include "animation/SpawnedEffectRegistry.h"

#include <algorithm>
#include <vector>

#include "Packages/FMod/SoundManager.h"
#include "animation/EffectScene.h"
#include "resources/VisualEffectResource.h"
#include "visfx/VisualEffectList.h"

namespace
{

// Spawns counted from 0; the handle is this plus bit 30.
uint32_t g_handleCounter = 0;

// Given with each cue, because EmitSound receives a matrix and no velocity.
const Vector3 kNoVelocity{};

} // namespace

SpawnedEffectRegistry::SpawnedEffectRegistry(SoundManager* soundManager,
                                             VisualEffectList* effectList, EffectScene* scene)
    : m_soundManager(soundManager), m_effectList(effectList), m_scene(scene)
{
}

SpawnedEffectRegistry::~SpawnedEffectRegistry()
{
    // Spawned things live in the list, the manager and the scene, not here, so they are taken out
    // while their handles are still known. Those three objects must therefore outlive the
    // registry.
    RemoveAll();
}

ObjectId SpawnedEffectRegistry::PeekNextHandle()
{
    // The counter stays below bit 30, so the OR acts as an addition: counter 5 gives 0x40000005.
    return ObjectId(kHandleBit | g_handleCounter);
}

void SpawnedEffectRegistry::SetHandleCounter(uint32_t counter)
{
    // Higher bits are dropped, so 0x40000000 sets the counter to 0 and cannot spill into the
    // handle bit.
    g_handleCounter = counter & kHandleCounterMask;
}

ObjectId SpawnedEffectRegistry::TakeHandle()
{
    // Read before the counter moves on, so the handle taken is the one PeekNextHandle announced.
    // At counter 0x3FFFFFFF that is 0x7FFFFFFF, and the next one is 0x40000000 again.
    const ObjectId handle = PeekNextHandle();
    // Back to the first value rather than into bit 31.
    g_handleCounter = (g_handleCounter + 1) & kHandleCounterMask;
    return handle;
}

bool SpawnedEffectRegistry::Mark(EntryMap& map, EmitterKey key, ObjectId& handle)
{
    auto it = map.find(key);
    if (it != map.end())
    {
        // A second emit of the same key within a frame also lands here and so becomes an update,
        // not a second spawn.
        it->second.marked = true;
        handle = it->second.handle;
        return false;
    }
    handle = TakeHandle();
    // The entry starts out marked, or the Sweep of this same frame would remove what was just
    // spawned. Its spawn order is fixed here and later marks leave it alone.
    map.emplace(key, Entry{handle, true, m_nextSpawnOrder++});
    return true;
}

void SpawnedEffectRegistry::BeginFrame()
{
    // Only marks change and nothing outside is called, so the order of the maps is free here,
    // unlike in RemoveEntries.
    for (EntryMap* map : {&m_visualEffects, &m_sounds, &m_cameraShakes, &m_lights,
                          &m_chromaticAberrations, &m_vignetteOverrides, &m_colorGradingOverrides})
    {
        for (auto& [key, entry] : *map)
        {
            entry.marked = false;
        }
    }
}

namespace
{

// Removes every entry not marked, or every entry when `all`, oldest first.
template <class Remove>
void RemoveUnmarked(SpawnedEffectRegistry::EntryMap& map, bool all, Remove remove)
{
    // The map runs in key order, so the entries are copied out first and sorted afterwards.
    std::vector<SpawnedEffectRegistry::Entry> doomed;
    for (auto it = map.begin(); it != map.end();)
    {
        if (all || !it->second.marked)
        {
            doomed.push_back(it->second);
            // The erased iterator is no longer valid; the loop goes on from the one erase returns.
            it = map.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // Two entries with keys 10 and 20 and spawn orders 7 and 3 leave the map as 10, 20 but are
    // removed as 20, 10. Spawn orders do not repeat within a registry, so an unstable sort gives a
    // fixed result.
    std::sort(doomed.begin(), doomed.end(),
              [](const SpawnedEffectRegistry::Entry& a, const SpawnedEffectRegistry::Entry& b)
              { return a.spawnOrder < b.spawnOrder; });
    for (const SpawnedEffectRegistry::Entry& entry : doomed)
    {
        remove(entry.handle);
    }
}

} // namespace

void SpawnedEffectRegistry::Sweep()
{
    RemoveEntries(false);
}

void SpawnedEffectRegistry::RemoveAll()
{
    RemoveEntries(true);
}

void SpawnedEffectRegistry::RemoveEntries(bool all)
{
    // The order of the kinds is the order of the removals the renderer sees.
    RemoveUnmarked(m_visualEffects, all, [this](ObjectId handle) { RemoveVisualEffect(handle); });
    RemoveUnmarked(m_sounds, all, [this](ObjectId handle) { RemoveSound(handle); });
    // Scene kinds are only ever entered with a scene.
    if (m_scene == nullptr)
    {
        return;
    }
    RemoveUnmarked(m_cameraShakes, all,
                   [this](ObjectId handle) { m_scene->RemoveCameraShake(handle); });
    RemoveUnmarked(m_chromaticAberrations, all,
                   [this](ObjectId handle) { m_scene->RemoveChromaticAberration(handle); });
    RemoveUnmarked(m_vignetteOverrides, all,
                   [this](ObjectId handle) { m_scene->RemoveVignetteOverride(handle); });
    RemoveUnmarked(m_colorGradingOverrides, all,
                   [this](ObjectId handle) { m_scene->RemoveColorGradingOverride(handle); });
    RemoveUnmarked(m_lights, all, [this](ObjectId handle) { m_scene->RemoveOmniLight(handle); });
}

void SpawnedEffectRegistry::RemoveVisualEffect(ObjectId handle)
{
    // The list needs no null check, because EmitVisualEffect makes no entry without one. The call
    // also goes out for one-off entries, whose handle the list never received.
    m_effectList->Remove(handle);
}

void SpawnedEffectRegistry::RemoveSound(ObjectId handle)
{
    // One-off cues are spawned with their handle too, so this removal names a cue the manager was
    // told about, whether it was a one-off or not.
    m_soundManager->Remove3DCue(handle.GetValue());
}

namespace
{

// What every kind does with an emit: a key already entered is updated
// (unless one-off), a new key spawns, once-only when one-off.
template <class Update, class SpawnOneOff, class Spawn>
void Dispatch(bool isNew, bool oneOff, Update update, SpawnOneOff spawnOneOff, Spawn spawn)
{
    // The mark was already renewed by the time this runs, so a one-off that keeps emitting keeps
    // its entry although nothing is called for it.
    if (!isNew)
    {
        if (!oneOff)
        {
            update();
        }
    }
    else if (oneOff)
    {
        spawnOneOff();
    }
    else
    {
        spawn();
    }
}

} // namespace

void SpawnedEffectRegistry::EmitVisualEffect(EmitterKey key, VisualEffectResource* effect,
                                             const Matrix& source, const Vector3& sourceVelocity,
                                             const Matrix& target, const Vector3& targetVelocity,
                                             float effectParameter, bool oneOff)
{
    // An effect still loading makes no entry either (asking queues its
    // load): the emitter spawns it in the first frame it can run, where an
    // entry made now would stand for an effect the list dropped.
    if (m_effectList == nullptr || effect == nullptr || !effect->IsReady())
    {
        // Leaving before Mark also affects an existing entry: if its effect stops being ready, the
        // entry stays unmarked, Sweep removes it, and a later emit spawns it under a new handle.
        return;
    }
    ObjectId handle;
    // Mark runs while the arguments are evaluated, before Dispatch calls a lambda. The lambdas
    // capture the handle by reference and so see the value Mark filled in.
    Dispatch(
        Mark(m_visualEffects, key, handle), oneOff,
        [&]
        {
            // The effect itself is not passed again. A key that switches to another effect goes on
            // updating the one it spawned, until it misses a frame and is swept.
            m_effectList->UpdateInstance(handle, source, sourceVelocity, target, targetVelocity,
                                         effectParameter);
        },
        [&]
        {
            // A looping one-off would never end; the entry still holds the
            // node back from trying again every frame.
            if (!effect->IsLooping())
            {
                // The handle is not passed on, so the list cannot update this instance by it; the
                // handle only fills the entry.
                m_effectList->SpawnOneOff(effect, source, sourceVelocity, target, targetVelocity,
                                          effectParameter, m_layerFlags);
            }
        },
        [&]
        {
            m_effectList->Spawn(handle, effect, source, sourceVelocity, target, targetVelocity,
                                effectParameter, m_layerFlags);
        });
}

void SpawnedEffectRegistry::EmitVisualEffect(EmitterKey key, VisualEffectResource* effect,
                                             const Matrix& matrix, const Vector3& velocity,
                                             float effectParameter, bool oneOff)
{
    EmitVisualEffect(key, effect, matrix, velocity, matrix, velocity, effectParameter, oneOff);
}

void SpawnedEffectRegistry::EmitSound(EmitterKey key, uint32_t eventHash, const Matrix& world,
                                      float value, bool oneOff)
{
    if (m_soundManager == nullptr)
    {
        return;
    }
    ObjectId handle;
    // Mark is called ahead of Dispatch here because the cue number is copied out of the handle,
    // which is not filled in before.
    const bool isNew = Mark(m_sounds, key, handle);
    const uint32_t cue = handle.GetValue();
    const Vector3 position = TranslationOf(world);
    // The event is named only at spawn; updates carry the position and the value.
    Dispatch(
        isNew, oneOff, [&] { m_soundManager->Update3DCue(cue, position, kNoVelocity, value); },
        [&] { m_soundManager->SpawnOneOff3DCue(cue, eventHash, position, kNoVelocity, value); },
        [&] { m_soundManager->Spawn3DCue(cue, eventHash, position, kNoVelocity, value); });
}

void SpawnedEffectRegistry::EmitCameraShake(EmitterKey key, const Matrix& world, float radius,
                                            float strength, bool oneOff)
{
    if (m_scene == nullptr)
    {
        return;
    }
    ObjectId handle;
    const Vector3 position = TranslationOf(world);
    // As with visual effects, a one-off shake reaches the scene without a handle, yet its entry's
    // handle is still sent to RemoveCameraShake once the key stops emitting.
    Dispatch(
        Mark(m_cameraShakes, key, handle), oneOff,
        [&] { m_scene->UpdateCameraShake(handle, position, radius, strength); },
        [&] { m_scene->SpawnOneOffCameraShake(position, radius, strength); },
        [&] { m_scene->SpawnCameraShake(handle, position, radius, strength); });
}

void SpawnedEffectRegistry::EmitChromaticAberration(EmitterKey key, const Matrix& world,
                                                    float radius, float strength, bool oneOff)
{
    if (m_scene == nullptr)
    {
        return;
    }
    ObjectId handle;
    const Vector3 position = TranslationOf(world);
    // Follows the same path as camera shakes, with entries in a map of its own, so one key can
    // hold a shake and an aberration at once under different handles.
    Dispatch(
        Mark(m_chromaticAberrations, key, handle), oneOff,
        [&] { m_scene->UpdateChromaticAberration(handle, position, radius, strength); },
        [&] { m_scene->SpawnOneOffChromaticAberration(position, radius, strength); },
        [&] { m_scene->SpawnChromaticAberration(handle, position, radius, strength); });
}

void SpawnedEffectRegistry::EmitLight(EmitterKey key, const Vector3& position, const Color& color,
                                      float value, float parameter1, float parameter2)
{
    if (m_scene == nullptr)
    {
        return;
    }
    ObjectId handle;
    // Lights have no one-off form, so the result of Mark decides directly between spawn and
    // update.
    if (Mark(m_lights, key, handle))
    {
        m_scene->SpawnOmniLight(handle, position, color, value, parameter1, parameter2);
    }
    else
    {
        // All values are sent again, so a light can move and change colour while it keeps its
        // handle.
        m_scene->UpdateOmniLight(handle, position, color, value, parameter1, parameter2);
    }
}

void SpawnedEffectRegistry::EmitVignetteOverride(EmitterKey key, float radius, float softness,
                                                 float opacity, float weight)
{
    if (m_scene == nullptr)
    {
        return;
    }
    ObjectId handle;
    if (Mark(m_vignetteOverrides, key, handle))
    {
        m_scene->SpawnVignetteOverride(handle, radius, softness, opacity, weight);
    }
    else
    {
        // A changed radius, softness or opacity goes unnoticed while the key keeps emitting; it
        // takes effect after a frame without an emit, when the key spawns anew.
        m_scene->UpdateVignetteOverride(handle, weight);
    }
}

void SpawnedEffectRegistry::EmitColorGradingOverride(EmitterKey key, uint32_t tableId, float weight)
{
    if (m_scene == nullptr)
    {
        return;
    }
    ObjectId handle;
    if (Mark(m_colorGradingOverrides, key, handle))
    {
        m_scene->SpawnColorGradingOverride(handle, tableId, weight);
    }
    else
    {
        // A key that goes from table 5 to table 9 without missing a frame only has its weight
        // updated, and the scene is not told of table 9.
        m_scene->UpdateColorGradingOverride(handle, weight);
    }
}
