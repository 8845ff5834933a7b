#pragma once
// The spawned-effect registry of one puppet or sprite instance: it turns the
// per-frame wishes of emitter nodes ("this effect, sound, light, shake or
// override exists now, here") into spawn, update and remove calls.
//
// A mark-and-sweep over one ordered map per kind, keyed by the emitting node:
//  - the first frame a key emits, the thing is spawned under a new handle;
//  - later frames update it (a one-off thing is spawned once and neither
//    updated nor spawned again while its key keeps emitting);
//  - the first frame the key does not emit, Sweep removes it; emitting again
//    spawns it again under a new handle.
// Removals go kind by kind and, within a kind, in the order the entries were
// made: sprite keys are addresses, and an order that followed them would
// change from run to run.
// The owner calls, once per frame: BeginFrame, the emits of its nodes, Sweep.
//
// Keys: a puppet node's id (nodes without an id share -1, so the first
// emitter of a kind spawns and later ones in the frame update that one thing);
// for sprites the node object itself (EmitterKeyOf). Keys are per registry
// and per kind.
//
// Handles come from one counter shared by every registry: 0x40000000 + n, n
// counting spawns from 0 and wrapping back to 0 after 0x3FFFFFFF, so a handle
// always has bit 30 set and never bit 31, apart from the render object ids
// that game code allocates.
//
// Where things go: visual effects to the effect list, sounds to the sound
// manager, everything else to the scene. Kinds that live in the scene do
// nothing without one (puppets in the UI); a null effect list or sound
// manager likewise drops its kind.
//
// Main thread only, inside the render step; the counter is a plain global.
#include <cstdint>
#include <map>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class EffectScene;
class SoundManager;
class VisualEffectList;
class VisualEffectResource;

using EmitterKey = int64_t;

// The key of an emitter known by its object (sprite nodes).
inline EmitterKey EmitterKeyOf(const void* node)
{
    return static_cast<EmitterKey>(reinterpret_cast<uintptr_t>(node));
}

class SpawnedEffectRegistry
{
public:
    static constexpr uint32_t kHandleBit = 0x40000000u;
    static constexpr uint32_t kHandleCounterMask = 0x3FFFFFFFu;

    struct Entry
    {
        ObjectId handle;
        bool marked = false;
        // When the entry was made, counted per registry: removals go in this
        // order, so that keys made of addresses never reorder them.
        uint64_t spawnOrder = 0;
    };
    using EntryMap = std::map<EmitterKey, Entry>;

    SpawnedEffectRegistry(SoundManager* soundManager, VisualEffectList* effectList,
                          EffectScene* scene);
    // RemoveAll.
    ~SpawnedEffectRegistry();
    SpawnedEffectRegistry(const SpawnedEffectRegistry&) = delete;
    SpawnedEffectRegistry& operator=(const SpawnedEffectRegistry&) = delete;

    // Clears the mark of every entry.
    void BeginFrame();
    // Removes every entry not marked since BeginFrame.
    void Sweep();
    // Removes every entry.
    void RemoveAll();

    // No entry is made for a null effect or one not yet loaded (asking
    // queues it; the emit of a later frame spawns it). A one-off looping
    // effect is not spawned at all (it would never end), but its entry is
    // kept.
    void EmitVisualEffect(EmitterKey key, VisualEffectResource* effect, const Matrix& source,
                          const Vector3& sourceVelocity, const Matrix& target,
                          const Vector3& targetVelocity, float effectParameter, bool oneOff);
    // The matrix and velocity as both source and target (sprites).
    void EmitVisualEffect(EmitterKey key, VisualEffectResource* effect, const Matrix& matrix,
                          const Vector3& velocity, float effectParameter, bool oneOff);
    // `value` reaches the event's "strength".
    void EmitSound(EmitterKey key, uint32_t eventHash, const Matrix& world, float value,
                   bool oneOff);
    void EmitCameraShake(EmitterKey key, const Matrix& world, float radius, float strength,
                         bool oneOff);
    void EmitChromaticAberration(EmitterKey key, const Matrix& world, float radius, float strength,
                                 bool oneOff);
    void EmitLight(EmitterKey key, const Vector3& position, const Color& color, float value,
                   float parameter1, float parameter2);
    // Radius, softness and opacity are given at spawn only; later frames
    // change only the weight. Likewise the table of a colour-grading override.
    void EmitVignetteOverride(EmitterKey key, float radius, float softness, float opacity,
                              float weight);
    void EmitColorGradingOverride(EmitterKey key, uint32_t tableId, float weight);

    // Inspection.
    const EntryMap& GetVisualEffects() const { return m_visualEffects; }
    const EntryMap& GetSounds() const { return m_sounds; }
    const EntryMap& GetCameraShakes() const { return m_cameraShakes; }
    const EntryMap& GetLights() const { return m_lights; }
    const EntryMap& GetChromaticAberrations() const { return m_chromaticAberrations; }
    const EntryMap& GetVignetteOverrides() const { return m_vignetteOverrides; }
    const EntryMap& GetColorGradingOverrides() const { return m_colorGradingOverrides; }
    uint32_t GetLayerFlags() const { return m_layerFlags; }

    // The handle the next spawn of any registry takes, and a way to move the
    // shared counter (tests of the wrap).
    static ObjectId PeekNextHandle();
    static void SetHandleCounter(uint32_t counter);

private:
    static ObjectId TakeHandle();
    // Finds the key's entry and marks it, or makes a marked one with a new
    // handle. True when the entry is new.
    bool Mark(EntryMap& map, EmitterKey key, ObjectId& handle);
    // Sweep (`all` false) or RemoveAll (`all` true).
    void RemoveEntries(bool all);
    void RemoveVisualEffect(ObjectId handle);
    void RemoveSound(ObjectId handle);

    SoundManager* m_soundManager;
    VisualEffectList* m_effectList;
    EffectScene* m_scene;
    EntryMap m_visualEffects;
    EntryMap m_sounds;
    EntryMap m_cameraShakes;
    EntryMap m_lights;
    EntryMap m_chromaticAberrations;
    EntryMap m_vignetteOverrides;
    EntryMap m_colorGradingOverrides;
    uint32_t m_layerFlags = 1;
    uint64_t m_nextSpawnOrder = 0;
};
