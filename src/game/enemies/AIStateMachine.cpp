/*
 * Keeps the AI states by id and switches between them through a single pending slot. A request
 * only fills the slot, and Update empties it before and after the current state runs, so a state
 * is not swapped out in the middle of its own update. The exit and enter calls are the points
 * where a switch can be redirected or followed by another.
 */
#include "game/enemies/AIStateMachine.h"

#include <typeinfo>

#include "core/Census.h"

void AIStateMachine::AddState(std::unique_ptr<AIState> state)
{
    if (!state)
    {
        return;
    }
    const int32_t id = state->GetId();
    if (CensusActive())
    {
        const AIState& added = *state;
        CensusRegister(CensusCategory::AIState, id, typeid(added).name());
    }
    m_states[id] = std::move(state);
}

AIState* AIStateMachine::FindState(int32_t id) const
{
    const auto found = m_states.find(id);
    return found != m_states.end() ? found->second.get() : nullptr;
}

// Of several requests the last one wins, but asking for the current state does not cancel another
// that is already pending.
void AIStateMachine::Request(int32_t id)
{
    if (HasState(id) && id != m_currentId)
    {
        m_pendingId = id;
    }
}

void AIStateMachine::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    ApplyPending(scene, buffer, view);
    if (AIState* current = GetCurrentState())
    {
        CensusRun(CensusCategory::AIState, m_currentId);
        current->Update(scene, buffer, view);
    }
    ApplyPending(scene, buffer, view);
}

void AIStateMachine::ResetTo(int32_t id)
{
    m_pendingId = id;
    if (AIState* current = GetCurrentState())
    {
        current->OnExit();
    }
    m_currentId = m_pendingId;
    m_pendingId = AIStateId::None;
    if (AIState* next = GetCurrentState())
    {
        CensusCount(CensusCategory::AIState, m_currentId);
        next->OnEnter();
    }
}

void AIStateMachine::ApplyPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    if (m_pendingId == AIStateId::None)
    {
        return;
    }
    if (AIState* current = GetCurrentState())
    {
        current->OnDespawn(scene, buffer);
        current->OnExit();
    }
    // Read after OnExit, so a request made there redirects the switch. The slot is emptied before
    // OnEnter, so a request made there survives until the next ApplyPending.
    m_currentId = m_pendingId;
    m_pendingId = AIStateId::None;
    if (AIState* next = GetCurrentState())
    {
        CensusCount(CensusCategory::AIState, m_currentId);
        next->OnEnter();
        next->OnSpawn(scene, buffer, view);
    }
}
