/*
 * Runs a combo node as an entity state. Combo pays the node's costs on entry, hands its stateKind
 * to the ComboStateMachine and forwards the spawn, update and despawn hooks to the current move. A
 * move never switches directly: it sets a pending kind, which the machine applies at the top of a
 * pass, and once no move is current Combo requests idle or fall. The helpers at the end let moves
 * sweep a box for one new target or spawn an area attack, and the sweep looks back into the
 * target's Combo to see whether it blocks.
 */
#include "game/characters/ComboState.h"

#include <algorithm>
#include <cmath>

#include "core/Census.h"
#include "game/characters/ComboAttack.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboMoves.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
// Depth per lane: lane 3 lies at depth 6.0.
constexpr float kComboStateLaneSpacing = 2.0f;
constexpr int32_t kFallStateId = 1;
constexpr int32_t kStaggerStateId = 17;
constexpr int32_t kCameraEdgeLeft = 1;
constexpr int32_t kCameraEdgeRight = 2;
// Kinds that a fighter's sweep may strike whatever their own kind.
constexpr int32_t kAlwaysHitKind = 1;
// The breakable props and objects of the interactive-object code that a
// sweep strikes even without health.
constexpr int32_t kStrikableObjectTypes[] = {212, 216, 219, 220, 221};

bool Contains(const std::vector<uint16_t>& list, uint16_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Looks at the template, not the live object, so an entity counts as strikable for its whole life.
bool IsStrikableObject(const EntityTemplate* entityTemplate)
{
    for (int32_t type : kStrikableObjectTypes)
    {
        if (entityTemplate->GetExtensionTemplate(type) != nullptr)
        {
            return true;
        }
    }
    return false;
}

bool FacesLeft(const Entity& entity)
{
    // An entity without visuals counts as facing right, which also decides the facing test in
    // StaggerOnBlock.
    const auto* visuals = FindHooks<VisualsHooks>(&entity, ExtensionType::Visuals);
    return visuals != nullptr && visuals->IsFacingLeft();
}

// The weight class of a fighter's health settings; 0 without them.
int32_t WeightClassOf(const Entity& entity)
{
    // The cast also yields null for a health template of another type, so such an entity gets
    // weight 0 as well.
    const auto* health = dynamic_cast<const HealthExtensionTemplate*>(
        entity.GetTemplate()->GetExtensionTemplate(ExtensionType::Health));
    return health != nullptr ? health->weightClass : 0;
}

// A lighter attacker striking a blocking fighter that faces it bounces off.
void StaggerOnBlock(Entity& attacker, bool attackerFacesLeft, const Entity& target,
                    const AreaAttackDescription& description)
{
    // Facing is compared as two flags, not by position: equal flags mean the target has its back
    // to the blow. With weights 1 against 2 and opposite facings the attacker may bounce; with 2
    // against 2 it does not. An attacker without a health template is never staggered.
    if (attacker.GetTemplate()->GetExtensionTemplate(ExtensionType::Health) == nullptr ||
        description.damage.breaksBlock || WeightClassOf(attacker) >= WeightClassOf(target) ||
        attackerFacesLeft == FacesLeft(target))
    {
        return;
    }
    // Null when the target has no Combo state. Otherwise the answer comes from its current move,
    // so a target whose machine has no current move is not blocking.
    const Combo* combo = FindComboState(target);
    if (combo != nullptr && combo->IsBlocking())
    {
        attacker.RequestState(kStaggerStateId, EntityState::kDefaultParam);
    }
}
} // namespace

// ---- ComboState ----

ComboState::ComboState(Entity* entity, Combo* combo)
    : m_entity(entity), m_combo(combo),
      m_visuals(dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals))),
      m_physics(dynamic_cast<PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics))),
      m_comboExtension(static_cast<ComboExtension*>(entity->GetExtension(ExtensionType::Combo)))
{
}

const ComboNode* ComboState::CurrentNode() const
{
    return m_comboExtension != nullptr ? m_comboExtension->GetCurrentNode() : nullptr;
}

void ComboState::EndCombo()
{
    // Only marks the end. The calling move keeps running to the end of its function, and the
    // machine despawns and exits it on its next pass, so code after this call still executes.
    m_combo->GetMachine().SetPendingKind(ComboStateMachine::kStopped);
}

