#include "visfx/ParticlePool.h"

namespace
{

ParticleRecord g_records[ParticlePool::kCapacity];
int32_t g_freeHead = -1;
bool g_initialized = false;

} // namespace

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
    width = 1.0f;
    cosineTerm = 0.0f;
    sineTerm = 0.0f;
    direction = Vector3(1.0f, 0.0f, 0.0f);
    stretch = 0.0f;
}

void ParticlePool::Initialize()
{
    if (g_initialized)
        return;
    for (int32_t i = 0; i < kCapacity - 1; ++i)
        g_records[i].next = i + 1;
    g_records[kCapacity - 1].next = -1;
    g_freeHead = 0;
    g_initialized = true;
}

bool ParticlePool::IsInitialized()
{
    return g_initialized;
}

int32_t ParticlePool::Allocate()
{
    const int32_t index = g_freeHead;
    if (index < 0)
        return -1;
    g_freeHead = g_records[index].next;
    return index;
}

void ParticlePool::Release(int32_t index)
{
    g_records[index].next = g_freeHead;
    g_freeHead = index;
}

ParticleRecord& ParticlePool::Get(int32_t index)
{
    return g_records[index];
}

ParticleRecord* ParticlePool::Records()
{
    return g_records;
}

int32_t ParticlePool::CountFree()
{
    int32_t count = 0;
    for (int32_t i = g_freeHead; i >= 0 && count <= kCapacity; i = g_records[i].next)
        ++count;
    return count;
}
