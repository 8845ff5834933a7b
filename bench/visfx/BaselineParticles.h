#pragma once
// The particle emitter as it was before each emitter kept its particles in a
// store of its own, field by field: a list of records of one program-wide
// pool of 5000, linked newest first, updated and drawn record by record
// through the quad batch's quad-by-quad path. It runs beside the emitter in
// the benchmarks, on the same template, launch for launch, so that their
// figures come from one run; the pool's free list can be put in a random
// order, as a pool in use for a while hands records out.
#include <cstdint>

#include "visfx/ParticlePool.h"
#include "visfx/Particles.h"

namespace baseline
{

constexpr int32_t kBaselineCapacity = 5000;

class BaselinePool
{
public:
    // Links every record into the free list: in index order, or shuffled by
    // a non-zero seed.
    static void Initialize(uint32_t shuffleSeed);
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
    static void Release(int32_t index)
    {
        s_records[index].next = s_freeHead;
        s_freeHead = index;
    }
    static ParticleRecord& Get(int32_t index) { return s_records[index]; }
    static ParticleRecord* Records() { return s_records; }
    static int32_t CountFree();

private:
    static inline ParticleRecord s_records[kBaselineCapacity];
    static inline int32_t s_freeHead = -1;
};

class BaselineParticles : public RenderObjectBase
{
public:
    explicit BaselineParticles(const ParticlesTemplate* t);
    ~BaselineParticles() override;

    bool IsAlive(const TransformObjectBase* parent) const override;
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;
    bool EmitParticle(const Matrix& world, const Vector3& sourceVelocity, float speed,
                      float emitterScale);
    void DrawParticles(QuadBatch& batch, const Matrix& cameraFrame,
                       const TransformObjectBase* emitter) const;

    int32_t GetFirstParticle() const { return m_firstParticle; }
    int32_t CountParticles() const;

private:
    const ParticlesTemplate& Template() const
    {
        return *static_cast<const ParticlesTemplate*>(m_template);
    }

    int32_t m_firstParticle = -1;
    float m_emissionCarry = 0.0f;
    float m_clampedParameter = 0.0f;
    float m_previousLifeFraction = 0.0f;
};

} // namespace baseline
