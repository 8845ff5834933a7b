#pragma once
// What one machine holds of a play session's facts that every machine must
// agree on, for the agreement check (AgreementCheck.h), each read from that
// machine's own state (SessionFacts): the voyage's destination, progress and
// treasures; each seated slot's class, coins, treasures and consumables, its
// own machine deciding the coins, treasures and consumables; the running
// level's facts (LevelFacts.h) with each slot's warrior as the machine's
// slots resolve it; and the results the voyage end shows.
//
// Header-only: the suites that use it link the game's libraries.
#include <cstdint>
#include <string>

#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "net/IConnectionManager.h"
#include "net/NetworkSession.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "support/AgreementCheck.h"
#include "support/LevelFacts.h"

namespace fjtest
{

// The facts of the play session: nothing outside it.
inline void SessionFacts(OnlineState& session, Facts& facts)
{
    // A machine that is still joining, or leaving, is in no session.
    NetworkSession* network = session.GetNetworkSession();
    if (network == nullptr || network->IsDisconnected() ||
        network->GetState() != IConnectionManager::InLobby ||
        session.GetCurrentSubStateId() == SessionSubState::OnlineShutdown)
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
    SlotWarriors warriors{};
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.HasCharacter(slot))
        {
            continue;
        }
        const std::string name = "slot " + std::to_string(slot);
        const bool local = slots.IsLocal(slot);
        const auto own = [local](std::string value)
        {
            Held held(std::move(value));
            held.authority = local;
            return held;
        };
        facts[name + " character"] = std::to_string(slots.GetCharacter(slot));
        facts[name + " coins"] = own(std::to_string(slots.GetCoins(slot)));
        facts[name + " treasures"] = own(std::to_string(slots.GetTreasures(slot)));
        std::string consumables;
        const CharacterProgress& progress = slots.GetSlot(slot)->GetProgress();
        for (int32_t i = 0; i < progress.GetConsumableTypeCount(); ++i)
        {
            uint32_t id = 0;
            int32_t count = 0;
            progress.GetConsumableAt(i, id, count);
            if (count != 0)
            {
                consumables += (consumables.empty() ? "" : " ") + std::to_string(id) + ":" +
                               std::to_string(count);
            }
        }
        facts[name + " consumables"] = own(consumables.empty() ? "none" : consumables);
        warriors[slot] = SlotWarrior{slots.GetEntityId(slot), local};
    }
    OnlineSubState* current = session.GetCurrentSubState();
    if (auto* inGame = dynamic_cast<InGameState*>(current))
    {
        if (const Simulation* simulation = inGame->GetSimulation())
        {
            LevelFacts(*simulation, &warriors, facts);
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
