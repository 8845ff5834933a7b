// The in-game state's side of the session: connection events and the host's
// messages, players dropping in and leaving, its part of session blob 1, and
// the end of a destination (what the host chooses next).
#include <algorithm>

#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "net/NetworkSession.h"
#include "session/ingame/InGameOverlayHooks.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/InGameSubStates.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/VoyageRecord.h"
#include "ui/frontend/FrontEnd.h"

// Routes network events into the running level and settles what follows it. An event goes first to
// the message handler here, then to the simulation, and is queued for the sub-states only if
// neither takes it. Players drop in and leave through the slot table, whose entity ids link a slot
// to its entity in the simulation. The music and sub-state from a session blob are held in staging
// members until ApplySessionBlob. At the end of a level the host runs FinishDestination, which
// stores the carry-over and then lets LeaveDestination choose the next session sub-state.
bool InGameState::IsBusy() const
{
    return m_subStates.IsBusy();
}

void InGameState::OnPlatformEvent(const PlatformEvent& event)
{
    m_subStates.OnPlatformEvent(event);
}

void InGameState::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    m_subStates.CollectPreloads(batch, buffer);
}

// The first handler to return true ends the chain. A false return does not mean the event had no
// effect: a boss intro is shown and still passed on.
void InGameState::OnNetEvent(const NetEvent& event)
{
    if (HandleMessage(event))
    {
        return;
    }
    if (m_simulation && m_simulation->HandleEvent(event))
    {
        return;
    }
    m_subStates.Enqueue(event);
}

// True means the event is used up. Treasure messages are used up even when they are refused, so a
// rejected one never reaches the simulation, while boss intros return false either way. The first
// test also guards the message pointer used below.
bool InGameState::HandleMessage(const NetEvent& event)
{
    if (event.type != NetEventType::MessageReceived || !event.message)
    {
        return false;
    }
    const int32_t type = event.message->GetType();
    if (type == HostGameCollectTreasure::kTypeId)
    {
        // Only the host credits treasures; anyone else's copy is dropped.
        // The host's own copy too: it credited its players as it collected
        // the treasure (CollectTreasure).
        if (event.loopedBack)
        {
            return true;
        }
        uint32_t heldBack = 0;
        if (event.clientId != Simulation::kHostClient)
        {
            // The message is dropped whatever PassPeerLine answers; the call only decides whether
            // a log line is written for it.
            if (m_owner->PassPeerLine(OnlineState::PeerLine::HostMessage, event.clientId, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Treasure message from client %u ignored (%u such lines held back)",
                    event.clientId, heldBack);
            }
            return true;
        }
        const auto* message = dynamic_cast<const HostGameCollectTreasure*>(event.message.get());
        if (message == nullptr)
        {
            return true;
        }
        // A peer's id names a template only when this machine has it loaded.
        const auto* treasure = dynamic_cast<const EntityTemplate*>(
            FindLoadedTemplate(GetFrontEnd()->GetTemplateLoader(), TemplateType::Entity,
                               message->GetTreasureTemplateId()));
        if (treasure == nullptr)
        {
            if (m_owner->PassPeerLine(OnlineState::PeerLine::HostMessage, event.clientId, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Treasure message names no loaded template (%08x) (%u such lines held back)",
                    message->GetTreasureTemplateId(), heldBack);
            }
            return true;
        }
        // The census counts the message only if a player on this machine was actually credited.
        if (CreditTreasure(*treasure))
        {
            CensusActedOn(event);
        }
        return true;
    }
    if (type == HostSimulationShowBossIntro::kTypeId)
    {
        const auto* message = dynamic_cast<const HostSimulationShowBossIntro*>(event.message.get());
        // There is no loopedBack test as there is for treasures, so a looped-back copy carrying
        // the host's client id shows the intro as well.
        if (event.clientId == Simulation::kHostClient && message != nullptr)
        {
            CensusActedOn(event);
            m_overlays->ShowBossIntro(message->GetImageId(), message->GetTextId(),
                                      message->GetDuration());
        }
        else
        {
            uint32_t heldBack = 0;
            if (m_owner->PassPeerLine(OnlineState::PeerLine::HostMessage, event.clientId, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Boss intro message from client %u ignored (%u such lines held back)",
                    event.clientId, heldBack);
            }
        }
        return false;
    }
    return false;
}

