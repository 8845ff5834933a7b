/*
 * Plays one combo node as an attack that runs through Charge (when the node has a charge time),
 * Windup, Active and Recovery. OnEnter fetches the node's settings and resets the run, OnSpawn
 * starts the animation, and Update advances the phases by fixed steps and makes the hit; OnExit
 * undoes the changes to gravity, collision group and events. From Windup on, m_timer and the
 * settings' times count from the start of the windup, while Charge has its own count from 0.
 * Without settings the combo is ended on entry, and OnSpawn and Update do nothing.
 */
#include "game/characters/ComboAttack.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"

namespace
{
// Time moves by this fixed amount per Update, whatever the real frame time, so the attack's times
// hold at 60 updates a second.
constexpr float kComboAttackStep = 1.0f / 60.0f;

// Animation-time units per second that reach `span` in `time` (plus one
// step); 1 when there is no time to spread it over.
float AnimationRate(float span, float time)
{
    const float divisor = time + kComboAttackStep;
    // A span of 0.5 over 0.15 seconds gives 0.5 / 0.1667, about 3.0 per second. A time of 0 still
    // gives a finite rate, 60 times the span.
    return divisor > 0.0f ? span / divisor : 1.0f;
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}
} // namespace

bool Attack::IsBlocking() const
{
    return m_settings != nullptr && m_settings->blocking;
}

void Attack::OnEnter()
{
    FaceInputDirection();
    m_settings = GetNodeSettings<AttackSettings>(CurrentNode());
    if (m_physics != nullptr && !m_physics->IsOnGround())
    {
        // An air attack hangs where it started.
        m_physics->SetGravityFactor(0.0f);
        m_physics->SetVelocityZ(0.0f);
    }
    m_chainQueued = false;
    m_timer = 0.0f;
    m_pauseRequested = false;
    m_pauseTimer = -1.0f;
    m_phase =
        m_settings != nullptr && m_settings->chargeTime > 0.0f ? Phase::Charge : Phase::Windup;
    m_startX = m_entity->GetPosition().x;
    m_hitSpawned = false;
    m_chargeResult = ChargeResult::None;
    m_hitList.clear();
    if (m_physics != nullptr && m_entity->GetTemplate()->GetKind() == EntityKind::Player)
    {
        m_physics->SetCollisionGroup(kPlayerAttackGroup);
    }
    if (m_settings == nullptr)
    {
        EndCombo();
    }
}

void Attack::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_visuals == nullptr || m_settings == nullptr)
    {
        return;
    }
    const AttackSettings& s = *m_settings;
    m_visuals->PlayAnimation(s.animation, kAnimationMode, kBlend);
    if (s.chargeTime <= 0.0f)
    {
        m_visuals->SetAnimationSpeed(
            s.windupTime <= 0.0f ? 1.0f : AnimationRate(s.windupAnimTime, s.windupTime));
        m_visuals->SetAnimationTargetTime(s.windupAnimTime);
    }
    else
    {
        // The pose holds while the charge builds.
        m_visuals->SetAnimationTargetTime(0.0f);
    }
    m_visuals->SetAnimationTime(0.0f);
}

void Attack::OnExit()
{
    if (m_physics != nullptr)
    {
        // An air attack can be left before GoToRecovery has restored gravity, so it is restored
        // here as well.
        m_physics->SetGravityFactor(1.0f);
    }
    m_hitList.clear();
    RestoreCollisionGroup();
    if (m_chargeEventOn)
    {
        m_entity->GetEventPlayer().StopEvent(kChargeReadyEvent, 0);
        m_chargeEventOn = false;
    }
}

