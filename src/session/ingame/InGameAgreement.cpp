// The in-game state weighing what its peers report against what this
// machine saw: kill credits paired with the falls seen here, on the host the
// tally of what each player could have gathered for the voyage's results,
// and the warriors its peers name that have vanished here. What does not
// agree is logged at the level every log keeps, so that a player's log shows
// it.
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "session/ingame/InGameState.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

namespace
{
// Steps a remote warrior may be missing here while its peer still names it:
// a round trip under jitter and the resends of a lost packet.
constexpr uint32_t kCrewWaitSteps = 120;
} // namespace

void InGameState::CreditKill(uint8_t sender, uint32_t slot)
{
    if (m_simulation && slot < PlayerSlots::kSlotCount)
    {
        m_kills.AddCredit(sender, slot, m_simulation->GetFrame());
    }
}

bool InGameState::IsFelled(const Entity& foe)
{
    if (foe.IsDead())
    {
        return true;
    }
    // A foe that is stunned instead of dying dies when the stun ends: the
    // blow that stunned it felled it.
    const auto* health =
        dynamic_cast<const HealthExtension*>(foe.GetExtension(ExtensionType::Health));
    return health != nullptr && health->GetHealthTemplate().stunInsteadOfDeath &&
           foe.IsInState(CharacterStateId::Stunned);
}

void InGameState::WatchFalls()
{
    if (!m_simulation)
    {
        return;
    }
    PlayerSlots& slots = GetPlayerSlots();
    const uint32_t step = m_simulation->GetFrame();
    const bool host = IsHost();
    const uint8_t self = m_simulation->GetLocalClientId();
    ResultBounds& bounds = m_owner->GetResultBounds();
    // Where each slot's warrior stands, for the falls within its reach.
    std::array<const Entity*, PlayerSlots::kSlotCount> warriors{};
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        const uint16_t id = slots.HasCharacter(slot) ? slots.GetEntityId(slot) : 0;
        warriors[slot] = id != 0 ? m_simulation->GetEntity(id) : nullptr;
    }
    // A foe falls once: when it is first seen felled, after which it stays
    // felled until it is gone. Both lists keep their room from step to step.
    m_felledNow.clear();
    for (const Entity* entity : m_simulation->GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate == nullptr || entityTemplate->GetKind() != EntityKind::Enemy)
        {
            continue;
        }
        const bool felledBefore =
            std::binary_search(m_felled.begin(), m_felled.end(), entity->GetId());
        if (!felledBefore && !IsFelled(*entity))
        {
            continue;
        }
        m_felledNow.push_back(entity->GetId());
        if (felledBefore)
        {
            continue;
        }
        uint8_t inReach = 0;
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            if (warriors[slot] != nullptr &&
                std::fabs(warriors[slot]->GetPosition().x - entity->GetPosition().x) <=
                    KillLedger::kReach)
            {
                inReach = static_cast<uint8_t>(inReach | (1u << slot));
            }
        }
        m_kills.AddFall(entity->GetId(), entity->GetOwner(), inReach, step);
        if (host && entity->GetOwner() != self)
        {
            bounds.CountFallElsewhere();
        }
    }
    std::sort(m_felledNow.begin(), m_felledNow.end());
    m_felled.swap(m_felledNow);

    std::array<int32_t, KillLedger::kSlots> refused{};
    const std::array<int32_t, KillLedger::kSlots> kills = m_kills.Match(step, refused);
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (kills[slot] > 0 && slots.IsLocal(slot))
        {
            slots.AddKills(slot, kills[slot]);
        }
    }
    for (uint32_t sender = 0; sender < KillLedger::kSlots; ++sender)
    {
        m_owner->GetPeerRefusals().credits += refused[sender];
        uint32_t heldBack = 0;
        if (refused[sender] > 0 && m_refusedCreditLog.Pass(sender, step, heldBack))
        {
            Log(kLogAlways, kLogNetwork,
                "Disagreement: %d kill credit(s) from client %u name no fall this machine saw "
                "of a foe that client held near the player; not counted (%u such reports held "
                "back)",
                refused[sender], sender, heldBack);
        }
    }
}

void InGameState::WatchCrew()
{
    if (!m_simulation)
    {
        return;
    }
    PlayerSlots& slots = GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        SeenWarrior& seen = m_seenWarriors[slot];
        // The peer's own word, before this machine weighs whether to take it.
        const PlayerSlot* entry = slots.GetSlot(slot);
        const uint16_t id = entry != nullptr && entry->HasCharacter() && !entry->IsLocal()
                                ? entry->GetEntityId()
                                : 0;
        const Entity* warrior = id != 0 ? m_simulation->GetEntity(id) : nullptr;
        if (warrior != nullptr)
        {
            uint32_t heldBack = 0;
            if (seen.id == id && seen.missingSteps >= kCrewWaitSteps &&
                m_owner->PassPeerLine(OnlineState::PeerLine::CrewBack, slots.GetClientId(slot),
                                      heldBack))
            {
                Log(kLogAlways, kLogNetwork,
                    "Slot %u's warrior (entity %u) is back here: the disagreement is over (%u "
                    "such lines held back)",
                    slot, id, heldBack);
            }
            seen = SeenWarrior{id, !warrior->IsDead(), 0};
            continue;
        }
        if (id == 0 || seen.id != id || !seen.alive)
        {
            // Never held here alive: nothing has vanished.
            seen = SeenWarrior{id, false, 0};
            continue;
        }
        uint32_t heldBack = 0;
        if (++seen.missingSteps == kCrewWaitSteps &&
            m_owner->PassPeerLine(OnlineState::PeerLine::Crew, slots.GetClientId(slot), heldBack))
        {
            Log(kLogAlways, kLogNetwork,
                "Disagreement: client %u names entity %u as slot %u's warrior, which was alive "
                "here and has been missing for %u steps (%u such lines held back)",
                slots.GetClientId(slot), id, slot, kCrewWaitSteps, heldBack);
        }
    }
}
