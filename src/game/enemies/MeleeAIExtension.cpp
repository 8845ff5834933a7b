/*
 * Chooses a melee enemy's action through an ordered chain of checks in Think, where most branches
 * pick an AI state and return. Activation enters the enemy in the simulation's target assignment,
 * and m_targetId holds the target it is given. ReclaimMeleeSlot turns that id into a place in the
 * target's attacker list, with m_slotTarget remembering whose list was joined. The holder of the
 * target's slot approaches and attacks, while the others support. Deactivation leaves both the
 * list and the assignment before the base shuts down.
 */
#include "game/enemies/MeleeAIExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kMeleeAIStep = 1.0f / 60.0f;
constexpr float kMeleeAILaneSpacing = 2.0f;

// Gives null both for a null entity and for one without the extension, so callers can pass a
// failed lookup straight in and test once.
MeleeTargetExtension* MeleeTargetOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<MeleeTargetExtension*>(
                                   entity->GetExtension(ExtensionType::MeleeTarget))
                             : nullptr;
}

// Turns a lane number into the y of that lane: lane 3 lies at 6.0.
float LanePosition(int32_t lane)
{
    return static_cast<float>(lane) * kMeleeAILaneSpacing;
}

std::unique_ptr<EntityExtensionTemplate> CreateMeleeAITemplate()
{
    return std::make_unique<MeleeAIExtensionTemplate>();
}
} // namespace

void MeleeAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<MeleeAIExtension>(&entity, this));
}

void MeleeAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // On another version nothing more is read. The reads below must keep the order of the record.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    targetWeight = reader.ReadInt32();
    blocker = reader.ReadBoolean();
    attackCooldown = reader.ReadSingle();
    meleePriority = reader.ReadInt32();
    openingStrikeChance = reader.ReadSingle();
    pressChance = reader.ReadSingle();
    announce = reader.ReadBoolean();
    attackRange = reader.ReadSingle();
    approachDistance = reader.ReadSingle();
    laneChangeCooldown = reader.ReadSingle();
    rejoinAfterHit = reader.ReadBoolean() ? 1.0f : 0.0f;
    leapIn = reader.ReadBoolean();
}

ExtensionTemplateCreator GetMeleeAIExtensionTemplateCreator()
{
    return &CreateMeleeAITemplate;
}

MeleeAIExtension::MeleeAIExtension(Entity* entity, const MeleeAIExtensionTemplate* meleeTemplate)
    : AIExtensionBase(kType, entity, meleeTemplate), m_template(meleeTemplate)
{
}

void MeleeAIExtension::OnActivate()
{
    AIExtensionBase::OnActivate();
    Simulation* simulation = GetSimulation();
    if (simulation != nullptr)
    {
        // GetTargetWeight comes from the template, so heavier enemies are entered with a larger
        // weight.
        simulation->GetTargetAssignment().AddEnemy(GetEntity()->GetId(), GetTargetWeight());
    }
    m_announcePending = m_template->announce;
    SimulationContext* context = GetContext();
    // The random part gives enemies different distances from the camera centre: a draw of 0.4
    // makes the radius 1.4. Without a context it is 1.
    m_standRadius = 1.0f + (context != nullptr ? context->rng.NextFloat() : 0.0f);
    m_repositioning = true;
    // A stand point with x and y both zero means that none is chosen, which makes the first
    // repositioning Think pick one.
    m_standPoint = Vector3();
    m_slotTarget = 0;
    m_attackCooldown = m_template->attackCooldown;
}

void MeleeAIExtension::OnDeactivate()
{
    LeaveSlot();
    // Only what this one entered: a live entity may hold this id.
    if (Simulation* simulation = GetSimulation(); simulation != nullptr && GetEntity()->IsActive())
    {
        simulation->GetTargetAssignment().RemoveEnemy(GetEntity()->GetId());
    }
    AIExtensionBase::OnDeactivate();
}

void MeleeAIExtension::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() == EntityEventKind::Hit)
    {
        // With repositioning off, the next Think drops the stand point and goes on to the checks
        // for a target, so a struck enemy stops strolling into place.
        m_repositioning = false;
    }
    AIExtensionBase::HandleEvent(event);
}

void MeleeAIExtension::CreateAIStates()
{
    Entity* entity = GetEntity();
    m_states.AddState(std::make_unique<AIMoveToPosition>(entity, this));
    m_states.AddState(std::make_unique<AIMoveToEntity>(entity, this));
    m_states.AddState(std::make_unique<AIMeleeAttack>(entity, this));
    m_states.AddState(std::make_unique<AIMeleeSupport>(entity, this));
    m_states.AddState(std::make_unique<AIAnnounce>(entity, this));
}

// Can be called at any time: with no slot target it does nothing. The id is cleared even if the
// target no longer exists, so a later entity with the same id is not mistaken for it.
void MeleeAIExtension::LeaveSlot()
{
    if (m_slotTarget == 0)
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    if (MeleeTargetExtension* slot =
            MeleeTargetOf(simulation != nullptr ? simulation->GetEntity(m_slotTarget) : nullptr))
    {
        slot->RemoveAttacker(GetEntity()->GetId());
    }
    m_slotTarget = 0;
}

void MeleeAIExtension::ReclaimMeleeSlot()
{
    // Leaving first keeps the enemy in one attacker list at a time.
    LeaveSlot();
    if (m_targetId == 0)
    {
        return;
    }
    // The id is stored before the lookup and stays even if the target has no attacker list. Think
    // handles that case by standing idle.
    m_slotTarget = m_targetId;
    Simulation* simulation = GetSimulation();
    if (MeleeTargetExtension* slot =
            MeleeTargetOf(simulation != nullptr ? simulation->GetEntity(m_slotTarget) : nullptr))
    {
        slot->AddAttacker(GetEntity()->GetId());
    }
}