// Gives the full value to each eligible local slot rather than splitting it: a treasure worth 50
// with two spawned local players adds 50 to both. A negative value credits nobody, but zero still
// counts as a credit. The overlay gets one entry however many players were paid.
bool InGameState::CreditTreasure(const EntityTemplate& treasure)
{
    const int32_t value = TreasureValueOf(treasure);
    if (value < 0)
    {
        return false;
    }
    PlayerSlots& slots = GetPlayerSlots();
    bool credited = false;
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        const PlayerSlot* entry = slots.GetSlot(slot);
        // A local slot without a character, or not yet spawned, gets nothing.
        if (entry != nullptr && entry->IsLocal() && entry->HasCharacter() && entry->IsSpawned())
        {
            slots.AddTreasures(slot, value);
            credited = true;
        }
    }
    if (credited)
    {
        m_overlays->QueueTreasure(&treasure);
    }
    return credited;
}

// Drops a local player into the running level. The position starts on a lane with floor at the
// camera, is replaced by that of a living player if there is one, and is finally raised by
// kSpawnHeight. When a condition fails, nothing is spawned and the sub-state is not told.
void InGameState::OnCharacterConfirmed(int32_t slot)
{
    InGameSubState* current = GetCurrentSubState();
    PlayerSlots& slots = GetPlayerSlots();
    // The order matters: the range test comes before the casts to unsigned, and the null tests
    // before the calls through those pointers.
    if (slot < 0 || slot >= PlayerSlots::kSlotCount || current == nullptr ||
        !current->AllowsDropIn() || !m_simulation || !m_simulation->IsRespawnAllowed() ||
        !slots.IsLocal(static_cast<uint32_t>(slot)))
    {
        return;
    }
    const float cameraX = m_simulation->GetCameraPosition().x;
    Vector3 position;
    bool beside = false;
    LaneFloor& lanes = m_simulation->GetLanes();
    // The lowest lane that answers wins. If lanes 0 and 1 have no floor at the camera and lane 2
    // does, y becomes 2 * kLaneDepth. Only the return value of the query is used.
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        float query = 0.0f;
        float bounce = 0.0f;
        float height = 0.0f;
        Vector3 normal;
        int32_t owner = 0;
        if (lanes.Query(lane, cameraX, query, bounce, height, normal, owner))
        {
            position = Vector3(cameraX, static_cast<float>(lane) * kLaneDepth, 0.0f);
            break;
        }
    }
    // There is no break, so the last living player found decides: if slots 0 and 1 both qualify,
    // the newcomer goes beside slot 1. Remote players count too.
    for (uint32_t other = 0; other < PlayerSlots::kSlotCount; ++other)
    {
        if (other == static_cast<uint32_t>(slot))
        {
            continue;
        }
        const uint16_t id = slots.GetEntityId(other);
        const Entity* entity = id != 0 ? m_simulation->GetEntity(id) : nullptr;
        if (entity != nullptr && !entity->IsDead())
        {
            position = entity->GetPosition();
            beside = true;
        }
    }
    // Beside the friend rather than onto them, on whichever side has floor.
    const int32_t lane = Entity::LaneFromPosition(position);
    // The positive side is tried first. The break is needed because position.x has changed by
    // then, and the second pass could step straight back onto the friend. With no floor on either
    // side the friend's own position is kept.
    for (const float step : {kStartSpacing, -kStartSpacing})
    {
        if (beside && lanes.HasWalkableFloorAt(lane, position.x + step))
        {
            position.x += step;
            break;
        }
    }
    position.z += kSpawnHeight;
    SpawnPlayer(static_cast<uint32_t>(slot), position);
    current->OnCharacterConfirmed(slot);
}

