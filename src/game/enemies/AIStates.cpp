/*
 * Turns the action the AI has chosen into one step of controller input. The walking and supporting
 * states replan their path on a countdown of updates and end each step in the AI's FollowPath,
 * while the attack state works the stick itself from the distance to its target. The melee states
 * share the melee AI's attack cooldown: a state that finds it run out makes its attempt and
 * restarts it. A hit is remembered in a flag, so that the reaction comes on the first step after
 * the Hit state has ended.
 */
#include "game/enemies/AIStates.h"

#include <cmath>

#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIExtensionBase.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"

namespace
{
// Id 0 means no target and is not looked up. The result may be null, so callers look the entity up
// again each time rather than keep the pointer.
Entity* FindEntity(const Entity& entity, uint16_t id)
{
    Simulation* simulation = entity.GetSimulation();
    return simulation != nullptr && id != 0 ? simulation->GetEntity(id) : nullptr;
}

int32_t FacingOf(float dx)
{
    return dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
}
} // namespace

MeleeAIExtension* AIStateOf::Melee() const
{
    return dynamic_cast<MeleeAIExtension*>(m_entity->GetExtension(MeleeAIExtension::kType));
}

// Without a context the draw is 0, which passes every chance test here for a chance of 0 or more.
// Chances are compared with >=, so a chance of 0.3 succeeds on a draw of 0.25 and fails on 0.4.
float AIStateOf::Draw() const
{
    SimulationContext* context = m_entity->GetSimulationContext();
    return context != nullptr ? context->rng.NextFloat() : 0.0f;
}

// ---- AIMoveToPosition ----

void AIMoveToPosition::OnEnter()
{
    // The countdown is lowered before it is tested, so 0 makes the first update plan at once;
    // after that a plan is made every kRepathFrames updates.
    m_repath = 0;
}

void AIMoveToPosition::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (--m_repath <= 0)
    {
        m_repath = kRepathFrames;
        PlanPathToPosition(*m_entity, m_point, m_path);
    }
    ControllerInput& input = m_entity->GetInput();
    input.SetFacing(0);
    input.Press(AIButton::Hold, m_hold);
    m_ai->FollowPath(m_path);
}

// ---- AIMoveToEntity ----

void AIMoveToEntity::OnEnter()
{
    m_repath = 0;
    // Repath keeps the old path when the target cannot be found, so without this the path of an
    // earlier walk would be followed.
    m_path.Clear();
    m_wasHit = false;
}

void AIMoveToEntity::Repath()
{
    const Entity* target = FindEntity(*m_entity, m_targetId);
    if (target == nullptr)
    {
        return;
    }
    PlanPathToEntity(*m_entity, *target, m_distance, m_keepInView, m_path);
    if (m_path.IsEmpty())
    {
        // The factor multiplies the distance: a wanted distance of 5 is tried again as 1.5.
        PlanPathToEntity(*m_entity, *target, m_distance * kCloserFactor, m_keepInView, m_path);
    }
}

void AIMoveToEntity::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    MeleeAIExtension* ai = Melee();
    if (--m_repath <= 0)
    {
        m_repath = kRepathFrames;
        Repath();
        // Empty here means that both distances failed, or that the target has not been found since
        // the state was entered. A path left from an earlier plan does not count as empty, even if
        // its target is gone.
        if (m_path.IsEmpty() && ai != nullptr)
        {
            ai->ReclaimMeleeSlot();
        }
    }
    ControllerInput& input = m_entity->GetInput();
    input.SetFacing(0);
    const Entity* target = FindEntity(*m_entity, m_targetId);
    if (target != nullptr)
    {
        const bool inHit = m_entity->IsInState(CharacterStateId::Hit);
        if (inHit)
        {
            m_wasHit = true;
        }
        // First step after the Hit state: the reaction takes the place of an attack attempt, but
        // the walk goes on.
        if (m_wasHit && !inHit)
        {
            m_wasHit = false;
            if (ai != nullptr && ai->GetMeleeTemplate().rejoinAfterHit != 0.0f)
            {
                ai->ReclaimMeleeSlot();
            }
            input.Press(AIButton::Announce, true);
            m_ai->FollowPath(m_path);
            return;
        }
        if (target->GetLane() == m_entity->GetLane() && ai != nullptr &&
            ai->GetAttackCooldown() <= 0.0f)
        {
            if (ai->GetMeleeTemplate().pressChance >= Draw())
            {
                input.Press(AIButton::FarAttack, true);
            }
            // Restarted whether or not the draw succeeded, so there is one draw per cooldown and
            // not one per step, which would make a press almost certain over time.
            ai->RestartAttackCooldown();
        }
    }
    m_ai->FollowPath(m_path);
}

