/*
 * Switches an entity between its registered states in a cycle of request, apply and update.
 * RequestState only records an id and a parameter; the two apply methods later exit the old state,
 * switch through SetCurrent and enter the new one, while Stop forces such a switch to 63. The
 * current id and state pointer are kept in step, so an id without a state object goes with a null
 * pointer and its callbacks are skipped. States reach the simulation, settings and loader through
 * their entity.
 */
#include "game/objects/EntityState.h"

#include <typeinfo>

#include "core/Census.h"
#include "game/objects/Entity.h"

namespace
{
CoreStateFactory g_coreStateFactory = nullptr;

// States are told apart by their class: the same id names different states in
// different kinds of entity.
void CountEntered(const EntityState& state)
{
    if (CensusActive())
    {
        // EntityState is polymorphic, so typeid on the reference gives the class of the actual
        // object.
        CensusCount(CensusCategory::EntityState, -1, typeid(state).name());
    }
}

void CountUpdated(const EntityState& state)
{
    if (CensusActive())
    {
        CensusRun(CensusCategory::EntityState, -1, typeid(state).name());
    }
}
} // namespace

void SetCoreStateFactory(CoreStateFactory factory)
{
    g_coreStateFactory = factory;
}

CoreStateFactory GetCoreStateFactory()
{
    return g_coreStateFactory;
}

SimulationContext* EntityState::GetContext() const
{
    return m_entity->GetSimulationContext();
}

Simulation* EntityState::GetSimulation() const
{
    return m_entity->GetSimulation();
}

const GlobalSettingsTemplate* EntityState::GetGlobalSettings() const
{
    return m_entity->GetGlobalSettings();
}

ITemplateLoader* EntityState::GetTemplateLoader() const
{
    return m_entity->GetTemplateLoader();
}

void EntityStateMachine::AddState(std::unique_ptr<EntityState> state)
{
    if (!state)
    {
        return;
    }
    // Registration comes before the id check, so a newcomer turned away below is registered too.
    if (CensusActive())
    {
        const EntityState& added = *state;
        CensusRegister(CensusCategory::EntityState, -1, typeid(added).name());
    }
    const int32_t id = state->GetId();
    // When the id is taken the newcomer stays in `state` and is deleted on
    // return.
    const auto [it, added] = m_states.try_emplace(id, std::move(state));
    // The machine may already stand in an id that had no state object. The late arrival then
    // becomes current at once, without an OnEnter call.
    if (added && id == m_currentId)
    {
        m_current = it->second.get();
    }
}

void EntityStateMachine::SetCurrent(int32_t id)
{
    m_currentId = id;
    m_current = FindState(id);
}

void EntityStateMachine::RequestState(int32_t id, float param)
{
    m_pendingId = id;
    m_pendingParam = param;
}

void EntityStateMachine::ApplyPending()
{
    if (m_pendingId == EntityStateId::kNone)
    {
        return;
    }
    // The old state exits while it is still current. A request it makes in OnExit overwrites
    // m_pendingId and becomes the target of the switch below.
    if (EntityState* old = m_current)
    {
        old->OnExit();
    }
    SetCurrent(m_pendingId);
    // Cleared before OnEnter, so a request made there stays pending instead of being wiped.
    m_pendingId = EntityStateId::kNone;
    if (EntityState* state = m_current)
    {
        CountEntered(*state);
        state->OnEnter();
        if (m_pendingId != EntityStateId::kNone)
        {
            CountUpdated(*state);
        }
    }
}

void EntityStateMachine::ApplyPendingWithRender(ObjectId scene, RenderBuffer& buffer,
                                                const GameCamera* view)
{
    if (m_pendingId == EntityStateId::kNone)
    {
        return;
    }
    if (EntityState* old = m_current)
    {
        old->OnDespawn(scene, buffer);
        old->OnExit();
    }
    SetCurrent(m_pendingId);
    m_pendingId = EntityStateId::kNone;
    if (EntityState* state = m_current)
    {
        // The parameter must be set before OnEnter for GetParam to return the requested value
        // there.
        state->SetParam(m_pendingParam);
        CountEntered(*state);
        state->OnEnter();
        state->OnSpawn(scene, buffer, view);
        // A state that hands over on entry (one step long) has done its work
        // there and is never updated.
        if (m_pendingId != EntityStateId::kNone)
        {
            CountUpdated(*state);
        }
    }
}

void EntityStateMachine::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    // Most steps change no state: the pending id is looked at here first.
    if (m_pendingId != EntityStateId::kNone)
    {
        ApplyPendingWithRender(scene, buffer, view);
    }
    if (EntityState* state = GetCurrentState())
    {
        CountUpdated(*state);
        state->Update(scene, buffer, view);
    }
    // A request made during the update takes effect in the same step. One made by the state
    // entered here waits for the next application.
    if (m_pendingId != EntityStateId::kNone)
    {
        ApplyPendingWithRender(scene, buffer, view);
    }
}

void EntityStateMachine::Stop()
{
    // While the old state exits, GetPendingId returns 63. A request made in its OnExit is lost,
    // because the switch below uses the fixed id and then clears the pending one.
    m_pendingId = EntityStateId::kStopped;
    m_pendingParam = 0.0f;
    if (EntityState* state = GetCurrentState())
    {
        state->OnExit();
    }
    SetCurrent(EntityStateId::kStopped);
    m_pendingId = EntityStateId::kNone;
    if (EntityState* state = GetCurrentState())
    {
        CountEntered(*state);
        state->OnEnter();
    }
}

void EntityStateMachine::SpawnCurrent(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    if (EntityState* state = GetCurrentState())
    {
        state->OnSpawn(scene, buffer, view);
    }
}

void EntityStateMachine::DespawnCurrent(ObjectId scene, RenderBuffer& buffer)
{
    if (EntityState* state = GetCurrentState())
    {
        state->OnDespawn(scene, buffer);
    }
}

EntityState* EntityStateMachine::FindState(int32_t id) const
{
    const auto it = m_states.find(id);
    return it == m_states.end() ? nullptr : it->second.get();
}