void Attack::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const AttackSettings& s = *m_settings;
    if (m_physics != nullptr && m_physics->IsOnGround())
    {
        // Active is left out, so that the lunge StartSwing gave is not braked.
        if (m_phase == Phase::Recovery)
        {
            Decelerate();
        }
        else if (m_phase == Phase::Charge || m_phase == Phase::Windup)
        {
            m_physics->SetVelocityX(0.0f);
        }
    }
    // Tried on each step until it succeeds once. Charge is left out because its timer counts the
    // charge, not the attack. Standing before the hit pause, this also takes input while the
    // animation is frozen.
    if (m_phase != Phase::Charge && !m_chainQueued && m_timer > s.queueTime)
    {
        m_chainQueued = TryStartComboOrContextAction(*m_entity, true);
    }

    // Hit pause: the animation stands still for three steps and resumes on
    // the fourth; the attack's own time stands still for all four.
    if (m_pauseRequested)
    {
        m_pauseRequested = false;
        m_pauseTimer = 0.0f;
        if (m_visuals != nullptr)
        {
            m_visuals->SetAnimationSpeed(0.0f);
        }
        return;
    }
    if (m_pauseTimer >= 0.0f)
    {
        m_pauseTimer += kComboAttackStep;
        if (m_pauseTimer > kHitPause)
        {
            if (m_visuals != nullptr)
            {
                m_visuals->SetAnimationSpeed(1.0f);
            }
            m_pauseTimer = -1.0f;
        }
        return;
    }

    switch (m_phase)
    {
    case Phase::Charge:
        UpdateCharge(s);
        break;
    case Phase::Windup:
        if (s.windupTime <= 0.0f || m_timer / s.windupTime >= 1.0f)
        {
            StartSwing(s);
        }
        break;
    case Phase::Active:
        // A travelling attack strikes on contact along its way; a standing one strikes or shoots
        // once, when hitTime has passed.
        if (s.travelDistance != 0.0f)
        {
            UpdateTravel(s);
        }
        else if (m_timer > s.hitTime)
        {
            if (s.projectile != nullptr)
            {
                SpawnProjectileEntity(*m_entity, s.projectile, s.projectileHeight,
                                      s.projectileForward);
            }
            else
            {
                SpawnHit(s);
            }
            GoToRecovery(s);
        }
        break;
    case Phase::Recovery:
        // The end is tested first, so a chain time at or beyond endTime never starts the queued
        // node. SpawnHit sets m_hitSpawned, so a projectile attack or a travel that met nobody
        // plays on to endTime even with a node queued.
        if (m_timer > s.endTime)
        {
            EndCombo();
        }
        else if (m_chainQueued && m_timer > s.chainTime && m_hitSpawned)
        {
            // Re-entering the Combo state starts the queued node.
            m_entity->RequestState(Combo::kId, EntityState::kDefaultParam);
        }
        break;
    }
    // Runs after the phase code, so a time set by a phase change is already one step on at the
    // next Update.
    m_timer += kComboAttackStep;
}

void Attack::UpdateCharge(const AttackSettings& s)
{
    // The divisor is above 0 here, since OnEnter chooses Charge on that condition.
    const float charge = std::clamp(m_timer / s.chargeTime, 0.0f, 1.0f);
    m_chargeResult = ChargeResult::None;
    if (charge >= s.strongWindowStart && m_visuals != nullptr)
    {
        EventPlayer& events = m_entity->GetEventPlayer();
        if (m_chargeEventOn)
        {
            events.UpdateEvent(kChargeReadyEvent, m_visuals->GetTransform(), Vector3(), 1.0f, 0);
        }
        else
        {
            events.StartEvent(kChargeReadyEvent, m_visuals->GetTransform(), Vector3(), 1.0f, 0);
            m_chargeEventOn = true;
        }
    }
    FaceInputDirection();
    const ComboNode* node = CurrentNode();
    const bool held = node != nullptr && IsInputKindDown(m_entity->GetInput(), node->inputKind);
    // A missing node counts as a release. So does a full charge, unless holdAtFullCharge is set.
    if (held && (charge < 1.0f || s.holdAtFullCharge))
    {
        return;
    }
    // The strong window wins where the two overlap. With strong 0.7 to 0.9 and normal 0.3 to 1.0,
    // a release at 0.8 is Strong, at 0.95 Normal and at 0.2 Failed, which ends the combo.
    if (Within(charge, s.strongWindowStart, s.strongWindowEnd))
    {
        m_chargeResult = ChargeResult::Strong;
        if (m_chargeEventOn)
        {
            m_entity->GetEventPlayer().StopEvent(kChargeReadyEvent, 0);
            m_chargeEventOn = false;
        }
    }
    else if (Within(charge, s.normalWindowStart, s.normalWindowEnd))
    {
        m_chargeResult = ChargeResult::Normal;
    }
    else
    {
        m_chargeResult = ChargeResult::Failed;
        EndCombo();
        return;
    }
    m_timer = 0.0f;
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationSpeed(AnimationRate(s.windupAnimTime, s.windupTime));
        m_visuals->SetAnimationTargetTime(s.windupAnimTime);
    }
    m_phase = Phase::Windup;
}

