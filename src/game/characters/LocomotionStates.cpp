/*
 * Each update of a state reads the input and the physics body, then either steers or brakes the
 * body or requests the next state. The walking states test the ground first, then the start
 * checks, then the stick and lane input, and return as soon as one of them has taken over. Idle is
 * the hub that most of the others fall back to, while Fall picks Move, Land or Idle at touchdown
 * and hands Land its duration. Timers advance by a fixed step per update, so they count updates
 * and not measured time.
 */
#include "game/characters/LocomotionStates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Census.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
constexpr float kLocomotionStatesStep = 1.0f / 60.0f;
// Standing still brakes harder than the friction alone.
constexpr float kStandingBrake = 3.2f;
constexpr float kLandingBlend = 0.1f;
constexpr float kFallBlend = 0.1f;
constexpr int32_t kSprintButton = 14;

// Zero has a sign of its own, so a centred stick does not match a push to either side in the
// sprint test of Move::OnEnter.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

uint32_t CurrentFrame(const Entity& entity)
{
    const Simulation* simulation = entity.GetSimulation();
    return simulation != nullptr ? simulation->GetFrame() : 0;
}

float BodyHeight(const PhysicsExtension& physics)
{
    return physics.GetPhysicsTemplate().bodyHeight;
}

// The start checks every standing or running state tries, in order.
bool TryStartAction(Entity& entity, const PhysicsExtension& physics)
{
    // The chain stops at the first check that succeeds, so at most one action starts per update
    // and the earlier ones win when several are possible.
    return TryStartRevive(entity) || TryStartMount(entity) ||
           TryStartGrab(entity, BodyHeight(physics)) || TryStartComboOrContextAction(entity, false);
}
} // namespace

void Idle::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimIdle, AnimationMode::Loop);
}

void Idle::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_physics == nullptr)
    {
        return;
    }
    Entity& entity = *GetEntity();
    // Tested before anything else, so losing the ground leads to Fall even when a start check
    // would also have succeeded in this update.
    if (!m_physics->IsOnGround())
    {
        Request(CharacterStateId::Fall);
        return;
    }
    // Without input every start check, the stick and the lane input come to
    // nothing: only the brake is left (a coin or a prop stands here).
    if (entity.GetInput().IsQuiet() && !ActsUnasked(entity))
    {
        Decelerate(m_physics->GetPhysicsTemplate().groundFriction * kStandingBrake);
        return;
    }
    if (TryStartAction(entity, *m_physics))
    {
        return;
    }
    if (MoveStickX() != 0.0f)
    {
        Request(CharacterStateId::Move);
    }
    else if (TryChangeLaneFromInput(entity))
    {
        Request(CharacterStateId::ChangeLane);
    }
    else
    {
        // The same brake as on the quiet path above, reached when there was input or an unasked
        // action was possible but nothing came of it.
        Decelerate(m_physics->GetPhysicsTemplate().groundFriction * kStandingBrake);
        ApplyFacingOverride(entity);
    }
}

bool Idle::ActsUnasked(const Entity& entity)
{
    // -1 means not looked up yet. After the first call the answer is 0 or 1 and the extension
    // lookups are not repeated.
    if (m_actsUnasked < 0)
    {
        m_actsUnasked = entity.GetExtension(ExtensionType::Combo) != nullptr ||
                                entity.GetExtension(ExtensionType::Inventory) != nullptr
                            ? 1
                            : 0;
    }
    return m_actsUnasked != 0;
}

void Move::OnEnter()
{
    Entity& entity = *GetEntity();
    const float stickX = MoveStickX();
    const uint32_t frame = CurrentFrame(entity);
    m_sprinting = false;
    if (IsPlayer())
    {
        // The subtraction is done in signed 64 bits, so the initial kNeverEntered gives a negative
        // time at frame 50, which the test for since >= 0 refuses. For a player last entered at
        // frame 100, a new entry at frame 115 gives 15 / 60 = 0.25 s and sprints if the direction
        // matches, while one at frame 120 gives 0.33 s and only runs.
        const float since = static_cast<float>(static_cast<int64_t>(frame) -
                                               static_cast<int64_t>(m_lastEnterFrame)) *
                            kLocomotionStatesStep;
        m_sprinting = !IsCarrying(entity) && since >= 0.0f && since < kSprintWindow &&
                      Sign(stickX) == Sign(m_lastMoveX);
    }
    else
    {
        // Other entities have no double push: their input holds the sprint button at the moment of
        // entry. The choice then stays fixed until the state is left.
        m_sprinting = entity.GetInput().IsDown(kSprintButton);
    }
    // Stored on every entry, sprinting or not, so the next window is measured from this entry.
    // Both must come after the test above, which needs the previous values.
    m_lastMoveX = stickX;
    m_lastEnterFrame = frame;
}

