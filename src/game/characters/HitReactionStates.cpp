/*
 * Plays out what a struck character goes through, from a short flinch to the removal of its body.
 * OnEnter resets timers and body settings, OnSpawn starts the animation, and Update advances a
 * timer by one fixed step and requests the next state when it runs out. KnockDown leads through
 * KnockDownGetUp to Idle, RagdollState leads to Death, and Stunned ends by killing the entity. The
 * states that change the collision group or the gravity factor put them back in OnExit, so an
 * early exit leaves the body usable. Tuning is read from the entity's templates, with fallback
 * values when there is no health template.
 */
#include "game/characters/HitReactionStates.h"

#include <algorithm>
#include <cmath>

#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"

namespace
{
// Seconds added to or taken from the timers per Update, so the durations hold only if Update runs
// sixty times a second.
constexpr float kHitReactionStatesStep = 1.0f / 60.0f;
constexpr float kHitReactionStatesBlend = 0.05f;
constexpr float kLayBlend = 0.1f;
constexpr float kGetUpBlend = 0.2f;
constexpr int32_t kStateIdle = 0;
// Bodies of dying and knocked-down characters pass through the living.
constexpr int32_t kGroupDown = 3;
constexpr int32_t kGroupPlayerDown = 4;
constexpr int32_t kSpearItemType = 201;
constexpr int32_t kButtonStruggleA = 3;
constexpr int32_t kButtonStruggleB = 5;
constexpr int32_t kHitReactionStatesModeLoop = 0;
constexpr int32_t kHitReactionStatesModeOnce = 1;
constexpr int32_t kModeHold = 2;
// Sideways speed up to which a launch counts as straight up and may hang in the air.
constexpr float kNoMotion = 0.001f;
constexpr float kMinRagdollFlight = 0.3f;
// A knock of 6 gives half a second of flight.
constexpr float kRagdollFlightScale = 0.5f / 6.0f;

// An entity without a template reads as kind 0.
int32_t KindOf(const Entity& entity)
{
    return entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
}
} // namespace

// ---- Shared pieces ----

bool ReactionState::TouchesWall() const
{
    // Without physics there is nothing to collide with. Otherwise an edge of the camera view stops
    // a body just as a wall contact does, which keeps flung bodies on screen.
    if (m_physics == nullptr)
    {
        return false;
    }
    const int32_t edge = m_physics->GetCameraEdge();
    return edge == PhysicsBodyStep::kEdgeLeft || edge == PhysicsBodyStep::kEdgeRight ||
           (m_physics->GetContactFlags() &
            (PhysicsBodyState::kContactRight | PhysicsBodyState::kContactLeft)) != 0;
}

float ReactionState::GroundAcceleration() const
{
    return m_physics != nullptr ? m_physics->GetPhysicsTemplate().groundAcceleration : 0.0f;
}

float ReactionState::GroundFriction() const
{
    return m_physics != nullptr ? m_physics->GetPhysicsTemplate().groundFriction : 0.0f;
}

float ReactionState::BodyHeight() const
{
    return m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
}

void ReactionState::SetCollisionGroup(int32_t group) const
{
    if (m_physics != nullptr)
    {
        m_physics->SetCollisionGroup(group);
    }
}

// Goes back to the group in the physics template, not to the one that was set before the state
// began, so a group set by other code in the meantime is lost.
void ReactionState::RestoreCollisionGroup() const
{
    if (m_physics != nullptr)
    {
        m_physics->SetCollisionGroup(m_physics->GetPhysicsTemplate().collisionGroup);
    }
}

void ReactionState::SetFacingLeft(bool left) const
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(left);
    }
}

void ReactionState::SetAlpha(float alpha) const
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetAlpha(alpha);
    }
}

// Null when the entity has no template or its template has no health part; callers must supply
// their own fallback.
const HealthExtensionTemplate* ReactionState::HealthTemplate() const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    return entityTemplate != nullptr
               ? dynamic_cast<const HealthExtensionTemplate*>(
                     entityTemplate->GetExtensionTemplate(ExtensionType::Health))
               : nullptr;
}

// ---- Hit ----

void Hit::OnEnter()
{
    m_time = 0.0f;
    // Entities of kind 1 keep the facing they had; the others are turned according to their
    // velocity.
    if (KindOf(*GetEntity()) != 1)
    {
        FaceVelocity(*GetEntity(), true);
    }
    m_animationIndex = 0;
}

