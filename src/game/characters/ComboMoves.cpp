/*
 * Implements the combo moves other than the swing attack, each a small timed state run for the
 * current combo node. On entry a move fetches the node's settings of its own kind and ends the
 * combo if there are none; its update does nothing without them. The animation starts on spawn,
 * and the update then advances timers by a fixed step and drives the physics, hits and events
 * until it ends the combo. Moves that change gravity, motion factor or collision group put them
 * back on exit. Attack patterns go through one shared helper that quietly skips a missing template
 * or simulation.
 */
#include "game/characters/ComboMoves.h"

#include <algorithm>
#include <cmath>

#include "app/loc/Localization.h"
#include "core/Color.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
// Every timer here moves by this step per update, whatever time has really passed, so durations
// hold only at 60 updates a second. A duration of 0.5 takes about 30 updates.
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kComboMovesModeLoop = 0;
constexpr int32_t kModeOnce = 1;
constexpr int32_t kComboMovesModeHold = 2;
constexpr float kBlockBlend = 0.06f;
constexpr float kMoveBlend = 0.1f;
constexpr float kJumpBlend = 0.05f;
constexpr int32_t kJumpButton = 3;

void Play(VisualsExtension* visuals, uint32_t animation, int32_t mode, float blend)
{
    // Visuals are optional for a move: without them the timing and the hits still run.
    if (visuals != nullptr)
    {
        visuals->PlayAnimation(animation, mode, blend);
    }
}

SimulationListener* ListenerOf(const Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    return simulation != nullptr ? simulation->GetListener() : nullptr;
}

// Starts an attack-pattern template for the entity, facing right.
void StartPattern(Entity& entity, const GameTemplate* pattern, uint32_t name,
                  const Vector3& position)
{
    Simulation* simulation = entity.GetSimulation();
    if (pattern == nullptr || simulation == nullptr)
    {
        return;
    }
    simulation->GetAttackPatterns().StartAttackPattern(
        pattern, name, position, true, entity.GetId(), entity.GetTemplate()->GetKind());
}

const GameTemplate* ResolvePattern(const Entity& entity, uint32_t filenameId)
{
    ITemplateLoader* loader = entity.GetTemplateLoader();
    // An id of 0 stands for no pattern. The null result can go straight into StartPattern, which
    // ignores it.
    if (filenameId == 0 || loader == nullptr)
    {
        return nullptr;
    }
    return loader->GetTemplate(TemplateType::AttackPattern, filenameId);
}
} // namespace

// ---- Block ----

void Block::OnEnter()
{
    m_settings = GetNodeSettings<BlockSettings>(CurrentNode());
    // The early return leaves the phase and timer as they were, so Update must test the settings
    // before it looks at the phase.
    if (m_settings == nullptr)
    {
        EndCombo();
        return;
    }
    FaceInputDirection();
    // The dash measures its progress from here.
    m_startX = m_entity->GetPosition().x;
    m_timer = m_settings->minDashTime;
    // The dash speed alone chooses the form: above 0 the move is a dash with its own collision
    // group, otherwise a standing block with a changed motion factor.
    if (m_settings->dashSpeed > 0.0f)
    {
        m_phase = Phase::Dash;
        if (m_physics != nullptr)
        {
            m_physics->SetCollisionGroup(kDashGroup);
        }
    }
    else
    {
        m_phase = Phase::Standing;
        if (m_physics != nullptr)
        {
            m_physics->SetMotionFactor(m_settings->blockWeight);
        }
    }
}

void Block::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_settings->animation, m_settings->animationMode, kBlockBlend);
    }
}

