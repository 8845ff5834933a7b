/*
 * Runs an entity that players collect by touching it or by having it drawn to them. Loading fills
 * a template shared by its pickups, while the extension holds one pickup's timers and its
 * picked-up flag. On the owning peer each update counts the timers on the ground, then either
 * attracts the pickup to the nearest player or tests for touch; both ways end in PickUp, which
 * asks the template whether the picker may take it before the template pays out. Other peers
 * receive just the blink flag through the net state, and the fade runs on every peer. Activation
 * must come before updates, as it finds the sibling extensions and starts the timers.
 */
#include "game/enemies/PickupExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/NetInputs.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"

namespace
{
// An effect entry takes at least its version int32 in the record.
constexpr int64_t kMinEffectBytes = DamageEntry::kMinRecordBytes;
// Stands for "no player found yet": a player farther away than this is never chosen.
constexpr float kNoPlayerDistance = 1000000.0f;
const Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
const Color kGold(1.0f, 0.843137f, 0.0f, 1.0f);
const Color kPickupWhite(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

void PickupExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<PickupExtension>(&entity, this));
}

void PickupExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(CreateCharacterState(CharacterStateId::PickedUp, entity));
}

// Fields are read strictly in record order, so a new one can only be added behind a version test,
// as the last one is. An unknown version returns before any field is touched and leaves the
// defaults.
void PickupExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    lifetime = reader.ReadSingle();
    blinkTime = reader.ReadSingle();
    coins = reader.ReadInt32();
    consumableCount = reader.ReadInt32();
    uint32_t consumableId = 0;
    ReadFilenameId(consumableId, reader);
    // An id of 0 means the pickup holds no consumable. The pointer then stays null, which
    // CanPickUp and ApplyPickup both treat as nothing to give.
    consumable =
        consumableId != 0 ? loader.GetTemplate(TemplateType::Consumable, consumableId) : nullptr;
    pickupDelay = reader.ReadSingle();
    attractStrength = reader.ReadSingle();
    attractRadius = reader.ReadSingle();
    pickupRadius = reader.ReadSingle();
    const int32_t effectCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, effectCount, kMinEffectBytes, "Pickup effects"))
    {
        return;
    }
    // Cleared so that loading again replaces the effects instead of adding to them.
    effects.clear();
    for (int32_t i = 0; i < effectCount && !reader.Failed(); ++i)
    {
        DamageEntry entry;
        entry.Read(reader);
        effects.push_back(entry);
    }
    ReadFilenameId(equipment, reader);
    treasureValue = reader.ReadInt32();
    // Records older than version 4 end before this flag, so it keeps its default for them.
    if (version >= 4)
    {
        boatDisplay = reader.ReadBoolean();
    }
}

// Only a consumable can be refused, since the picker may have no room for the whole count. Coins,
// treasure and effects alone are always accepted. Without a listener nobody can answer for the
// consumable, so the answer is no.
bool PickupExtensionTemplate::CanPickUp(Simulation& simulation, uint16_t pickerId) const
{
    if (consumable == nullptr || consumableCount <= 0)
    {
        return true;
    }
    SimulationListener* listener = simulation.GetListener();
    return listener != nullptr &&
           listener->CanTakeConsumable(pickerId, consumable->GetFilenameId(), consumableCount);
}

// Pays without asking CanPickUp; the caller has to do that first. Each part is skipped on its own
// when its receiver is missing: without a picker entity the effects and texts drop out, but the
// listener is still told of coins, treasure and consumables.
void PickupExtensionTemplate::ApplyPickup(Simulation& simulation, const EntityTemplate& pickup,
                                          uint16_t pickerId) const
{
    // A pickup's template does its work here, spawned or not: a god's reward
    // is paid out without an entity of its own.
    CensusRun(CensusCategory::EntityTemplate, pickup.GetFilenameId());
    Entity* picker = simulation.GetEntity(pickerId);
    SimulationListener* listener = simulation.GetListener();
    if (coins > 0 && listener != nullptr)
    {
        listener->AddCoins(pickerId, coins);
    }
    if (treasureValue > 0 && listener != nullptr)
    {
        listener->CollectTreasure(&pickup);
    }
    if (picker != nullptr)
    {
        // The list gets a copy of the effects, because the template is const and serves every
        // pickup made from it.
        DamageList list;
        list.entries = effects;
        picker->ApplyDamageList(list);
        float healthShown = 0.0f;
        // Health entries are added up so that several of them show as one number.
        for (const DamageEntry& entry : effects)
        {
            if (entry.type == PoolId::Health)
            {
                healthShown += entry.amount;
            }
        }
        PhysicsExtension* physics = objects::FindPhysicsOf(picker);
        VisualsExtension* visuals = objects::FindVisualsOf(picker);
        if (physics != nullptr && visuals != nullptr)
        {
            Matrix transform = visuals->GetTransform();
            // Element 14 is the height of the transform's position, so the texts start at three
            // quarters of the picker's body. The transform is a copy and the picker itself does
            // not move.
            transform.m[14] += 0.75f * physics->GetPhysicsTemplate().bodyHeight;
            FloatingTextList& texts = simulation.GetFloatingTexts();
            if (healthShown > 0.0f)
            {
                // Health is shown at ten times its stored amount with the fraction cut off: 0.5
                // shows as 5, and 0.25 as 2.
                texts.AddDrift(
                    LocalizedInt(kHealthTextString, static_cast<int32_t>(healthShown * 10.0f)),
                    transform, kTextScale, kRed);
            }
            if (treasureValue > 0)
            {
                texts.AddDrift(LocalizedInt(kTreasureTextString, treasureValue), transform,
                               kTextScale, kGold);
            }
            if (consumable != nullptr && consumable->GetFilenameId() == GetKeyConsumable())
            {
                texts.AddDrift(LocalizedInt(kKeyTextString, 1), transform, kTextScale,
                               kPickupWhite);
            }
        }
    }
    // Equipment is kept as an id and resolved only here, so an id that finds no template costs
    // just the award display.
    if (equipment != 0)
    {
        const GameTemplate* item =
            simulation.GetTemplateLoader().GetTemplate(TemplateType::Equipment, equipment);
        if (item != nullptr && listener != nullptr)
        {
            listener->ShowItemAward(item);
        }
    }
    if (consumable != nullptr && consumableCount > 0 && listener != nullptr)
    {
        listener->GiveConsumable(pickerId, consumable->GetFilenameId(), consumableCount);
    }
}

