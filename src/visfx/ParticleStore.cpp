#include "visfx/ParticleStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "visfx/ParticlePool.h"

namespace
{

// The smallest buffer, in slots per field: a multiple of four, so that each
// field's array starts on a 16-byte boundary.
constexpr int32_t kMinCapacity = 64;
// The cache line added between one field's array and the next, in floats.
constexpr int32_t kStagger = 16;

size_t BufferFloats(int32_t capacity)
{
    return static_cast<size_t>(capacity + kStagger) * ParticleStore::kFieldCount;
}

// Buffers let go of by stores, kept for the next ones, with their slots per
// field. Main thread only.
struct SpareBuffer
{
    std::unique_ptr<float[]> buffer;
    int32_t capacity = 0;
};

std::vector<SpareBuffer>& Spares()
{
    // Never destroyed: stores of pooled emitters may go after static
    // destruction has begun.
    static auto* spares = new std::vector<SpareBuffer>();
    return *spares;
}

} // namespace

ParticleStore::~ParticleStore()
{
    if (m_buffer)
    {
        Spares().push_back(SpareBuffer{std::move(m_buffer), m_capacity});
    }
}

void ParticleStore::Reallocate(int32_t capacity)
{
    std::unique_ptr<float[]> buffer;
    // The smallest spare that is large enough, else a new one.
    std::vector<SpareBuffer>& spares = Spares();
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
    {
        if (it->capacity >= capacity && (best == spares.end() || it->capacity < best->capacity))
        {
            best = it;
        }
    }
    if (best != spares.end())
    {
        capacity = best->capacity;
        buffer = std::move(best->buffer);
        spares.erase(best);
    }
    else
    {
        buffer = std::make_unique_for_overwrite<float[]>(BufferFloats(capacity));
    }
    const int32_t count = Count();
    for (int32_t field = 0; field < kFieldCount; ++field)
    {
        if (count > 0)
        {
            std::memcpy(buffer.get() + static_cast<int64_t>(field) * (capacity + kStagger),
                        m_data + static_cast<int64_t>(field) * m_stride + m_begin,
                        sizeof(float) * static_cast<size_t>(count));
        }
    }
    if (m_buffer)
    {
        Spares().push_back(SpareBuffer{std::move(m_buffer), m_capacity});
    }
    m_buffer = std::move(buffer);
    m_data = m_buffer.get();
    m_capacity = capacity;
    m_stride = capacity + kStagger;
    m_begin = 0;
    m_end = count;
}

int32_t ParticleStore::Append()
{
    if (m_end == m_capacity)
    {
        const int32_t count = Count();
        if (count <= m_capacity / 2 && m_capacity > 0)
        {
            // At least half the slots free below the oldest: close up in the
            // buffer already held.
            for (int32_t field = 0; field < kFieldCount; ++field)
            {
                float* values = m_data + static_cast<int64_t>(field) * m_stride;
                std::memmove(values, values + m_begin, sizeof(float) * static_cast<size_t>(count));
            }
            m_begin = 0;
            m_end = count;
        }
        else
        {
            Reallocate(std::max(kMinCapacity, m_capacity * 2));
        }
    }
    return m_end++;
}

ParticleRecord ParticleStore::Get(int32_t slot) const
{
    const auto at = [&](Field field) { return (*this)[field][slot]; };
    ParticleRecord r;
    r.position = Vector3(at(kPositionX), at(kPositionY), at(kPositionZ));
    r.velocity = Vector3(at(kVelocityX), at(kVelocityY), at(kVelocityZ));
    r.rotation = at(kRotation);
    r.rotationSpeed = at(kRotationSpeed);
    r.sizeFactor = at(kSizeFactor);
    r.emitterScale = at(kEmitterScale);
    r.age = at(kAge);
    r.lifetime = at(kLifetime);
    r.seed = static_cast<int32_t>(at(kSeed));
    r.bounce = at(kBounce);
    r.launchColor = Color(at(kLaunchR), at(kLaunchG), at(kLaunchB), at(kLaunchA));
    r.launchValue = at(kLaunchValue);
    r.lifeFraction = at(kLifeFraction);
    r.color = Color(at(kColorR), at(kColorG), at(kColorB), at(kColorA));
    r.quadValue = at(kQuadValue);
    r.halfSize = at(kHalfSize);
    r.width = at(kWidth);
    r.cosineTerm = at(kCosineTerm);
    r.sineTerm = at(kSineTerm);
    r.direction = Vector3(at(kDirectionX), at(kDirectionY), at(kDirectionZ));
    r.stretch = at(kStretch);
    r.next = -1;
    return r;
}

void ParticleStore::Set(int32_t slot, const ParticleRecord& r)
{
    const auto put = [&](Field field, float value) { (*this)[field][slot] = value; };
    put(kPositionX, r.position.x);
    put(kPositionY, r.position.y);
    put(kPositionZ, r.position.z);
    put(kVelocityX, r.velocity.x);
    put(kVelocityY, r.velocity.y);
    put(kVelocityZ, r.velocity.z);
    put(kRotation, r.rotation);
    put(kRotationSpeed, r.rotationSpeed);
    put(kSizeFactor, r.sizeFactor);
    put(kEmitterScale, r.emitterScale);
    put(kAge, r.age);
    put(kLifetime, r.lifetime);
    put(kSeed, static_cast<float>(r.seed));
    put(kBounce, r.bounce);
    put(kLaunchR, r.launchColor.r);
    put(kLaunchG, r.launchColor.g);
    put(kLaunchB, r.launchColor.b);
    put(kLaunchA, r.launchColor.a);
    put(kLaunchValue, r.launchValue);
    put(kLifeFraction, r.lifeFraction);
    put(kColorR, r.color.r);
    put(kColorG, r.color.g);
    put(kColorB, r.color.b);
    put(kColorA, r.color.a);
    put(kQuadValue, r.quadValue);
    put(kHalfSize, r.halfSize);
    put(kWidth, r.width);
    put(kCosineTerm, r.cosineTerm);
    put(kSineTerm, r.sineTerm);
    put(kDirectionX, r.direction.x);
    put(kDirectionY, r.direction.y);
    put(kDirectionZ, r.direction.z);
    put(kStretch, r.stretch);
    // The rotation's cosine and sine follow the rotation set.
    float sine = 0.0f;
    float cosine = 1.0f;
    ::sincosf(r.rotation, &sine, &cosine);
    put(kRotationCos, cosine);
    put(kRotationSin, sine);
}
