/*
 * Runs one level of a session. OnEnter turns the voyage record into a level description, builds
 * the simulation from it, spawns the local players and enters the first sub state; OnExit takes
 * this down again. A step first handles fading, music, sub states, respawns and input, then
 * advances the simulation unless paused, and finally passes the outcome to the HUD, the music, the
 * player slots and the overlays. Health and stamina live in a player's entity and are copied back
 * to its slot after the simulation, which is where SpawnPlayer finds them. Without a suitable
 * template loader m_simulation stays null and the step carries on without it.
 */
#include "session/ingame/InGameState.h"

#include <algorithm>

#include "app/loc/Localization.h"
#include "core/BitStream.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "game/characters/CarryStates.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/PickupExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/ingame/InGameOverlayHooks.h"
#include "session/ingame/InGameSubStates.h"
#include "session/panes/InGameHealthBarPane.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/VoyageRecord.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Scene.h"

namespace
{

// Timers here count this fixed step per update instead of measuring time, so their length depends
// on the number of steps run.
constexpr float kInGameStateStep = FrontEnd::kStepTime;

// Turns a template path written in the code into the id used by the voyage record and the template
// loader.
uint32_t IdOfPath(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

// User settings that become the simulation's gameplay flags, with their
// defaults: the foes' health bars, the critical hits' stamped numbers, the
// drifting damage numbers and the ground marker under each player.
constexpr int32_t kSettingHealthBars = 50;
constexpr int32_t kSettingDamageStamps = 51;
constexpr int32_t kSettingDamageDrift = 52;
constexpr int32_t kSettingPlayerMarkers = 53;

} // namespace

// The overlay set receives this state twice over: its owner for the slots and front end, and the
// state itself as OverlayHost, through which overlays ask what else is showing. The scene and
// fader pointers looked up here are tested before they are used.
InGameState::InGameState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_gameScreen = frontEnd.FindRequiredScreen("Game");
    frontEnd.SetScreenListener(m_gameScreen, this);
    m_scenePanel = frontEnd.FindRequiredElement<Scene>(m_gameScreen, "Scene3D");
    m_fader = frontEnd.FindRequiredElement<StaticArt>(m_gameScreen, "StaticArtFader");
    m_subStates.SetCensusCategory(CensusCategory::InGameSubState);
    m_subStates.AddState(InGameSubStateId::Main, std::make_unique<InGameMainState>(*this));
    m_subStates.AddState(InGameSubStateId::Death, std::make_unique<InGameDeath>(*this));
    m_subStates.AddState(InGameSubStateId::FadeOut, std::make_unique<InGameFadeOut>(*this));
    m_overlays = std::make_unique<InGameOverlaySet>(*owner, *this);
}

InGameState::~InGameState()
{
    // The simulation calls back into this state while it is torn down.
    m_simulation.reset();
}

void InGameState::SetOverlays(std::unique_ptr<InGameOverlayHooks> overlays)
{
    // A null argument keeps the present set, so m_overlays stays non-null for the many calls that
    // use it without a test.
    if (overlays)
    {
        m_overlays = std::move(overlays);
    }
}

bool InGameState::IsHost() const
{
    NetworkSession* session = GetNetworkSession();
    return session != nullptr && session->IsHost();
}

PlayerSlots& InGameState::GetPlayerSlots() const
{
    return m_owner->GetPlayerSlots();
}

InGameSubState* InGameState::GetCurrentSubState() const
{
    return dynamic_cast<InGameSubState*>(m_subStates.GetCurrentState());
}

// Null while another sub state is current, so the result has to be tested.
InGameMainState* InGameState::MainState() const
{
    return m_subStates.GetCurrentId() == InGameSubStateId::Main
               ? dynamic_cast<InGameMainState*>(m_subStates.GetCurrentState())
               : nullptr;
}

const DestinationTemplate* InGameState::GetDestinationTemplate() const
{
    return m_description.GetTemplate();
}

// Null until OnEnter has found a GameTemplateLoader. UpdateMusicParameters passes the result
// through OrDefaults so that it has numbers to work with either way.
const GlobalSettingsTemplate* InGameState::Settings() const
{
    return m_loader != nullptr ? m_loader->GetGlobalSettings() : nullptr;
}

ObjectId InGameState::SceneId() const
{
    return m_scenePanel != nullptr ? m_scenePanel->GetRenderId() : ObjectId();
}

float InGameState::Aspect() const
{
    return GetFrontEnd()->GetAspectRatio();
}

// Null stands for several cases: no simulation, no character, entity id 0, an id the simulation
// does not find, or a dead entity. A caller that gets a pointer needs no further test for life.
Entity* InGameState::LivingEntityOf(uint32_t slot) const
{
    if (!m_simulation || !GetPlayerSlots().HasCharacter(slot))
    {
        return nullptr;
    }
    const uint16_t id = GetPlayerSlots().GetEntityId(slot);
    Entity* entity = id != 0 ? m_simulation->GetEntity(id) : nullptr;
    return entity != nullptr && !entity->IsDead() ? entity : nullptr;
}

// Null covers a missing loader, an absent item and a template of another type. The award methods
// accept null, so their callers pass the result straight on.
const EquipmentTemplate* InGameState::FindEquipment(const char* path) const
{
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    return loader != nullptr ? dynamic_cast<const EquipmentTemplate*>(
                                   loader->GetTemplate(TemplateType::Equipment, IdOfPath(path)))
                             : nullptr;
}

bool InGameState::IsAnyOverlayShowing() const
{
    return m_overlays->IsAnyShowing();
}

bool InGameState::IsBossIntroShowing() const
{
    return m_overlays->IsBossIntroShowing();
}

void InGameState::StartFadeOut()
{
    // Mode 2 makes UpdateFader darken the picture. It begins at alpha 0 with the full time left,
    // and it replaces an opening fade that is still running.
    m_faderMode = 2;
    m_faderTime = kFadeSeconds;
}

// ---- Entry and exit ----

