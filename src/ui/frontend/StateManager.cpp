#include "ui/frontend/StateManager.h"

StateManager::~StateManager() = default;

void StateManager::AddState(int32_t id, std::unique_ptr<State> state)
{
    if (state)
    {
        m_states[id] = std::move(state);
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
    m_pending = kNoState;
    if (State* entered = GetCurrentState())
    {
        entered->OnEnter(buffer);
    }
}
