#pragma once
// How many particles may live at once: exactly 5000, shared by every particle
// emitter of every effect. A launch takes one from the budget and a death or
// a destroyed emitter gives it back, in constant time and without allocating;
// a launch that finds the budget spent is skipped, so one busy emitter starves
// the others until its particles die. Each emitter keeps its own particles
// (ParticleStore).
//
// Nothing can be taken before Initialize has run (the first particle
// template does it). Main thread only; no lock.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"

// One particle, as a whole: what a launch sets (Init) and what tests read and
// place. Emitters keep these fields in arrays of their own (ParticleStore).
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
    int32_t next = -1; // unused by the emitters' stores; -1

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

    // Fills the budget, once per run.
    static void Initialize();
    static bool IsInitialized() { return s_initialized; }
    // Takes one particle from the budget; false (nothing changes) when it is
    // spent or not yet initialised.
    static bool Allocate()
    {
        if (s_free <= 0)
        {
            return false;
        }
        --s_free;
        return true;
    }
    // Gives `count` particles back.
    static void Release(int32_t count = 1) { s_free += count; }
    static int32_t CountFree() { return s_free; }

private:
    static inline int32_t s_free = 0;
    static inline bool s_initialized = false;
};