PickupExtension::PickupExtension(Entity* entity, const PickupExtensionTemplate* pickupTemplate)
    : EntityExtension(kType, entity, pickupTemplate), m_template(pickupTemplate)
{
}

// The timers start here from the template, not in the constructor. Either sibling may be missing:
// without physics the pickup cannot be collected through Update, without visuals it does not fade.
void PickupExtension::OnActivate()
{
    m_blinkCounter = 1;
    m_remainingLifetime = m_template->lifetime;
    m_visuals = objects::FindVisualsOf(GetEntity());
    m_physics = objects::FindPhysicsOf(GetEntity());
    m_remainingDelay = m_template->pickupDelay;
    m_blinking = false;
}

void PickupExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    // Only the owner decides on expiry and pickup, so two peers cannot reach different answers for
    // one entity.
    if (!m_pickedUp && m_physics != nullptr && simulation != nullptr && IsLocallyOwned())
    {
        // Both timers stand still in the air, so a pickup thrown high loses none of its time
        // before it lands.
        if (m_physics->IsOnGround())
        {
            m_remainingLifetime -= objects::kStep;
            m_remainingDelay -= objects::kStep;
            if (m_remainingLifetime < 0.0f)
            {
                simulation->RemoveEntity(entity->GetId());
            }
            // With a lifetime of 10 and a blink time of 2, blinking begins once 8 seconds have
            // been spent on the ground.
            m_blinking = m_template->blinkTime > m_remainingLifetime;
        }
        // A template uses one way of collecting or the other: any positive strength turns the
        // touch test off.
        if (m_template->attractStrength > 0.0f)
        {
            Attract();
        }
        else
        {
            TouchTest();
        }
    }
    // Outside the ownership test, so that peers which only receive the blink flag fade the pickup
    // too.
    if (m_visuals != nullptr)
    {
        if (m_blinking)
        {
            // The counter runs 0 to 4: visible for 0, 1 and 2, hidden for 3 and 4. That is three
            // steps shown and two hidden, repeating every five steps.
            m_blinkCounter = (m_blinkCounter + 1) % 5;
            m_visuals->SetAlpha(m_blinkCounter >= 3 ? 0.0f : 1.0f);
        }
        else
        {
            m_visuals->SetAlpha(1.0f);
        }
    }
}

void PickupExtension::TouchTest()
{
    // A pickup still in the air cannot be touched, whatever player it passes through.
    if (!m_physics->IsOnGround())
    {
        return;
    }
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    const Vector3& at = entity->GetPosition();
    const float s = m_physics->GetPhysicsTemplate().halfWidth;
    const float height = m_physics->GetPhysicsTemplate().bodyHeight;
    // The players in the player list's order, with the shapes of their
    // bodies that the manager looked up when they joined.
    const EntityManager& manager = simulation->GetEntityManager();
    const std::vector<Entity*>& players = manager.GetPlayerEntities();
    const std::vector<const PhysicsBodyShape*>& shapes = manager.GetPlayerShapes();
    // The two lists run in parallel, so one index names a player and that player's shape. The loop
    // goes on after a hit: a refused player leaves the next one a chance, and after a success the
    // picked-up flag turns later calls away.
    for (size_t i = 0; i < players.size(); ++i)
    {
        const PhysicsBodyShape* shape = shapes[i];
        if (shape == nullptr)
        {
            continue;
        }
        const Entity* player = players[i];
        const uint16_t playerId = player->GetId();
        const Vector3& p = player->GetPosition();
        const float w = shape->GetHalfWidth();
        // The x ranges must overlap or meet. With half widths of 0.25 and 0.5, centres up to 0.75
        // apart touch. In y the limit is a fixed 1, and in z the pickup's own body height.
        if (p.x + w >= at.x - s && at.x + s >= p.x - w && std::fabs(at.y - p.y) < 1.0f &&
            height > std::fabs(at.z - p.z))
        {
            PickUp(playerId);
            m_blinking = false;
        }
    }
}

