/*
 * Sets up a particle's launch state and fills the budget that launches draw on.
 */
#include "visfx/ParticlePool.h"

void ParticleRecord::Init(const Vector3& position_, const Vector3& velocity_, float rotation_,
                          float rotationSpeed_, float sizeFactor_, float emitterScale_,
                          float lifetime_, const Color& launchColor_, float launchValue_,
                          int32_t seed_, float bounce_)
{
    position = position_;
    velocity = velocity_;
    rotation = rotation_;
    rotationSpeed = rotationSpeed_;
    sizeFactor = sizeFactor_;
    emitterScale = emitterScale_;
    age = 0.0f;
    lifetime = lifetime_;
    seed = seed_;
    bounce = bounce_;
    launchColor = launchColor_;
    launchValue = launchValue_;
    color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    halfSize = 0.0f;
    // Neutral shape until an update computes the real one: unit width and a unit direction along
    // X.
    width = 1.0f;
    cosineTerm = 0.0f;
    sineTerm = 0.0f;
    direction = Vector3(1.0f, 0.0f, 0.0f);
    stretch = 0.0f;
}

void ParticlePool::Initialize()
{
    // Filling again would forget the particles still alive: with 200 out, the budget would jump
    // from 4800 to 5000 and let 5200 live at once.
    if (s_initialized)
    {
        return;
    }
    s_free = kCapacity;
    s_initialized = true;
}
