#pragma once
// The one program-wide store of live particles: exactly 5000 records shared
// by every particle emitter of every effect, linked by int32 indices into
// per-emitter lists and a free list. Launching and killing a particle are
// constant-time list operations with no allocation. The store never grows:
// a launch that finds it empty is skipped.
//
// Nothing can be taken before Initialize has run (the first particle
// template does it). Main thread only; no lock.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"

class ParticlesTemplate;
class TransformObjectBase;
class VisFXCollisionRegistry;

// One live particle.
struct ParticleRecord
{
    Vector3 position; // world space, or the emitter's own space (local-space emitters)
    Vector3 velocity; // units per second
    float rotation = 0.0f;
    float rotationSpeed = 0.0f;
    float sizeFactor = 1.0f;   // from the size variance
    float emitterScale = 1.0f; // length of the emitter's X axis at launch
    float age = 0.0f;
    float lifetime = 0.0f;
    int32_t seed = 0; // picks the frame of a random-frame texture
    float bounce = 0.0f;
    Color launchColor; // the emitter's colour and alpha at launch
    float launchValue = 0.0f;
    float lifeFraction = 0.0f; // as of the last update
    Color color;               // to draw with; alpha 0 is not drawn
    float quadValue = 0.0f;
    float halfSize = 0.0f;
    float width = 1.0f;
    float cosineTerm = 0.0f;             // cos(rotation) x half size
    float sineTerm = 0.0f;               // sin(rotation) x half size
    Vector3 direction{1.0f, 0.0f, 0.0f}; // of motion (orientation 0)
    float stretch = 0.0f;
    int32_t next = -1; // next record of the same list, -1 at the end

    // The launch values; the drawing values start at zero so that the
    // particle is not drawn before its first update.
    void Init(const Vector3& position, const Vector3& velocity, float rotation, float rotationSpeed,
              float sizeFactor, float emitterScale, float lifetime, const Color& launchColor,
              float launchValue, int32_t seed, float bounce);
};

class ParticlePool
{
public:
    static constexpr int32_t kCapacity = 5000;

    // Links every record into the free list, once per run.
    static void Initialize();
    static bool IsInitialized() { return s_initialized; }
    // The head of the free list, or -1 (nothing changes) when it is empty.
    static int32_t Allocate()
    {
        const int32_t index = s_freeHead;
        if (index < 0)
        {
            return -1;
        }
        s_freeHead = s_records[index].next;
        return index;
    }
    // Pushes the record back on the free list.
    static void Release(int32_t index)
    {
        s_records[index].next = s_freeHead;
        s_freeHead = index;
    }
    static ParticleRecord& Get(int32_t index) { return s_records[index]; }
    static ParticleRecord* Records() { return s_records; }
    // Walks the free list (for tests and diagnostics).
    static int32_t CountFree();

private:
    static inline ParticleRecord s_records[kCapacity];
    static inline int32_t s_freeHead = -1;
    static inline bool s_initialized = false;
};