void InGameState::BuildDescription()
{
    const VoyageRecord& voyage = m_owner->GetVoyage();
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    // The description is a member that serves one level after another, so it is reset before the
    // new level's sections are added.
    m_description.Reset();
    m_description.SetTemplate(dynamic_cast<const DestinationTemplate*>(voyage.GetDestination()));
    m_description.SetSeed(voyage.GetSeed());
    for (uint32_t id : voyage.GetSections())
    {
        // The record holds only sections this machine has loaded.
        if (const auto* chunk = dynamic_cast<const ChunkTemplate*>(
                FindLoadedTemplate(loader, TemplateType::Chunk, id)))
        {
            m_description.AddSection(chunk);
        }
    }
    m_description.SetStartsOnLongboat(voyage.StartsOnLongboat());
    m_description.SetDifficulty(static_cast<uint32_t>(voyage.GetTier()));
    m_description.SetProgress(static_cast<uint32_t>(voyage.GetProgress()));
    m_description.SetSimulationId(voyage.GetSimulationId());
    m_description.SetProgressMasks(voyage.GetProgressMask(false), voyage.GetProgressMask(true));
}

// The order of the steps matters. The description is complete before the simulation is built from
// it, the players are spawned before carried objects look for their holders, and the overlays are
// entered before start rewards are granted, because entering clears the award queues.
void InGameState::OnEnter(PooledRenderBuffer& buffer)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    PlayerSlots& slots = GetPlayerSlots();
    m_appliedMusicId = -1;
    m_intensityHolding = false;
    m_intensityHoldTimer = 0.0f;
    m_faderTime = kFadeSeconds;
    // Mode 1 fades in from black. The full time left corresponds to alpha 1, which matches the
    // opaque colour set below, so the level is covered until UpdateFader begins to clear it.
    m_faderMode = 1;
    m_lastResult = 0;
    if (m_fader != nullptr)
    {
        m_fader->SetColour(Color(0.0f, 0.0f, 0.0f, 1.0f));
        m_fader->SetVisible(true);
    }
    frontEnd.ShowScreen(m_gameScreen);
    m_sentContentFilterLevel = frontEnd.GetContentFilterLevel();
    buffer.Send<SetContentFilterLevelMessage>(SceneId(), m_sentContentFilterLevel);
    slots.RefreshHealthAll();
    buffer.Send<SetPostEffectBloomDividerMessage>(SceneId(), kBloomDivider);

    const VoyageRecord& voyage = m_owner->GetVoyage();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (slots.IsLocal(slot) && slots.HasCharacter(slot))
        {
            slots.MarkItemSeen(slot, voyage.GetDestinationId());
        }
    }
    // These three values identify the level being played; UpdateBeforeSimulation compares them
    // with the voyage on a client.
    m_destination = voyage.GetDestination();
    m_destinationSeed = voyage.GetSeed();
    m_destinationSequence = voyage.GetSimulationId();
    BuildDescription();
    m_loader = dynamic_cast<GameTemplateLoader*>(frontEnd.GetTemplateLoader());
    m_simulation.reset();
    // The equipment records hold raw pointers to entities of the simulation just destroyed, so
    // they are invalidated along with it.
    ForgetAppliedEquipment();
    m_kills.Clear();
    m_felled.clear();
    m_seenWarriors = {};
    if (const GlobalSettingsTemplate* settings = Settings(); settings != nullptr && IsHost())
    {
        m_owner->GetResultBounds().SetComboRule(settings->comboReward, settings->comboRewardStep);
    }
    // A new level's warriors are new ones.
    m_warriorSightings = {};
    if (m_loader != nullptr)
    {
        m_simulation = std::make_unique<Simulation>(GetNetworkSession(), this, *m_loader,
                                                    m_description, m_loader->GetGlobalSettings());
        m_simulation->Begin(SceneId(), buffer, Aspect());
        ApplyUserOptions();
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            if (slots.IsLocal(slot) && slots.HasCharacter(slot))
            {
                SpawnPlayer(slot, PickSpawnPoint(static_cast<int32_t>(slot)));
            }
        }
        // Carried objects are spawned by the host alone. This follows the player loop because
        // LivingEntityOf finds a holder or rider through the entity id that SpawnPlayer stored in
        // the slot.
        if (IsHost())
        {
            RecreateCarryOver();
        }
    }
    else
    {
        Log(kLogAlways, kLogGame, "In-game state: no template loader for the simulation");
    }

    // A client with a pending sub state begins in that one, and 0 means none is pending. The host
    // begins in Main whatever the pending value is.
    const int32_t first = IsHost() || m_pendingSubState == 0
                              ? static_cast<int32_t>(InGameSubStateId::Main)
                              : m_pendingSubState;
    m_pendingSubState = 0;
    m_subStates.SetNextState(first);
    // Applied at once instead of in the first step, because UpdateMusicParameters further down
    // already asks for the current sub state.
    m_subStates.ApplyPendingState(buffer);

    // A value of -1 stands for nothing sent yet. UpdateMusicParameters compares against these
    // fields, so the first values of a level, such as a boss health of 1.0 or a progress of 0,
    // count as changed and are sent.
    m_sentIntensity = -1.0f;
    m_sentResult = -1.0f;
    m_sentProgress = -1.0f;
    m_sentBossHealth = -1.0f;
    m_timeInState = 0.0f;
    m_musicWaitsForStart = true;
    const DestinationTemplate* destination = GetDestinationTemplate();
    if (destination != nullptr && destination->ambienceEvent != 0)
    {
        m_ambienceCue = buffer.PushSpawn2DCueMessage(destination->ambienceEvent, 1.0f);
    }
    UpdateMusicParameters(buffer);
    m_overlays->Enter(buffer);
    GrantStartDestinationRewards();
    PublishStatus();
    UpdatePlayerHud();
    if (m_simulation)
    {
        m_simulation->UpdateCamera(SceneId(), buffer, Aspect());
    }
}