void Hit::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    // m_animationIndex must stay below the length of this table, which is why OnEnter sets it to
    // 0.
    static constexpr uint32_t kAnimations[] = {kAnimHitState01};
    PlayAnimation(kAnimations[m_animationIndex], kHitReactionStatesModeOnce, 0.0f);
}

void Hit::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    m_time += kHitReactionStatesStep;
    Decelerate(GroundAcceleration());
    const HealthExtensionTemplate* health = HealthTemplate();
    // With the fallback of 0.3 seconds the flinch lasts about 18 steps.
    if (m_time >= (health != nullptr ? health->hitReactionTime : 0.3f))
    {
        GetEntity()->RequestState(kStateIdle, kHitReactionStatesBlend);
    }
}

// ---- Stagger ----

void Stagger::OnEnter()
{
    const HealthExtensionTemplate* health = HealthTemplate();
    if (m_physics != nullptr)
    {
        const float speed = health != nullptr ? health->staggerSpeed : 7.0f;
        // The push goes against the facing: a body facing left gets positive x speed. One without
        // visuals counts as facing right and is pushed towards negative x.
        m_physics->SetVelocityX((m_visuals != nullptr && m_visuals->IsFacingLeft()) ? speed
                                                                                    : -speed);
        m_physics->SetVelocityZ(health != nullptr ? health->staggerLift : 1.0f);
    }
    // Idle is requested during entry itself, so no Update is needed here and the body carries the
    // new velocity into Idle.
    GetEntity()->RequestState(kStateIdle, 0.0f);
}

// ---- KnockDown ----

void KnockDown::OnEnter()
{
    m_phase = 0;
    m_phaseTime = 0.0f;
    m_layTime = 0.0f;
    m_flightTime = 0.0f;
    m_hovering = false;
    // The body faces the side the blow came from: a positive knock sends it towards positive x
    // while it looks left.
    SetFacingLeft(m_knock > 0.0f);
    SetCollisionGroup(KindOf(*GetEntity()) == EntityKind::Player ? kGroupPlayerDown : kGroupDown);
}

void KnockDown::OnExit()
{
    RestoreCollisionGroup();
    if (m_physics != nullptr)
    {
        // The state can be left in the middle of the hang, when gravity is off; without this the
        // body would go on floating.
        m_physics->SetGravityFactor(1.0f);
    }
}

void KnockDown::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimKnockDown, kModeHold, GetParam());
}

void KnockDown::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    if (m_physics == nullptr)
    {
        return;
    }
    const bool wall = TouchesWall();
    m_phaseTime += kHitReactionStatesStep;
    // Phase 1 is contact with ground or wall, phase 0 is flight. A bounce sets an upward speed on
    // contact, and the following update sees the body off the ground and returns to phase 0.
    if (m_phase == 1)
    {
        // Not reset by a bounce, so the lay time adds up over all landings of one knock-down.
        m_layTime += kHitReactionStatesStep;
        const HealthExtensionTemplate* health = HealthTemplate();
        if (m_layTime > (health != nullptr ? health->knockDownLayTime : 0.3f))
        {
            // A combo or context action that starts here takes the place of getting up.
            if (!TryStartComboOrContextAction(*GetEntity(), 0))
            {
                GetEntity()->RequestState(KnockDownGetUp::kId, kHitReactionStatesBlend);
            }
            return;
        }
        // The body has lifted off, by a bounce or because the ground is gone. Either way one
        // bounce is used up. With m_bounces at 1, the first landing throws the body up, this line
        // makes it 0, and the next landing leaves it lying.
        if (!m_physics->IsOnGround())
        {
            --m_bounces;
            // Restarts the minimum flight time, so the ground just left is not taken for a new
            // landing.
            m_phaseTime = 0.0f;
            PlayAnimation(kAnimKnockDown, kModeHold, kLayBlend);
            m_phase = 0;
            return;
        }
        Decelerate(wall ? kWallDeceleration : GroundAcceleration() * 0.5f);
        return;
    }
    // In the first moments after a launch the body may still report ground contact; kMinFlightTime
    // makes the check wait until the eighth step, as seven steps are only 0.117 seconds.
    if ((m_physics->IsOnGround() || wall) && m_phaseTime > kMinFlightTime)
    {
        // Contact can come while the body hangs, so gravity is turned on again before it lies or
        // bounces.
        m_physics->SetGravityFactor(1.0f);
        PlayAnimation(kAnimKnockDownLay, kModeHold, kLayBlend);
        if (m_bounces > 0)
        {
            if (wall)
            {
                // Thrown back from the wall at half speed: 10 becomes -5.
                m_physics->SetVelocityX(-0.5f * m_physics->GetVelocity().x);
            }
            m_physics->SetVelocityZ(kBounceSpeed);
        }
        m_phase = 1;
        return;
    }
    const Vector3& velocity = m_physics->GetVelocity();
    // At the top of a launch with almost no sideways speed the body is held still. m_hovering is
    // cleared only on entry, so this happens at most once per knock-down.
    if (!m_hovering && velocity.z <= 0.0f && std::fabs(velocity.x) <= kNoMotion)
    {
        m_hovering = true;
        m_physics->SetGravityFactor(0.0f);
        m_physics->SetVelocityZ(0.0f);
        return;
    }
    // Counts flight from the launch, not from the start of the hang: a body that takes 0.4 seconds
    // to reach the top hangs for about 0.2 more.
    m_flightTime += kHitReactionStatesStep;
    if (m_hovering && m_flightTime >= kHoverTime)
    {
        m_physics->SetGravityFactor(1.0f);
    }
}