void Block::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const BlockSettings& s = *m_settings;
    switch (m_phase)
    {
    case Phase::Standing:
        if (m_physics != nullptr)
        {
            // Written on every update, so the blocker does not slide along its lane while the
            // button is held.
            m_physics->SetVelocityX(0.0f);
        }
        FaceInputDirection();
        // The block lasts while the node's button is held.
        if (!IsComboButtonDown(*m_entity))
        {
            EndCombo();
        }
        break;
    case Phase::Dash:
    {
        m_timer -= kStep;
        const bool left = IsFacingLeft();
        if (m_physics != nullptr)
        {
            m_physics->SetVelocityX(left ? -s.dashSpeed : s.dashSpeed);
        }
        const float moved = std::abs(m_startX - m_entity->GetPosition().x);
        // Distance ends the dash at any time; being stopped counts only once the minimum time has
        // run out. With a distance of 3 and a minimum of 0.2, a dash held up after 1 unit goes on
        // until 0.2 has passed, so a slow first moment does not end it.
        const bool done = moved >= s.dashDistance || (m_timer <= 0.0f && IsStoppedToward(left));
        if (m_visuals != nullptr)
        {
            // The pose follows the distance covered, not time: 1.5 of 3 shows the middle of the
            // animation. A distance of 0 would divide by zero, so it shows the end.
            m_visuals->SetAnimationTime(s.dashDistance > 0.0f ? moved / s.dashDistance : 1.0f);
        }
        if (done)
        {
            // The end time is both the blend into idle and the length of the next phase, so the
            // blend fills the whole ending.
            Play(m_visuals, kAnimIdle, kComboMovesModeLoop, s.endTime);
            m_phase = Phase::DashEnd;
            m_timer = s.endTime;
        }
        break;
    }
    case Phase::DashEnd:
        m_timer -= kStep;
        Decelerate();
        if (m_timer <= 0.0f)
        {
            // A further update finds this phase and does nothing, so the combo is ended only once.
            m_phase = Phase::Done;
            if (m_physics != nullptr)
            {
                m_physics->SetVelocityX(0.0f);
            }
            EndCombo();
        }
        break;
    case Phase::Done:
        break;
    }
}

// Runs for both forms of the move without asking which it was. The motion factor comes from the
// physics template, not from a value saved on entry.
void Block::OnExit()
{
    RestoreCollisionGroup();
    if (m_physics != nullptr)
    {
        m_physics->SetMotionFactor(m_physics->GetPhysicsTemplate().motionFactor);
    }
}

// ---- Slam ----

void Slam::OnEnter()
{
    m_settings = GetNodeSettings<SlamSettings>(CurrentNode());
    if (m_physics != nullptr)
    {
        // Gravity goes off and both speeds to 0, so the fighter hangs in the air. This happens
        // before the settings are tested, so OnExit has to restore gravity even for a slam that
        // never began.
        m_physics->SetGravityFactor(0.0f);
        m_physics->SetVelocityZ(0.0f);
        m_physics->SetVelocityX(0.0f);
    }
    FaceInputDirection();
    m_phase = Phase::Hang;
    m_timer = 0.0f;
    // The sweep gets this list on every update of the fall; it starts empty so that an earlier
    // slam has no effect on this one.
    m_hitList.clear();
    m_pauseRequested = false;
    if (m_settings == nullptr)
    {
        EndCombo();
    }
}

void Slam::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_settings->animation, kModeOnce, kMoveBlend);
    }
}

void Slam::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const SlamSettings& s = *m_settings;
    // Counts up, and each change of phase sets it back to 0, so every limit is measured from the
    // start of its own phase.
    m_timer += kStep;
    switch (m_phase)
    {
    case Phase::Hang:
        if (m_timer >= s.hangTime)
        {
            if (m_physics != nullptr)
            {
                m_physics->SetCollisionGroup(kFallGroup);
            }
            if (m_visuals != nullptr)
            {
                // Freezes the pose reached at the end of the hang until the landing sets the speed
                // back to 1.
                m_visuals->SetAnimationSpeed(0.0f);
            }
            m_phase = Phase::Fall;
            m_timer = 0.0f;
        }
        break;
    case Phase::Fall:
        UpdateFall(s);
        break;
    case Phase::Recover:
        if (m_timer >= s.recoveryTime)
        {
            EndCombo();
        }
        break;
    }
}