// The sub state and the overlays leave while the simulation still exists, and End gets the render
// buffer before the object is destroyed. The sound cue is removed separately, since its id is held
// by this state and not by the simulation.
void InGameState::OnExit(PooledRenderBuffer& buffer)
{
    m_subStates.SetNextState(InGameSubStateId::None);
    m_subStates.ApplyPendingState(buffer);
    m_overlays->Exit(buffer);
    if (m_simulation)
    {
        m_simulation->End(SceneId(), buffer);
        m_simulation.reset();
        ForgetAppliedEquipment();
    }
    if (m_ambienceCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_ambienceCue);
        m_ambienceCue = ObjectId();
    }
    buffer.PushClearAllMessage(SceneId());
    GetFrontEnd()->HideScreen(m_gameScreen);
    GetPlayerSlots().EndLessons();
    GetPlayerSlots().SetInGame(false);
}

void InGameState::PublishStatus()
{
    const DestinationTemplate* destination = GetDestinationTemplate();
    NetworkSession* session = GetNetworkSession();
    // A name text of -1 means the destination has no name; the session then keeps the status it
    // had.
    if (destination == nullptr || destination->nameText == -1 || session == nullptr)
    {
        return;
    }
    FrontEnd& frontEnd = *GetFrontEnd();
    // Tiers below 2 share one status text, so 0 and 1 read alike and 2 is the first to use the
    // other.
    const int32_t text = m_owner->GetTier() < 2 ? kTextStatusTier1 : kTextStatusHigher;
    session->SetStatus(
        FormatTextInsert(frontEnd.GetString(text), frontEnd.GetString(destination->nameText)));
}

// Dereferences m_simulation without a test, so it may be called only while a simulation exists.
Vector3 InGameState::PickSpawnPoint(int32_t n)
{
    return PlayerStartPosition(*m_simulation, n);
}

// Enters the player with the health, stamina and timed effect stored in the slot, so these carry
// over from one level to the next. Needs a simulation. A slot with no health left gets entity id
// 0, which the rest of the state reads as having no entity.
void InGameState::SpawnPlayer(uint32_t slot, const Vector3& position)
{
    PlayerSlots& slots = GetPlayerSlots();
    const float health = slots.GetPool(slot, PoolId::Health);
    const float stamina = slots.GetPool(slot, PoolId::Stamina);
    const float timed = slots.GetPool(slot, PoolId::TimedEffect);
    if (health <= 0.0f)
    {
        // A fallen player stays out of the level.
        slots.SetEntityId(slot, 0);
        return;
    }
    uint16_t id = 0;
    Entity* entity = nullptr;
    const EntityTemplate* playerTemplate = slots.GetEntityTemplate(slot);
    if (playerTemplate == nullptr ||
        !m_simulation->SpawnEntityGet(id, playerTemplate, position, entity) || entity == nullptr)
    {
        Log(kLogInfo, kLogGame, "Player %u could not be spawned", slot);
        return;
    }
    slots.SetEntityId(slot, id);
    // Equipment comes before the pools because it decides the maxima, and because ApplyEquipment
    // may rescale the health itself. The stored values then overwrite that: a stored health of 5
    // under a maximum of 4 enters as 4.
    ApplyEquipment(slot, *entity);
    StatMap& stats = entity->GetStats();
    ResourcePools& pools = entity->GetPools();
    pools.Set(PoolId::Health,
              std::min(stats.Get(StatId::MaxHealth, PlayerSlot::kDefaultPoolMax), health));
    pools.Set(PoolId::Stamina, std::clamp(stamina, 0.0f,
                                          std::max(0.0f, stats.Get(StatId::MaxStamina,
                                                                   PlayerSlot::kDefaultPoolMax))));
    pools.Set(PoolId::TimedEffect, timed);
    entity->GetInput() = slots.GetInput(slot);
}

// Rebuilds the entity's stats from the slot, puts on the skins of the equipped items and records
// what was used, so that RefreshEquipment can tell later whether a rebuild is needed.
void InGameState::ApplyEquipment(uint32_t slot, Entity& entity)
{
    PlayerSlots& slots = GetPlayerSlots();
    StatMap& stats = entity.GetStats();
    ResourcePools& pools = entity.GetPools();
    // Health and the old maximum are read before the stats are invalidated and rebuilt, since the
    // old maximum can no longer be asked for afterwards.
    const float health = pools.Get(PoolId::Health, PlayerSlot::kDefaultPoolMax);
    const float maxBefore = stats.Get(StatId::MaxHealth, PlayerSlot::kDefaultPoolMax);
    stats.Invalidate();
    slots.ApplyStats(slot, stats);
    AppliedEquipment* applied =
        slot < m_appliedEquipment.size() ? &m_appliedEquipment[slot] : nullptr;
    auto* visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    for (int32_t piece = 0; piece < CharacterProgress::kEquipSlots; ++piece)
    {
        const EquipmentTemplate* item = slots.GetEquipped(slot, piece);
        if (applied != nullptr)
        {
            // Empty equipment slots are recorded as null too, which clears an item that was taken
            // off since the last time.
            applied->items[static_cast<size_t>(piece)] = item;
        }
        if (item != nullptr && visuals != nullptr)
        {
            for (const NameHashPair& skin : item->skins)
            {
                visuals->SetSkin(skin.first, skin.second);
            }
        }
    }
    const float maxAfter = stats.Get(StatId::MaxHealth, PlayerSlot::kDefaultPoolMax);
    // A changed maximum keeps the share of health: 3 of 4 becomes 6 of 8. This applies to locally
    // owned entities only, and the test on maxBefore prevents a division by zero.
    if (entity.IsLocallyOwned() && maxBefore > 0.0f && maxAfter != maxBefore)
    {
        pools.Set(PoolId::Health, health / maxBefore * maxAfter);
    }
    const PlayerSlot* owner = slots.GetSlot(slot);
    if (applied != nullptr && owner != nullptr)
    {
        applied->entity = &entity;
        applied->entityId = entity.GetId();
        applied->hasCharacter = owner->HasCharacter();
        applied->loader = GetFrontEnd()->GetTemplateLoader();
        applied->progress = owner->GetProgress();
    }
    else if (applied != nullptr)
    {
        // Without an owning slot there is nothing to compare with later, so the record is marked
        // invalid and the next refresh applies everything again.
        applied->entity = nullptr;
    }
}

