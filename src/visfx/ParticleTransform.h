#pragma once
// The flying node an object emitter launches: a position and a velocity
// under its emitter's force settings (constant force, or pulled towards the
// other tree's root or towards its parent, the emitter) and drag. Its world
// is a pure translation. It lives while it holds children or render
// objects.
#include "visfx/ObjectEmitter.h"

class ParticleTransform : public TransformObjectBase, public PooledObject<ParticleTransform>
{
public:
    static constexpr const char* kPoolName = "ParticleTransform";
    static constexpr int kPoolBlocks = 20;

    explicit ParticleTransform(const ObjectEmitterTemplate* emitterTemplate)
        : TransformObjectBase(emitterTemplate)
    {
    }

    void Init(const Vector3& position, const Vector3& velocity);
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;

    const Vector3& GetFlightPosition() const { return m_position; }

private:
    Vector3 m_position;
};
