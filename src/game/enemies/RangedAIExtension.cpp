/*
 * Drives an enemy that walks into the camera view, fires its shots and walks out again. Load fills
 * the interval and shot count in the template, OnActivate copies the start values, and Think runs
 * EnterAndFire until the last shot is over, then Leave. Both phases share m_moveVector, which
 * holds a target position on the way in and a stick direction on the way out. Timers advance by a
 * fixed 1/60 s per call, so they keep real time only if Think runs once per such step.
 */
#include "game/enemies/RangedAIExtension.h"

#include "core/BinaryReader.h"
#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIStates.h"
#include "game/objects/Entity.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kRangedAIStep = 1.0f / 60.0f;

std::unique_ptr<EntityExtensionTemplate> CreateRangedAITemplate()
{
    return std::make_unique<RangedAIExtensionTemplate>();
}
} // namespace

void RangedAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<RangedAIExtension>(&entity, this));
}

void RangedAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    fireInterval = reader.ReadSingle();
    shotCount = reader.ReadInt32();
}

ExtensionTemplateCreator GetRangedAIExtensionTemplateCreator()
{
    return &CreateRangedAITemplate;
}

RangedAIExtension::RangedAIExtension(Entity* entity,
                                     const RangedAIExtensionTemplate* rangedTemplate)
    : AIExtensionBase(kType, entity, rangedTemplate), m_template(rangedTemplate)
{
}

void RangedAIExtension::OnActivate()
{
    AIExtensionBase::OnActivate();
    m_fireTimer = m_template->fireInterval;
    // Leave compares this x with the current one to pick its direction, so it is taken before the
    // AI walks.
    m_home = GetEntity()->GetPosition();
    m_leaving = false;
    m_shotsFired = 0;
}

void RangedAIExtension::CreateAIStates()
{
    m_states.AddState(std::make_unique<AIMoveToPosition>(GetEntity(), this));
}

void RangedAIExtension::Think()
{
    if (GetEntity()->IsDead())
    {
        GoToIdle();
        return;
    }
    if (m_leaving)
    {
        Leave();
    }
    else
    {
        EnterAndFire();
    }
}

void RangedAIExtension::Leave()
{
    Entity& entity = *GetEntity();
    const Vector3& position = entity.GetPosition();
    if (m_lastX != position.x)
    {
        m_lastX = position.x;
    }
    else
    {
        m_stuckTime += kRangedAIStep;
    }
    float x = position.x;
    const bool inView = ClampToCameraView(entity, x, false);
    if (m_moveVector.x == 0.0f && m_moveVector.y == 0.0f && m_moveVector.z == 0.0f)
    {
        // With home at x -5 and the entity at 2, the direction is -1.
        m_moveVector = Vector3(SignOf(m_home.x - position.x), 0.0f, 0.0f);
        // An AI already at its home x has no way out: it stands where it is
        // until it counts as stuck, rather than for ever.
        if (m_moveVector.x != 0.0f)
        {
            return;
        }
    }
    if (inView && m_stuckTime <= kStuckTime)
    {
        // On contact the stick is released; the steps spent standing then count toward the stuck
        // time.
        const bool contact = m_physics != nullptr && m_physics->GetContactFlags() != 0;
        entity.GetInput().SetStick(contact ? Vector2(0.0f, 0.0f)
                                           : Vector2(m_moveVector.x, m_moveVector.y));
        return;
    }
    if (entity.IsLocallyOwned())
    {
        if (Simulation* simulation = GetSimulation())
        {
            simulation->RemoveEntity(entity.GetId());
        }
    }
}

void RangedAIExtension::EnterAndFire()
{
    Entity& entity = *GetEntity();
    const Vector3& position = entity.GetPosition();
    float x = position.x;
    if (!ClampToCameraView(entity, x, true))
    {
        // With the entity at x -3 and the view's edge at 0, the target is 0.25, just inside.
        x += x > position.x ? kEntryDepth : -kEntryDepth;
        m_moveVector = Vector3(x, position.y, 0.0f);
        MoveToPosition(m_moveVector, false);
        return;
    }
    m_fireTimer -= kRangedAIStep;
    ControllerInput& input = entity.GetInput();
    const bool inCombo = entity.IsInState(CharacterStateId::Combo);
    if (!m_shotInProgress)
    {
        // Attack is pressed again on each step until the combo state shows, which is what counts
        // as a shot fired.
        if (m_fireTimer <= 0.0f)
        {
            input.Press(AIButton::Attack, true);
        }
        if (inCombo)
        {
            ++m_shotsFired;
            m_shotInProgress = true;
            input.Press(AIButton::Attack, false);
        }
        GoToIdle();
        return;
    }
    if (inCombo)
    {
        GoToIdle();
        return;
    }
    // Tested only after a shot has ended, so even a shot count of 0 fires once before leaving.
    if (m_shotsFired < m_template->shotCount)
    {
        m_shotInProgress = false;
        m_fireTimer = m_template->fireInterval;
        GoToIdle();
        return;
    }
    m_leaving = true;
    // Leave reads a zero vector as no direction chosen yet, so the old walk target has to go.
    m_moveVector = Vector3();
    GoToIdle();
}
