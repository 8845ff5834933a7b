#pragma once
// One emitter's live particles, stored field by field: every field of the
// particles is an array of its own, so that an update or a draw walks each
// field front to back instead of hopping from record to record.
//
// The particles are kept oldest first in the slots [Begin(), End()); the
// newest is at End() - 1, so walking down from End() - 1 visits them newest
// first, the order they are updated and drawn in. A launch appends at End();
// an update that loses particles closes the gaps by moving the older ones up,
// which keeps the order, and then raises Begin().
//
// The arrays of all fields share one buffer, staggered by a cache line. A store grows it (to twice
// the slots) only when it has no free slot at either end; a buffer a store lets go of is kept for
// the next store that needs one, so that once effects have run a while no launch allocates. How
// many particles may live at once is the ParticlePool's budget, not the store's.
//
// Main thread only, like everything that updates and draws effects.
#include <cstdint>
#include <memory>

struct ParticleRecord;

class ParticleStore
{
public:
    // The fields, one array each. Seeds (15-bit integers) are kept as floats,
    // which hold them exactly.
    enum Field : int32_t
    {
        kPositionX,
        kPositionY,
        kPositionZ,
        kVelocityX,
        kVelocityY,
        kVelocityZ,
        kRotation,
        kRotationSpeed,
        kSizeFactor,
        kEmitterScale,
        kAge,
        kLifetime,
        kSeed,
        kBounce,
        kLaunchR,
        kLaunchG,
        kLaunchB,
        kLaunchA,
        kLaunchValue,
        kLifeFraction,
        kColorR,
        kColorG,
        kColorB,
        kColorA,
        kQuadValue,
        kHalfSize,
        kWidth,
        kCosineTerm,
        kSineTerm,
        kDirectionX,
        kDirectionY,
        kDirectionZ,
        kStretch,
        // The cosine and sine of the rotation as of the last time they were
        // taken: particles that do not spin are laid out without them.
        kRotationCos,
        kRotationSin,
        kFieldCount
    };

    ParticleStore() = default;
    // Hands the buffer on to the next store.
    ~ParticleStore();
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;

    int32_t Begin() const { return m_begin; }
    int32_t End() const { return m_end; }
    int32_t Count() const { return m_end - m_begin; }
    bool IsEmpty() const { return m_end == m_begin; }

    // The array of one field, indexed by slot.
    float* operator[](Field field) { return m_data + static_cast<int64_t>(field) * m_stride; }
    const float* operator[](Field field) const
    {
        return m_data + static_cast<int64_t>(field) * m_stride;
    }

    // A free slot at End() for a new particle (its fields hold whatever the
    // slot held before), End() advanced past it; returns the slot.
    int32_t Append();
    // After an update has moved the survivors up: the oldest is at `begin`.
    void SetBegin(int32_t begin) { m_begin = begin; }
    // Forgets every particle; the buffer stays.
    void Clear() { m_begin = m_end = 0; }

    // The particle of a slot as one record (next index -1), and back.
    ParticleRecord Get(int32_t slot) const;
    void Set(int32_t slot, const ParticleRecord& record);

private:
    // Moves the particles to the start of a buffer with room for `capacity`.
    void Reallocate(int32_t capacity);

    std::unique_ptr<float[]> m_buffer;
    float* m_data = nullptr;
    int32_t m_capacity = 0; // slots per field
    // Floats from one field's array to the next: the slots and a cache line
    // more, so that the same slot of every field falls in a different cache
    // set (at a stride of a whole number of pages the arrays of a walk would
    // all compete for the same few lines).
    int32_t m_stride = 0;
    int32_t m_begin = 0;
    int32_t m_end = 0;
};