// Runs in each step for every living player with visuals, so it avoids rebuilding stats when it
// can. A slot outside the record array, or one without a PlayerSlot, has no usable record and
// takes the full path.
void InGameState::RefreshEquipment(uint32_t slot, Entity& entity)
{
    const PlayerSlot* owner = GetPlayerSlots().GetSlot(slot);
    if (slot >= m_appliedEquipment.size() || owner == nullptr)
    {
        ApplyEquipment(slot, entity);
        return;
    }
    const AppliedEquipment& applied = m_appliedEquipment[slot];
    // Both address and id are compared, because a new entity may be placed at the address of an
    // old one. A difference in any of the five inputs leads to a full ApplyEquipment.
    if (applied.entity != &entity || applied.entityId != entity.GetId() ||
        applied.hasCharacter != owner->HasCharacter() ||
        applied.loader != GetFrontEnd()->GetTemplateLoader() ||
        !applied.progress.SameStatInputs(owner->GetProgress()))
    {
        ApplyEquipment(slot, entity);
        return;
    }
    // The same stats would be built again, and the health kept as it is.
    auto* visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    if (visuals == nullptr)
    {
        return;
    }
    // Skins are set again even when nothing changed. The item pointers come from the record, and
    // the loader comparison above means they are used only while the loader they were recorded
    // with is in place.
    for (const EquipmentTemplate* item : applied.items)
    {
        if (item != nullptr)
        {
            for (const NameHashPair& skin : item->skins)
            {
                visuals->SetSkin(skin.first, skin.second);
            }
        }
    }
}

void InGameState::ForgetAppliedEquipment()
{
    for (AppliedEquipment& applied : m_appliedEquipment)
    {
        // Null cannot equal the address of an entity, so this alone makes RefreshEquipment
        // rebuild; the other fields may keep their old values.
        applied.entity = nullptr;
    }
}

// Spawns the objects brought along from the previous level. Putting them back into a player's
// hands, or a player onto their back, is left to ApplyCarryLinks, which waits until the object is
// active.
void InGameState::RecreateCarryOver()
{
    std::vector<CarryOverEntry> carried;
    m_owner->TakeCarryOver(carried);
    m_carryLinks.clear();
    int32_t fallbacks = 0;
    for (const CarryOverEntry& entry : carried)
    {
        const EntityTemplate* objectTemplate = entry.entityTemplate;
        if (objectTemplate == nullptr ||
            objectTemplate->GetExtensionTemplate(ExtensionType::PersistentObject) == nullptr)
        {
            continue;
        }
        CensusRun(CensusCategory::ExtensionTemplate, ExtensionType::PersistentObject);
        // Holder and rider are looked up only if the object can be grabbed or mounted and the slot
        // number is not negative. A dead player counts as absent here.
        Entity* holder = nullptr;
        Entity* rider = nullptr;
        if (objectTemplate->GetExtensionTemplate(ExtensionType::GrabObject) != nullptr &&
            entry.holderSlot >= 0)
        {
            holder = LivingEntityOf(static_cast<uint32_t>(entry.holderSlot));
        }
        if (objectTemplate->GetExtensionTemplate(ExtensionType::MountableObject) != nullptr &&
            entry.riderSlot >= 0)
        {
            rider = LivingEntityOf(static_cast<uint32_t>(entry.riderSlot));
        }
        Vector3 position;
        if (holder != nullptr)
        {
            position = holder->GetPosition();
        }
        else if (rider != nullptr)
        {
            position = rider->GetPosition();
        }
        else
        {
            // An object without a holder or rider takes the next start position; the counter gives
            // two such objects the positions 0 and 1.
            position = PickSpawnPoint(fallbacks++);
        }
        uint16_t id = 0;
        Entity* object = nullptr;
        if (!m_simulation->SpawnEntityGet(id, objectTemplate, position, object) ||
            object == nullptr)
        {
            continue;
        }
        // The simulation hands the health over as a share of the maximum.
        const float maximum = object->GetStats().Get(StatId::MaxHealth, 0.0f);
        // A share of 0.5 with a maximum of 8 gives a health of 4. An object without a maximum
        // keeps the health it was spawned with.
        if (maximum > 0.0f)
        {
            object->GetPools().Set(PoolId::Health, entry.health * maximum);
        }
        // Ids are stored instead of pointers because the link is used in a later step, when an
        // entity may be gone. An id of 0 means there is no holder or no rider.
        m_carryLinks.push_back({id, holder != nullptr ? holder->GetId() : uint16_t(0),
                                rider != nullptr ? rider->GetId() : uint16_t(0)});
    }
}

// Runs after each simulation step and works through the waiting links. A link stays while its
// object exists but is not active yet; otherwise it gets one attempt and is erased, also when the
// object has vanished or the grab is refused.
void InGameState::ApplyCarryLinks()
{
    for (auto link = m_carryLinks.begin(); link != m_carryLinks.end();)
    {
        Entity* object = m_simulation ? m_simulation->GetEntity(link->object) : nullptr;
        if (object != nullptr && !object->IsActive())
        {
            ++link;
            continue;
        }
        // The test on object also protects m_simulation, because object can be non-null only if a
        // simulation was there to find it.
        Entity* holder = object != nullptr && link->holder != 0
                             ? m_simulation->GetEntity(link->holder)
                             : nullptr;
        if (holder != nullptr && !holder->IsDead())
        {
            if (auto* grab = FindHooks<GrabObjectHooks>(object, ExtensionType::GrabObject))
            {
                grab->TryGrab(*holder);
            }
        }
        Entity* rider =
            object != nullptr && link->rider != 0 ? m_simulation->GetEntity(link->rider) : nullptr;
        if (rider != nullptr && !rider->IsDead())
        {
            if (auto* mount = dynamic_cast<Mount*>(rider->FindState(CharacterStateId::Mount)))
            {
                // The mount is told which entity to use before the state is requested, so the
                // target is known when the state begins.
                mount->SetMountEntity(link->object);
                rider->RequestState(CharacterStateId::Mount, kMountBlend);
            }
        }
        // erase returns the link after the removed one, which is why the loop header does not
        // advance by itself.
        link = m_carryLinks.erase(link);
    }
}