void Move::OnExit()
{
    m_sprinting = false;
}

void Move::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    // A sprinting non-player keeps the run animation and differs only in speed.
    PlayAnimation(m_sprinting && IsPlayer() ? kAnimSprint : kAnimRun, AnimationMode::Loop);
    // The animation stands still until Update sets its rate from how far the stick is pushed.
    SetAnimationSpeed(0.0f);
}

void Move::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_physics == nullptr)
    {
        return;
    }
    // The controller's template builds no extension: its work is the
    // walking fighter's states it adds, this one first among them.
    CensusRun(CensusCategory::ExtensionTemplate, ExtensionType::CharacterController);
    Entity& entity = *GetEntity();
    if (!m_physics->IsOnGround())
    {
        Request(CharacterStateId::Fall);
        return;
    }
    FaceMoveDirection(entity, false);
    if (TryStartAction(entity, *m_physics))
    {
        return;
    }
    const float stickX = MoveStickX();
    if (stickX == 0.0f)
    {
        Request(CharacterStateId::Idle);
    }
    else if (TryChangeLaneFromInput(entity))
    {
        Request(CharacterStateId::ChangeLane);
    }
    else
    {
        ApplyRunVelocity(entity, m_physics, m_sprinting);
        SetAnimationSpeed(std::fabs(stickX));
    }
}

// Factors multiply, and carrying rules out the sprint factor. With a runSpeed of 10, a sprinting
// player in super mode gets 10 * 1.2 * 1.2 = 14.4, a carrying one in super mode 10 * 0.9 * 1.2 =
// 10.8, and a sprinting non-player without super mode 24. It is static because ChangeLane uses the
// same speed rules without being in Move.
void Move::ApplyRunVelocity(Entity& entity, PhysicsExtension* physics, bool sprinting)
{
    if (physics == nullptr)
    {
        return;
    }
    const PhysicsExtensionTemplate& body = physics->GetPhysicsTemplate();
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    const bool player =
        entityTemplate != nullptr && entityTemplate->GetKind() == EntityKind::Player;
    float speed = body.runSpeed;
    if (IsCarrying(entity))
    {
        speed *= 0.9f;
    }
    else if (sprinting)
    {
        speed *= player ? 1.2f : 2.4f;
    }
    const auto* playable =
        FindHooks<PlayableCharacterHooks>(&entity, ExtensionType::PlayableCharacter);
    if (playable != nullptr && playable->IsSuperModeActive())
    {
        speed *= 1.2f;
    }
    // The stick scales the target and the body approaches it by the ground acceleration, so a
    // change of speed or direction is gradual. The target's second component is 0: running itself
    // asks for no other motion.
    physics->ApproachVelocity(speed * entity.GetInput().GetMoveVector(true).x, 0.0f,
                              body.groundAcceleration);
}

void Fall::OnEnter()
{
    m_lowestVerticalSpeed = 0.0f;
    if (m_physics == nullptr)
    {
        m_maxAirSpeed = 0.0f;
        return;
    }
    // The horizontal speed at entry becomes the cap for air steering. A body that leaves the
    // ground with almost none gets runSpeed instead, since a cap of 0 would make the clamp in
    // Update hold it in place.
    m_maxAirSpeed = std::fabs(m_physics->GetVelocity().x);
    if (m_maxAirSpeed < 0.01f)
    {
        m_maxAirSpeed = m_physics->GetPhysicsTemplate().runSpeed;
    }
}

void Fall::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    const float vz = m_physics != nullptr ? m_physics->GetVelocity().z : 0.0f;
    m_rising = vz > 0.0f;
    PlayAnimation(m_rising ? kAnimFallUp : kAnimFallDown, AnimationMode::Loop);
    // The animation time is driven by the vertical speed, so the clip works as a pose: 0 at the
    // top of the arc, 1 from a speed of 1 upward in either direction. Update sets it again on each
    // airborne step.
    SetAnimationTime(std::clamp(std::fabs(vz), 0.0f, 1.0f));
}

