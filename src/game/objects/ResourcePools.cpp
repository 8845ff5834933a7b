/*
 * Keeps an entity's bounded quantities in an ordered map and carries three of them between peers
 * in a compact bit form. Gameplay calls look pools up in the map, while the network writer follows
 * a small array of pointers into the map's nodes, so code that adds or replaces nodes must set
 * those pointers too. Reading first parses levels into a side array of fractions and then applies
 * them, so a failed read can leave the pools untouched. UpdateFromStats stores the transform and
 * velocity that later events are fired with.
 */
#include "game/objects/ResourcePools.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/BitStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EventPlayer.h"
#include "game/objects/NetInputs.h"
#include "game/objects/Stats.h"

namespace
{
constexpr int32_t kCountBits = 2;
constexpr int32_t kCodeBits = 2;
// The one 2-bit code without a pool; it must never be used as an index into the three-element
// arrays.
constexpr uint32_t kNoPoolCode = 3;

// The pools that travel, by their 2-bit code, with the width of their level.
struct NetPool
{
    int32_t id;
    int32_t bits;
};
constexpr NetPool kNetPools[] = {
    {PoolId::Health, 16},
    {PoolId::Stamina, 12},
    {PoolId::DamageFactorAll, 5},
};
// A pool's position in this table is its code in the stream and its slot in m_netPools and
// m_parsedLevels, so reordering the entries changes the network format.
static_assert(std::size(kNetPools) == ResourcePools::kNetPoolCount);

// The pool's code in the network state, or -1 for a pool that does not travel.
int32_t NetPoolCode(int32_t id)
{
    for (int32_t code = 0; code < ResourcePools::kNetPoolCount; ++code)
    {
        if (kNetPools[code].id == id)
        {
            return code;
        }
    }
    return -1;
}

// The value's place in [max(min, 0), max] in `bits` bits; a value above the
// bottom never reads as 0, and one at or below it (negative health) is 0.
uint32_t LevelOf(const ResourcePools::ResourcePool& pool, int32_t bits)
{
    const float lo = std::max(pool.min, 0.0f);
    const uint32_t steps = (1u << bits) - 1u;
    // Written as a negation so that a NaN value also ends up as level 0.
    if (!(pool.value > lo))
    {
        return 0;
    }
    const float range = pool.max - lo;
    // With an empty or inverted range there is nothing to divide by, and a value above the bottom
    // counts as full.
    if (!(range > 0.0f))
    {
        return steps;
    }
    // For a pool of 0 to 100 in 5 bits, 50 gives 50 * 31 / 100 = 15.5 and is cut to 15, while 1
    // gives 0.31, is cut to 0 and then raised to 1.
    const float scaled = (pool.value - lo) * static_cast<float>(steps) / range;
    // The comparison comes before the cast because Set stores values unclamped: one far above max
    // would not fit the integer, and here it becomes the full level.
    const uint32_t level =
        scaled >= static_cast<float>(steps) ? steps : static_cast<uint32_t>(scaled);
    return std::max(level, 1u);
}
} // namespace

float ResourcePools::ResourcePool::ComputeChange(int32_t mode, float amount, float from) const
{
    float delta = 0.0f;
    if (mode == PoolChangeMode::Add)
    {
        delta = amount;
    }
    else if (mode == PoolChangeMode::Percent)
    {
        // The percentage is of the starting value, not of max: -25 percent from 80 is a change of
        // -20 and gives 60.
        delta = from * amount * 0.01f;
    }
    else
    {
        // This leaves before the clamp, so an unknown mode returns even an out-of-range value as
        // it was.
        return from;
    }
    return Clamp(from + delta, min, max);
}

ResourcePools::ResourcePools(Entity* entity, SimulationContext* context, EventPlayer* eventPlayer,
                             const Matrix& transform)
    : m_entity(entity), m_eventPlayer(eventPlayer), m_context(context), m_transform(transform)
{
}

ResourcePools::ResourcePools(const ResourcePools& other)
{
    *this = other;
}