// Removes the entity and clears the id for local slots only, but tells the sub-state about any
// slot it is given.
void InGameState::OnPlayerRemoved(int32_t slot)
{
    PlayerSlots& slots = GetPlayerSlots();
    if (slot >= 0 && slot < PlayerSlots::kSlotCount && slots.IsLocal(static_cast<uint32_t>(slot)))
    {
        // The id must be read before it is cleared below, or the entity could no longer be found.
        // Without a simulation the slot is still cleared.
        const uint16_t id = slots.GetEntityId(static_cast<uint32_t>(slot));
        if (m_simulation && id != 0)
        {
            m_simulation->RemoveEntity(id);
        }
        slots.SetEntityId(static_cast<uint32_t>(slot), 0);
    }
    if (InGameSubState* current = GetCurrentSubState())
    {
        current->OnPlayerRemoved(slot);
    }
}

void InGameState::PlayEntityAnimation(int32_t entityId, uint32_t animation)
{
    // Entity ids are 16 bits wide with 0 meaning none. Without the upper limit the cast would
    // wrap, and 65537 would animate entity 1.
    if (!m_simulation || entityId <= 0 || entityId > 0xFFFF)
    {
        return;
    }
    Entity* entity = m_simulation->GetEntity(static_cast<uint16_t>(entityId));
    auto* visuals =
        entity != nullptr
            ? dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals))
            : nullptr;
    if (visuals != nullptr)
    {
        visuals->PlayOverlayAnimation(animation);
    }
}

// Field order and widths must match ReadSessionBlob, as the stream carries nothing to tell fields
// apart.
void InGameState::WriteSessionBlob(BitStreamWriter& writer)
{
    writer.WriteUInt(static_cast<uint32_t>(m_musicId), 32);
    const int32_t current = m_subStates.GetCurrentId();
    // Two bits hold 0 to 3, so any id outside 1 to 3 is sent as 0 instead of being cut to a wrong
    // one.
    writer.WriteUInt(current > 0 && current < 4 ? static_cast<uint32_t>(current) : 0u, 2);
    if (InGameSubState* state = GetCurrentSubState())
    {
        state->WriteSessionBlob(writer);
    }
}

// Music and sub-state id are only staged here. The sub-state's own part is read at once, by the
// state the blob names, which need not be the current one.
void InGameState::ReadSessionBlob(BitStreamReader& reader)
{
    m_readMusicId = static_cast<int32_t>(reader.ReadUInt32(32));
    m_readSubState = reader.ReadUInt8(2);
    if (auto* state = dynamic_cast<InGameSubState*>(m_subStates.GetState(m_readSubState)))
    {
        state->ReadSessionBlob(reader);
    }
}

void InGameState::ApplySessionBlob()
{
    // A negative id means no blob is waiting. It is set again at the end, so a second call does
    // nothing.
    if (m_readSubState < 0)
    {
        return;
    }
    m_musicId = m_readMusicId;
    // A change is requested only when the ids differ: reading 2 while in 1 makes 2 pending, while
    // reading 2 in sub-state 2 leaves None and does not enter it again.
    m_pendingSubState =
        m_readSubState != m_subStates.GetCurrentId() ? m_readSubState : InGameSubStateId::None;
    m_readSubState = -1;
}

bool InGameState::AllowsInGameMenu()
{
    if (m_overlays->IsAnyShowing())
    {
        return false;
    }
    const InGameSubState* current = GetCurrentSubState();
    return current != nullptr && current->AllowsInGameMenu();
}

bool InGameState::LeavingForfeitsTreasures()
{
    uint32_t start = 0;
    GetFilenameId(start, kStartDestination);
    // Having no destination counts as forfeiting; only the start destination is exempt.
    return m_destination == nullptr || m_destination->GetFilenameId() != start;
}