// Relies on Update having checked m_physics. Landing speeds are negative when moving down, so -16
// is hard while -15 exactly is still soft. The event fires whichever state follows.
void Fall::Touchdown(const GameCamera* view)
{
    Entity& entity = *GetEntity();
    const PhysicsExtensionTemplate& body = m_physics->GetPhysicsTemplate();
    const bool hard = m_physics->GetLandingSpeed() < kHardLandingSpeed;
    if (auto* land = dynamic_cast<Land*>(entity.FindState(CharacterStateId::Land)))
    {
        // Set before the request below, because Land::OnEnter resets only the timer and the
        // duration would otherwise be that of an earlier landing.
        land->SetDuration(hard ? body.hardLandingTime : body.softLandingTime);
    }
    const Matrix at = UprightVisualTransform(entity, view, entity.GetPosition(), false);
    entity.GetEventPlayer().FireEvent(hard ? kHardLandingEvent : kSoftLandingEvent, at,
                                      m_physics->GetVelocity(), 1.0f, 0);
    // A player who holds the stick skips the landing recovery, even after a hard landing. For the
    // rest, a short drop that never fell faster than 1 also goes without it.
    if (IsPlayer() && MoveStickX() != 0.0f)
    {
        Request(CharacterStateId::Move);
    }
    else if (m_lowestVerticalSpeed < kLandingFallSpeed)
    {
        Request(CharacterStateId::Land);
    }
    else
    {
        Request(CharacterStateId::Idle);
    }
}

void Fall::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* view)
{
    if (m_physics == nullptr)
    {
        return;
    }
    Entity& entity = *GetEntity();
    const Vector3& velocity = m_physics->GetVelocity();
    // Recorded before the ground test, so the speed seen in the touchdown update still counts
    // toward the choice between Land and Idle.
    m_lowestVerticalSpeed = std::min(m_lowestVerticalSpeed, velocity.z);
    if (m_physics->IsOnGround())
    {
        Touchdown(view);
        return;
    }
    const float stickX = MoveStickX();
    if (stickX != 0.0f && m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(stickX < 0.0f);
    }
    // Full stick adds 12 / 60 = 0.2 per update. With a cap of 3, a speed of 2.9 becomes 3 and not
    // 3.1, and pushing the other way can at most reach -3.
    m_physics->SetVelocityX(std::clamp(velocity.x + stickX * kAirSteering * kLocomotionStatesStep,
                                       -m_maxAirSpeed, m_maxAirSpeed));
    const float vz = m_physics->GetVelocity().z;
    // The animation is restarted only when the direction flips. Playing it on each update would
    // begin the blend anew every time.
    if (vz > 0.0f && !m_rising)
    {
        m_rising = true;
        PlayAnimation(kAnimFallUp, AnimationMode::Loop, kFallBlend);
    }
    else if (vz <= 0.0f && m_rising)
    {
        m_rising = false;
        PlayAnimation(kAnimFallDown, AnimationMode::Loop, kFallBlend);
    }
    SetAnimationTime(std::clamp(std::fabs(vz), 0.0f, 1.0f));
    if (m_rising)
    {
        // The result is ignored on purpose: a lane change in the air leaves the entity in Fall and
        // does not request ChangeLane.
        TryChangeLaneFromInput(entity);
    }
    // Revive, mount and grab are left out here, so in the air only a combo or context action can
    // start.
    TryStartComboOrContextAction(entity, false);
}

void Land::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimLand, AnimationMode::Once);
}

void Land::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_physics == nullptr)
    {
        return;
    }
    Entity& entity = *GetEntity();
    m_time += kLocomotionStatesStep;
    Decelerate(m_physics->GetPhysicsTemplate().groundAcceleration * 0.5f);
    // The stick ends the recovery early for players only. It leads to Idle and not straight to
    // Move, so Idle's own checks decide what follows.
    if (m_time > m_duration || (IsPlayer() && MoveStickX() != 0.0f))
    {
        Request(CharacterStateId::Idle, kLandingBlend);
        return;
    }
    // Reached only while the recovery still runs, so an action can cut it short.
    TryStartAction(entity, *m_physics);
}