ResourcePools& ResourcePools::operator=(const ResourcePools& other)
{
    if (this != &other)
    {
        CopyLinks(other);
        m_pools = other.m_pools;
        // The links must point at this map's own nodes; copying the other table's pointers would
        // leave them dangling once that table is gone.
        RelinkNetPools();
    }
    return *this;
}

ResourcePools::ResourcePools(ResourcePools&& other) noexcept
{
    *this = std::move(other);
}

ResourcePools& ResourcePools::operator=(ResourcePools&& other) noexcept
{
    if (this != &other)
    {
        CopyLinks(other);
        // Swapping maps keeps every node at its address, so the pointers stay valid as long as
        // both arrays are swapped along with the maps.
        m_pools.swap(other.m_pools);
        std::swap(m_netPools, other.m_netPools);
    }
    return *this;
}

// Levels that were parsed but not yet taken are not carried over.
void ResourcePools::CopyLinks(const ResourcePools& other)
{
    m_entity = other.m_entity;
    m_eventPlayer = other.m_eventPlayer;
    m_context = other.m_context;
    m_transform = other.m_transform;
    m_velocity = other.m_velocity;
}

void ResourcePools::RelinkNetPools()
{
    for (int32_t code = 0; code < kNetPoolCount; ++code)
    {
        const auto it = m_pools.find(kNetPools[code].id);
        m_netPools[code] = it != m_pools.end() ? &it->second : nullptr;
    }
}

bool ResourcePools::AddPool(int32_t id, float min, float max, float value)
{
    ResourcePool pool;
    pool.min = min;
    pool.max = max;
    pool.value = Clamp(value, min, max);
    const auto [it, added] = m_pools.emplace(id, pool);
    const int32_t code = NetPoolCode(id);
    // When the id already existed, its link already points to that node and needs no update.
    if (added && code >= 0)
    {
        m_netPools[code] = &it->second;
    }
    return added;
}

float ResourcePools::Get(int32_t id, float fallback) const
{
    const auto it = m_pools.find(id);
    return it == m_pools.end() ? fallback : it->second.value;
}

bool ResourcePools::Set(int32_t id, float value)
{
    const auto it = m_pools.find(id);
    if (it == m_pools.end())
    {
        return false;
    }
    it->second.value = value;
    return true;
}

bool ResourcePools::IsRemote() const
{
    return m_entity != nullptr && !m_entity->IsLocallyOwned();
}

bool ResourcePools::Change(int32_t id, int32_t mode, float amount, int32_t event)
{
    const auto it = m_pools.find(id);
    if (it == m_pools.end())
    {
        return false;
    }
    ResourcePool& pool = it->second;
    // The result is clamped and stored before the event fires, and the floor for remote health is
    // applied only after it.
    pool.value = pool.ComputeChange(mode, amount, pool.value);
    if (event != 0 && m_eventPlayer != nullptr)
    {
        m_eventPlayer->FireEvent(event, m_transform, m_velocity, 1.0f, 0);
    }
    // Only the owner's network record may bring a remote entity's health to 0.
    if (id == PoolId::Health && IsRemote())
    {
        // With a minimum of 0, a local hit of 25 on a remote entity with 10 health clamps to 0 and
        // is then lifted to 0.01, which LevelOf would still send as level 1.
        pool.value = std::max(pool.value, kRemoteHealthFloor);
    }
    return true;
}

float ResourcePools::ComputeChange(int32_t id, int32_t mode, float amount, float from) const
{
    const auto it = m_pools.find(id);
    if (it == m_pools.end())
    {
        return 0.0f;
    }
    return it->second.ComputeChange(mode, amount, from);
}

void ResourcePools::CopyTo(ResourcePools& other) const
{
    for (const auto& [id, pool] : m_pools)
    {
        // AddPool creates and links a pool the other table lacks. The assignment after it
        // overwrites the node in place, which keeps that link valid and also carries over a value
        // outside the range, which AddPool would have clamped.
        other.AddPool(id, pool.min, pool.max, pool.value);
        other.m_pools[id] = pool;
    }
}

