/*
 * Runs scenery that wakes when something comes near, may strike once, and returns to rest. The
 * extension searches for a trigger in each Update, and on the owner a hit moves the prop from idle
 * into its activation state. From there the states hand over to each other by their own timers:
 * activate, active idle, deactivate, then idle, where the next trigger can start the round again.
 * The active state also asks the extension whether the trigger is still there, and waits as long
 * as it is. Each state copies its duration from the template on entry.
 */
#include "game/enemies/ReactivePropExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/Simulation.h"

namespace
{
// Asks the simulation for the template by entity id, so it needs a simulation; null without one or
// when the type does not match.
const ReactivePropExtensionTemplate* PropTemplateOf(const Entity* entity)
{
    Simulation* simulation = entity->GetSimulation();
    return simulation != nullptr ? dynamic_cast<const ReactivePropExtensionTemplate*>(
                                       simulation->GetEntityExtensionTemplate(
                                           entity->GetId(), ReactivePropExtensionTemplate::kType))
                                 : nullptr;
}

// Reads the template from the entity itself, so it also works without a simulation. The states use
// it and fall back to fixed values when it gives null.
const ReactivePropExtensionTemplate* OwnTemplateOf(const Entity* entity)
{
    return entity->GetTemplate() != nullptr ? dynamic_cast<const ReactivePropExtensionTemplate*>(
                                                  entity->GetTemplate()->GetExtensionTemplate(
                                                      ReactivePropExtensionTemplate::kType))
                                            : nullptr;
}

void ReactivePropPlay(VisualsExtension* visuals, uint32_t animation, int32_t mode, float blend)
{
    if (visuals != nullptr)
    {
        visuals->PlayAnimation(animation, mode, blend);
    }
}
} // namespace

ReactivePropExtensionTemplate::ReactivePropExtensionTemplate()
    : EntityExtensionTemplate(kType), activationAnimation(kAnimReactiveActivate)
{
}

void ReactivePropExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ReactivePropExtension>(&entity, this));
}

void ReactivePropExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                   Entity& entity) const
{
    machine.AddState(std::make_unique<ReactivePropActivate>(&entity));
    machine.AddState(std::make_unique<ReactivePropActiveIdle>(&entity));
    machine.AddState(std::make_unique<ReactivePropDeactivate>(&entity));
}

void ReactivePropExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    const int32_t version = reader.ReadByte();
    // An unsupported version leaves the rest of the record unread and each field at its default.
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    triggerRangeX = reader.ReadSingle();
    activateTime = reader.ReadSingle();
    deactivateTime = reader.ReadSingle();
    activeTime = reader.ReadSingle();
    stayActive = reader.ReadBoolean();
    removeWhenActive = reader.ReadBoolean();
    triggerLaneRange = reader.ReadSingle();
    startActive = reader.ReadBoolean();
    activationAnimation = HashName(reader.ReadString().c_str());
    hasAttack = reader.ReadBoolean();
    // Read even when hasAttack is false, because the record holds it either way and the version 7
    // flag comes after it.
    attack.Read(reader);
    if (version >= 7)
    {
        triggeredByTriggerEntities = reader.ReadBoolean();
    }
}

ReactivePropExtension::ReactivePropExtension(Entity* entity,
                                             const ReactivePropExtensionTemplate* propTemplate)
    : EntityExtension(kType, entity, propTemplate), m_template(propTemplate)
{
}

uint32_t ReactivePropExtension::TriggerEntityId()
{
    // Worked out on the first call and kept, since the trigger search compares against it for each
    // entity it finds.
    static const uint32_t id = FilenameIdOf("DATA:ENTITIES\\LEVELFLOW\\REACTIVETRIGGER.ENTITY");
    return id;
}

void ReactivePropExtension::OnActivate()
{
    m_triggered = false;
    // Starts the activation without a trigger. Unless stayActive is set or something triggers it
    // meanwhile, the prop then goes back to rest like after any other activation.
    if (m_template->startActive)
    {
        GetEntity()->RequestState(ObjectStateId::ReactivePropActivate, objects::kBlend);
    }
}

bool ReactivePropExtension::FindTrigger() const
{
    const Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    const Vector3& at = entity->GetPosition();
    // In this mode players do not count, and neither does the lane: only the x range and the other
    // entity's filename id decide.
    if (m_template->triggeredByTriggerEntities)
    {
        // Emptied first, so that nothing found in an earlier step, and perhaps gone since, can
        // count.
        m_found.clear();
        simulation->FindEntitiesInRange(at.x - m_template->triggerRangeX,
                                        at.x + m_template->triggerRangeX, m_found);
        for (const Entity* other : m_found)
        {
            if (other != entity && other->GetTemplate() != nullptr &&
                other->GetTemplate()->GetFilenameId() == TriggerEntityId())
            {
                return true;
            }
        }
        return false;
    }
    const int32_t lane = entity->GetLane();
    for (const uint16_t playerId : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(playerId);
        if (player == nullptr)
        {
            continue;
        }
        // The x limit is exclusive and the lane limit inclusive. With the defaults 1.25 and 1, a
        // player 1.2 away in the next lane triggers the prop; one exactly 1.25 away, or two lanes
        // off, does not.
        if (std::fabs(at.x - player->GetPosition().x) < m_template->triggerRangeX &&
            static_cast<float>(std::abs(lane - player->GetLane())) <= m_template->triggerLaneRange)
        {
            return true;
        }
    }
    return false;
}

void ReactivePropExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    // Refreshed on each peer and in each state, because the active idle state reads it to decide
    // whether to stay.
    m_triggered = FindTrigger();
    if (entity->IsLocallyOwned())
    {
        // Only a prop at rest can be started, so a trigger that stays in range does not restart an
        // activation already under way.
        if (entity->IsInState(EntityStateId::kIdle) && m_triggered)
        {
            entity->RequestState(ObjectStateId::ReactivePropActivate, objects::kBlend);
        }
        m_activating = entity->IsInState(ObjectStateId::ReactivePropActivate);
    }
}

ReactivePropActivate::ReactivePropActivate(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity))
{
}

int32_t ReactivePropActivate::GetId() const
{
    return ObjectStateId::ReactivePropActivate;
}

void ReactivePropActivate::OnEnter()
{
    const ReactivePropExtensionTemplate* propTemplate = OwnTemplateOf(GetEntity());
    // Copied on entry, so Update needs no template lookup; without a template the activation lasts
    // one second.
    m_activateTime = propTemplate != nullptr ? propTemplate->activateTime : 1.0f;
    m_elapsed = 0.0f;
}

void ReactivePropActivate::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    const ReactivePropExtensionTemplate* propTemplate = OwnTemplateOf(GetEntity());
    ReactivePropPlay(m_visuals,
                     propTemplate != nullptr ? propTemplate->activationAnimation
                                             : kAnimReactiveActivate,
                     1, GetParam());
}

// Does nothing without a simulation, without the template, or when the template has no attack. The
// prop's own id goes in for both entity arguments.
void ReactivePropActivate::Attack()
{
    Entity* entity = GetEntity();
    Simulation* simulation = GetSimulation();
    const ReactivePropExtensionTemplate* propTemplate =
        simulation != nullptr ? PropTemplateOf(entity) : nullptr;
    if (propTemplate == nullptr || !propTemplate->hasAttack)
    {
        return;
    }
    // A prop without visuals has no facing of its own: it faces right.
    const bool facingRight = m_visuals == nullptr || !m_visuals->IsFacingLeft();
    const AreaAttackDescription attack = propTemplate->attack;
    simulation->GetAreaAttacks().SpawnAreaAttack(attack, entity->GetPosition(), facingRight,
                                                 entity->GetId(), entity->GetId(),
                                                 entity->GetTemplate()->GetKind(), false);
}

void ReactivePropActivate::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_elapsed += objects::kStep;
    if (m_elapsed > m_activateTime)
    {
        // The attack comes at the end of the activation, not at its start: with an activateTime of
        // 1 it is released about one second after entry.
        Attack();
        GetEntity()->RequestState(ObjectStateId::ReactivePropActiveIdle, objects::kBlend);
    }
}

ReactivePropActiveIdle::ReactivePropActiveIdle(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity))
{
}

int32_t ReactivePropActiveIdle::GetId() const
{
    return ObjectStateId::ReactivePropActiveIdle;
}

void ReactivePropActiveIdle::OnEnter()
{
    Entity* entity = GetEntity();
    const ReactivePropExtensionTemplate* propTemplate = OwnTemplateOf(entity);
    // Only the owner removes the prop. The timer below is still set, as the entry carries on after
    // the removal call.
    if (propTemplate != nullptr && propTemplate->removeWhenActive && entity->IsLocallyOwned() &&
        GetSimulation() != nullptr)
    {
        GetSimulation()->RemoveEntity(entity->GetId());
    }
    m_activeTime = propTemplate != nullptr ? propTemplate->activeTime : 0.0f;
    m_elapsed = 0.0f;
}

void ReactivePropActiveIdle::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    ReactivePropPlay(m_visuals, kAnimReactiveIdle, 0, GetParam());
}

void ReactivePropActiveIdle::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    const ReactivePropExtensionTemplate* propTemplate = OwnTemplateOf(entity);
    const auto* prop = dynamic_cast<const ReactivePropExtension*>(
        entity->GetExtension(ReactivePropExtensionTemplate::kType));
    // While held, the timer pauses and keeps what it has: with an activeTime of 2, a prop that has
    // counted 1.5 s and is triggered again needs only 0.5 s more once the trigger is gone.
    if ((propTemplate != nullptr && propTemplate->stayActive) ||
        (prop != nullptr && prop->IsTriggered()))
    {
        return;
    }
    m_elapsed += objects::kStep;
    // Reaching the time is enough here, so an activeTime of 0 ends the state on the first step
    // without a trigger.
    if (m_activeTime <= m_elapsed)
    {
        entity->RequestState(ObjectStateId::ReactivePropDeactivate, objects::kBlend);
    }
}

ReactivePropDeactivate::ReactivePropDeactivate(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity))
{
}

int32_t ReactivePropDeactivate::GetId() const
{
    return ObjectStateId::ReactivePropDeactivate;
}

void ReactivePropDeactivate::OnEnter()
{
    const ReactivePropExtensionTemplate* propTemplate = OwnTemplateOf(GetEntity());
    m_deactivateTime = propTemplate != nullptr ? propTemplate->deactivateTime : 1.0f;
    m_elapsed = 0.0f;
}

void ReactivePropDeactivate::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    ReactivePropPlay(m_visuals, kAnimReactiveDeactivate, 1, GetParam());
}

void ReactivePropDeactivate::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_elapsed += objects::kStep;
    if (m_deactivateTime < m_elapsed)
    {
        // Back in idle the extension's Update may start the prop again, at once if a trigger is
        // still in range.
        GetEntity()->RequestState(EntityStateId::kIdle, objects::kBlend);
    }
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateReactivePropTemplate()
{
    return std::make_unique<ReactivePropExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetReactivePropExtensionTemplateCreator()
{
    return &CreateReactivePropTemplate;
}