void InGameState::GrantStartDestinationRewards()
{
    // The rewards belong to one destination, recognised by comparing the voyage's id with that of
    // its path.
    if (m_owner->GetVoyage().GetDestinationId() != IdOfPath(kStartDestination))
    {
        return;
    }
    static const char* const kCoinExchange =
        "DATA:Equipment\\Blueprints\\BP_MISC_COINEXCHANGE.EQUIPMENT";
    static const char* const kBossRush = "DATA:Equipment\\Blueprints\\BP_MISC_BOSSRUSH.EQUIPMENT";
    static const char* const kNewGame = "DATA:Equipment\\Blueprints\\BP_MISC_NEWGAME.EQUIPMENT";
    constexpr uint64_t kBossBits =
        (1ull << 24) | (1ull << 25) | (1ull << 26) | (1ull << 27) | (1ull << 29);
    PlayerSlots& slots = GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        const uint64_t mask = slots.GetUnlockMask(slot, 1);
        const auto index = static_cast<int32_t>(slot);
        if ((mask & (1ull << 28)) != 0)
        {
            m_overlays->AwardItemToSlot(FindEquipment(kCoinExchange), index);
        }
        // All five bits have to be set, hence the comparison with kBossBits and not with 0: a mask
        // holding bits 24 to 27 but not 29 earns nothing here. Bit 28 is left out because it has
        // its own reward above.
        if ((mask & kBossBits) == kBossBits)
        {
            m_overlays->AwardItemToSlot(FindEquipment(kBossRush), index);
            m_overlays->AwardItemToSlot(FindEquipment(kNewGame), index);
        }
    }
}

// ---- The step ----

void InGameState::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    // False means this level is being left for another, so the simulation, the HUD and the
    // overlays are skipped for the step.
    if (!UpdateBeforeSimulation(events, buffer))
    {
        return;
    }
    // Remains 0 when the game is paused or there is no simulation. UpdateAroundSimulation runs in
    // those cases too, so the HUD, the music and the overlays go on during a pause.
    int32_t result = 0;
    if (m_owner->IsPaused())
    {
        SetScenePaused(true);
    }
    else
    {
        SetScenePaused(false);
        if (m_simulation)
        {
            result = m_simulation->Update(SceneId(), buffer, Aspect());
            ApplyCarryLinks();
            WatchFalls();
        }
    }
    UpdateAroundSimulation(result, buffer);
}

bool InGameState::UpdateBeforeSimulation(const RenderThreadEventList& events,
                                         PooledRenderBuffer& buffer)
{
    PlayerSlots& slots = GetPlayerSlots();
    slots.CountFrame();
    if (IsHost())
    {
        // Each machine counts its own players' steps as above: the host's
        // own count bounds what a peer may report.
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            if (slots.HasCharacter(slot))
            {
                m_owner->GetResultBounds().CountStep(slot);
            }
        }
    }
    // Counting stops just past the limit. UpdatePlayerHud asks only whether the limit has been
    // passed, so a larger value would add nothing.
    if (m_timeInState <= kTimeInStateLimit)
    {
        m_timeInState += kInGameStateStep;
    }
    if (!IsHost())
    {
        const VoyageRecord& voyage = m_owner->GetVoyage();
        // A difference in one value is enough: the same destination with the same seed but a new
        // simulation id is still a new level. While the owner is busy no change is requested, yet
        // the step is abandoned all the same.
        if (voyage.GetDestination() != m_destination || voyage.GetSeed() != m_destinationSeed ||
            voyage.GetSimulationId() != m_destinationSequence)
        {
            // The host has moved on: this level is over here too.
            if (!m_owner->IsBusy())
            {
                m_owner->ChangeSubState(SessionSubState::InGame);
            }
            return false;
        }
        // The pending sub state is cleared once handed over, so it is requested a single time and
        // does not override later changes.
        if (m_pendingSubState != 0)
        {
            m_subStates.SetNextState(m_pendingSubState);
            m_pendingSubState = 0;
        }
    }
    if (m_simulation && m_subStates.GetCurrentId() == InGameSubStateId::Main)
    {
        int32_t inLevel = 0;
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            const uint16_t id = slots.GetEntityId(slot);
            // Counts players whose entity is in the level, whether local or remote. The loop below
            // carries the inLevel > 1 test in its condition, so a lone player causes no
            // notification.
            inLevel += slots.HasCharacter(slot) && id != 0 && m_simulation->GetEntity(id) ? 1 : 0;
        }
        NetworkSession* session = GetNetworkSession();
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount && inLevel > 1 && session; ++slot)
        {
            if (slots.IsLocal(slot))
            {
                session->NotifyMultiplayerPlay(slots.GetController(slot));
            }
        }
    }
    UpdateFader();
    ApplyUserOptions();
    // Equipment is brought up to date before the simulation steps, so a change counts in the same
    // step. A slot without a living entity has its record invalidated and gets a full
    // ApplyEquipment when one appears.
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        Entity* entity = LivingEntityOf(slot);
        if (entity != nullptr && entity->GetExtension(ExtensionType::Visuals) != nullptr)
        {
            RefreshEquipment(slot, *entity);
        }
        else if (slot < m_appliedEquipment.size())
        {
            m_appliedEquipment[slot].entity = nullptr;
        }
    }
    UpdateMusic();
    if (GetFrontEnd()->GetContentFilterLevel() != m_sentContentFilterLevel)
    {
        SendContentFilterLevel(buffer);
    }
    // Sub states are updated and switched before the input is applied, so ApplyPlayerInput asks
    // the sub state that is now current whether it accepts input.
    m_subStates.Update(events, buffer);
    m_subStates.ApplyPendingState(buffer);
    // Comes before ApplyPlayerInput so that a player spawned again here is given input in the same
    // step.
    RespawnMissingPlayers();
    ApplyPlayerInput();
    return true;
}