// Height is left out of the distance and the pull, so both work in x and y alone. Only the nearest
// player counts: if that one cannot take the pickup, no other is tried in this step.
void PickupExtension::Attract()
{
    if (m_remainingDelay > 0.0f)
    {
        return;
    }
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    const Vector3& at = entity->GetPosition();
    // Compared by squared distance; only the nearest one's is rooted.
    float bestSquared = kNoPlayerDistance * kNoPlayerDistance;
    const Entity* nearest = nullptr;
    for (const Entity* player : simulation->GetEntityManager().GetPlayerEntities())
    {
        const float dx = player->GetPosition().x - at.x;
        const float dy = player->GetPosition().y - at.y;
        const float squared = dx * dx + dy * dy;
        // The strict comparison lets the earlier player in the list win a tie.
        if (squared < bestSquared)
        {
            bestSquared = squared;
            nearest = player;
        }
    }
    if (nearest == nullptr)
    {
        return;
    }
    const float best = std::sqrt(bestSquared);
    if (best >= m_template->attractRadius)
    {
        return;
    }
    // Tested before the pull, so a pickup close enough is taken without being accelerated once
    // more.
    if (best < m_template->pickupRadius)
    {
        PickUp(nearest->GetId());
        m_blinking = false;
        return;
    }
    Vector3 direction(nearest->GetPosition().x - at.x, nearest->GetPosition().y - at.y, 0.0f);
    // Guards the division when the pickup sits exactly on the player, which gets this far only if
    // the pickup radius is not above 0.
    if (best > 0.0f)
    {
        direction = direction * (1.0f / best);
    }
    // The body's integration turns this step's acceleration into velocity
    // (v += a x step); the same change, made on the velocity directly.
    if (m_physics->GetMotionFactor() > 0.0f)
    {
        // Adds to the current velocity, so speed builds up while a player stays in range. A
        // strength of 6 adds 0.1 per step.
        m_physics->SetVelocity(m_physics->GetVelocity() +
                               direction * (m_template->attractStrength * objects::kStep));
    }
}

// Refusal changes nothing, so the pickup stays and a later step can try again. Once accepted, the
// flag is set before anything is paid, which keeps one pickup from paying twice.
void PickupExtension::PickUp(uint16_t pickerId)
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    if (simulation == nullptr || !m_template->CanPickUp(*simulation, pickerId) || m_pickedUp)
    {
        return;
    }
    m_pickedUp = true;
    SimulationListener* listener = simulation->GetListener();
    if (simulation->IsHost() && m_template->coins > 0 && listener != nullptr)
    {
        listener->SeeCoinsPaid(pickerId, m_template->coins);
    }
    const EntityTemplate* entityTemplate = entity->GetTemplate();
    // A pickup of this mode is paid on the spot, with no message sent to other peers.
    if (entityTemplate->GetReplicationMode() == ReplicationMode::Local)
    {
        m_template->ApplyPickup(*simulation, *entityTemplate, pickerId);
    }
    else if (IsLocallyOwned() && simulation->IsHost())
    {
        // The host pays its own share as it decides: its own copy of the
        // word would come back only in a later step, and the level may end
        // with this one (its copy is then let pass, Simulation). The others
        // are paid as the word reaches them.
        m_template->ApplyPickup(*simulation, *entityTemplate, pickerId);
        // The message carries the picker, the template id and the entity id, so a receiver can
        // identify the payout by template. Without a session the host has already been paid above
        // and nothing is sent.
        if (NetworkSession* session = simulation->GetSession())
        {
            session->BroadcastMessage(std::make_shared<HostSimulationPickedUp>(
                                          simulation->GetSimulationId(), pickerId,
                                          entityTemplate->GetFilenameId(), entity->GetId()),
                                      0);
        }
    }
    // The state change is requested by the owner alone, after the payout, while the entity and its
    // template are still in use.
    if (IsLocallyOwned())
    {
        entity->RequestState(CharacterStateId::PickedUp, objects::kBlend);
    }
}

void PickupExtension::WriteNetState(BitStreamWriter& writer)
{
    // One bit, which ParseNetState must read back in the same place. The counter is not sent, so
    // peers may flash out of phase with each other.
    writer.WriteBool(m_blinking);
}

void PickupExtension::AddNetInputs(NetInputs& inputs)
{
    // Has to name the same value that WriteNetState writes; a field added to one belongs in the
    // other.
    inputs.Add(m_blinking);
}

void PickupExtension::ParseNetState(BitStreamReader& reader)
{
    // Held apart from the live flag until TakeNetState, so reading a state does not by itself
    // change what is shown.
    m_parsedBlinking = reader.ReadBool();
}

void PickupExtension::TakeNetState()
{
    m_blinking = m_parsedBlinking;
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreatePickupTemplate()
{
    return std::make_unique<PickupExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetPickupExtensionTemplateCreator()
{
    return &CreatePickupTemplate;
}
