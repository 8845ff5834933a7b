#pragma once
// What one machine holds of a level's facts that every machine must agree
// on, for the agreement check (AgreementCheck.h), each read from that
// machine's own state (LevelFacts): the entities of EntityFacts.h; each
// slot's warrior as the machine resolves it, the slot's own machine deciding;
// the level's moving chunks and the host's camera locks; each boss's phase
// and health, to the last step of its 10-bit share, its owner deciding. The
// session's facts are in AgreementFacts.h.
//
// Header-only: the suites that use it link the game's libraries.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/simulation/Simulation.h"
#include "support/AgreementCheck.h"
#include "support/EntityFacts.h"

namespace fjtest
{

template <class Boss>
bool AddBossFacts(const Entity& entity, const std::string& prefix, bool unknown, Facts& facts)
{
    const auto* boss = dynamic_cast<const Boss*>(entity.GetExtension(Boss::kType));
    if (boss == nullptr)
    {
        return false;
    }
    const std::string name = prefix + " boss " + std::to_string(entity.GetId());
    const bool owner = entity.IsLocallyOwned();
    facts[name + " phase"] =
        unknown ? Held(kUnknown) : OfEntity(entity, std::to_string(boss->GetPhase()));
    facts[name + " health"] =
        unknown ? Held(kUnknown)
                : OfEntity(entity, boss->IsReportingHealth()
                                       ? std::to_string(SharedLevel(boss->GetHealthFraction(),
                                                                    kBossHealthBits, owner))
                                       : "-");
    return true;
}

// A boss's phase and health, whichever of the four it is.
inline void BossFacts(const Entity& entity, const std::string& level, bool unknown, Facts& facts)
{
    AddBossFacts<CrabBossExtension>(entity, level, unknown, facts) ||
        AddBossFacts<YetiBossExtension>(entity, level, unknown, facts) ||
        AddBossFacts<LittleKingBossExtension>(entity, level, unknown, facts) ||
        AddBossFacts<SentinelBossExtension>(entity, level, unknown, facts);
}

// A slot's warrior as this machine resolves it (0: none), and whether the
// slot is this machine's own.
struct SlotWarrior
{
    uint16_t id = 0;
    bool local = false;
};
using SlotWarriors = std::array<SlotWarrior, 3>;

// The facts of the level `simulation` plays; `warriors` null for a level
// with no crew slots (a bare simulation of a test).
inline void LevelFacts(const Simulation& simulation, const SlotWarriors* warriors, Facts& facts)
{
    const std::string level = LevelName(simulation);
    facts[level] = Place("here");
    for (size_t slot = 0; warriors != nullptr && slot < warriors->size(); ++slot)
    {
        const uint16_t id = (*warriors)[slot].id;
        Held held(id != 0 ? std::to_string(id) : "none");
        held.authority = (*warriors)[slot].local;
        facts[level + " slot " + std::to_string(slot) + " warrior"] = held;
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
    AddLevelEntities(simulation, level, facts, &BossFacts);
}

} // namespace fjtest