// ---- AIMeleeAttack ----

AIMeleeAttack::AIMeleeAttack(Entity* entity, MeleeAIExtension* ai)
    : AIStateOf(entity, ai), m_melee(ai)
{
    // Drawn once for the life of this object, not on each entry: an opening strike that was not
    // used is still due when the state is entered again.
    m_openingStrike = ai->GetMeleeTemplate().openingStrikeChance >= Draw();
}

void AIMeleeAttack::OnEnter()
{
    m_entity->GetInput().SetStick(Vector2(0.0f, 0.0f));
    // A hit taken before this state was entered causes no reaction in it.
    m_wasHit = false;
    // The aimed moves of the combo tree look for a target of their own until
    // the attack has one.
    if (auto* combo = dynamic_cast<ComboExtension*>(m_entity->GetExtension(ExtensionType::Combo)))
    {
        combo->SetComboTarget(0);
    }
}

void AIMeleeAttack::OnExit()
{
    m_entity->GetEventPlayer().StopEvent(kAttackEvent, 0);
}

void AIMeleeAttack::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_entity->IsInState(CharacterStateId::Hit))
    {
        m_wasHit = true;
    }
    Entity* target = FindEntity(*m_entity, m_melee->GetSlotTarget());
    if (target == nullptr)
    {
        return;
    }
    if (auto* combo = dynamic_cast<ComboExtension*>(m_entity->GetExtension(ExtensionType::Combo)))
    {
        // Set before the early returns below, so the combo's aim stays on the target while this
        // entity is knocked down or blocking.
        combo->SetComboTarget(target->GetId());
    }
    ControllerInput& input = m_entity->GetInput();
    const float dx = target->GetPosition().x - m_entity->GetPosition().x;
    if (target->GetLane() == m_entity->GetLane())
    {
        input.SetFacing(FacingOf(dx));
    }
    if (m_entity->IsInState(CharacterStateId::KnockDown))
    {
        input.Press(AIButton::Block, true);
        return;
    }
    // A blocker neither moves nor attacks until its cooldown has run out. The attack it then
    // presses in Fight restarts the cooldown and so brings the block back.
    if (m_melee->GetMeleeTemplate().blocker && m_melee->GetAttackCooldown() > 0.0f)
    {
        input.Press(AIButton::Block, true);
        return;
    }
    if (IsInBlockCombo(*m_entity))
    {
        return;
    }
    Fight(*target, dx);
}

// Works by priority: the opening strike, then the reaction to a hit, then spacing and attack, each
// of the first two ending the step. The stick is left alone while the target is knocked down,
// since only the pounce is considered then.
void AIMeleeAttack::Fight(Entity& target, float dx)
{
    ControllerInput& input = m_entity->GetInput();
    const MeleeAIExtensionTemplate& settings = m_melee->GetMeleeTemplate();
    const bool sameLane = target.GetLane() == m_entity->GetLane();
    if (m_openingStrike && sameLane)
    {
        input.Press(AIButton::OpeningStrike, true);
        // The button is pressed anew each step until the entity is seen in its Combo state; only
        // then is the strike spent.
        if (m_entity->IsInState(CharacterStateId::Combo))
        {
            m_openingStrike = false;
        }
        return;
    }
    if (m_wasHit && !m_entity->IsInState(CharacterStateId::Hit))
    {
        m_wasHit = false;
        if (settings.rejoinAfterHit != 0.0f)
        {
            m_melee->ReclaimMeleeSlot();
        }
        input.Press(AIButton::Announce, true);
        return;
    }
    if (target.IsInState(CharacterStateId::KnockDown))
    {
        if (!m_pouncePending && m_mayRollPounce)
        {
            m_mayRollPounce = false;
            m_pouncePending = Draw() <= kPounceChance;
        }
    }
    else
    {
        Vector2 stick(0.0f, 0.0f);
        const PhysicsExtension* physics = m_melee->GetPhysics();
        // Without physics the half width is 0, so the test for standing too close can never hold.
        const float halfWidth = physics != nullptr ? physics->GetPhysicsTemplate().halfWidth : 0.0f;
        // With an approach distance of 2 and a half width of 0.5, a dx of 3 walks right, 0.3 steps
        // back to the left, and 1 attacks if the lanes match and the cooldown is over. In range
        // but in another lane it stands still.
        if (std::fabs(dx) > settings.approachDistance)
        {
            stick.x = SignOf(dx);
        }
        else if (std::fabs(dx) < halfWidth)
        {
            stick.x = -SignOf(dx);
        }
        else if (sameLane && m_melee->GetAttackCooldown() <= 0.0f)
        {
            input.Press(AIButton::Attack, true);
            m_melee->RestartAttackCooldown();
        }
        input.SetStick(stick);
    }
    // Outside the branch above, so a pounce already won waits for the entity's own combo to end
    // and is pressed even if the target has stood up by then.
    if (m_pouncePending && !m_entity->IsInState(CharacterStateId::Combo))
    {
        m_pouncePending = false;
        m_mayRollPounce = true;
        input.Press(AIButton::Pounce, true);
    }
}