void ResourcePools::UpdateFromStats(const StatMap& stats, const Matrix& transform,
                                    const Vector3& velocity)
{
    m_transform = transform;
    m_velocity = velocity;
    // This only ever lowers a value and leaves the pool's own max alone: with a maximum stat of
    // 100, health of 120 becomes 100 and health of 80 stays.
    const auto cap = [&](int32_t poolId, int32_t statId)
    {
        const auto it = m_pools.find(poolId);
        if (it != m_pools.end())
        {
            it->second.value = std::min(it->second.value, stats.Get(statId, kMissingMaxStat));
        }
    };
    cap(PoolId::Health, StatId::MaxHealth);
    cap(PoolId::Stamina, StatId::MaxStamina);
}

void ResourcePools::WriteNetState(BitStreamWriter& writer) const
{
    uint32_t count = 0;
    for (const ResourcePool* pool : m_netPools)
    {
        count += pool != nullptr ? 1u : 0u;
    }
    // The reader loops by this count, so it must match the entries written below; at most three
    // pools fit its 2 bits.
    writer.WriteUInt(count, kCountBits);
    for (uint32_t code = 0; code < std::size(kNetPools); ++code)
    {
        if (const ResourcePool* pool = m_netPools[code])
        {
            // The code and the level, in one write.
            const int32_t bits = kNetPools[code].bits;
            // The code takes the high bits, and the reader expects it before the level: full
            // stamina is (1 << 12) | 4095 = 8191 in 14 bits.
            writer.WriteUInt((code << bits) | LevelOf(*pool, bits), kCodeBits + bits);
        }
    }
}

void ResourcePools::AddNetInputs(NetInputs& inputs) const
{
    for (const ResourcePool* pool : m_netPools)
    {
        // Presence is recorded even for an absent pool, so that the inputs change when one is
        // added. Value, min and max are all that LevelOf depends on; anything it uses in future
        // has to be added here as well.
        inputs.Add(pool != nullptr);
        if (pool != nullptr)
        {
            inputs.Add(pool->value);
            inputs.Add(pool->min);
            inputs.Add(pool->max);
        }
    }
}

void ResourcePools::ParseNetState(BitStreamReader& reader)
{
    // Without this reset, a pool missing from the new state would be set again from an earlier
    // one.
    std::fill(std::begin(m_parsedLevels), std::end(m_parsedLevels), -1.0f);
    const uint32_t count = reader.ReadUInt32(kCountBits);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t code = reader.ReadUInt32(kCodeBits);
        // The skipped entry is taken to have no level bits, so the next code is read straight
        // after it.
        if (code == kNoPoolCode)
        {
            continue;
        }
        m_parsedLevels[code] = reader.ReadQuantizedFloat(kNetPools[code].bits, 0.0f, 1.0f);
    }
}

void ResourcePools::TakeNetState()
{
    for (uint32_t code = 0; code < std::size(kNetPools); ++code)
    {
        const float fraction = m_parsedLevels[code];
        // A negative fraction marks a pool the state did not name; it keeps its value, as does a
        // named pool that this table lacks.
        const auto it = fraction >= 0.0f ? m_pools.find(kNetPools[code].id) : m_pools.end();
        if (it == m_pools.end())
        {
            continue;
        }
        ResourcePool& pool = it->second;
        // This must be the same bottom that LevelOf uses. For a range of -50 to 200 it is 0, so a
        // fraction of 0.5 gives 100, and a sender's negative health arrives as 0.
        const float lo = std::max(pool.min, 0.0f);
        pool.value = lo + fraction * (pool.max - lo);
    }
}

void ResourcePools::ReadNetState(BitStreamReader& reader)
{
    ParseNetState(reader);
    // A failed parse may have left levels in m_parsedLevels, so callers that run the two steps
    // themselves need the same check before TakeNetState.
    if (!reader.Failed())
    {
        TakeNetState();
    }
}