bool InGameState::IsPlayerEntityOf(uint16_t id, uint8_t client,
                                   const EntityTemplate* playerTemplate) const
{
    // Without a simulation no id can be looked up, so the answer is yes rather than a refusal.
    if (!m_simulation)
    {
        return true;
    }
    const Entity* entity = id != 0 ? m_simulation->GetEntity(id) : nullptr;
    // Templates are compared by address, so the entity must use the very same template object.
    if (entity == nullptr || playerTemplate == nullptr || entity->GetTemplate() != playerTemplate)
    {
        return false;
    }
    // Its own, or one it made that another machine holds for now (a foe's
    // knock-down hands a warrior to the foe's machine, which may keep it
    // through its death): it is still the peer's warrior.
    return entity->IsOwnedBy(client) ||
           (playerTemplate->GetReplicationMode() == ReplicationMode::Shared &&
            ClientOfEntityId(id) == client);
}

// Host only. The order is fixed: the completion broadcast, then the carry-over, then the change of
// sub-state.
void InGameState::FinishDestination()
{
    if (!IsHost())
    {
        return;
    }
    const GameTemplate* chosen = m_simulation ? m_simulation->GetSwitchDestination() : nullptr;
    // The flag is true when no switch chose a destination, which includes having no simulation.
    m_owner->BroadcastDestinationCompleted(chosen == nullptr);
    std::vector<CarryOverEntry> carried;
    if (m_simulation)
    {
        const PlayerSlots& slots = GetPlayerSlots();
        for (const PersistentObject& object : m_simulation->GetPersistentObjects())
        {
            CarryOverEntry entry;
            entry.entityTemplate = object.entityTemplate;
            entry.health = object.healthFraction;
            // Holders and riders are kept as player slots instead of entity ids, with -1 for
            // nobody.
            entry.holderSlot =
                object.grabbedBy != 0 ? slots.FindSlotByEntityId(object.grabbedBy) : -1;
            entry.riderSlot = object.rider != 0 ? slots.FindSlotByEntityId(object.rider) : -1;
            carried.push_back(entry);
        }
    }
    m_owner->StoreCarryOver(carried);
    LeaveDestination();
}

// Each path changes the session sub-state exactly once: either a branch does it and leaves next
// null, or next is set and the block at the end does it.
void InGameState::LeaveDestination()
{
    const DestinationTemplate* destination = GetDestinationTemplate();
    const GameTemplate* chosen = m_simulation ? m_simulation->GetSwitchDestination() : nullptr;
    const GameTemplate* next = nullptr;
    // Without a template the kind is -1, which is meant for the default branch and so the
    // overworld map.
    const int32_t kind = destination != nullptr ? destination->endAction : -1;
    switch (kind)
    {
    case DestinationEndAction::Continue:
        next = chosen;
        // A destination chosen by a switch wins over the random pick. With no loader or no pick,
        // the voyage ends.
        if (next == nullptr && m_loader != nullptr)
        {
            Rng rng(0);
            rng.SeedFromTime();
            next = destination->PickNextDestination(rng, *m_loader);
        }
        if (next == nullptr)
        {
            m_owner->ChangeSubState(SessionSubState::VoyageEnd);
        }
        break;
    case DestinationEndAction::EndVoyage:
        m_owner->ChangeSubState(SessionSubState::VoyageEnd);
        break;
    case DestinationEndAction::StartDestination:
        m_owner->ChangeSubState(SessionSubState::VoyageStart);
        break;
    case DestinationEndAction::SwitchOrMap:
        next = chosen;
        if (next == nullptr)
        {
            GetFrontEnd()->SaveUserData(true);
            m_owner->ChangeSubState(SessionSubState::OverworldMap);
        }
        break;
    case DestinationEndAction::Credits:
        m_owner->ChangeSubState(SessionSubState::Credits);
        break;
    default:
        m_owner->ChangeSubState(SessionSubState::OverworldMap);
        break;
    }
    if (next != nullptr)
    {
        m_owner->SetNextDestination(next);
        const auto* level = dynamic_cast<const DestinationTemplate*>(next);
        // A destination with no name text (-1), or a template of another type, has nothing to
        // announce and goes straight into the game.
        m_owner->ChangeSubState(level != nullptr && level->nameText != -1
                                    ? SessionSubState::DestinationAnnounce
                                    : SessionSubState::InGame);
    }
}
