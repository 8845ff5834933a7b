/*
 * Runs the timed states of special creatures: a short teleport, a wake-in entrance that ends in a
 * replacement or removal, and a bat's flight and single strike. OnEnter resets a state's timers
 * and positions, OnSpawn starts its animation, and Update advances it by one fixed step of 1/60 s.
 * The bat states get their speeds, heights and delays from the BatAIHooks extension on the same
 * entity and do nothing useful without it. Teleport and BatFly take their goal from outside
 * through SetDestination and SetTarget, while BatAttack reports its end through IsDone rather than
 * requesting another state.
 */
#include "game/characters/CreatureStates.h"

#include <algorithm>
#include <cmath>

#include "core/Census.h"
#include "core/Rng.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/characters/WakeExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kCreatureStatesStep = 1.0f / 60.0f;
// Counting a duration down by the step in single precision leaves a crumb
// above 0 after exactly enough steps; without this a 0.25 s state would end
// one step late.
constexpr float kTimeTolerance = 1e-4f;

// Casts across from the extension to the hooks interface it also implements. The result is null
// when the entity has no such extension, so callers check it.
BatAIHooks* BatOf(const Entity& entity)
{
    return dynamic_cast<BatAIHooks*>(entity.GetExtension(BatFly::kBatAIType));
}

// The world matrix of an upright visual at `position`, without a view.
Matrix VisualAt(const Entity& entity, const Vector3& position)
{
    const float pitch = GlobalSettingsTemplate::OrDefaults(entity.GetGlobalSettings()).cameraPitch;
    Matrix out;
    return ComputeVisualTransform(out, nullptr, position, Vector3(0.0f, 0.0f, 1.0f), 1.0f, false,
                                  pitch, 0.0f, 0.0f);
}

// Fits states constructed from the entity alone; Wake also needs its template and so cannot be
// made this way.
template <class State> std::unique_ptr<EntityState> CreatureStatesCreateState(Entity& entity)
{
    return std::make_unique<State>(&entity);
}
} // namespace

// ---- Teleport ----

void Teleport::SetDestination(const Vector3& position)
{
    m_destination = position;
    m_destinationLane = Entity::LaneFromPosition(position);
}

void Teleport::OnEnter()
{
    // Kept because OnSpawn shows the effect at both ends of the jump, and this is the departure
    // end.
    m_start = GetEntity()->GetPosition();
    if (m_physics != nullptr)
    {
        Decelerate(m_physics->GetPhysicsTemplate().groundAcceleration);
    }
    m_timeLeft = kDuration;
}

void Teleport::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& entity = *GetEntity();
    PlayAnimation(kAnimTeleport, AnimationMode::Once, 0.0f);
    const Vector3 still(0.0f, 0.0f, 0.0f);
    // The destination is read here, so SetDestination has to come before the state is entered.
    entity.GetEventPlayer().FireEventSourceTarget(kTeleportEvent, VisualAt(entity, m_start), still,
                                                  VisualAt(entity, m_destination), still, 1.0f, 0);
}

void Teleport::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_timeLeft -= kCreatureStatesStep;
    // The entity stays at its start for the whole wait and then jumps in one go: 0.25 s at 1/60 s
    // is 15 steps.
    if (m_timeLeft <= kTimeTolerance)
    {
        GetEntity()->SetPosition(m_destination);
        Request(CharacterStateId::Idle);
    }
}

// ---- Wake ----

Wake::Wake(Entity* entity, const WakeExtensionTemplate& wakeTemplate)
    : CharacterState(entity), m_template(wakeTemplate)
{
}