void ChangeLane::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimChangeLane, AnimationMode::Once);
}

void ChangeLane::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_physics == nullptr)
    {
        return;
    }
    Entity& entity = *GetEntity();
    // These are the checks of TryStartAction without the grab, so a lane change cannot turn into
    // one.
    if (TryStartRevive(entity) || TryStartMount(entity) ||
        TryStartComboOrContextAction(entity, false))
    {
        return;
    }
    // The physics extension decides when the change is over. The sideways speed is then cleared,
    // so the entity does not slide on into Idle.
    if (!m_physics->IsChangingLane())
    {
        m_physics->SetVelocityX(0.0f);
        Request(CharacterStateId::Idle);
        return;
    }
    FaceVelocity(entity, false);
    Move::ApplyRunVelocity(entity, m_physics, false);
    if (!m_physics->IsOnGround())
    {
        Request(CharacterStateId::Fall);
    }
}

void HitBlock::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimHitBlock, AnimationMode::Once, 0.0f);
}

void HitBlock::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    // The timer runs without a physics extension too, so the recoil ends in any case and only the
    // braking is skipped.
    m_time += kLocomotionStatesStep;
    if (m_time >= kDuration)
    {
        Request(CharacterStateId::Idle);
    }
    else if (m_physics != nullptr)
    {
        Decelerate(m_physics->GetPhysicsTemplate().groundAcceleration / 3.0f);
    }
}

void Ready::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimReady, AnimationMode::Loop);
}

void Ready::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (m_physics != nullptr)
    {
        Decelerate(m_physics->GetPhysicsTemplate().groundFriction * kStandingBrake);
    }
    const auto* action = FindHooks<ContextActionHooks>(&entity, ExtensionType::ContextAction);
    // A missing ContextAction extension and a target id of 0 both count as no target, so the state
    // cannot hang without one.
    const bool hasTarget = action != nullptr && action->GetTargetId() != 0;
    if (entity.GetInput().WasPressed(kCancelButton) || !hasTarget)
    {
        Request(CharacterStateId::Idle);
    }
}

void RevivingPlayer::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                             const GameCamera* /*view*/)
{
    PlayAnimation(kAnimRevivingPlayer, AnimationMode::Loop, kBlend);
}

void RevivingPlayer::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (IsOnGround())
    {
        Decelerate(m_physics->GetPhysicsTemplate().groundFriction * kStandingBrake);
    }
    // Without a player in the lane the state ends at once, with no grace. Otherwise the timer is
    // put back to 0 while the button is down, so it measures only the time since release: about 12
    // updates at 60 per second until it passes 0.2, and pressing again before then continues the
    // revive.
    if (FindPlayersInLane(entity) != 0)
    {
        m_time += kLocomotionStatesStep;
        if (entity.GetInput().IsDown(kReviveButton))
        {
            m_time = 0.0f;
        }
        if (m_time <= kReleaseGrace)
        {
            return;
        }
    }
    Request(CharacterStateId::Idle, kBlend);
}

void Ghost::OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/)
{
    // The event is started once and runs until stopped, so it has to be ended here or it would
    // outlast the state.
    if (m_indicatorRunning)
    {
        GetEntity()->GetEventPlayer().StopEvent(kIndicatorEvent, 0);
        m_indicatorRunning = false;
    }
}

void Ghost::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    Simulation* simulation = entity.GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    if (!IsPlayer() || listener == nullptr)
    {
        return;
    }
    EventPlayer& events = entity.GetEventPlayer();
    // The flag turns the listener's repeated answer into one start, an update per step that moves
    // the indicator along with the visuals, and one stop when the answer changes.
    if (listener->IsRemotePlayerReady(entity.GetId()))
    {
        const Matrix transform = m_visuals != nullptr ? m_visuals->GetTransform() : Matrix();
        if (m_indicatorRunning)
        {
            events.UpdateEvent(kIndicatorEvent, transform, Vector3(), 1.0f, 0);
        }
        else
        {
            events.StartEvent(kIndicatorEvent, transform, Vector3(), 1.0f, 0);
            m_indicatorRunning = true;
        }
    }
    else if (m_indicatorRunning)
    {
        events.StopEvent(kIndicatorEvent, 0);
        m_indicatorRunning = false;
    }
}