// Takes the outcome of the simulation step to everything around it. SyncPlayerPools runs after the
// simulation so that the slots receive the values it left behind. The overlays come last; an input
// block taken there is noticed by ApplyPlayerInput in the following step.
void InGameState::UpdateAroundSimulation(int32_t result, PooledRenderBuffer& buffer)
{
    m_lastResult = result;
    UpdatePlayerHud();
    if (IsHost())
    {
        ChooseAfterResult(result);
    }
    UpdateMusicParameters(buffer);
    if (m_subStates.GetCurrentId() == InGameSubStateId::Main)
    {
        // The flag follows the simulation only in the Main sub state. In the others it keeps its
        // last value until OnExit clears it.
        GetPlayerSlots().SetInGame(m_simulation && m_simulation->IsBusy());
    }
    SyncPlayerPools();
    WatchCrew();
    m_overlays->Update(buffer);
}

// Runs on the host. Where the end action is StartDestination, a finished result leads to the
// fade-out even if it is a defeat; elsewhere a defeat saves the user data and goes to Death. The
// comparisons with the current sub state keep a result that is reported again from requesting the
// same switch, or saving, once more.
void InGameState::ChooseAfterResult(int32_t result)
{
    if (result == Simulation::Running)
    {
        return;
    }
    const int32_t current = m_subStates.GetCurrentId();
    const DestinationTemplate* destination = GetDestinationTemplate();
    const bool startDestination =
        destination != nullptr && destination->endAction == DestinationEndAction::StartDestination;
    if (startDestination || result == Simulation::Complete ||
        result == Simulation::SwitchDestination)
    {
        if (current != InGameSubStateId::FadeOut)
        {
            m_subStates.SetNextState(InGameSubStateId::FadeOut);
        }
    }
    else if (result == Simulation::Defeat && current != InGameSubStateId::Death)
    {
        GetFrontEnd()->SaveUserData(true);
        m_subStates.SetNextState(InGameSubStateId::Death);
    }
}

void InGameState::SendContentFilterLevel(PooledRenderBuffer& buffer)
{
    m_sentContentFilterLevel = GetFrontEnd()->GetContentFilterLevel();
    buffer.Send<SetContentFilterLevelMessage>(SceneId(), m_sentContentFilterLevel);
}

void InGameState::SetScenePaused(bool paused)
{
    // The scene's speed is touched only when the pause changes, although this is called in each
    // step.
    if (paused != m_scenePaused)
    {
        m_scenePaused = paused;
        if (m_scenePanel != nullptr)
        {
            m_scenePanel->SetUpdateSpeed(paused ? 0.0f : 1.0f);
        }
    }
}

void InGameState::UpdateFader()
{
    if (m_faderMode == 1)
    {
        m_faderTime = std::max(0.0f, m_faderTime - kInGameStateStep);
        // With half the time left alpha is 0.5. At 0 the element is hidden altogether and the mode
        // returns to 0, which stops further work here.
        const float alpha = std::clamp(m_faderTime / kFadeSeconds, 0.0f, 1.0f);
        if (m_fader != nullptr)
        {
            m_fader->SetColour(Color(0.0f, 0.0f, 0.0f, alpha));
        }
        if (m_faderTime <= 0.0f)
        {
            if (m_fader != nullptr)
            {
                m_fader->SetVisible(false);
            }
            m_faderMode = 0;
        }
    }
    else if (m_faderMode == 2)
    {
        m_faderTime = std::max(0.0f, m_faderTime - kInGameStateStep);
        // The same countdown inverted: a quarter of the time left gives alpha 0.75. Unlike the
        // fade-in, the element stays visible at the end, so the screen remains black after the
        // mode returns to 0.
        const float alpha = 1.0f - std::clamp(m_faderTime / kFadeSeconds, 0.0f, 1.0f);
        if (m_fader != nullptr)
        {
            m_fader->SetVisible(true);
            m_fader->SetColour(Color(0.0f, 0.0f, 0.0f, alpha));
        }
        if (m_faderTime <= 0.0f)
        {
            m_faderMode = 0;
        }
    }
}

// Called on entry and again in each step, so an option changed during play takes effect without
// reloading the level. Damage stamps are off unless the user turns them on; the other three are on
// by default.
void InGameState::ApplyUserOptions()
{
    if (!m_simulation)
    {
        return;
    }
    const FrontEnd& frontEnd = *GetFrontEnd();
    m_simulation->SetShowHealthBars(frontEnd.GetUserSetting(kSettingHealthBars, 1) != 0);
    m_simulation->SetShowsDamageStamps(frontEnd.GetUserSetting(kSettingDamageStamps, 0) != 0);
    m_simulation->SetShowsDamageDrift(frontEnd.GetUserSetting(kSettingDamageDrift, 1) != 0);
    m_simulation->SetShowPlayerMarkers(frontEnd.GetUserSetting(kSettingPlayerMarkers, 1) != 0);
}

void InGameState::UpdateMusic()
{
    // On a longboat start the host holds the music back until the start chunk has finished moving,
    // using id 0 in the meantime. Other levels are ready at once. Clearing the flag lets
    // ResetMusic run here a single time per level, and a client skips the wait.
    if (IsHost() && m_musicWaitsForStart)
    {
        bool ready = !m_description.StartsOnLongboat();
        if (!ready && m_simulation)
        {
            const IDestination* destination = m_simulation->FindDestination();
            const int32_t start = m_simulation->GetStartChunk();
            ready =
                destination != nullptr && start >= 0 && destination->IsChunkMovementFinished(start);
        }
        if (ready)
        {
            ResetMusic();
            m_musicWaitsForStart = false;
        }
        else
        {
            m_musicId = 0;
        }
    }
    // OnEnter sets the applied id to -1, so even the waiting id 0 counts as a change and is passed
    // on in the first step.
    if (m_musicId != m_appliedMusicId)
    {
        m_appliedMusicId = m_musicId;
        GetFrontEnd()->SetMusic(m_musicId);
        GetFrontEnd()->SetMusicPosition(m_description.FirstFlaggedPosition());
    }
}

