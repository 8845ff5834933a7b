#pragma once
// What one machine holds of the entities its peers replicate, for the
// agreement check (AgreementCheck.h) of the tests that join bare simulations
// (no session, no crew slots, no destination): each entity's holder, and
// whether a mortal one stands or has fallen. An entity a machine does not
// hold (out of its owner's range, or not there yet) is named by it not at
// all, and so compared with no one.
//
// Header-only: the suites that use it link the game's libraries.
#include <string>

#include "game/objects/Entity.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "support/AgreementCheck.h"

namespace fjtest
{

inline void EntityFacts(const Simulation& simulation, Facts& facts)
{
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        const std::string name = "entity " + std::to_string(entity->GetId());
        facts[name + " holder"] = std::to_string(entity->GetOwner());
        if (entity->GetPools().HasPool(PoolId::Health))
        {
            facts[name + " life"] = entity->IsDead() ? "dead" : "alive";
        }
    }
}

} // namespace fjtest
