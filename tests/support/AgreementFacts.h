#pragma once
// What one machine holds of the facts every machine must agree on, for the
// agreement check (AgreementCheck.h): of a level (LevelFacts), each slot's
// warrior (its entity, alive, down or dead, and the peer that holds it), the
// level's moving chunks, the host's camera locks (a wave's arena) and each
// boss's phase and health band; of a session (SessionFacts), the voyage's
// destination, progress and treasures, each seated slot's coins and
// treasures, the running level's facts and the results the voyage end shows.
//
// Facts of a level are named after its simulation id, so that a machine
// still in the last level or still loading the next one is compared with no
// one. A value that travels quantised is taken as it arrives on every
// machine, so that the sender's own value and its copy fall alike.
//
// Header-only: the suites that use it link the game's libraries.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/BitStream.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "support/AgreementCheck.h"

namespace fjtest
{

// A boss's health travels as a 10-bit share of its maximum.
constexpr int32_t kBossHealthBits = 10;
constexpr int32_t kHealthBands = 10;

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

// The band (tenths) of a boss's health share as its peers receive it.
inline int32_t HealthBand(float share)
{
    const float clamped = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
    const uint32_t level = bitstream_detail::Quantize<float>(clamped, kBossHealthBits, 0.0f, 1.0f);
    const uint32_t steps = (1u << kBossHealthBits) - 1u;
    return static_cast<int32_t>(level * static_cast<uint32_t>(kHealthBands) / (steps + 1u));
}

template <class Boss>
bool AddBossFacts(const Entity& entity, const std::string& prefix, Facts& facts)
{
    const auto* boss = dynamic_cast<const Boss*>(entity.GetExtension(Boss::kType));
    if (boss == nullptr)
    {
        return false;
    }
    const std::string name = prefix + " boss " + std::to_string(entity.GetId());
    facts[name + " phase"] = std::to_string(boss->GetPhase());
    facts[name + " health"] =
        boss->IsReportingHealth() ? std::to_string(HealthBand(boss->GetHealthFraction())) : "-";
    return true;
}

// The facts of the level `simulation` plays. `warriors` are the entity ids
// of slots 0-2 on this machine (0: the slot has none).
inline void LevelFacts(const Simulation& simulation, const std::array<uint16_t, 3>& warriors,
                       Facts& facts)
{
    const std::string level = "level " + std::to_string(simulation.GetSimulationId());
    for (size_t slot = 0; slot < warriors.size(); ++slot)
    {
        const std::string name = level + " slot " + std::to_string(slot);
        const uint16_t id = warriors[slot];
        facts[name + " warrior"] = id != 0 ? std::to_string(id) : "none";
        if (id == 0)
        {
            continue;
        }
        const Entity* warrior = simulation.GetEntity(id);
        facts[name + " life"] = warrior != nullptr ? LifeOf(*warrior) : "missing";
        if (warrior != nullptr)
        {
            facts[name + " holder"] = std::to_string(warrior->GetOwner());
        }
    }
    facts[level + " camera locks"] = std::to_string(simulation.GetCameraLocks().size());
    if (const auto* destination = dynamic_cast<const Destination*>(simulation.FindDestination()))
    {
        const int32_t count = std::min(destination->GetChunkCount(), Destination::kMaxSentChunks);
        for (int32_t i = 0; i < count; ++i)
        {
            const Chunk* chunk = destination->GetChunk(i);
            if (chunk == nullptr)
            {
                continue;
            }
            std::string state = chunk->IsMoving()             ? "moving"
                                : chunk->IsMovementFinished() ? "finished"
                                                              : "still";
            if (chunk->GetArrivalCount() > 0)
            {
                state += " arrivals " + std::to_string(chunk->GetArrivalCount());
            }
            facts[level + " chunk " + std::to_string(i)] = state;
        }
    }
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        AddBossFacts<CrabBossExtension>(*entity, level, facts) ||
            AddBossFacts<YetiBossExtension>(*entity, level, facts) ||
            AddBossFacts<LittleKingBossExtension>(*entity, level, facts) ||
            AddBossFacts<SentinelBossExtension>(*entity, level, facts);
    }
}

// The facts of the play session: nothing outside it.
inline void SessionFacts(OnlineState& session, Facts& facts)
{
    if (session.GetNetworkSession() == nullptr)
    {
        return;
    }
    PlayerSlots& slots = session.GetPlayerSlots();
    if (const GameTemplate* destination = session.GetCurrentDestination())
    {
        facts["destination"] = destination->GetFileName();
    }
    facts["voyage progress"] = std::to_string(session.GetVoyageProgress());
    facts["voyage tier"] = std::to_string(session.GetTier());
    std::string treasures;
    for (const EntityTemplate* treasure : session.GetCollectedTreasures())
    {
        treasures += (treasures.empty() ? "" : " ") + std::to_string(treasure->GetFilenameId());
    }
    facts["voyage treasures"] = treasures.empty() ? "none" : treasures;
    std::array<uint16_t, 3> warriors{};
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.HasCharacter(slot))
        {
            continue;
        }
        const std::string name = "slot " + std::to_string(slot);
        facts[name + " character"] = std::to_string(slots.GetCharacter(slot));
        facts[name + " coins"] = std::to_string(slots.GetCoins(slot));
        facts[name + " treasures"] = std::to_string(slots.GetTreasures(slot));
        warriors[slot] = slots.GetEntityId(slot);
    }
    OnlineSubState* current = session.GetCurrentSubState();
    if (auto* inGame = dynamic_cast<InGameState*>(current))
    {
        if (const Simulation* simulation = inGame->GetSimulation())
        {
            LevelFacts(*simulation, warriors, facts);
        }
    }
    if (auto* end = dynamic_cast<VoyageEndState*>(current); end != nullptr && end->GetPhase() >= 1)
    {
        for (size_t slot = 0; slot < end->GetPlayerPanels().size(); ++slot)
        {
            const VoyageEndState::PlayerPanelRecord& record = end->GetPlayerPanels()[slot];
            facts["results slot " + std::to_string(slot)] =
                record.panel == nullptr ? "-"
                                        : "coins " + std::to_string(record.coins) + " kills " +
                                              std::to_string(record.kills);
        }
    }
}

} // namespace fjtest