// The order is pause, fall speed, sweep, then ground, so a body met on the very update of landing
// is still struck before the landing pattern starts.
void Slam::UpdateFall(const SlamSettings& s)
{
    // The hit sets the timer to 0. The next update brings it to one step and the one after to two,
    // which clears the flag but still returns, so the fall stands still for two updates and
    // resumes on the third.
    if (m_pauseRequested)
    {
        if (m_physics != nullptr)
        {
            m_physics->SetVelocityZ(0.0f);
            m_physics->SetVelocityX(0.0f);
        }
        if (m_timer >= 2.0f * kStep)
        {
            m_pauseRequested = false;
        }
        return;
    }
    if (m_physics != nullptr)
    {
        // Passed on with its sign, and upward is positive here, so a falling slam needs a negative
        // value in the settings. Gravity is off, so this alone sets the fall.
        m_physics->SetVelocityZ(s.fallSpeed);
    }
    // The sweep is not run at all unless the settings ask for hits on the way.
    if (s.hitsOnTheWay && SweepMeleeHit(*m_entity, m_visuals, m_hitList, s.hit, 0.0f))
    {
        // If the same update also lands, the flag stays set without effect: the recovery does not
        // read it and the next entry clears it.
        m_pauseRequested = true;
        m_timer = 0.0f;
        Vector3 at = m_entity->GetPosition();
        at.z += s.hitHeight;
        SpawnEntityAreaAttack(*m_entity, s.hit, at, !IsFacingLeft());
    }
    if (!IsOnGround())
    {
        return;
    }
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationSpeed(1.0f);
    }
    StartPattern(*m_entity, ResolvePattern(*m_entity, s.landingPattern), kAnimIdle,
                 m_entity->GetPosition());
    // The group is given back on landing, so the recovery runs with the usual one. OnExit repeats
    // it for a slam that ends before it reaches the ground.
    RestoreCollisionGroup();
    m_phase = Phase::Recover;
    m_timer = 0.0f;
}

void Slam::OnExit()
{
    if (m_physics != nullptr)
    {
        m_physics->SetGravityFactor(1.0f);
    }
    RestoreCollisionGroup();
}

// ---- Column ----

void Column::OnEnter()
{
    m_settings = GetNodeSettings<ColumnSettings>(CurrentNode());
    if (m_settings == nullptr)
    {
        EndCombo();
        return;
    }
    FaceInputDirection();
    m_done = false;
    m_chainQueued = false;
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(0.0f);
        if (m_settings->hover)
        {
            m_physics->SetGravityFactor(0.0f);
            m_physics->SetVelocityZ(0.0f);
        }
    }
    // The first strike waits for its own delay, later ones for the interval.
    m_timer = m_settings->firstDelay;
    m_remaining = m_settings->count;
}

void Column::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_settings->animation, m_settings->animationMode, kMoveBlend);
    }
}

void Column::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const ColumnSettings& s = *m_settings;
    m_timer -= kStep;
    Decelerate();
    // A press is taken in the last queueTime of any wait, between strikes as well as at the end:
    // with 0.2 it counts once less than 0.2 is left. After one success the query stops, so the
    // current node cannot move on twice.
    if (!m_chainQueued && s.queueTime > m_timer)
    {
        // Only queues the node. The current node changes now, but m_settings still points to this
        // column's settings, so the remaining strikes and the end time stay its own.
        m_chainQueued = TryStartComboOrContextAction(*m_entity, true);
    }
    if (m_timer > 0.0f)
    {
        return;
    }
    if (m_done)
    {
        if (m_chainQueued)
        {
            // Entering the Combo state again runs the node that was queued earlier.
            m_entity->RequestState(Combo::kId, EntityState::kDefaultParam);
        }
        else
        {
            EndCombo();
        }
        return;
    }
    const bool left = IsFacingLeft();
    Vector3 at = m_entity->GetPosition();
    at.x += left ? -s.forward : s.forward;
    SpawnEntityAreaAttack(*m_entity, s.hit, at, !left);
    // Counted after the strike, so a count of 0 or 1 both give one. With count 3, first delay 0.5,
    // interval 0.2 and end time 0.4, strikes fall at about 0.5, 0.7 and 0.9 and the move ends at
    // about 1.3.
    --m_remaining;
    m_timer = s.interval;
    if (m_remaining <= 0)
    {
        m_done = true;
        m_timer = s.endTime;
    }
}

void Column::OnExit()
{
    // Gravity is touched only by a hovering column, so only that one sets it back.
    if (m_settings != nullptr && m_settings->hover && m_physics != nullptr)
    {
        m_physics->SetGravityFactor(1.0f);
    }
}

// ---- AreaAttack ----