void ComboState::FaceInputDirection()
{
    if (m_visuals == nullptr)
    {
        return;
    }
    const ControllerInput& input = m_entity->GetInput();
    // An explicit facing wins over the move vector, with negative meaning left. If both are zero
    // the old facing stays, so releasing the stick does not turn the entity.
    if (input.GetFacing() != 0)
    {
        m_visuals->SetFacingLeft(input.GetFacing() < 0);
        return;
    }
    const float x = input.GetMoveVector(true).x;
    if (x != 0.0f)
    {
        m_visuals->SetFacingLeft(x < 0.0f);
    }
}

bool ComboState::IsOnGround() const
{
    // False without physics, the opposite of Combo::Update, which treats a missing body as
    // grounded.
    return m_physics != nullptr && m_physics->IsOnGround();
}

bool ComboState::IsFacingLeft() const
{
    return m_visuals != nullptr && m_visuals->IsFacingLeft();
}

void ComboState::Decelerate()
{
    if (m_physics != nullptr)
    {
        // Moves the velocity toward zero by friction instead of clearing it, so a move has to call
        // this repeatedly to come to rest.
        m_physics->ApproachVelocity(0.0f, 0.0f, m_physics->GetPhysicsTemplate().groundFriction);
    }
}

void ComboState::RestoreCollisionGroup()
{
    if (m_physics != nullptr)
    {
        // Goes back to the template's group and not to the one set before, so a move that changes
        // the group need not remember the old value.
        m_physics->SetCollisionGroup(m_physics->GetPhysicsTemplate().collisionGroup);
    }
}

bool ComboState::IsStoppedToward(bool left) const
{
    // Without physics nothing can stop the entity. Otherwise a matching contact flag or the camera
    // edge on that side is enough by itself.
    if (m_physics == nullptr)
    {
        return false;
    }
    // The floor move marks the side it pushed the body back from, the
    // overlap pass the side a neighbour stands on.
    const uint8_t sideFlags =
        left ? (PhysicsBodyState::kContactRight | PhysicsBodyState::kContactPushedRight)
             : (PhysicsBodyState::kContactLeft | PhysicsBodyState::kContactPushedLeft);
    return (m_physics->GetContactFlags() & sideFlags) != 0 ||
           m_physics->GetCameraEdge() == (left ? kCameraEdgeLeft : kCameraEdgeRight);
}

// ---- ComboStateMachine ----

void ComboStateMachine::AddState(std::unique_ptr<ComboState> state)
{
    if (state)
    {
        const int32_t kind = state->GetType();
        // The machine owns the state from here on. emplace does not overwrite, so a second state
        // with the same kind is dropped and the first stays.
        m_states.emplace(kind, std::move(state));
    }
}

ComboState* ComboStateMachine::Find(int32_t kind) const
{
    const auto it = m_states.find(kind);
    // The pointer is borrowed from the machine; null means that no state was added under this
    // kind.
    return it != m_states.end() ? it->second.get() : nullptr;
}

void ComboStateMachine::ApplyPendingWithoutRender()
{
    // This variant has no scene or buffer, so it runs only OnExit and OnEnter; SpawnCurrent and
    // DespawnCurrent do the visual half. Kinds are not compared, so requesting the current kind
    // again restarts that move.
    if (m_pendingKind == kNoKind)
    {
        return;
    }
    if (ComboState* current = GetCurrent())
    {
        current->OnExit();
    }
    m_currentKind = m_pendingKind;
    // Cleared before OnEnter, so a move that ends or switches inside its own OnEnter leaves a
    // request that survives for the next Update.
    m_pendingKind = kNoKind;
    if (ComboState* next = GetCurrent())
    {
        next->OnEnter();
    }
}

void ComboStateMachine::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    // Lets a switch take effect in the same frame. If a move calls EndCombo in its Update, pass 1
    // sets the pending kind and pass 2, if the limit allows it, despawns and exits the move.
    for (int32_t pass = 1;; ++pass)
    {
        if (m_pendingKind != kNoKind)
        {
            if (ComboState* current = GetCurrent())
            {
                // Leaving runs the visual hook first and entering runs it last, so both OnDespawn
                // and OnSpawn see the move in its entered state.
                current->OnDespawn(scene, buffer);
                current->OnExit();
            }
            m_currentKind = m_pendingKind;
            m_pendingKind = kNoKind;
            if (ComboState* next = GetCurrent())
            {
                next->OnEnter();
                next->OnSpawn(scene, buffer, view);
            }
        }
        // Read again after the switch, so a new move is updated in the frame it enters. If its
        // OnEnter already asked for another kind, it still gets this one Update before leaving.
        if (ComboState* current = GetCurrent())
        {
            CensusRun(CensusCategory::ComboState, m_currentKind);
            current->Update(scene, buffer, view);
        }
        // The pass limit keeps moves that request each other from looping forever in one frame. A
        // request left over at the limit waits for the next Update.
        if (m_pendingKind == kNoKind || pass >= kMaxPasses)
        {
            return;
        }
    }
}