void Attack::StartSwing(const AttackSettings& s)
{
    // On the ground the lunge is always given; in the air it needs stick input, otherwise the
    // horizontal speed stays as it was.
    if (m_physics != nullptr &&
        (m_physics->IsOnGround() || m_entity->GetInput().GetMoveVector(true).x != 0.0f ||
         m_entity->GetInput().GetMoveVector(true).y != 0.0f))
    {
        m_physics->SetVelocityX(s.lungeSpeed * FacingSign());
    }
    // Sets the clock to the exact end of the windup, dropping the overshoot of the last step, so
    // the swing is timed from there to hitTime.
    m_timer = s.windupTime;
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationTime(s.windupAnimTime);
        m_visuals->SetAnimationSpeed(
            AnimationRate(s.swingAnimTime - s.windupAnimTime, s.hitTime - s.windupTime));
    }
    Simulation* simulation = m_entity->GetSimulation();
    if (m_chargeResult == ChargeResult::Strong && s.strongPattern != nullptr &&
        simulation != nullptr)
    {
        simulation->GetAttackPatterns().StartAttackPattern(
            s.strongPattern, kAnimIdle, m_entity->GetPosition(), true, m_entity->GetId(),
            m_entity->GetTemplate()->GetKind());
    }
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationTargetTime(s.swingAnimTime);
    }
    m_phase = Phase::Active;
}

void Attack::UpdateTravel(const AttackSettings& s)
{
    // The sign of travelDistance is dropped; the facing decides the direction.
    float reach = std::abs(s.travelDistance);
    float speed = s.lungeSpeed;
    if (m_chargeResult == ChargeResult::Strong)
    {
        reach *= kStrongTravelFactor;
        speed *= kStrongTravelFactor;
    }
    const bool left = IsFacingLeft();
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(left ? -speed : speed);
        m_physics->SetCollisionGroup(kTravelGroup);
    }
    const float moved = std::abs(m_startX - m_entity->GetPosition().x);
    // A step that finds a body skips the end test below, so the travel ends on a later step in
    // which the sweep finds none, even if the reach is already covered.
    if (SweepMeleeHit(*m_entity, m_visuals, m_hitList, s.hit, s.hitForward))
    {
        // The attack goes on through further bodies.
        SpawnHit(s);
        return;
    }
    if (moved >= reach || IsStoppedToward(left))
    {
        GoToRecovery(s);
    }
}

void Attack::SpawnHit(const AttackSettings& s)
{
    const bool left = IsFacingLeft();
    Vector3 at = m_entity->GetPosition();
    // The offset follows the facing: at x 10 with hitForward 2 the hit lies at 8 facing left and
    // at 12 facing right.
    at.x += left ? -s.hitForward : s.hitForward;
    SpawnEntityAreaAttack(*m_entity, m_chargeResult == ChargeResult::Strong ? s.strongHit : s.hit,
                          at, !left);
    m_hitSpawned = true;
    if (m_physics != nullptr)
    {
        if (s.stopOnHit && m_physics->IsOnGround())
        {
            m_physics->SetVelocityX(0.0f);
        }
        if (s.liftSpeed > 0.0f)
        {
            m_physics->SetVelocityZ(s.liftSpeed);
        }
    }
    m_combo->RequestHitPause(true);
}

void Attack::GoToRecovery(const AttackSettings& s)
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationSpeed(
            AnimationRate(s.recoveryAnimTime - s.swingAnimTime, s.endTime - s.hitTime));
    }
    if (m_physics != nullptr)
    {
        // Ends the hang of an air attack, so it falls during Recovery.
        m_physics->SetGravityFactor(1.0f);
    }
    // A travel may take longer or shorter than hitTime, so the clock is set to it. With hitTime
    // 0.3 and endTime 0.5, recovery lasts about 0.2 seconds, apart from hit pauses, however long
    // the travel was.
    m_timer = s.hitTime;
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationTargetTime(s.recoveryAnimTime);
    }
    m_phase = Phase::Recovery;
}
