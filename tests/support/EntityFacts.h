#pragma once
// What one machine holds of the entities of a level that every machine must
// agree on, for the agreement check (AgreementCheck.h), each read from that
// machine's own state, named after the level's simulation id so that a
// machine still in the last level or still loading the next one is out of
// that place: each warrior's life (alive, down or dead), holder and health
// band; each foe's existence and life, each object's state (a chest opened,
// a pickup taken, a door unlocked) and holder, each projectile in flight.
// An entity's owner decides its facts. LevelFacts.h adds the crew's slots,
// the level's chunks and camera locks and the bosses.
//
// An entity is named by its owner while the owner sends it to its peers (its
// players and the shared entities it took, wherever they stand; the others
// within its send range about its camera), as "?" while it stands at the
// edge of that range (where one step's camera move decides), and by every
// other machine while it holds a copy: a foe the host stops sending, or one
// a client still holds after the host removed it, is a difference.
//
// A value that travels quantised is taken as it arrives on every machine,
// so that the sender's own value and its copy fall alike.
//
// Header-only: the suites that use it link the game's libraries.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/BitStream.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "support/AgreementCheck.h"

namespace fjtest
{

// A boss's health travels as a 10-bit share of its maximum, a pool's as a
// 16-bit share.
constexpr int32_t kBossHealthBits = 10;
constexpr int32_t kPoolHealthBits = 16;
constexpr int32_t kHealthBands = 10;
// How far beyond its camera's margins an owner sends its entities (the
// simulation's replication margin), and how near that edge an entity is
// named as "?".
constexpr float kSendMargin = 8.0f;
constexpr float kSendEdge = 1.5f;

// Whether a warrior stands, lies waiting for a revive, or has fallen for
// good (or has no health left and no revive to wait for).
inline std::string LifeOf(const Entity& warrior)
{
    const auto* revive = FindHooks<ReviveHooks>(&warrior, ExtensionType::Revive);
    const int32_t state = revive != nullptr ? revive->GetReviveState() : 0;
    // Revive states: 1 downed, 2 in the window, 4 the window over, 5 dead
    // for good.
    if (state == 1 || state == 2)
    {
        return "down";
    }
    if (state == 4 || state == 5 || warrior.IsDead())
    {
        return "dead";
    }
    return "alive";
}

// The step of a share (0 to 1) in `bits` bits as every machine holds it: the
// owner's own value as the writer quantises it, a copy's as it arrived (the
// reader's level scaled back, so rounded, not truncated, to its step).
inline uint32_t SharedLevel(float share, int32_t bits, bool owner)
{
    const float clamped = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
    const uint32_t steps = (1u << bits) - 1u;
    return owner ? bitstream_detail::Quantize<float>(clamped, bits, 0.0f, 1.0f)
                 : static_cast<uint32_t>(std::lround(clamped * static_cast<float>(steps)));
}

// The band (tenths) of a boss's health share as its peers receive it.
inline int32_t HealthBand(float share)
{
    const uint32_t level = SharedLevel(share, kBossHealthBits, true);
    const uint32_t steps = (1u << kBossHealthBits) - 1u;
    return static_cast<int32_t>(level * static_cast<uint32_t>(kHealthBands) / (steps + 1u));
}

// An entity's health in tenths of its maximum health (0 to 10, 10 only when
// full) as its pool travels: the pool goes as a 16-bit share of the pool's
// own range, which every machine turns back into health alike; -1 without a
// health pool.
inline int32_t HealthTenths(const Entity& entity)
{
    const auto& pools = entity.GetPools().GetPools();
    const auto it = pools.find(PoolId::Health);
    if (it == pools.end())
    {
        return -1;
    }
    const ResourcePools::ResourcePool& pool = it->second;
    const float lo = std::max(pool.min, 0.0f);
    const uint32_t steps = (1u << kPoolHealthBits) - 1u;
    uint32_t level = 0;
    if (!(pool.value > lo))
    {
        level = 0;
    }
    else if (!(pool.max > lo))
    {
        level = steps;
    }
    else if (entity.IsLocallyOwned())
    {
        // As the pool's writer: any health above the bottom is at least
        // one step.
        level =
            std::max(1u, SharedLevel((pool.value - lo) / (pool.max - lo), kPoolHealthBits, true));
    }
    else
    {
        level = SharedLevel((pool.value - lo) / (pool.max - lo), kPoolHealthBits, false);
    }
    const float health =
        lo + static_cast<float>(level) / static_cast<float>(steps) * (pool.max - lo);
    const float maximum = entity.GetStats().Get(StatId::MaxHealth, ResourcePools::kMissingMaxStat);
    if (!(health > 0.0f) || !(maximum > 0.0f))
    {
        return 0;
    }
    return std::min(kHealthBands, static_cast<int32_t>(health / maximum * kHealthBands));
}

// The state an entity is in as every machine knows it: the owner's own, a
// copy's as last received (only 0-63 travel).
inline int32_t SharedStateOf(const Entity& entity)
{
    if (!entity.IsLocallyOwned())
    {
        return entity.GetRemoteStateId();
    }
    const int32_t id = entity.GetStateMachine().GetCurrentId();
    return id >= 0 && id <= EntityStateId::kStopped ? id : EntityStateId::kStopped;
}

// A fact's value held as this machine holds the entity: its owner decides.
inline Held OfEntity(const Entity& entity, std::string value)
{
    Held held(std::move(value));
    held.authority = entity.IsLocallyOwned();
    return held;
}

// Whether the owner sends the entity: always (its players, shared entities
// it took from another maker), within its send range, at its edge, or not.
enum class Sent
{
    Always,
    Within,
    Edge,
    Outside,
};
inline Sent SentBy(const Simulation& simulation, const Entity& entity)
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    if (EntityManager::IsPlayer(entity) ||
        (entityTemplate->GetReplicationMode() == ReplicationMode::Shared &&
         ClientOfEntityId(entity.GetId()) != entity.GetOwner()))
    {
        return Sent::Always;
    }
    const GlobalSettingsTemplate& settings = simulation.GetSettingsOrDefaults();
    const float camera = simulation.GetCameraPosition().x;
    const float reach = entityTemplate->GetRelevanceMargin();
    const float x = entity.GetPosition().x;
    const float left = camera - settings.leftMargin - kSendMargin - reach;
    const float right = camera + settings.rightMargin + kSendMargin + reach;
    if (x < left - kSendEdge || x > right + kSendEdge)
    {
        return Sent::Outside;
    }
    return x < left + kSendEdge || x > right - kSendEdge ? Sent::Edge : Sent::Within;
}