void ComboStateMachine::Stop()
{
    // Replaces any request not yet applied, so a queued move never starts after a stop.
    m_pendingKind = kStopped;
    ApplyPendingWithoutRender();
}

void ComboStateMachine::SpawnCurrent(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    if (ComboState* current = GetCurrent())
    {
        current->OnSpawn(scene, buffer, view);
    }
}

void ComboStateMachine::DespawnCurrent(ObjectId scene, RenderBuffer& buffer)
{
    // Needs a current move, so it does nothing after Stop. Visuals have to be despawned before
    // Combo::OnExit runs.
    if (ComboState* current = GetCurrent())
    {
        current->OnDespawn(scene, buffer);
    }
}

// ---- Combo ----

Combo::Combo(Entity* entity) : EntityState(entity), m_machine(entity)
{
    // The base constructor looks up the visuals, physics and combo extensions once and keeps the
    // pointers, so the entity must have its extensions before its Combo is built.
    m_machine.AddState(std::make_unique<Attack>(entity, this));
    m_machine.AddState(std::make_unique<Block>(entity, this));
    m_machine.AddState(std::make_unique<Column>(entity, this));
    m_machine.AddState(std::make_unique<AreaAttack>(entity, this));
    m_machine.AddState(std::make_unique<Jump>(entity, this));
    m_machine.AddState(std::make_unique<Taunt>(entity, this));
    m_machine.AddState(std::make_unique<DrinkFlask>(entity, this));
    m_machine.AddState(std::make_unique<AttackPattern>(entity, this));
    m_machine.AddState(std::make_unique<Slam>(entity, this));
}

void Combo::OnEnter()
{
    Entity* entity = GetEntity();
    const auto* extension =
        static_cast<const ComboExtension*>(entity->GetExtension(ExtensionType::Combo));
    const ComboNode* node = extension != nullptr ? extension->GetCurrentNode() : nullptr;
    // Returns before any cost is paid, so entering without a node is free.
    if (node == nullptr)
    {
        entity->RequestState(EntityStateId::kIdle, kDefaultParam);
        return;
    }
    // The costs are spent on entry, even by a move that ends at once.
    entity->GetPools().Change(PoolId::Stamina, PoolChangeMode::Add,
                              -static_cast<float>(node->staminaCost), 0);
    if (node->superConsumableCost > 0)
    {
        Simulation* simulation = GetSimulation();
        SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
        // Without a simulation or listener no consumable is used, yet the move still starts.
        if (listener != nullptr)
        {
            listener->UseConsumable(entity->GetId(), GetSuperConsumable(),
                                    node->superConsumableCost);
        }
    }
    // Applied at once rather than in the first Update, so that OnSpawn finds a current move to
    // show. A stateKind with no state added leaves none, and the next Update ends the combo.
    m_machine.SetPendingKind(node->stateKind);
    m_machine.ApplyPendingWithoutRender();
}

void Combo::OnExit()
{
    m_machine.Stop();
}

void Combo::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    m_machine.SpawnCurrent(scene, buffer, view);
}

void Combo::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    m_machine.DespawnCurrent(scene, buffer);
}

void Combo::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    m_machine.Update(scene, buffer, view);
    // Tested after the machine has run, so a combo that finishes in this update requests its
    // follow-up state in the same call.
    if (m_machine.GetCurrent() != nullptr)
    {
        return;
    }
    Entity* entity = GetEntity();
    const auto* physics =
        static_cast<const PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics));
    // Without physics the entity counts as grounded and goes to idle, since it has no body that
    // could land and end a fall.
    const bool grounded = physics == nullptr || physics->IsOnGround();
    entity->RequestState(grounded ? EntityStateId::kIdle : kFallStateId, kEndBlend);
}

bool Combo::IsBlocking() const
{
    const ComboState* current = m_machine.GetCurrent();
    return current != nullptr && current->IsBlocking();
}