// ---- AIAnnounce ----

void AIAnnounce::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    const bool inCombo = m_entity->IsInState(CharacterStateId::Combo);
    ControllerInput& input = m_entity->GetInput();
    // Announce is pressed each step until the Combo state shows that the move has begun. Only the
    // end of that combo clears the AI's announce flag, so the wait cannot end before the move has
    // started.
    if (!m_started)
    {
        if (inCombo)
        {
            input.Press(AIButton::Announce, false);
            m_started = true;
        }
        else
        {
            input.Press(AIButton::Announce, true);
        }
        return;
    }
    if (!inCombo)
    {
        if (MeleeAIExtension* ai = Melee())
        {
            ai->ClearAnnouncePending();
        }
    }
}

// ---- AIMeleeSupport ----

void AIMeleeSupport::OnEnter()
{
    m_repath = 0;
}

void AIMeleeSupport::Repath()
{
    MeleeAIExtension* ai = Melee();
    const Entity* target = ai != nullptr ? FindEntity(*m_entity, ai->GetSlotTarget()) : nullptr;
    if (target == nullptr)
    {
        return;
    }
    // Supporters spread out beyond the attack range by entity id.
    const float distance =
        static_cast<float>(m_entity->GetId() % 4) + ai->GetMeleeTemplate().attackRange;
    // An entity with id 7 and an attack range of 1.5 keeps a distance of 3 + 1.5 = 4.5, one with
    // id 8 keeps 1.5.
    PlanPathToEntity(*m_entity, *target, distance, true, m_path);
}

void AIMeleeSupport::TryAttack()
{
    MeleeAIExtension* ai = Melee();
    const Entity* target = ai != nullptr ? FindEntity(*m_entity, ai->GetSlotTarget()) : nullptr;
    if (target == nullptr)
    {
        return;
    }
    ControllerInput& input = m_entity->GetInput();
    const MeleeAIExtensionTemplate& settings = ai->GetMeleeTemplate();
    const float dx = target->GetPosition().x - m_entity->GetPosition().x;
    if (ai->GetAttackCooldown() <= 0.0f)
    {
        if (target->GetLane() == m_entity->GetLane() &&
            !m_entity->IsInState(CharacterStateId::Combo))
        {
            const float draw = Draw();
            if (settings.pressChance >= draw)
            {
                // With an approach distance of 2, a target 1.5 away gets the close attack and one
                // exactly 2 away the far one.
                input.Press(std::fabs(dx) < settings.approachDistance ? AIButton::Attack
                                                                      : AIButton::FarAttack,
                            true);
            }
        }
        // Also restarted when the target was in another lane or a combo was running, so a missed
        // chance waits out a whole cooldown.
        ai->RestartAttackCooldown();
    }
    else if (settings.blocker)
    {
        // Unlike the attack state, a supporter goes on walking while it blocks.
        input.Press(AIButton::Block, true);
    }
    input.SetFacing(FacingOf(dx));
}

void AIMeleeSupport::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (--m_repath <= 0)
    {
        m_repath = kRepathFrames;
        if (MeleeAIExtension* ai = Melee())
        {
            // Before Repath, which reads the slot target, so a target changed by the reclaim is
            // already used for this plan.
            ai->ReclaimMeleeSlot();
        }
        Repath();
    }
    TryAttack();
    m_ai->FollowPath(m_path);
}