// ---- KnockDownGetUp ----

void KnockDownGetUp::OnEnter()
{
    m_time = 0.0f;
}

void KnockDownGetUp::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                             const GameCamera* /*view*/)
{
    PlayAnimation(kAnimKnockDownGetUp, kHitReactionStatesModeOnce, GetParam());
}

void KnockDownGetUp::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const GameCamera* /*view*/)
{
    m_time += kHitReactionStatesStep;
    // The timer has already advanced, but a body in the air neither rises to Idle nor starts an
    // action until it lands.
    if (!IsOnGround())
    {
        return;
    }
    Decelerate(GroundFriction());
    if (m_time > kDuration)
    {
        GetEntity()->RequestState(kStateIdle, kGetUpBlend);
    }
    else
    {
        // Lets a combo or context action cut the rise short.
        TryStartComboOrContextAction(*GetEntity(), 0);
    }
}

// ---- Stunned ----

Matrix Stunned::EffectTransform(const GameCamera* view) const
{
    const Vector3& at = GetEntity()->GetPosition();
    // Unlike the puppet, the stars mirror when the entity faces right (the
    // visuals' facing; right without visuals).
    const bool facingRight = m_visuals == nullptr || !m_visuals->IsFacingLeft();
    // The stars sit one body height above the entity's position, or at the position itself without
    // physics.
    return UprightVisualTransform(*GetEntity(), view, Vector3(at.x, at.y, at.z + BodyHeight()),
                                  facingRight);
}

void Stunned::OnEnter()
{
    const HealthExtensionTemplate* health = HealthTemplate();
    m_timeLeft = health != nullptr ? health->stunTime : kDefaultStunTime;
}

void Stunned::OnExit()
{
    // The looping effect belongs to this state and has to be stopped on any way out, not only when
    // the time runs down.
    GetEntity()->GetEventPlayer().StopEvent(kEventStars, 0);
}

void Stunned::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* view)
{
    GetEntity()->GetEventPlayer().StartEvent(kEventStars, EffectTransform(view), Vector3(), 1.0f,
                                             0);
    PlayAnimation(kAnimStunned, kHitReactionStatesModeLoop, GetParam());
}

void Stunned::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* view)
{
    m_timeLeft -= kHitReactionStatesStep;
    Decelerate(GroundAcceleration());
    GetEntity()->GetEventPlayer().UpdateEvent(kEventStars, EffectTransform(view), Vector3(), 1.0f,
                                              0);
    if (m_timeLeft <= 0.0f)
    {
        GetEntity()->Kill();
    }
}

// ---- Frozen ----

bool Frozen::DetectWiggle(float stickX)
{
    // Each side counts once until the stick crosses over or returns to exactly zero. The inputs
    // 0.5, 0.8, -0.3, 0, -0.3 give true, false, true, false, true.
    if (stickX > 0.0f && !m_wiggleRight)
    {
        m_wiggleRight = true;
        m_wiggleLeft = false;
        return true;
    }
    if (stickX < 0.0f && !m_wiggleLeft)
    {
        m_wiggleLeft = true;
        m_wiggleRight = false;
        return true;
    }
    if (stickX == 0.0f)
    {
        m_wiggleLeft = false;
        m_wiggleRight = false;
    }
    return false;
}