void InGameState::UpdateMusicParameters(PooledRenderBuffer&)
{
    static const uint32_t kBossHealth = HashName("bosshealth");
    static const uint32_t kIntensity = HashName("intensity");
    static const uint32_t kResult = HashName("result");
    static const uint32_t kProgress = HashName("progress");
    FrontEnd& frontEnd = *GetFrontEnd();
    // Without a simulation these starting values stand: no threats and a boss at full health.
    int32_t class1 = 0;
    int32_t class2 = 0;
    int32_t class3 = 0;
    float bossFraction = 1.0f;
    if (m_simulation)
    {
        m_simulation->GetThreatSummary(class1, class2, class3, bossFraction);
    }
    if (bossFraction != m_sentBossHealth)
    {
        m_sentBossHealth = bossFraction;
        frontEnd.SetMusicParameter(kBossHealth, bossFraction);
    }

    const GlobalSettingsTemplate& global = GlobalSettingsTemplate::OrDefaults(Settings());
    float target = 0.0f;
    // The highest class present decides, whatever the numbers below it. For the lowest class the
    // threshold itself still counts as few: with a threshold of 5, five foes give kIntensityFew
    // and six give kIntensityCrowd.
    if (class3 > 0)
    {
        target = kIntensityBoss;
    }
    else if (class2 > 0)
    {
        target = kIntensityElite;
    }
    else if (class1 > global.musicThreatThreshold)
    {
        target = kIntensityCrowd;
    }
    else if (class1 > 0)
    {
        target = kIntensityFew;
    }
    if (target != m_sentIntensity)
    {
        // The first value of a level goes out at once; later, the fight
        // music lingers for the hold time before it calms down.
        if (target != 0.0f || m_sentIntensity < 0.0f)
        {
            m_sentIntensity = target;
            m_intensityHolding = false;
            frontEnd.SetMusicParameter(kIntensity, target);
        }
        else
        {
            // The hold starts on the first calm step. m_sentIntensity keeps the old level while
            // the timer runs, so the comparison above leads back here on each calm step until the
            // delay has passed and 0 is sent.
            if (!m_intensityHolding)
            {
                m_intensityHolding = true;
                m_intensityHoldTimer = global.musicCalmDelay;
            }
            m_intensityHoldTimer -= kInGameStateStep;
            if (m_intensityHoldTimer <= 0.0f)
            {
                m_intensityHolding = false;
                m_sentIntensity = 0.0f;
                frontEnd.SetMusicParameter(kIntensity, 0.0f);
            }
        }
    }

    const DestinationTemplate* destination = GetDestinationTemplate();
    // The Death sub state takes precedence over a completed destination, and completing a
    // destination that ends in the start destination is not treated as a victory.
    float value = kResultPlaying;
    if (m_subStates.GetCurrentId() == InGameSubStateId::Death)
    {
        value = kResultDefeat;
    }
    else if (m_simulation && m_simulation->IsDestinationComplete() &&
             (destination == nullptr ||
              destination->endAction != DestinationEndAction::StartDestination))
    {
        value = kResultVictory;
    }
    if (destination != nullptr && destination->musicKind == kLastChunkMovingLevel)
    {
        const auto* level = m_simulation
                                ? dynamic_cast<const Destination*>(m_simulation->FindDestination())
                                : nullptr;
        // In this kind of level the parameter is sent in each step without a comparison, and a
        // moving last chunk already counts as victory. Other levels choose a music event instead,
        // and only when the value changes.
        frontEnd.SetMusicParameter(
            kResult, level != nullptr && level->IsLastChunkMoving() ? kResultVictory : value);
    }
    else if (value != m_sentResult)
    {
        if (value <= kResultVictory)
        {
            frontEnd.SetMusic(static_cast<int32_t>(global.musicEventB));
        }
        else if (value <= kResultDefeat)
        {
            frontEnd.SetMusic(static_cast<int32_t>(global.musicEventA));
        }
        m_sentResult = value;
    }

    // Progress is multiplied by 100 before it is sent, so 0.25 becomes 25; without a simulation it
    // is 0.
    const float progress = m_simulation ? m_simulation->GetProgress() * 100.0f : 0.0f;
    if (progress != m_sentProgress)
    {
        m_sentProgress = progress;
        frontEnd.SetMusicParameter(kProgress, progress);
    }
}

// Brings back local players whose entity is gone, while the simulation allows it. What was last
// seen of the entity decides: one that was locally owned or dead may be replaced, but one that was
// alive under another machine's ownership is not replaced when its id stops resolving.
void InGameState::RespawnMissingPlayers()
{
    if (!m_simulation || !m_simulation->IsRespawnAllowed())
    {
        return;
    }
    PlayerSlots& slots = GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        const uint16_t id = slots.GetEntityId(slot);
        const Entity* warrior = id != 0 ? m_simulation->GetEntity(id) : nullptr;
        WarriorSighting& seen = m_warriorSightings[slot];
        // A changed id means another entity, so the earlier sighting no longer applies. The new
        // record permits a respawn until the entity itself has been seen.
        if (seen.id != id)
        {
            seen = WarriorSighting{id, true};
        }
        if (warrior != nullptr)
        {
            seen.respawnWhenGone = warrior->IsLocallyOwned() || warrior->IsDead();
        }
        else if (id == 0 || seen.respawnWhenGone)
        {
            std::vector<Entity*> stones;
            m_simulation->FindEntitiesWithExtension(ExtensionType::ValkStone, stones);
            // The first ValkStone found is preferred as the place to return to; without one, a
            // random point near an entity is used.
            Vector3 position =
                stones.empty()
                    ? RandomPointNearEntity(m_simulation->GetContext())
                    : FindRandomStandPoint(*stones.front(), stones.front()->GetPosition(),
                                           kRespawnStoneRange, kRespawnLaneRange);
            position.z += kSpawnHeight;
            // The slot must be refilled before SpawnPlayer, which refuses a player with no health.
            // SyncPlayerPools writes 0 for a local slot whose entity is missing, so without this
            // line the player would stay out.
            slots.SetHealthFraction(slot, 1.0f);
            slots.FillPool2(slot);
            SpawnPlayer(slot, position);
        }
        slots.TopUpConsumables(slot);
    }
}