void AreaAttack::OnEnter()
{
    m_settings = GetNodeSettings<AreaAttackSettings>(CurrentNode());
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(0.0f);
    }
    m_phase = 0;
    m_timer = 0.0f;
    Simulation* simulation = m_entity->GetSimulation();
    // The target is looked up once, on entry. The point stays fixed during the wind-up, so a
    // target that moves away can escape the attack.
    const Entity* target = m_comboExtension != nullptr && simulation != nullptr
                               ? simulation->GetEntity(m_comboExtension->GetComboTarget())
                               : nullptr;
    // A target that vanished leaves the last point aimed at; with no point
    // aimed at yet, the attack lands where the attacker stands rather than
    // at the world's origin, which has nothing to do with it.
    if (target == nullptr && !m_aimed && simulation != nullptr)
    {
        target = m_entity;
    }
    if (target != nullptr)
    {
        const Vector3& at = target->GetPosition();
        const int32_t lane = target->GetLane();
        // The height is the floor under the target, so a target in mid-air is attacked on the
        // ground below it.
        m_target = Vector3(at.x, at.y, simulation->GetLanes().FloorHeight(lane, at.x));
        // Serves only the event's transform; the pattern itself starts at m_target, which keeps
        // the target's own y.
        m_laneDepth = static_cast<float>(lane) * kLaneSpacing;
        m_aimed = true;
    }
    if (m_settings == nullptr)
    {
        EndCombo();
    }
}

// Uses the visuals without a null test, so a caller must have made one; both callers here do. The
// rotation and scale are the attacker's, and only the translation in elements 12 to 14 is
// replaced.
Matrix AreaAttack::TargetTransform() const
{
    Matrix transform = m_visuals->GetTransform();
    transform.m[12] = m_target.x;
    transform.m[13] = m_laneDepth;
    transform.m[14] = m_target.z;
    return transform;
}

void AreaAttack::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr || m_visuals == nullptr)
    {
        return;
    }
    Play(m_visuals, m_settings->startAnimation, kModeOnce, kMoveBlend);
    m_entity->GetEventPlayer().StartEventSourceTarget(m_settings->event, m_visuals->GetTransform(),
                                                      Vector3(), TargetTransform(), Vector3(), 0.0f,
                                                      0);
    // Remembers that the event is running, so it is stopped once, either at the end of the wind-up
    // or on despawn.
    m_eventOn = true;
}

void AreaAttack::OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/)
{
    // Needed when the entity despawns during the wind-up, as the update that would stop the event
    // no longer comes.
    if (m_eventOn && m_settings != nullptr)
    {
        m_entity->GetEventPlayer().StopEvent(m_settings->event, 0);
        m_eventOn = false;
    }
}

void AreaAttack::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const AreaAttackSettings& s = *m_settings;
    m_timer += kStep;
    Decelerate();
    // Phase 0 is the wind-up, 1 starts the pattern on the following update, and 2 does nothing
    // more.
    if (m_phase == 0)
    {
        if (m_timer >= s.windupTime)
        {
            Play(m_visuals, s.attackAnimation, kModeOnce, kMoveBlend);
            m_phase = 1;
            if (m_eventOn)
            {
                m_entity->GetEventPlayer().StopEvent(s.event, 0);
                m_eventOn = false;
            }
        }
        else if (m_visuals != nullptr)
        {
            // The wind-up time cannot be 0 here: the timer is already above 0 and still below it.
            // The event gets the share that is left, so a time of 2 at timer 0.5 gives 1 - 0.25 =
            // 0.75.
            const float progress = std::clamp(m_timer / s.windupTime, 0.0f, 1.0f);
            m_entity->GetEventPlayer().UpdateEventSourceTarget(s.event, m_visuals->GetTransform(),
                                                               Vector3(), TargetTransform(),
                                                               Vector3(), 1.0f - progress, 0);
            m_visuals->SetAnimationTime(m_timer / s.windupTime);
        }
    }
    else if (m_phase == 1)
    {
        StartPattern(*m_entity, ResolvePattern(*m_entity, s.pattern), kAnimIdle, m_target);
        EndCombo();
        // Keeps a further update from starting the pattern a second time.
        m_phase = 2;
    }
}

// ---- DrinkFlask ----

void DrinkFlask::OnEnter()
{
    m_settings = GetNodeSettings<DrinkFlaskSettings>(CurrentNode());
    if (m_settings == nullptr)
    {
        EndCombo();
        return;
    }
    FaceInputDirection();
    m_timer = m_settings->duration;
    SimulationListener* listener = ListenerOf(*m_entity);
    // Counted once on entry, and the animation and the effect both rely on that number. Without a
    // listener it is 0, so the move shows the empty flask.
    m_flasks = listener != nullptr
                   ? listener->GetConsumableCount(m_entity->GetId(), GetFlaskConsumable())
                   : 0;
    // With no flask the move only shows the empty flask.
    m_phase = m_flasks <= 0 ? 2 : 0;
}