void Frozen::OnExit()
{
    // Empties the pool even when the state is left early, so no remaining freeze time is carried
    // over.
    GetEntity()->GetPools().Set(PoolId::Freeze, 0.0f);
}

void Frozen::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    m_escapeCount = 0;
    PlayAnimation(kAnimHitState01, kHitReactionStatesModeOnce, GetParam());
}

void Frozen::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    float freeze = entity.GetPools().Get(PoolId::Freeze, 1.0f) - kHitReactionStatesStep;
    if (m_physics != nullptr)
    {
        // Only sideways motion is stopped; a body frozen in the air can still fall.
        m_physics->SetVelocityX(0.0f);
    }
    if (freeze <= 0.0f)
    {
        entity.RequestState(kStateIdle, kHitReactionStatesBlend);
        entity.GetPools().Set(PoolId::Freeze, freeze);
        return;
    }
    if (KindOf(entity) == EntityKind::Player)
    {
        const ControllerInput& input = entity.GetInput();
        // The stick is looked at only when neither button was pressed, so one step yields at most
        // one struggle.
        const bool struggled = input.IsPressedEdge(kButtonStruggleA) ||
                               input.IsPressedEdge(kButtonStruggleB) ||
                               DetectWiggle(input.GetMoveVector(true).x);
        if (struggled)
        {
            ++m_escapeCount;
            // Every struggle takes a quarter second off on top of the normal step. If this brings
            // the value to zero or below, it is stored and the state ends on the next update.
            freeze -= kStruggleTime;
            Vector3 at = entity.GetPosition();
            // The shifts alternate in sign, so two struggles cancel out and the body does not
            // wander.
            at.x += m_shakeToggle ? -kShake : kShake;
            m_shakeToggle = !m_shakeToggle;
            entity.SetPosition(at);
        }
    }
    entity.GetPools().Set(PoolId::Freeze, freeze);
}

// ---- Ragdoll ----

void RagdollState::OnEnter()
{
    Entity& entity = *GetEntity();
    SetCollisionGroup(kGroupDown);
    m_phase = 0;
    // A knock of 12 gives 1 second; anything weaker than 3.6 is raised to the minimum of 0.3.
    m_flightDuration = std::max(kMinRagdollFlight, std::fabs(m_knock) * kRagdollFlightScale);
    SetFacingLeft(m_knock >= 0.0f);
    // The budget still has its starting value only on the first entry, so the event fires once per
    // entity.
    if (m_maxBounces == kStartMaxBounces)
    {
        Matrix transform = VisualsTransformOf(entity, m_visuals);
        const Vector3& at = entity.GetPosition();
        // Keeps the orientation of the visuals but moves the effect to the middle of the body.
        transform.m[12] = at.x;
        transform.m[13] = at.y;
        transform.m[14] = at.z + 0.5f * BodyHeight();
        entity.GetEventPlayer().FireEvent(kEventFirstRagdoll, transform, Vector3(), 1.0f, 0);
    }
    const int32_t kind = KindOf(entity);
    // Players and enemies can be flung several times: the budget falls from 6 to 0 on the sixth
    // entry. Others get 0 at once and go to Death right after their first landing.
    if (kind == EntityKind::Player || kind == EntityKind::Enemy)
    {
        --m_maxBounces;
    }
    else
    {
        m_maxBounces = 0;
    }
    m_phaseTime = 0.0f;
}

void RagdollState::OnExit()
{
    RestoreCollisionGroup();
    SetAlpha(1.0f);
}

void RagdollState::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimRagdoll, kModeHold, GetParam());
}

void RagdollState::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (m_physics == nullptr)
    {
        // Nothing flings the body: it lies down at once.
        entity.RequestState(Death::kId, 0.0f);
        return;
    }
    if (m_phase == 0)
    {
        const bool wall = TouchesWall();
        if (m_physics->IsOnGround() || wall)
        {
            // A fresh body has one bounce. Its first landing lifts it and fires the landing event,
            // the second finds 0 and only fires the event, and below 0 neither happens.
            if (m_bounces > 0)
            {
                if (wall)
                {
                    m_physics->SetVelocityX(-0.5f * m_physics->GetVelocity().x);
                }
                m_physics->SetVelocityZ(kBounceSpeed);
            }
            if (m_bounces >= 0)
            {
                entity.GetEventPlayer().FireEvent(
                    kEventLanded, VisualsTransformOf(entity, m_visuals), Vector3(), 1.0f, 0);
            }
            PlayAnimation(kAnimRagdollLay, kModeHold, kLayBlend);
            m_phase = 1;
            return;
        }
        SetAnimationTime(std::clamp(m_phaseTime / m_flightDuration, 0.0f, 1.0f));
        return;
    }
    m_phaseTime += kHitReactionStatesStep;
    // Lying time adds up across landings. A spent budget skips the wait, and in both cases the
    // body gets a last small hop as it passes into Death.
    if (m_phaseTime >= kLyingTime || m_maxBounces <= 0)
    {
        m_physics->SetVelocityZ(kBounceSpeed);
        entity.RequestState(Death::kId, 0.0f);
        return;
    }
    Decelerate(GroundFriction());
    if (!m_physics->IsOnGround())
    {
        --m_bounces;
        PlayAnimation(kAnimRagdoll, kModeHold, kLayBlend);
        m_phase = 0;
    }
}