// Places the entity at the far end of its path. Despite the names, travel runs from m_end to
// m_start: spawned at x = 10 with an offset of -4 and no height offset, it appears at 6, passes 8
// at half time and finishes at 10.
void Wake::OnEnter()
{
    // The wake's template does its work here: the entrance it describes.
    CensusRun(CensusCategory::ExtensionTemplate, ExtensionType::Wake);
    Entity& entity = *GetEntity();
    m_timeLeft = m_template.duration;
    m_done = false;
    bool faceLeft = false;
    if (m_template.facingMode == WakeFacingMode::Left)
    {
        faceLeft = true;
    }
    else if (m_template.facingMode == WakeFacingMode::Random)
    {
        SimulationContext* context = entity.GetSimulationContext();
        // An even draw faces left. Only the random mode takes a number from the shared generator,
        // and without a context the entity faces right.
        faceLeft = context != nullptr && context->rng.Next() % 2 == 0;
    }
    if (m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(faceLeft);
    }
    m_start = entity.GetPosition();
    m_start.z += m_template.heightOffset;
    m_end = m_start + m_template.offset;
    entity.SetPosition(m_end);
}

void Wake::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(m_template.animation, AnimationMode::Once, 0.0f);
}

void Wake::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_done)
    {
        return;
    }
    Entity& entity = *GetEntity();
    m_timeLeft -= kCreatureStatesStep;
    // The weight of the far end falls from 1 to 0 with the time left.
    const float weight =
        std::clamp(m_timeLeft / std::max(m_template.duration, kMinDuration), 0.0f, 1.0f);
    // With a duration of 0 the first step gives a negative time over kMinDuration, which clamps to
    // weight 0, so the entity lands on m_start at once.
    entity.SetPosition(m_start + (m_end - m_start) * weight);
    Simulation* simulation = entity.GetSimulation();
    // Copies owned elsewhere still follow the path, but only the owner goes on to remove or
    // replace the entity.
    if (m_timeLeft > kTimeTolerance || !entity.IsLocallyOwned() || simulation == nullptr)
    {
        return;
    }
    // Set before the removal or replacement so that a further Update cannot do it twice.
    m_done = true;
    if (m_replacement == nullptr)
    {
        simulation->RemoveEntity(entity.GetId());
        return;
    }
    // Read before the replacement, while this entity's visuals are still in place. This state must
    // also outlive the call, since m_replacedBy is written after it.
    const bool facingLeft = m_visuals != nullptr && m_visuals->GetFacingLeft();
    Entity* created = nullptr;
    if (simulation->ReplaceEntityGet(entity.GetId(), m_replacement, false, created) &&
        created != nullptr)
    {
        m_replacedBy = created->GetId();
        if (auto* visuals =
                dynamic_cast<VisualsExtension*>(created->GetExtension(ExtensionType::Visuals)))
        {
            visuals->SetFacingLeft(facingLeft);
        }
    }
}

// ---- BatFly ----

void BatFly::SetTarget(const Vector2& target, bool moving)
{
    // The flag stays set until the animation is replayed, so a second call with the same mode
    // before the next Update does not lose the change.
    m_animationDirty = m_animationDirty || moving != m_moving;
    m_target = target;
    m_moving = moving;
}

bool BatFly::HasArrived() const
{
    const Vector3& at = GetEntity()->GetPosition();
    const float dx = m_target.x - at.x;
    const float dy = m_target.y - at.y;
    // Compares squares to avoid a root, and ignores height: offsets of 0.6 and 0.4 give 0.52,
    // below 0.5625, so the bat has arrived.
    return dx * dx + dy * dy < kArrivalDistance * kArrivalDistance;
}

void BatFly::PlayFlight()
{
    PlayAnimation(m_moving ? kAnimRun : kAnimIdle, AnimationMode::Loop);
    m_animationDirty = false;
}

void BatFly::OnEnter()
{
    m_moving = false;
    m_animationDirty = false;
    Entity& entity = *GetEntity();
    // Targeting its own position makes the bat hover in place until SetTarget is called.
    m_target = Vector2(entity.GetPosition().x, entity.GetPosition().y);
    if (BatAIHooks* bat = BatOf(entity))
    {
        const Vector3& at = entity.GetPosition();
        bat->SetPosition(Vector3(at.x, at.y, bat->GetBatTuning().flightHeight));
    }
}