bool MeleeAIExtension::CanFight() const
{
    // The attack states drive a body and a combo tree; without either the
    // enemy has nothing to move or strike with.
    return m_physics != nullptr && GetEntity()->GetExtension(ExtensionType::Combo) != nullptr;
}

// The order of the steps is the priority: getting into place comes before announcing, and
// announcing before fighting. Moving a step changes which behaviour wins.
void MeleeAIExtension::Think()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    SimulationContext* context = GetContext();

    // 1. The cooldown stays full during an attack and runs down after it.
    if (entity.IsInState(CharacterStateId::Combo) && m_attackCooldown != m_template->attackCooldown)
    {
        m_attackCooldown = m_template->attackCooldown;
    }
    else
    {
        m_attackCooldown -= kMeleeAIStep;
    }
    // The steps below use the simulation and the context without further checks, so this return
    // must stay ahead of them.
    if (!CanFight() || simulation == nullptr || context == nullptr)
    {
        GoToIdle();
        return;
    }
    const float focus = simulation->GetCameraPosition().x;
    const Vector3& position = entity.GetPosition();

    // 2. Walking to a stand point near the camera.
    bool skipRelease = false;
    if (m_repositioning)
    {
        // Only unbroken time in Idle counts. About 15 steps of standing still means the walk is
        // not getting anywhere, and another point is tried.
        m_idleTime = entity.IsInState(CharacterStateId::Idle) ? m_idleTime + kMeleeAIStep : 0.0f;
        if (m_idleTime > kIdleRepick || (m_standPoint.x == 0.0f && m_standPoint.y == 0.0f))
        {
            m_standPoint = FindRandomStandPoint(
                entity, Vector3(focus, LanePosition(entity.GetLane()), 0.0f), m_standRadius, 1);
        }
        // Arrival is measured from the camera and not from the stand point. With the camera at x
        // 10 and a radius of 1.4, any x between 8.6 and 11.4 ends the walk, whatever the lane.
        if (focus - m_standRadius < position.x && position.x < focus + m_standRadius)
        {
            m_repositioning = false;
            // On the step of arrival the stand point and the Hold button are left as they are; the
            // next Think that gets this far without repositioning clears both.
            skipRelease = true;
        }
        else
        {
            MoveToPosition(m_standPoint, true);
            return;
        }
    }
    // 3.
    if (!skipRelease)
    {
        m_standPoint = Vector3();
        entity.GetInput().Press(AIButton::Hold, false);
    }

    // 4. Announce once, the first time in view.
    float x = position.x;
    // x is a scratch copy that nothing reads afterwards; only the returned answer is used.
    const bool inView = ClampToCameraView(entity, x, true);
    // The flag is not cleared here. Until ClearAnnouncePending is called, each Think in view ends
    // at this point and the fight waits.
    if (inView && m_announcePending)
    {
        GoToAnnounce();
        return;
    }

    // 5. Leap back into view from an idle stand off screen.
    if (!inView && entity.IsInState(CharacterStateId::Idle) && m_template->leapIn &&
        m_physics != nullptr)
    {
        // Set before the leap is decided, so that an enemy that finds no landing point or loses
        // the draw walks back instead. A launch switches it off again.
        m_repositioning = true;
        // The landing area is centred on the enemy's own side of the view: right of a camera at x
        // 10 it lies around x 12. Its depth of 4.0 is the position of lane 2.
        const float side = SignOf(position.x - focus);
        const Vector3 leap = FindRandomStandPoint(
            entity, Vector3(focus + side * kLeapSideOffset, kLeapCentreDepth, 0.0f), kLeapRadius,
            kLeapLaneRange);
        const bool found = leap.x != 0.0f || leap.y != 0.0f;
        // The draw is made only when a point was found. After a launch the code goes on to the
        // target checks in the same step.
        if (found && context->rng.NextFloat() < kLeapChance)
        {
            // The landing depth is snapped to the middle of its lane, so the enemy does not come
            // down between two lanes.
            m_physics->LaunchToward(
                Vector3(leap.x, LanePosition(Entity::LaneFromPosition(leap)), 0.0f), kLeapTime);
            m_repositioning = false;
        }
    }

    // 6. The target.
    Entity* target = m_slotTarget != 0 ? simulation->GetEntity(m_slotTarget) : nullptr;
    // This is also how the first target is joined, since m_slotTarget starts at 0. The enemy idles
    // for this step and uses the new slot from the next Think.
    if (target == nullptr || target->IsDead() || entity.IsDead())
    {
        ReclaimMeleeSlot();
        GoToIdle();
        return;
    }
    const MeleeTargetExtension* slot = MeleeTargetOf(target);
    if (slot == nullptr)
    {
        GoToIdle();
        return;
    }
    if (slot->GetSlotHolder() != entity.GetId())
    {
        GoToMeleeSupport();
        return;
    }
    // Range and lane must both fit. With the defaults, a target 2.9 away in the same lane is
    // attacked, although the approach below aims for 1.5; a target in another lane is still
    // approached however close it is in x.
    if (std::fabs(target->GetPosition().x - position.x) <= m_template->attackRange &&
        target->GetLane() == entity.GetLane())
    {
        GoToMeleeAttack();
        return;
    }
    MoveToEntity(m_slotTarget, m_template->approachDistance, true);
}