void DrinkFlask::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_flasks <= 0 ? m_settings->emptyAnimation : m_settings->drinkAnimation,
             kModeOnce, kMoveBlend);
    }
}

void DrinkFlask::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    Decelerate();
    m_timer -= kStep;
    // The timer runs down, so effectTime is measured from the end: a duration of 1.5 with an
    // effect time of 0.5 heals after about 1.0. An effect time at or above the duration heals on
    // the first update.
    if (m_phase == 0 && m_timer <= m_settings->effectTime)
    {
        m_phase = 1;
    }
    // A separate test rather than an else, so the effect comes in the same update that reaches its
    // time. Phase 2 then prevents a second one, and it is also where a move without a flask
    // starts.
    if (m_phase == 1)
    {
        TakeEffect();
        m_phase = 2;
    }
    if (m_timer <= 0.0f)
    {
        EndCombo();
    }
}

void DrinkFlask::TakeEffect()
{
    const float heal = m_entity->GetStats().Get(StatId::FlaskHealth, 0.0f);
    // Without the stat the heal is 0, yet the text still appears and the flask is still used up.
    m_entity->GetPools().Change(PoolId::Health, PoolChangeMode::Add, heal, 0);
    Matrix transform = Matrix::Identity;
    if (m_visuals != nullptr)
    {
        transform = m_visuals->GetTransform();
        m_entity->GetEventPlayer().FireEvent(kDrinkEvent, transform, Vector3(), 0.0f, 0);
    }
    Simulation* simulation = m_entity->GetSimulation();
    if (simulation != nullptr)
    {
        const float height =
            m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
        // Three quarters of the body height above the entity's transform: a height of 2 puts the
        // text 1.5 up.
        Vector3 at(transform.m[12], transform.m[13], transform.m[14] + 0.75f * height);
        // The number shown is ten times the health added, with the fraction cut off: a heal of
        // 2.55 reads 25. Without localization the text is empty.
        const Localization* localization = Localization::Instance();
        const char* text =
            localization != nullptr
                ? localization->FormatInt(kHealedText, static_cast<int32_t>(heal * 10.0f))
                : nullptr;
        simulation->GetFloatingTexts().AddDrift(text != nullptr ? text : "",
                                                MatrixTranslationVector(at), kTextSize,
                                                Color(1.0f, 0.0f, 0.0f, 1.0f));
    }
    if (SimulationListener* listener = ListenerOf(*m_entity))
    {
        listener->UseConsumable(m_entity->GetId(), GetFlaskConsumable(), 1);
    }
}

// ---- Jump ----

void Jump::OnEnter()
{
    m_settings = GetNodeSettings<JumpSettings>(CurrentNode());
    if (m_settings == nullptr)
    {
        EndCombo();
        return;
    }
    FaceInputDirection();
    // Each jump shows its rise again.
    m_risingShown = false;
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityZ(m_settings->jumpSpeed);
        const float speed = std::abs(m_physics->GetVelocity().x);
        // The run-up sets the limit for the whole jump: taking off at -6 allows 6 either way. From
        // a near standstill the limit is the run speed, as a limit close to 0 would rule out
        // steering in the air.
        m_airSpeedCap = speed < 0.01f ? m_physics->GetPhysicsTemplate().runSpeed : speed;
        m_physics->SetGravityFactor(m_settings->riseGravity);
    }
    if (m_visuals != nullptr)
    {
        m_entity->GetEventPlayer().FireEvent(kJumpEvent, m_visuals->GetTransform(), Vector3(), 0.0f,
                                             0);
    }
}