bool Combo::IsBlockingAlt() const
{
    const ComboState* current = m_machine.GetCurrent();
    return current != nullptr && current->IsBlockingAlt();
}

void Combo::RequestHitPause(bool flag)
{
    // Reaches only the move that is current now; with none, the request is dropped and not kept
    // for the next one.
    if (ComboState* current = m_machine.GetCurrent())
    {
        current->SetPauseRequested(flag);
    }
}

Combo* FindComboState(const Entity& entity)
{
    // The unchecked cast relies on Combo being the state registered under kId. A null result
    // passes through, so callers must test it.
    return static_cast<Combo*>(entity.FindState(Combo::kId));
}

// ---- Shared routines ----

bool SweepMeleeHit(Entity& entity, const VisualsExtension* visuals, std::vector<uint16_t>& hitList,
                   const AreaAttackDescription& description, float forward)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    const bool facingLeft = visuals != nullptr && visuals->IsFacingLeft();
    const Vector3& at = entity.GetPosition();
    const float sign = facingLeft ? -1.0f : 1.0f;
    // The box starts forward units ahead and extends away from the entity. At x 10 with forward 1
    // and length 2, facing right covers 11 to 13 and facing left covers 9 to 7, which is why the
    // half size below takes absolute values.
    const float nearX = at.x + sign * forward;
    const float farX = nearX + sign * description.length;
    const float bottom = at.z + description.bottom;
    const float top = at.z + description.top;
    // Components are x, depth and height. Depth comes from the lane index, not the position: lane
    // 3 gives centre 6.0 and half size 1.0, so the sweep covers depths 5.0 to 7.0.
    const Vector3 centre(0.5f * (nearX + farX),
                         static_cast<float>(entity.GetLane()) * kComboStateLaneSpacing,
                         0.5f * (bottom + top));
    const Vector3 half(0.5f * std::abs(farX - nearX), 0.5f * kComboStateLaneSpacing,
                       0.5f * std::abs(top - bottom));

    // Shared by all calls, so nothing reached from the loop below may call SweepMeleeHit again
    // while it walks this list.
    static std::vector<CollisionHit> hits;
    simulation->GetCollisionHistory().QueryBox(
        centre, half, GetAttackHitMask(entity.GetTemplate()->GetKind()), hits, 0);
    const int32_t attackerKind = entity.GetTemplate()->GetKind();
    for (const CollisionHit& hit : hits)
    {
        Entity* target = hit.entity;
        if (target == nullptr || target == &entity)
        {
            continue;
        }
        const EntityTemplate* targetTemplate = target->GetTemplate();
        const uint16_t id = target->GetId();
        // A dead fighter fails this test but can still be struck below if its template also
        // carries a strikable extension.
        if (targetTemplate->GetExtensionTemplate(ExtensionType::Health) != nullptr &&
            !target->IsInState(EntityStateId::kDeath))
        {
            const int32_t kind = targetTemplate->GetKind();
            // Fighters of one kind do not strike each other, except kind 1: a kind 2 attacker
            // passes over kind 2 but hits kind 1, and kind 1 can hit kind 1.
            if ((kind == attackerKind && kind != kAlwaysHitKind) || Contains(hitList, id))
            {
                continue;
            }
            // Each call reports at most one new target. With two in the box, the first call lists
            // one and returns, and a later call with the same list finds the other.
            hitList.push_back(id);
            StaggerOnBlock(entity, facingLeft, *target, description);
            // True even when the blow was blocked: the result says that something new was struck,
            // not that damage was dealt.
            return true;
        }
        // Objects skip the kind test and the block reaction, but they too count only once per
        // list.
        if (!Contains(hitList, id) && IsStrikableObject(targetTemplate))
        {
            hitList.push_back(id);
            return true;
        }
    }
    return false;
}

void SpawnEntityAreaAttack(Entity& entity, const AreaAttackDescription& description,
                           const Vector3& position, bool facingRight)
{
    Simulation* simulation = entity.GetSimulation();
    // Without a simulation the request is dropped silently, and the caller gets no result to tell.
    if (simulation == nullptr)
    {
        return;
    }
    // This takes facingRight while the rest of the code asks IsFacingLeft, so a caller has to
    // negate that value. The entity's own id fills both id arguments.
    simulation->GetAreaAttacks().SpawnAreaAttack(description, position, facingRight, entity.GetId(),
                                                 entity.GetId(), entity.GetTemplate()->GetKind(),
                                                 false);
}