void BatFly::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayFlight();
}

void BatFly::OnExit()
{
    PlayFlight();
}

void BatFly::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& entity = *GetEntity();
    BatAIHooks* bat = BatOf(entity);
    if (bat == nullptr)
    {
        return;
    }
    if (m_animationDirty)
    {
        PlayFlight();
    }
    const BatAIHooks::Tuning& tuning = bat->GetBatTuning();
    Vector3 at = entity.GetPosition();
    // Height is rebuilt from the tuning each step, so floor heights do not add up: flight height 2
    // over a floor of 0.5 gives 2.5. A floor at or below 0 leaves the flight height as it is.
    at.z = tuning.flightHeight;
    if (Simulation* simulation = entity.GetSimulation())
    {
        float floor = 0.0f;
        Vector3 normal;
        simulation->GetLanes().FloorHeightAndNormal(entity.GetLane(), at.x, floor, normal);
        if (floor > 0.0f)
        {
            at.z += floor;
        }
    }
    // Not having arrived means the distance is at least 0.75, which keeps the division by length
    // below away from zero.
    if (!HasArrived())
    {
        const float dx = m_target.x - at.x;
        const float dy = m_target.y - at.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float step = (m_moving ? tuning.chaseSpeed : tuning.hoverSpeed) * kCreatureStatesStep;
        const float stepX = dx / length * step;
        at.x += stepX;
        at.y += dy / length * step;
        // A purely depthwise step keeps the old facing.
        if (m_visuals != nullptr && stepX != 0.0f)
        {
            m_visuals->SetFacingLeft(stepX < 0.0f);
        }
    }
    // Also runs after arrival, so the height keeps following the floor.
    bat->SetPosition(at);
}

// ---- BatAttack ----

bool BatAttack::IsDone() const
{
    const BatAIHooks* bat = BatOf(*GetEntity());
    // Without the hooks the attack counts as done, so a caller waiting on it is not held up.
    // endAtOnce reports done from the start, whether or not the strike has happened.
    return bat == nullptr || m_time > bat->GetBatTuning().attackDuration ||
           bat->GetBatTuning().endAtOnce;
}

void BatAttack::OnEnter()
{
    m_time = 0.0f;
    m_struck = false;
}

void BatAttack::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimAttack01, AnimationMode::Once);
}

void BatAttack::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& entity = *GetEntity();
    // Time runs on after the strike because IsDone measures the whole attack with it.
    m_time += kCreatureStatesStep;
    const BatAIHooks* bat = BatOf(entity);
    Simulation* simulation = entity.GetSimulation();
    if (bat == nullptr || m_struck || m_time < bat->GetBatTuning().strikeDelay)
    {
        return;
    }
    // Marked even when there is no strike description, so the attempt is made once per entry.
    m_struck = true;
    const AreaAttackDescription* strike = bat->GetBatTuning().strike;
    if (strike != nullptr && simulation != nullptr)
    {
        // Without visuals the bat counts as facing right.
        const bool facingLeft = m_visuals != nullptr && m_visuals->GetFacingLeft();
        const int32_t side = entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
        simulation->GetAreaAttacks().SpawnAreaAttack(*strike, entity.GetPosition(), !facingLeft,
                                                     entity.GetId(), entity.GetId(), side, false);
    }
}

void RegisterCreatureStateCreators()
{
    SetCharacterStateCreator(CharacterStateId::Teleport, &CreatureStatesCreateState<Teleport>);
    SetCharacterStateCreator(CharacterStateId::BatFly, &CreatureStatesCreateState<BatFly>);
    SetCharacterStateCreator(CharacterStateId::BatAttack, &CreatureStatesCreateState<BatAttack>);
}
