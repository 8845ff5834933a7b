/*
 * Keeps states by id and passes events, updates and busy queries to the current one. That state is
 * looked up in the map on each call, so an unregistered id yields null and the call is skipped. A
 * request waits in m_pending until ApplyPendingState swaps it in; Update does not switch.
 */
#include "ui/frontend/StateManager.h"

#include <typeinfo>

StateManager::~StateManager() = default;

void StateManager::AddState(int32_t id, std::unique_ptr<State> state)
{
    if (state)
    {
        m_states[id] = std::move(state);
        if (m_censusCategory != CensusCategory::Count && CensusActive())
        {
            // typeid is applied to the object, since the pointer's type would be the same for
            // every state.
            const State& added = *m_states[id];
            CensusRegister(m_censusCategory, id, typeid(added).name());
        }
    }
}

void StateManager::SetCensusCategory(CensusCategory category)
{
    m_censusCategory = category;
    if (!CensusActive())
    {
        return;
    }
    // AddState skipped the census for states added before a category was set, so they are
    // registered now.
    for (const auto& [id, state] : m_states)
    {
        const State& added = *state;
        CensusRegister(category, id, typeid(added).name());
    }
}

State* StateManager::GetState(int32_t id) const
{
    auto found = m_states.find(id);
    return found != m_states.end() ? found->second.get() : nullptr;
}

bool StateManager::IsBusy() const
{
    if (m_pending != kNoState)
    {
        return true;
    }
    const State* current = GetCurrentState();
    return current != nullptr && current->IsBusy();
}

void StateManager::OnPlatformEvent(const PlatformEvent& event)
{
    if (State* current = GetCurrentState())
    {
        current->OnPlatformEvent(event);
    }
}

void StateManager::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    for (auto& [id, state] : m_states)
    {
        state->CollectPreloads(batch, buffer);
    }
}

void StateManager::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    if (State* current = GetCurrentState())
    {
        if (m_censusCategory != CensusCategory::Count)
        {
            CensusRun(m_censusCategory, m_current);
        }
        current->Update(events, buffer);
    }
}

void StateManager::ApplyPendingState(PooledRenderBuffer& buffer)
{
    if (m_pending == kNoState)
    {
        return;
    }
    if (State* old = GetCurrentState())
    {
        old->OnExit(buffer);
    }
    m_current = m_pending;
    // Cleared before OnEnter, or a request made there would be lost. With 3 current and 5
    // requested, an OnExit that requests 7 gets 7 entered and 5 dropped.
    m_pending = kNoState;
    if (State* entered = GetCurrentState())
    {
        if (m_censusCategory != CensusCategory::Count)
        {
            CensusCount(m_censusCategory, m_current);
        }
        entered->OnEnter(buffer);
    }
}
