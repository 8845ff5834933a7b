#pragma once
// An entity's bounded float quantities by integer id: health (1), stamina or
// poise (2), the damage-taken multipliers of the damage types (20-24, and 60
// overall), freeze time (30) and a playable character's timed effect (31).
// Damage, healing and timed effects are all changes to pools; a change can
// fire an event on the entity's event player.
//
// Three of the pools travel in the entity's network state. Main thread only.
#include <cstdint>
#include <map>

#include "core/Matrix.h"
#include "core/Vector.h"

class BitStreamReader;
class BitStreamWriter;
class NetInputs;
class Entity;
class EventPlayer;
class StatMap;
struct SimulationContext;

struct PoolId
{
    enum : int32_t
    {
        Health = 1,
        Stamina = 2,
        // 20-24: damage taken per damage type 10-14.
        DamageFactorFirst = 20,
        Freeze = 30,
        TimedEffect = 31,
        DamageFactorAll = 60,
    };
};

// Change modes: 0 adds the amount, 1 adds amount percent of the value; any
// other mode changes nothing.
struct PoolChangeMode
{
    enum : int32_t
    {
        Add = 0,
        Percent = 1,
    };
};

class ResourcePools
{
public:
    // A remote entity's health is never brought below this by a local change.
    static constexpr float kRemoteHealthFloor = 0.01f;
    // A maximum stat that is absent caps health and stamina at this.
    static constexpr float kMissingMaxStat = 3.0f;

    struct ResourcePool
    {
        float min = 0.0f;
        float max = 1.0f;
        float value = 1.0f;

        // The value a change would produce from `from`, clamped into the
        // range; `from` itself for an unknown mode.
        float ComputeChange(int32_t mode, float amount, float from) const;
    };

    // `entity` may be null (a table of its own, treated as locally owned).
    ResourcePools(Entity* entity, SimulationContext* context, EventPlayer* eventPlayer,
                  const Matrix& transform);
    // A copy finds its own pools that travel; a move swaps the maps' nodes
    // and the links to them, so the table moved from holds what this one
    // held (nothing, for a new one) and writes only that.
    ResourcePools(const ResourcePools& other);
    ResourcePools& operator=(const ResourcePools& other);
    ResourcePools(ResourcePools&& other) noexcept;
    ResourcePools& operator=(ResourcePools&& other) noexcept;

    // Creates the pool with the value clamped into [min, max]; false, with
    // nothing changed, when the id exists.
    bool AddPool(int32_t id, float min, float max, float value);
    bool HasPool(int32_t id) const { return m_pools.count(id) != 0; }
    float Get(int32_t id, float fallback) const;
    // Stores the value as given, unclamped; false when the pool is absent.
    bool Set(int32_t id, float value);
    // Changes the pool (clamped), fires `event` once on the event player when
    // it is not 0 (even for an unknown mode), and keeps a remote entity's
    // health at or above 0.01. False when the pool is absent.
    bool Change(int32_t id, int32_t mode, float amount, int32_t event);
    // What Change would give from `from`; 0 when the pool is absent.
    float ComputeChange(int32_t id, int32_t mode, float amount, float from) const;
    // Copies every pool of this table into the other, replacing range and
    // value of pools it already has.
    void CopyTo(ResourcePools& other) const;
    // Once a pre-update: keeps the transform and velocity that fired events
    // carry, and caps health and stamina at their maximum stats.
    void UpdateFromStats(const StatMap& stats, const Matrix& transform, const Vector3& velocity);

    // Count (2 bits), then for each of pools 1, 2 and 60 that exist a 2-bit
    // code and its level (16, 12 and 5 bits) within its range.
    void WriteNetState(BitStreamWriter& writer) const;
    // What WriteNetState reads, for the record cache (NetInputs.h).
    void AddNetInputs(NetInputs& inputs) const;
    // Sets the named pools that exist; no event fires and nothing else clamps.
    // In two steps, as an extension's share is read (EntityExtension):
    // ParseNetState keeps the levels aside, TakeNetState sets them.
    void ParseNetState(BitStreamReader& reader);
    void TakeNetState();
    // Both, setting nothing when the reader ran out.
    void ReadNetState(BitStreamReader& reader);

    const std::map<int32_t, ResourcePool>& GetPools() const { return m_pools; }
    const Matrix& GetTransform() const { return m_transform; }

    // Pools 1, 2 and 60, by their code in the network state.
    static constexpr int32_t kNetPoolCount = 3;

private:
    bool IsRemote() const;
    // Finds the pools that travel again, after the map was copied.
    void RelinkNetPools();
    // Takes everything but the pools from the other table: the one list of
    // those members, which copies and moves alike share.
    void CopyLinks(const ResourcePools& other);

    Entity* m_entity = nullptr;
    std::map<int32_t, ResourcePool> m_pools;
    // The pools that travel, by code, null while absent: the network state
    // is written every step and would otherwise look each one up. Pools are
    // never taken out of the map, so its nodes stay where they are.
    ResourcePool* m_netPools[kNetPoolCount] = {};
    // What the last ParseNetState read, by code: the level, or below 0 for
    // a pool the state did not name.
    float m_parsedLevels[kNetPoolCount] = {-1.0f, -1.0f, -1.0f};
    EventPlayer* m_eventPlayer = nullptr;
    [[maybe_unused]] SimulationContext* m_context = nullptr;
    Matrix m_transform;
    Vector3 m_velocity;
};