// The template's file name without its folders and extension, in lower
// case ("grunt"), to tell the entities of a failure apart.
inline std::string ShortNameOf(const Entity& entity)
{
    const char* path = entity.GetTemplate()->GetFileName();
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of("\\/:");
    name = slash == std::string::npos ? name : name.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.empty() ? "entity" : name;
}

// A kind's own facts of an entity (a boss's), added with its others.
using MoreEntityFacts = void (*)(const Entity& entity, const std::string& level, bool unknown,
                                 Facts& facts);

// One entity of the level that is not a warrior: a foe (an enemy, boss or
// minion), a projectile, or an object. `unknown`: its owner cannot tell
// whether it sends it.
inline void AddEntityFacts(const Entity& entity, const std::string& level, bool unknown,
                           Facts& facts, MoreEntityFacts more)
{
    const bool foe = entity.GetTemplate()->GetKind() == EntityKind::Enemy;
    const bool projectile = entity.GetExtension(ItemSpearExtensionTemplate::kType) != nullptr;
    const std::string name = level + (foe ? " foe " : (projectile ? " projectile " : " object ")) +
                             std::to_string(entity.GetId()) + " " + ShortNameOf(entity);
    const auto put = [&](const std::string& fact, std::string value)
    { facts[fact] = unknown ? Held(kUnknown) : OfEntity(entity, std::move(value)); };
    const bool mortal = entity.GetPools().HasPool(PoolId::Health);
    if (foe || projectile)
    {
        put(name, mortal && entity.IsDead() ? "dead" : "alive");
    }
    else
    {
        // An object shows what it is doing by its state (a chest's opening,
        // a taken pickup, a lever pulled); a door by its lock.
        std::string state = "state " + std::to_string(SharedStateOf(entity));
        if (const auto* target =
                FindHooks<ContextTargetHooks>(&entity, ExtensionType::ContextTarget))
        {
            state += target->IsLocked() ? " locked" : "";
        }
        if (mortal)
        {
            state += entity.IsDead() ? " broken" : "";
        }
        put(name, state);
    }
    if (entity.GetTemplate()->GetReplicationMode() == ReplicationMode::Shared)
    {
        put(name + " holder", std::to_string(entity.GetOwner()));
    }
    if (more != nullptr)
    {
        more(entity, level, unknown, facts);
    }
}

// Every replicated entity of the level: each warrior's life, holder and
// health band, and every other entity (AddEntityFacts) while it is sent;
// `more` adds a kind's own facts.
inline void AddLevelEntities(const Simulation& simulation, const std::string& level, Facts& facts,
                             MoreEntityFacts more = nullptr)
{
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate == nullptr ||
            entityTemplate->GetReplicationMode() == ReplicationMode::Local)
        {
            continue;
        }
        if (EntityManager::IsPlayer(*entity))
        {
            const std::string name = level + " warrior " + std::to_string(entity->GetId());
            facts[name] = OfEntity(*entity, LifeOf(*entity));
            facts[name + " holder"] = OfEntity(*entity, std::to_string(entity->GetOwner()));
            facts[name + " health"] = OfEntity(*entity, std::to_string(HealthTenths(*entity)));
            continue;
        }
        const Sent sent = entity->IsLocallyOwned() ? SentBy(simulation, *entity) : Sent::Within;
        if (sent != Sent::Outside)
        {
            AddEntityFacts(*entity, level, sent == Sent::Edge, facts, more);
        }
    }
}

// The level's name among the facts, and the place a machine in it names.
inline std::string LevelName(const Simulation& simulation)
{
    return "level " + std::to_string(simulation.GetSimulationId());
}

// The facts of the entities of a bare simulation of a test (no crew slots,
// no destination): the level's place and AddLevelEntities.
inline void EntityFacts(const Simulation& simulation, Facts& facts)
{
    const std::string level = LevelName(simulation);
    facts[level] = Place("here");
    AddLevelEntities(simulation, level, facts);
}

} // namespace fjtest