void InGameState::ApplyPlayerInput()
{
    if (!m_simulation)
    {
        return;
    }
    PlayerSlots& slots = GetPlayerSlots();
    const InGameSubState* current = GetCurrentSubState();
    // Input needs both a sub state that accepts it and no input block; an award or boss intro on
    // screen holds such a block.
    const bool accepts =
        current != nullptr && current->AcceptsPlayerInput() && !slots.IsInputBlocked();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        const uint16_t id = slots.GetEntityId(slot);
        // Remote players are left out, so their entities' input is not overwritten from this
        // machine's slots.
        Entity* entity = slots.IsLocal(slot) && id != 0 ? m_simulation->GetEntity(id) : nullptr;
        if (entity == nullptr)
        {
            continue;
        }
        if (accepts)
        {
            entity->GetInput() = slots.GetInput(slot);
        }
        else
        {
            // An empty input is written instead of leaving the old one, since a direction or
            // button held when the block began would otherwise stay pressed.
            entity->GetInput() = ControllerInput();
        }
    }
}

void InGameState::UpdatePlayerHud()
{
    // The ids are worked out on the first call and kept, as this method runs in each step.
    static const uint32_t kSuper = IdOfPath("DATA:CONSUMABLES\\SUPER.CONSUMABLE");
    static const uint32_t kFlask = IdOfPath("DATA:CONSUMABLES\\FLASK.CONSUMABLE");
    static const uint32_t kKey = IdOfPath("DATA:CONSUMABLES\\KEY.CONSUMABLE");
    static const uint32_t kRevive = IdOfPath("DATA:CONSUMABLES\\REVIVE.CONSUMABLE");
    PlayerSlots& slots = GetPlayerSlots();
    float globalA = 0.0f;
    float globalB = 0.0f;
    if (m_simulation)
    {
        globalA = m_simulation->GetRumble().GetMotorA();
        globalB = m_simulation->GetRumble().GetMotorB();
    }
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        const uint16_t id = slots.GetEntityId(slot);
        // Local and remote players alike get a health bar, since ownership is not asked for.
        Entity* entity = m_simulation && slots.HasCharacter(slot) && id != 0
                             ? m_simulation->GetEntity(id)
                             : nullptr;
        if (entity != nullptr)
        {
            HealthBarValues values;
            values.health = entity->GetPools().Get(PoolId::Health, 3.0f);
            values.maxHealth = entity->GetStats().Get(StatId::MaxHealth, 3.0f);
            values.stamina = entity->GetPools().Get(PoolId::Stamina, 1.0f);
            values.maxStamina = entity->GetStats().Get(StatId::MaxStamina, 1.0f);
            values.superPips = slots.GetConsumableCount(slot, kSuper);
            values.flasks = slots.GetConsumableCount(slot, kFlask);
            values.keys = slots.GetConsumableCount(slot, kKey);
            const auto* character = dynamic_cast<const PlayableCharacterExtension*>(
                entity->GetExtension(ExtensionType::PlayableCharacter));
            values.combo = character != nullptr ? character->GetComboCount() : 0;
            const auto* revive =
                dynamic_cast<const ReviveExtension*>(entity->GetExtension(ExtensionType::Revive));
            // A clock of -1 stands for an entity without a revive extension, and the empty bar
            // below uses the same value.
            values.deathClock = revive != nullptr ? revive->GetDeathClock() : -1.0f;
            values.revive = slots.GetConsumableCount(slot, kRevive) > 0;
            slots.ShowHealthBar(slot, values);
        }
        else if (m_timeInState > kTimeInStateLimit)
        {
            // An empty bar is shown once the time limit has passed. Before that, a slot without an
            // entity is left as it is, which allows for entities that appear a little after the
            // level starts.
            HealthBarValues empty;
            empty.health = 0.0f;
            empty.maxHealth = 0.0f;
            empty.stamina = 0.0f;
            empty.maxStamina = 0.0f;
            empty.deathClock = -1.0f;
            slots.ShowHealthBar(slot, empty);
        }
        // The level's rumble reaches every pad; a player's character adds
        // its own (its hits, its falls) to its own pad only.
        float ownA = 0.0f;
        float ownB = 0.0f;
        if (entity != nullptr)
        {
            const RumbleMixer& own = entity->GetEventPlayer().GetMixers().GetOwnRumble();
            ownA = own.GetMotorA();
            ownB = own.GetMotorB();
        }
        // The sum is limited to the range 0 to 1: a level rumble of 0.7 and a character's own 0.6
        // give 1.0, not 1.3. A slot without an entity still receives the level's share.
        slots.Rumble(slot, std::clamp(globalA + ownA, 0.0f, 1.0f),
                     std::clamp(globalB + ownB, 0.0f, 1.0f));
    }
}

// Copies the pools of local players from their entities into the slots, where they outlast the
// simulation and are read by the next SpawnPlayer. Remote slots are left untouched.
void InGameState::SyncPlayerPools()
{
    if (!m_simulation)
    {
        return;
    }
    PlayerSlots& slots = GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        const uint16_t id = slots.GetEntityId(slot);
        const Entity* entity = m_simulation && id != 0 ? m_simulation->GetEntity(id) : nullptr;
        // A missing entity is stored as 0 in all three pools, so the slot counts as fallen until
        // RespawnMissingPlayers refills it. The fallback numbers apply only when the entity exists
        // but lacks the pool.
        slots.SetPool(slot, PoolId::Health,
                      entity != nullptr ? entity->GetPools().Get(PoolId::Health, 3.0f) : 0.0f);
        slots.SetPool(slot, PoolId::Stamina,
                      entity != nullptr ? entity->GetPools().Get(PoolId::Stamina, 4.0f) : 0.0f);
        slots.SetPool(slot, PoolId::TimedEffect,
                      entity != nullptr ? entity->GetPools().Get(PoolId::TimedEffect, 0.0f) : 0.0f);
    }
}