// ---- Death ----

void Death::TimesOf(const Entity& entity, float& duration, float& fadeTime)
{
    switch (KindOf(entity))
    {
    case EntityKind::Player:
        duration = 2.5f;
        fadeTime = 0.75f;
        break;
    case EntityKind::Enemy:
        duration = 0.25f;
        fadeTime = 0.25f;
        break;
    default:
        duration = 0.2f;
        fadeTime = 0.0f;
        break;
    }
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    if (entityTemplate == nullptr)
    {
        return;
    }
    const auto* spear = FindTemplateHooks<SpearItemTemplateHooks>(entityTemplate, kSpearItemType);
    if (spear != nullptr && spear->GetDeathTime() > 0.0f)
    {
        // Only the duration changes; the fade keeps the length given by the kind.
        duration = spear->GetDeathTime();
    }
    const auto* health = dynamic_cast<const HealthExtensionTemplate*>(
        entityTemplate->GetExtensionTemplate(ExtensionType::Health));
    if (health != nullptr && health->deathTime > 0.0f)
    {
        duration = health->deathTime;
        // The fade never outlasts the death: a time of 0.5 fades throughout, a time of 3 only over
        // its last 0.75 seconds.
        fadeTime = std::min(health->deathTime, 0.75f);
    }
    // A body shown as a physics puppet lies as long as its puppet's Idle runs.
    const auto* visuals = dynamic_cast<const VisualsExtensionTemplate*>(
        entityTemplate->GetExtensionTemplate(ExtensionType::Visuals));
    if (visuals != nullptr &&
        visuals->ragdollMode == VisualsExtensionTemplate::kRagdollReplacesPuppet &&
        visuals->physics)
    {
        duration = std::max(visuals->physics->GetAnimationLength(kAnimIdle), 0.0f);
        fadeTime = std::min(duration, 0.75f);
    }
}

void Death::OnEnter()
{
    TimesOf(*GetEntity(), m_duration, m_fadeTime);
    m_time = 0.0f;
    SetCollisionGroup(kGroupDown);
}

void Death::OnExit()
{
    RestoreCollisionGroup();
}

void Death::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    PlayAnimation(kAnimDeath, kHitReactionStatesModeOnce, 0.15f);
}

void Death::OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/)
{
    // Undoes the fade, since the visuals are not owned by this state.
    SetAlpha(1.0f);
}

void Death::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    Decelerate(GroundAcceleration());
    const auto* revive =
        static_cast<const ReviveExtension*>(entity.GetExtension(ExtensionType::Revive));
    // The timer stands still while a revive is possible. Entities without a revive extension start
    // counting at once.
    if (revive == nullptr || revive->GetReviveState() == ReviveState::DeadForGood)
    {
        m_time += kHitReactionStatesStep;
    }
    if (m_time > m_duration)
    {
        // Only the owning peer removes the entity; on other peers the body stays at its last
        // alpha.
        if (entity.IsLocallyOwned())
        {
            if (Simulation* simulation = GetSimulation())
            {
                simulation->RemoveEntity(entity.GetId());
            }
        }
        return;
    }
    if (m_time > m_duration - m_fadeTime && m_fadeTime > 0.0f)
    {
        // With a duration of 2.5 and a fade of 0.75, fading starts at 1.75 seconds, and at 2.125
        // the alpha is 0.5.
        const float fade = (m_time - (m_duration - m_fadeTime)) / m_fadeTime;
        SetAlpha(std::clamp(1.0f - fade, 0.0f, 1.0f));
    }
}

std::unique_ptr<EntityState> CreateRagdollState(Entity& entity)
{
    return std::make_unique<RagdollState>(&entity);
}