void Jump::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const JumpSettings& s = *m_settings;
    // An air attack node takes over.
    if (TryStartComboOrContextAction(*m_entity, false))
    {
        // The Combo state has already been requested for the new node, so this jump must not end
        // the combo or touch the motion again.
        return;
    }
    // Landing ends the jump. The null test also covers the rest of the method, which uses the
    // physics without asking again.
    if (m_physics == nullptr || m_physics->IsOnGround())
    {
        EndCombo();
        return;
    }
    TryChangeLaneFromInput(*m_entity);
    const ControllerInput& input = m_entity->GetInput();
    const float x = input.GetMoveVector(true).x;
    // Only a sideways push turns the fighter; with the stick at rest the facing stays.
    if (x != 0.0f && m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(x < 0.0f);
    }
    // Steering adds to the present speed: an acceleration of 30 at full push adds 30 / 60 = 0.5
    // per update until the limit. With no push the speed is kept.
    m_physics->SetVelocityX(std::clamp(m_physics->GetVelocity().x + x * s.airAcceleration * kStep,
                                       -m_airSpeedCap, m_airSpeedCap));
    // Letting go of the jump button cuts the jump short.
    if (!input.IsDown(kJumpButton))
    {
        // The upward speed is not cut here. Leaving the move sets gravity back to 1 through
        // OnExit, and the rest of the rise follows from that.
        EndCombo();
        return;
    }
    const float vz = m_physics->GetVelocity().z;
    // Rise and fall have separate gravity, so the way up can be slower or faster than the way
    // down. The sign of the vertical speed picks one on every update.
    m_physics->SetGravityFactor(vz > 0.0f ? s.riseGravity : s.fallGravity);
    // The fall limit is tested only after the rise has been shown, so a jump that has not begun to
    // rise is not ended by it.
    if (m_risingShown)
    {
        if (vz <= kFallEndSpeed)
        {
            EndCombo();
            m_risingShown = false;
        }
    }
    else if (vz > 0.0f)
    {
        Play(m_visuals, kAnimFallUp, kComboMovesModeHold, kJumpBlend);
        m_risingShown = true;
    }
    if (m_visuals != nullptr)
    {
        // The pose follows the vertical speed: any speed of 1 or more holds the end, and 0.4 up or
        // down shows 0.4, so the pose changes only near the top of the jump.
        m_visuals->SetAnimationTime(std::clamp(std::abs(vz), 0.0f, 1.0f));
    }
}

void Jump::OnExit()
{
    if (m_physics != nullptr)
    {
        m_physics->SetGravityFactor(1.0f);
    }
}

// ---- Taunt ----

void Taunt::OnEnter()
{
    m_settings = GetNodeSettings<TauntSettings>(CurrentNode());
    if (m_settings == nullptr)
    {
        EndCombo();
        return;
    }
    FaceInputDirection();
    m_timer = m_settings->duration;
    auto* health = dynamic_cast<HealthExtension*>(m_entity->GetExtension(ExtensionType::Health));
    if (m_settings->invulnerable && health != nullptr)
    {
        // Requested once for the taunt's full duration; Update does not renew it.
        health->SetInvulnerable(m_settings->duration, false);
    }
}

void Taunt::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_settings->animation, kModeOnce, kMoveBlend);
    }
}

void Taunt::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    Decelerate();
    m_timer -= kStep;
    // A duration of 0 or less ends the taunt on its first update.
    if (m_timer <= 0.0f)
    {
        EndCombo();
    }
}

// ---- AttackPattern ----

void AttackPattern::OnEnter()
{
    m_settings = GetNodeSettings<AttackPatternSettings>(CurrentNode());
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(0.0f);
    }
    m_timer = 0.0f;
    // Makes the pattern start once per entry, although its time condition stays true on every
    // later update.
    m_started = false;
    if (m_settings == nullptr)
    {
        EndCombo();
    }
}

void AttackPattern::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const GameCamera* /*view*/)
{
    if (m_settings != nullptr)
    {
        Play(m_visuals, m_settings->animation, m_settings->animationMode, kMoveBlend);
    }
}

void AttackPattern::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_settings == nullptr)
    {
        return;
    }
    const AttackPatternSettings& s = *m_settings;
    m_timer += kStep;
    Decelerate();
    if (!m_started && m_timer > s.startTime)
    {
        m_started = true;
        // A copy that is not locally owned still marks the pattern as started and plays the
        // animation and timing, but leaves starting the pattern to the owner.
        if (m_entity->IsLocallyOwned())
        {
            StartPattern(*m_entity, s.pattern, s.patternName, m_entity->GetPosition());
        }
    }
    // Tested apart from the start, so with equal start and end times one update first starts the
    // pattern and then ends the combo.
    if (m_timer > s.endTime)
    {
        EndCombo();
    }
}
